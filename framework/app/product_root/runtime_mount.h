#pragma once
// Mounting the runtime slots of a tree (the root's or a region output's): finding them with their
// nearest Owner, mounting their descriptors with rollback, mounting the runtime children under
// Owners of their own, and binding the Runtime Views and merging their graphs.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/product_root/product_root.h"
#include "framework/app/product_root/runtime_view.h"
#include "framework/ui/component/regions.h"
#include "framework/ui/element/element.h"
#include "framework/ui/setup_context.h"

namespace vesk_app {

// The Owner an element carries of its own, when it does.
std::optional<vesk_ui::OwnerId> element_owner(const vesk_ui::Element& element);

// Pushes a setup context for the descriptor mounts and pops it on every way out.
class ContextFrameScope {
 public:
  explicit ContextFrameScope(const vesk_ui::ContextFrame& frame) { vesk_ui::push_context_frame(frame); }
  ~ContextFrameScope() { vesk_ui::pop_context_frame(); }
  ContextFrameScope(const ContextFrameScope&) = delete;
  ContextFrameScope& operator=(const ContextFrameScope&) = delete;
};

struct RuntimeSlotEntry {
  std::vector<std::size_t> path;
  vesk_ui::OwnerId owner;
};

// Depth first, children in order: a slot is listed with its path and nearest Owner, and its
// subtree is not searched further.
void collect_runtime_slots(const vesk_ui::Element& element, std::vector<std::size_t>& path, vesk_ui::OwnerId owner,
                           std::vector<RuntimeSlotEntry>& slots);

struct RuntimeDescriptorError {
  vesk_ui::OwnerId owner;
  std::string component;
  std::string message;
  bool operator==(const RuntimeDescriptorError&) const = default;
};
// "Runtime mount failed at Component {} under {}: {}".
std::string to_string(const RuntimeDescriptorError& error);

// Mounts every descriptor of the tree; on an error the entries mounted so far are unmounted again,
// and the failures of that rollback are added to the error's message.
std::expected<std::vector<RuntimeViewEntry>, RuntimeDescriptorError> mount_runtime_descriptors(
    vesk_ui::Element& tree, CoordinatorId product_root, vesk_ui::OwnerId owner);
// The walk behind it, stopping at the first error: each slot's one descriptor is mounted and its
// replacement takes the slot's place, then is walked in turn.
std::expected<void, RuntimeDescriptorError> mount_descriptors_in(vesk_ui::Element& element,
                                                                 std::vector<RuntimeViewEntry>& mounted,
                                                                 CoordinatorId product_root, vesk_ui::OwnerId owner);
// Unmounts last first and drops every application; the list is empty afterwards. The failures as
// "name: error".
std::expected<void, std::vector<std::string>> unmount_runtime_entries(std::vector<RuntimeViewEntry>& entries);

// What the runtime children left to mount: their regions (paths from the tree's root) and the
// Owners they were mounted under.
struct RuntimeChildren {
  std::vector<vesk_ui::RegionRecord> regions;
  std::vector<vesk_ui::OwnerId> owners;
};
// Resolves the element at each slot in the root's owner arena under the slot's Owner and mounts
// what it set up under an Owner of its own. A failure disposes the Owners made so far.
std::expected<RuntimeChildren, std::string> mount_runtime_children(ProductRoot& root, vesk_ui::Element& tree,
                                                                   const std::vector<RuntimeSlotEntry>& slots,
                                                                   const vesk_ui::ContextFrame& frame);

bool tree_has_runtime_view(const vesk_ui::Element& element);
// Binds every Runtime View of the tree, depth first; the first error stops the walk.
std::expected<void, std::string> bind_runtime_views(const vesk_ui::Element& tree, const SurfaceProfile& profile,
                                                    std::uint64_t environment_revision);
// Asks the view for its graph, merges it into a graph stamped with `epoch` and the profile, and
// checks that against the profile. Success makes it the payload's mount state; any failure clears
// the mount state and becomes the payload's last error.
std::expected<const ViewSurfaceGraph*, std::string> refresh_view_graph(RuntimeViewPayload& payload,
                                                                       const SurfaceProfile& profile,
                                                                       std::uint64_t epoch);
// Refreshes every Runtime View of the tree, parents first, and merges a copy of each graph into
// `graph`, which carries the same stamp.
std::expected<void, std::string> build_runtime_view_graph(const vesk_ui::Element& tree, ViewSurfaceGraph& graph,
                                                          const SurfaceProfile& profile, std::uint64_t epoch);
// An empty graph stamped with `epoch` and the profile.
ViewSurfaceGraph empty_view_graph(const SurfaceProfile& profile, std::uint64_t epoch);

}  // namespace vesk_app
