#pragma once
// What the mount, region and Runtime View tests share: hosted applications, descriptors and view
// objects that record what the host asked of them, a valid profile for a root, element builders
// for runtime slots, regions and Components that carry their own Owner, and a look at the live
// Owners of an arena.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/product_root/product_root.h"
#include "framework/app/product_root/runtime_view.h"
#include "framework/app/product_root/surface_capabilities.h"
#include "framework/ui/setup_context.h"

namespace vesk_app::testing {
class RecordingApp;
}  // namespace vesk_app::testing

template <>
struct vesk::TypeName<vesk_app::testing::RecordingApp> : vesk::NamedAs<"vesk_app::testing::RecordingApp"> {};

namespace vesk_app::testing {

// Every call the doubles saw, in order, as "what:name".
using CallLog = std::shared_ptr<std::vector<std::string>>;
inline CallLog call_log() { return std::make_shared<std::vector<std::string>>(); }

class RecordingApp final : public HostedApp {
 public:
  RecordingApp(std::string name, CallLog log, std::optional<std::string> unmount_error = std::nullopt)
      : name_(std::move(name)), log_(std::move(log)), unmount_error_(std::move(unmount_error)) {}
  std::optional<std::string> step(std::uint64_t) override { return std::nullopt; }
  std::optional<std::string> tick(std::uint64_t, double, double) override { return std::nullopt; }
  std::optional<std::string> frame(std::uint64_t) override { return std::nullopt; }
  std::optional<std::string> unmount(vesk_ui::OwnerId) override {
    log_->push_back("unmount:" + name_);
    return unmount_error_;
  }
  std::string_view name() const override { return name_; }
  vesk::TypeIdentity app_type() const override { return vesk::type_identity<RecordingApp>(); }

 private:
  std::string name_;
  CallLog log_;
  std::optional<std::string> unmount_error_;
};

// A view object whose binding and graph answer as told.
class ScriptedView final : public RuntimeViewObject {
 public:
  std::optional<std::string> bind_error;
  // Makes the view's graph for the stamp it is asked with; an empty graph when unset.
  std::function<std::expected<ViewSurfaceGraph, std::string>(const GraphStamp&)> make_graph;
  int binds = 0;

  std::optional<std::string> bind(const SurfaceProfile&, std::uint64_t) override {
    ++binds;
    return bind_error;
  }
  std::expected<ViewSurfaceGraph, std::string> graph(const GraphStamp& stamp) override {
    if (make_graph) return make_graph(stamp);
    ViewSurfaceGraph graph;
    graph.stamp = stamp;
    return graph;
  }
};

// A descriptor that mounts a RecordingApp named after it and returns what `replacement` builds (a
// plain element by default), or fails with `error`.
class ScriptedDescriptor final : public RuntimeDescriptor {
 public:
  ScriptedDescriptor(std::string name, CallLog log) : name_(std::move(name)), log_(std::move(log)) {}
  std::optional<std::string> error;
  std::optional<std::string> unmount_error;
  std::function<vesk_ui::Element()> replacement;
  std::vector<vesk_ui::OwnerId> owners;
  std::vector<RuntimeMountContext> contexts;

  std::string_view name() const override { return name_; }
  std::expected<RuntimeMount, std::string> mount(const RuntimeMountContext& context, vesk_ui::OwnerId owner) override {
    log_->push_back("mount:" + name_);
    contexts.push_back(context);
    owners.push_back(owner);
    if (error) return std::unexpected(*error);
    vesk_ui::Element shown = replacement ? replacement() : vesk_ui::Element::with_name("shown:" + name_);
    return RuntimeMount{std::make_unique<RecordingApp>(name_, log_, unmount_error), std::move(shown)};
  }

