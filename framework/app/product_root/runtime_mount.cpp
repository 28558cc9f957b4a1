/*
 * Replaces the runtime slots of an element tree with live content, then binds the Runtime Views
 * found there and merges their graphs. The mounting walks write into the tree in place and record
 * applications or Owners in mounting order, so that a rollback can run backwards. The graph walks
 * leave the tree's shape alone and keep their results in the payloads, which are reachable through
 * const elements.
 */
#include "framework/app/product_root/runtime_mount.h"

#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "framework/app/view_surface/graph_error.h"
#include "framework/ui/layout/mount_entry.h"
#include "framework/ui/owner_lifecycle.h"

namespace vesk_app {
namespace {

// Path {1, 0} means the second child's first child, and an empty path means the tree itself. The
// pointer leads into a children vector, so it lasts only until that vector or an element above it
// is replaced.
vesk_ui::Element* element_at(vesk_ui::Element& tree, const std::vector<std::size_t>& path) {
  vesk_ui::Element* at = &tree;
  for (const std::size_t index : path) {
    if (index >= at->children.size()) return nullptr;
    at = &at->children[index];
  }
  return at;
}

void dispose_newest_first(vesk_ui::OwnerArena& arena, const std::vector<vesk_ui::OwnerId>& owners) {
  for (auto id = owners.rbegin(); id != owners.rend(); ++id) (void)vesk_ui::dispose_owner_subtree(arena, *id);
}

// Visits a payload before the element's children and hands the first error straight up, so views
// later in the order are not visited. The visitor is passed by reference, so the whole recursion
// shares one.
template <class Visit>
std::expected<void, std::string> for_each_runtime_view(const vesk_ui::Element& element, Visit& visit) {
  if (RuntimeViewPayload* payload = as_runtime_view(element)) {
    std::expected<void, std::string> visited = visit(*payload);
    if (!visited) return visited;
  }
  for (const vesk_ui::Element& child : element.children) {
    std::expected<void, std::string> visited = for_each_runtime_view(child, visit);
    if (!visited) return visited;
  }
  return {};
}

}  // namespace

std::optional<vesk_ui::OwnerId> element_owner(const vesk_ui::Element& element) {
  if (!element.scope) return std::nullopt;
  return vesk_ui::OwnerId{static_cast<std::uint32_t>(element.scope->first),
                          static_cast<std::uint32_t>(element.scope->second)};
}

// `path` is a scratch buffer shared by the recursion: each push is matched by a pop, and each
// entry takes a copy. With an empty starting path, a slot that is the second child of the first
// child is listed as {0, 1}. No listed path lies inside another, so replacing one slot's element
// leaves the other paths valid.
void collect_runtime_slots(const vesk_ui::Element& element, std::vector<std::size_t>& path, vesk_ui::OwnerId owner,
                           std::vector<RuntimeSlotEntry>& slots) {
  const vesk_ui::OwnerId nearest = element_owner(element).value_or(owner);
  if (runtime_slot_of(element) != nullptr) {
    slots.push_back({path, nearest});
    return;
  }
  for (std::size_t index = 0; index < element.children.size(); ++index) {
    path.push_back(index);
    collect_runtime_slots(element.children[index], path, nearest, slots);
    path.pop_back();
  }
}

std::string to_string(const RuntimeDescriptorError& error) {
  return fmt::format("Runtime mount failed at Component {} under {}: {}", error.component, error.owner, error.message);
}

std::expected<std::vector<RuntimeViewEntry>, RuntimeDescriptorError> mount_runtime_descriptors(
    vesk_ui::Element& tree, CoordinatorId product_root, vesk_ui::OwnerId owner) {
  std::vector<RuntimeViewEntry> mounted;
  std::expected<void, RuntimeDescriptorError> walked = mount_descriptors_in(tree, mounted, product_root, owner);
  if (walked) return mounted;
  RuntimeDescriptorError error = std::move(walked.error());
  // The walk fills `mounted` as it goes, so after an error it holds just the applications that
  // need unmounting. The rollback covers applications only; replacements already placed stay in
  // the tree.
  std::expected<void, std::vector<std::string>> rolled_back = unmount_runtime_entries(mounted);
  if (!rolled_back) error.message += fmt::format("; rollback failures: {}", fmt::join(rolled_back.error(), " | "));
  return std::unexpected(std::move(error));
}

std::expected<void, RuntimeDescriptorError> mount_descriptors_in(vesk_ui::Element& element,
                                                                 std::vector<RuntimeViewEntry>& mounted,
                                                                 CoordinatorId product_root, vesk_ui::OwnerId owner) {
  // An element's own scope wins over the inherited Owner, and the result is what its whole subtree
  // inherits.
  const vesk_ui::OwnerId nearest = element_owner(element).value_or(owner);
  RuntimeSlot* slot = runtime_slot_of(element);
  if (slot == nullptr) {
    for (vesk_ui::Element& child : element.children) {
      std::expected<void, RuntimeDescriptorError> walked = mount_descriptors_in(child, mounted, product_root, nearest);
      if (!walked) return walked;
    }
    return {};
  }
  if (slot->descriptors.size() != 1) {
    return std::unexpected(RuntimeDescriptorError{
        nearest, slot->component,
        fmt::format("one Runtime descriptor node must own exactly one descriptor, got {}", slot->descriptors.size())});
  }
  RuntimeDescriptor& descriptor = *slot->descriptors.front();
  // The key is Owner plus name. Two slots named `map` under one Owner fail at the second, while
  // the same name under two Owners mounts twice. The search covers the whole walk so far, not just
  // the siblings.
  for (const RuntimeViewEntry& entry : mounted) {
    if (entry.owner == nearest && entry.app && entry.app->name() == descriptor.name()) {
      return std::unexpected(RuntimeDescriptorError{
          nearest, slot->component,
          fmt::format("duplicate Runtime slot `{}` for one Owner; sibling Runtimes must be authored inside a component",
                      descriptor.name())});
    }
  }
  std::expected<RuntimeMount, std::string> made = descriptor.mount(RuntimeMountContext{product_root, 1}, nearest);
  if (!made) return std::unexpected(RuntimeDescriptorError{nearest, slot->component, std::move(made.error())});
  // The theme has to be read here, because the exchange below moves the slot element away. A slot
  // without a theme leaves the replacement's own style as it is.
  if (const vesk_ui::ThemeHandle& theme = element.style.theme()) made->replacement.style.set_theme(theme);
  // The slot element, with its descriptors, goes once the replacement stands in its place.
  vesk_ui::Element dropped = std::exchange(element, std::move(made->replacement));
  // Recorded before the replacement is walked, so that a failure deeper down unmounts this
  // application too and the duplicate check sees it.
  mounted.push_back(RuntimeViewEntry{std::move(made->app), nearest});
  // The same element is walked again because the replacement may itself be a slot or contain some.
  // If it is a slot with the same name and no scope of its own, the duplicate check ends the
  // recursion with an error.
  return mount_descriptors_in(element, mounted, product_root, nearest);
}

std::expected<void, std::vector<std::string>> unmount_runtime_entries(std::vector<RuntimeViewEntry>& entries) {
  std::vector<std::string> failures;
  while (!entries.empty()) {
    // Moving the entry into the loop body destroys its application at the end of the pass, before
    // an older one is unmounted. A failed unmount is noted and the loop goes on, so one bad
    // application does not keep the others mounted.
    RuntimeViewEntry entry = std::move(entries.back());
    entries.pop_back();
    if (!entry.app) continue;
    if (std::optional<std::string> error = entry.app->unmount(entry.owner)) {
      failures.push_back(fmt::format("{}: {}", entry.app->name(), *error));
    }
  }
  if (failures.empty()) return {};
  return std::unexpected(std::move(failures));
}

std::expected<RuntimeChildren, std::string> mount_runtime_children(ProductRoot& root, vesk_ui::Element& tree,
                                                                   const std::vector<RuntimeSlotEntry>& slots,
                                                                   const vesk_ui::ContextFrame& frame) {
  RuntimeChildren children;
  // Every error after the first Owner is made must leave through here, or the Owners collected so
  // far would stay in the arena. The tree is not restored.
  const auto fail = [&](std::string message) -> std::expected<RuntimeChildren, std::string> {
    dispose_newest_first(root.owner_arena, children.owners);
    return std::unexpected(std::move(message));
  };
  for (const RuntimeSlotEntry& slot : slots) {
    vesk_ui::Element* at = element_at(tree, slot.path);
    if (at == nullptr) return fail("a runtime slot path left the tree");
    // A named placeholder fills the position while the real element is moved out for mounting; for
    // path {0, 2} it is called `@runtime-resolve:2`, after the path's length.
    vesk_ui::Element taken =
        std::exchange(*at, vesk_ui::Element::with_name(fmt::format("@runtime-resolve:{}", slot.path.size())));
    std::expected<vesk_ui::MountInput, vesk_ui::ProjectionError> resolved = vesk_ui::mount_component_tree(
        std::move(taken), root.owner_arena, slot.owner, frame, {slot.path.begin(), slot.path.end()});
    if (!resolved) return fail(vesk_ui::to_string(resolved.error()));
    // Without pending mounts no Owner is created, so `owners` can be shorter than `slots` and must
    // not be indexed by slot.
    if (!resolved->pending_mounts.empty()) {
      std::expected<vesk_ui::MountedTree, vesk_ui::MountError> mounted = vesk_ui::mount_owner(
          root.owner_arena, "runtime-child", resolved->element, std::move(resolved->pending_mounts));
      if (!mounted) return fail(std::move(mounted.error().message));
      // Stored at once, so that a failure in a later slot disposes this Owner as well.
      children.owners.push_back(mounted->root);
      // The element names its Owner, so that a region update that keeps it finds the Owner too.
      if (!resolved->element.scope) resolved->element.scope = vesk_ui::ScopePair{0, mounted->root.id, mounted->root.generation};
    }
    // The regions keep their paths from the tree's root: they are placed into this tree, not
    // into the slot's element.
    for (vesk_ui::RegionRecord& region : resolved->region_records) children.regions.push_back(std::move(region));
    // The position is looked up again rather than keeping the earlier pointer across the mounting
    // calls.
    at = element_at(tree, slot.path);
    if (at == nullptr) return fail("a runtime slot path left the tree");
    *at = std::move(resolved->element);
  }
  return children;
}

bool tree_has_runtime_view(const vesk_ui::Element& element) {
  if (as_runtime_view(element) != nullptr) return true;
  for (const vesk_ui::Element& child : element.children) {
    if (tree_has_runtime_view(child)) return true;
  }
  return false;
}

std::expected<void, std::string> bind_runtime_views(const vesk_ui::Element& tree, const SurfaceProfile& profile,
                                                    std::uint64_t environment_revision) {
  // On an error the payload keeps its previous profile and graph and gains only the message. On
  // success the old graph is dropped, since it was made for the earlier binding;
  // refresh_view_graph makes the next one. Views bound before a failing one stay bound.
  auto bind = [&](RuntimeViewPayload& payload) -> std::expected<void, std::string> {
    if (std::optional<std::string> error = payload.view->bind(profile, environment_revision)) {
      payload.last_error = *error;
      return std::unexpected(std::move(*error));
    }
    payload.bound_profile = profile;
    payload.mount_state.reset();
    payload.last_error.reset();
    return {};
  };
  return for_each_runtime_view(tree, bind);
}

ViewSurfaceGraph empty_view_graph(const SurfaceProfile& profile, std::uint64_t epoch) {
  ViewSurfaceGraph graph;
  graph.stamp = GraphStamp{epoch, profile_stamp(profile)};
  return graph;
}

std::expected<const ViewSurfaceGraph*, std::string> refresh_view_graph(RuntimeViewPayload& payload,
                                                                       const SurfaceProfile& profile,
                                                                       std::uint64_t epoch) {
  // The message is copied into the payload first and moved into the result second; the other order
  // would store an emptied string.
  const auto fail = [&](std::string message) -> std::expected<const ViewSurfaceGraph*, std::string> {
    payload.mount_state.reset();
    payload.last_error = message;
    return std::unexpected(std::move(message));
  };
  // The view's graph is merged into a fresh one instead of being stored directly, so the stored
  // graph carries this stamp and has passed both the merge and the profile check.
  ViewSurfaceGraph merged = empty_view_graph(profile, epoch);
  std::expected<ViewSurfaceGraph, std::string> view_graph = payload.view->graph(merged.stamp);
  if (!view_graph) return fail(std::move(view_graph.error()));
  if (std::expected<void, ViewGraphError> joined = merge_view_plan(merged, *view_graph); !joined) {
    return fail(fmt::format("RenderGraph merge: {}", to_string(joined.error())));
  }
  if (std::expected<void, ViewGraphError> checked = validate_against_profile(merged, profile); !checked) {
    return fail(fmt::format("RenderGraph validate: {}", to_string(checked.error())));
  }
  payload.bound_profile = profile;
  payload.last_error.reset();
  payload.mount_state = std::move(merged);
  // Points into the payload, so it is valid only until the next refresh or bind resets or replaces
  // the mount state.
  return &*payload.mount_state;
}

std::expected<void, std::string> build_runtime_view_graph(const vesk_ui::Element& tree, ViewSurfaceGraph& graph,
                                                          const SurfaceProfile& profile, std::uint64_t epoch) {
  // The payload keeps its own graph while a copy goes into the shared one. If a later view fails,
  // `graph` already holds the earlier views' parts, so the caller has to discard it, as
  // extract_runtime_view does.
  auto merge = [&](RuntimeViewPayload& payload) -> std::expected<void, std::string> {
    std::expected<const ViewSurfaceGraph*, std::string> refreshed = refresh_view_graph(payload, profile, epoch);
    if (!refreshed) return std::unexpected(std::move(refreshed.error()));
    const ViewSurfaceGraph copy = **refreshed;
    if (std::expected<void, ViewGraphError> joined = merge_view_plan(graph, copy); !joined) {
      return std::unexpected(fmt::format("RenderGraph merge: {}", to_string(joined.error())));
    }
    return {};
  };
  return for_each_runtime_view(tree, merge);
}

}  // namespace vesk_app
