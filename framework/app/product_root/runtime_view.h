#pragma once
// Hosted applications embedded in a UI tree. A runtime slot is an element that owns exactly one
// descriptor: a factory that mounts a hosted application under an Owner and returns the element
// that shows it. That element usually carries a Runtime View payload (a Leaf widget), which
// presents the application on the window's surface once it is bound to the host's Surface profile.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app/product_root/hosted_app.h"
#include "framework/app/view_surface/graph.h"
#include "framework/app/view_surface/surface_identity.h"
#include "framework/ui/element/element.h"
#include "framework/ui/owner_id.h"
#include "framework/ui/style/custom_widget.h"

namespace vesk_app {

// The input a Runtime View receives, defined with the window input translation.
struct RuntimeViewInput;

// What every descriptor mount is given: the product root's identifier, then a word the host
// always sets to 1.
struct RuntimeMountContext {
  CoordinatorId product_root;
  std::uint64_t version = 1;
};

// A mounted hosted application and the element that takes the slot's place.
struct RuntimeMount {
  std::unique_ptr<HostedApp> app;
  vesk_ui::Element replacement;
};

class RuntimeDescriptor {
 public:
  virtual ~RuntimeDescriptor() = default;
  virtual std::string_view name() const = 0;
  virtual std::expected<RuntimeMount, std::string> mount(const RuntimeMountContext& context, vesk_ui::OwnerId owner) = 0;
};

// The descriptors of a runtime slot, carried in the element's runtime part; the component it was
// authored in names the slot in errors.
class RuntimeSlot final : public vesk_ui::EmbeddedRuntime {
 public:
  std::vector<std::shared_ptr<RuntimeDescriptor>> descriptors;
  std::string component;
};

// The slot of `element`, or none.
RuntimeSlot* runtime_slot_of(const vesk_ui::Element& element);
vesk_ui::Element runtime_slot_element(std::vector<std::shared_ptr<RuntimeDescriptor>> descriptors,
                                      std::string component);

// One routing pass's shared token: a fresh counted value per pass, handed to every view call of it.
struct RoutingTokenValue {};
using RoutingToken = std::shared_ptr<const RoutingTokenValue>;

// A view's answer to one input: kind 0 or 1, or 2 for an error, whose text then stands in
// `error`.
struct RuntimeViewReply {
  static constexpr std::uint8_t kError = 2;
  std::uint8_t kind = 0;
  std::array<std::uint64_t, 3> data{};
  std::optional<std::string> first_text;
  std::optional<std::string> second_text;
  bool handled = false;
  bool second_flag = false;
  std::string error;
  bool operator==(const RuntimeViewReply&) const = default;
};

// The object inside a Runtime View payload, with its operations in their fixed order: the binding,
// the graph (right after the binding), then the input operations. A view that takes no input
// keeps the defaults: nothing handled, nothing to end.
class RuntimeViewObject {
 public:
  virtual ~RuntimeViewObject() = default;
  virtual std::optional<std::string> bind(const SurfaceProfile& profile, std::uint64_t environment_revision) = 0;
  // The view's graph, stamped with `stamp` (the epoch and the profile it is asked for).
  virtual std::expected<ViewSurfaceGraph, std::string> graph(const GraphStamp& stamp) = 0;
  virtual RuntimeViewReply handle_input(const RoutingToken& token, const RuntimeViewInput& input,
                                        const SurfaceProfile& address, std::uint64_t identity_high,
                                        std::uint64_t identity_low);
  virtual std::optional<std::string> end_input(const RoutingToken& token);
  virtual void abort_input(const RoutingToken& token);
};

// The payload of a Runtime View element. The element's copies share it, so what binding and the
// graph refresh store is seen through every copy.
class RuntimeViewPayload final : public vesk_ui::CustomWidget {
 public:
  explicit RuntimeViewPayload(std::shared_ptr<RuntimeViewObject> view_object) : view(std::move(view_object)) {}

  std::optional<SurfaceProfile> bound_profile;
  // The graph made for the bound profile.
  std::optional<ViewSurfaceGraph> mount_state;
  std::optional<std::string> last_error;
  std::shared_ptr<RuntimeViewObject> view;

  std::string_view type_name() const override { return "runtime_view"; }
  void layout_hash(vesk_ui::LayoutHasher&) const override {}
  void description(std::string& out) const override { out += "RuntimeView"; }
  // The view's size comes from the element's style; the surface is drawn by the view itself.
  vesk_ui::WidgetExtent measure(const vesk_ui::WidgetMeasureContext&) const override { return {}; }
  std::vector<std::string> display_lines() const override { return {}; }
  void paint(const vesk_ui::WidgetPaintContext&, float, float, float, float,
             std::vector<vesk_ui::PaintOp>&) const override {}
  bool clips_content() const override { return true; }
  bool focusable() const override { return false; }
  bool is_text_input() const override { return false; }
  vesk_identity::Id128 type_id() const override;
  void describe(vesk_ui::WidgetDescription& description) const override;
  bool accepts_pointer(vesk_math::Vec2) const override { return true; }
};

// The Runtime View payload of an element, or none when its payload is of another type.
RuntimeViewPayload* as_runtime_view(const vesk_ui::Element& element);
// A Leaf element whose payload presents `view`.
vesk_ui::Element runtime_view_element(std::shared_ptr<RuntimeViewObject> view, std::string name = "runtime-view");

}  // namespace vesk_app

template <>
struct vesk::TypeName<vesk_app::RuntimeViewPayload> : vesk::NamedAs<"vesk_app::runtime_view::RuntimeView"> {};