 private:
  std::string name_;
  CallLog log_;
};

inline std::shared_ptr<ScriptedDescriptor> descriptor(std::string name, CallLog log) {
  return std::make_shared<ScriptedDescriptor>(std::move(name), std::move(log));
}

inline vesk_ui::Element slot(std::vector<std::shared_ptr<RuntimeDescriptor>> descriptors,
                             std::string component = "Embed") {
  return runtime_slot_element(std::move(descriptors), std::move(component));
}
inline vesk_ui::Element slot(const std::shared_ptr<ScriptedDescriptor>& one, std::string component = "Embed") {
  return slot(std::vector<std::shared_ptr<RuntimeDescriptor>>{one}, std::move(component));
}

// A descriptor whose replacement is a Runtime View presenting `view`.
inline std::shared_ptr<ScriptedDescriptor> view_descriptor(std::string name, CallLog log,
                                                           std::shared_ptr<ScriptedView> view) {
  auto made = descriptor(std::move(name), std::move(log));
  made->replacement = [view] { return runtime_view_element(view); };
  return made;
}

inline vesk_ui::Element parent_of(std::vector<vesk_ui::Element> children, std::string name = "root") {
  vesk_ui::Element parent = vesk_ui::Element::with_name(std::move(name));
  parent.children = std::move(children);
  return parent;
}
template <class... Children>
inline vesk_ui::Element node(std::string name, Children... children) {
  std::vector<vesk_ui::Element> list;
  (list.push_back(std::move(children)), ...);
  return parent_of(std::move(list), std::move(name));
}

// A Component whose root element carries the Component's own Owner.
inline vesk_ui::Element owned_component(std::string_view name, std::function<vesk_ui::Element()> build) {
  vesk_ui::Element host = vesk_ui::Element::default_element();
  host.component_mut() = vesk_ui::ComponentPart{name, [build = std::move(build)] {
                                            vesk_ui::Element root = build();
                                            const vesk_ui::OwnerId owner = vesk_ui::current_setup_scope()->owner;
                                            root.scope = vesk_ui::ScopePair{0, owner.id, owner.generation};
                                            return root;
                                          }};
  return host;
}

// A region element named `name` whose content `content` builds each time the region runs.
inline vesk_ui::Element region(std::string name, std::function<vesk_ui::Element()> content) {
  vesk_ui::Element element = vesk_ui::Element::with_name(std::move(name));
  element.region_mut() = vesk_ui::RegionPart{0, [] {}, [content = std::move(content)] { return content(); }};
  return element;
}

// A root whose profile is bound (or not) and whose UI host is not built yet.
inline ProductRoot root_named(std::string name = "p") { return product_root_new(name); }

inline SurfaceProfile valid_profile(const ProductRoot& root, std::uint64_t index = 1) {
  SurfaceProfile profile;
  profile.identity = SurfaceId{root.coordinator, index, 1};
  profile.revision = 1;
  profile.capabilities = window_capabilities();
  profile.digest = surface_profile_digest(profile.identity, profile.revision, profile.capabilities);
  return profile;
}

inline void bind_valid_profile(ProductRoot& root) {
  const std::expected<void, std::string> bound = bind_surface_profile(root, valid_profile(root));
  ASSERT_TRUE(bound.has_value()) << bound.error();
}

// The ids of the arena's live Owners, in slot order.
inline std::vector<vesk_ui::OwnerId> live_owners(const vesk_ui::OwnerArena& arena) {
  std::vector<vesk_ui::OwnerId> live;
  for (const vesk_ui::OwnerArena::Slot& slot : arena.slots()) {
    if (slot.owner) live.push_back(slot.owner->id);
  }
  return live;
}

// Marks the region dirty and queues its name, as the component layer does when what its
// factory read changes.
inline void queue_region(ProductRoot& root, const std::string& name) {
  for (RegionOutput& output : root.region_outputs) {
    if (output.name != name) continue;
    output.region->dirty = true;
    vesk_ui::RegionQueue::push(*root.region_queue, name);
    return;
  }
  FAIL() << "no region named " << name;
}

}  // namespace vesk_app::testing
