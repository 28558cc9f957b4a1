/*
 * Mounts a region's output under an Owner of its own and takes such mounts down again. The mount
 * resolves the element, mounts its Owners, its Runtime Views and runtime children, then calls
 * itself for the nested regions and puts their elements into the output. It returns the finished
 * element with a flat list of outputs, the enclosing region before those nested in it, and
 * teardown walks that list backwards. Once the Owner is reserved, a failure return disposes it
 * first, so the caller has nothing of the failed region to clean up.
 */
#include "framework/app/product_root/region_mount.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <mutex>
#include <set>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "framework/app/product_root/runtime_mount.h"
#include "framework/base/fatal.h"
#include "framework/base/overloaded.h"
#include "framework/ui/component/region_handle.h"
#include "framework/ui/input/tree_utilities.h"
#include "framework/ui/layout/mount_entry.h"
#include "framework/ui/owner_lifecycle.h"

namespace vesk_app {
namespace {

std::string projection_failure_text(const vesk_ui::ProjectionError& error) {
  return std::visit(vesk::Overloaded{
                        [](const vesk_ui::SetupPanicked& panicked) {
                          return fmt::format("Component setup {} panicked: {}", panicked.component, panicked.message);
                        },
                        [](const vesk_ui::ArenaError& arena) {
                          return fmt::format("Owner arena rejected mount plan: {}", vesk_ui::to_string(arena));
                        },
                    },
                    error);
}


// Goes from the last child Owner to the first, the reverse of the order they are listed in. The
// ids stay in the output; a caller that disposes in two passes must clear them.
void dispose_child_owners(ProductRoot& root, const RegionOutput& output) {
  for (auto id = output.runtime_child_owners.rbegin(); id != output.runtime_child_owners.rend(); ++id) {
    (void)vesk_ui::dispose_owner_subtree(root.owner_arena, *id);
  }
}

}  // namespace

bool region_path_starts_with(std::span<const std::uint64_t> path, std::span<const std::uint64_t> prefix) {
  // The size test has to come first, as std::equal reads as many elements of `path` as the prefix
  // has. [2, 0, 1] starts with [2, 0], and an empty prefix matches any path.
  return path.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

std::vector<std::uint64_t> join_region_path(const std::vector<std::uint64_t>& first,
                                            const std::vector<std::uint64_t>& second) {
  std::vector<std::uint64_t> path = first;
  path.insert(path.end(), second.begin(), second.end());
  return path;
}

RegionSource region_source_of(vesk_ui::RegionRecord& record) {
  // Path and content are left out, since mount_region takes them as arguments of their own.
  return RegionSource{record.key,    record.producer, record.context,
                      record.region, record.parent,   record.content_owner};
}

std::uint64_t binding_revision(const ProductRoot& root) {
  // Views are thus never bound at revision 0: a root without an accepted write gives 1, the same
  // as after its first write.
  return root.environment_revision == 0 ? 1 : root.environment_revision;
}

std::expected<vesk_ui::OwnerId, vesk_ui::ArenaError> reserve_region_owner(vesk_ui::OwnerArena& arena,
                                                                         std::string name, vesk_ui::OwnerId parent) {
  // Checked before the insert, so an unknown parent gives an error and leaves no unattached Owner
  // in the arena.
  if (auto above = arena.lookup(parent); !above) return std::unexpected(above.error());
  const vesk_ui::OwnerId id = vesk_ui::insert_owner(arena, std::move(name), false);
  // Looked up afresh because the insert has changed the arena since the first lookup. The parent
  // was found a moment ago and the child was just inserted, so a miss here stops the program
  // instead of returning an error.
  auto above = arena.lookup(parent);
  auto created = arena.lookup(id);
  if (!above || !created) vesk::fatal(vesk_ui::owner_inserted_above_message);
  (*above)->children.push_back(id);
  (*created)->parent = parent;
  return id;
}

bool report_region_failure(std::string_view name, std::string_view message) {
  static std::mutex mutex;
  static std::set<std::pair<std::string, std::string>> reported;
  {
    const std::lock_guard lock(mutex);
    // Each pair of name and message is printed once per process; the same region failing with a
    // new message is printed again. The result tells whether this call printed.
    if (!reported.emplace(std::string(name), std::string(message)).second) return false;
  }
  fmt::print(stderr, "error: vesk: reactive region `{}` failed to commit and kept its previous output: {}\n", name,
             message);
  std::fflush(stderr);
  return true;
}

void dispose_region_records(ProductRoot& root, std::vector<RegionOutput>& outputs) {
  // Backwards, so nested regions go before the one that encloses them. This disposes Owners only:
  // the Runtime Views and the list itself are left to the caller.
  for (auto output = outputs.rbegin(); output != outputs.rend(); ++output) {
    dispose_child_owners(root, *output);
    (void)vesk_ui::dispose_owner_subtree(root.owner_arena, output->owner);
  }
}

// Works in two passes: the first disposes the child Owners and unmounts the Runtime Views of all
// outputs while the region Owners still exist, the second disposes those Owners.
void unmount_region_outputs(ProductRoot& root, std::vector<RegionOutput>& outputs) {
  for (auto output = outputs.rbegin(); output != outputs.rend(); ++output) {
    dispose_child_owners(root, *output);
    // Emptied so that dispose_region_records below does not dispose the same ids a second time.
    output->runtime_child_owners.clear();
    (void)unmount_runtime_entries(output->runtime_views);
  }
  dispose_region_records(root, outputs);
  outputs.clear();
}

// `path` counts from the root of the tree, and `parent_owner` is used only when the source names
// no Owner itself. The outputs are handed back, not stored in root.region_outputs, so keeping them
// is up to the caller.
std::expected<MountedRegion, std::string> mount_region(ProductRoot& root, const RegionSource& source,
                                                       vesk_ui::Element initial_output,
                                                       const std::vector<std::uint64_t>& path,
                                                       vesk_ui::OwnerId parent_owner) {
  vesk_ui::OwnerArena& arena = root.owner_arena;
  const vesk_ui::OwnerId parent = source.own_owner.value_or(parent_owner);
  const vesk_ui::ContextFrame context = source.setup_context;

  std::expected<vesk_ui::OwnerId, vesk_ui::ArenaError> reserved =
      reserve_region_owner(arena, "region:" + source.name, parent);
  if (!reserved) {
    return std::unexpected(fmt::format("the region Owner could not be reserved: {}", vesk_ui::to_string(reserved.error())));
  }
  const vesk_ui::OwnerId owner = *reserved;
  const auto dispose_owner = [&] { (void)vesk_ui::dispose_owner_subtree(arena, owner); };

  std::expected<vesk_ui::MountInput, vesk_ui::ProjectionError> resolved =
      vesk_ui::mount_component_tree(std::move(initial_output), arena, owner, context, path);
  if (!resolved) {
    dispose_owner();
    return std::unexpected(projection_failure_text(resolved.error()));
  }
  vesk_ui::Element output = std::move(resolved->element);
  std::vector<vesk_ui::RegionRecord> nested = std::move(resolved->region_records);
  for (vesk_ui::RegionRecord& record : nested) {
    if (!region_path_starts_with(record.path, path)) vesk::fatal("a region resolved outside the path it was resolved at");
    // Records come back with paths from the root of the tree, but placing needs them relative to
    // this output. At path [2, 0], a record at [2, 0, 1] is cut to [1]; join_region_path restores
    // the full path for the nested mount.
    record.path.erase(record.path.begin(), record.path.begin() + static_cast<std::ptrdiff_t>(path.size()));
  }

  std::expected<vesk_ui::MountedTree, vesk_ui::MountError> mounted =
      vesk_ui::mount_owners(arena, owner, output, std::move(resolved->pending_mounts));
  if (!mounted) {
    dispose_owner();
    return std::unexpected(
        fmt::format("the region output could not be mounted: HookPanic {{ owner: {}, message: \"{}\" }}",
                    mounted.error().owner, mounted.error().message));
  }

  std::vector<RuntimeSlotEntry> slots;
  std::vector<std::size_t> slot_path;
  collect_runtime_slots(output, slot_path, owner, slots);
  std::expected<std::vector<RuntimeViewEntry>, RuntimeDescriptorError> entries;
  try {
    // The context is current only during this call. If the call throws, the Owner is disposed and
    // the exception passes on.
    const ContextFrameScope pushed(context);
    entries = mount_runtime_descriptors(output, root.coordinator, owner);
  } catch (...) {
    dispose_owner();
    throw;
  }
  if (!entries) {
    dispose_owner();
    return std::unexpected(
        fmt::format("a Runtime in the region output could not be drained: {}", to_string(entries.error())));
  }

  std::expected<RuntimeChildren, std::string> children = mount_runtime_children(root, output, slots, context);
  if (!children) {
    vesk_ui::release_element_hooks(output);
    dispose_owner();
    (void)unmount_runtime_entries(*entries);
    return std::unexpected(std::string("a Runtime child of the region output failed to mount"));
  }

  // From here this list holds the region's own Runtime Views and child Owners, so `fail` can undo
  // them together with the nested outputs added later.
  std::vector<RegionOutput> outputs;
  outputs.push_back(RegionOutput{source.name, path, source.factory, source.setup_context, source.region,
                                 source.content_scope, std::move(*entries), std::move(children->owners), owner,
                                 parent});
  const auto fail = [&](std::string message) -> std::expected<MountedRegion, std::string> {
    vesk_ui::release_element_hooks(output);
    unmount_region_outputs(root, outputs);
    return std::unexpected(std::move(message));
  };

  // A bound profile is required only here; an output without a Runtime View mounts without one.
  if (tree_has_runtime_view(output)) {
    if (!root.bound_profile) return fail("the region output has a Runtime View but the host bound no Surface profile");
    if (!bind_runtime_views(output, *root.bound_profile, binding_revision(root))) {
      return fail("a Runtime View in the region output could not be mounted");
    }
  }

  // These paths are not cut like the ones above, so they must already be relative to this output.
  for (vesk_ui::RegionRecord& region : children->regions) nested.push_back(std::move(region));
  for (vesk_ui::RegionRecord& record : nested) {
    if (!record.content) return fail("a nested region lost its initial output");
    const std::vector<std::uint64_t> nested_path = join_region_path(path, record.path);
    // Moved out and then reset, so a record's content is mounted only once.
    vesk_ui::Element content = std::move(record.content->element);
    record.content.reset();
    std::expected<MountedRegion, std::string> inner =
        mount_region(root, region_source_of(record), std::move(content), nested_path, owner);
    if (!inner) return fail(std::move(inner.error()));
    std::expected<vesk_ui::Element, vesk_ui::Element> placed =
        vesk_ui::replace_element_at_path(output, record.path, std::move(inner->output));
    if (!placed) {
      // The refused element comes back in the error and its outputs are not yet in `outputs`, so
      // `fail` would reach neither; both are released here first.
      vesk_ui::Element refused = std::move(placed.error());
      vesk_ui::release_element_hooks(refused);
      unmount_region_outputs(root, inner->outputs);
      return fail("a nested region output could not be placed in its parent");
    }
    // Appending after each nested mount keeps the enclosing region first. A region A holding B,
    // which holds C, and then D gives A, B, C, D, and teardown runs D, C, B, A.
    for (RegionOutput& each : inner->outputs) outputs.push_back(std::move(each));
  }

  // A scope the output already has is kept; otherwise it gets the parent's id and generation, not
  // those of the region's own Owner.
  if (!output.scope) output.scope = vesk_ui::ScopePair{0, parent.id, parent.generation};
  // Done last, so a region whose own mount fails is not queued by it.
  for (const RegionOutput& each : outputs) {
    if (!each.region) continue;
    vesk_ui::attach_region_handle(*each.region, root.region_queue);
    // A region that changed before it had a queue would otherwise wait for its next change.
    if (each.region->dirty) vesk_ui::RegionQueue::push(*root.region_queue, each.name);
  }
  return MountedRegion{std::move(output), std::move(outputs)};
}

}  // namespace vesk_app
