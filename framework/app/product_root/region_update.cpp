/*
 * Re-runs the factory of each queued, dirty region and swaps the result into the root's element
 * tree. update_regions drains the queue and hands the names to update_region, which mounts the new
 * output first and touches the tree and the old records after that has succeeded. split_affected
 * then separates the replaced records from the others, and reconcile_keyed_children moves matching
 * old children, with what they own, into the new output. Whatever is left in the old element and
 * the affected records is disposed of last. Host resources are synced once after the queue is
 * done, provided something committed.
 */
#include "framework/app/product_root/region_update.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "framework/app/product_root/host_sync.h"
#include "framework/app/product_root/mount_slots.h"
#include "framework/app/product_root/region_mount.h"
#include "framework/app/product_root/runtime_mount.h"
#include "framework/app/product_root/ui_host.h"
#include "framework/ui/component/expansion.h"
#include "framework/ui/gesture/press_tracking.h"
#include "framework/ui/input/tree_utilities.h"
#include "framework/ui/measure/measure_slot.h"
#include "framework/ui/owner_lifecycle.h"

namespace vesk_app {
namespace {

bool keyed(const vesk_ui::Element& element) { return element.name_text().starts_with(vesk_ui::kElementKeyPrefix); }

// An empty list passes as well, since all_of holds for no elements; update_region therefore tests
// for empty children itself.
bool all_keyed(const std::vector<vesk_ui::Element>& children) { return std::all_of(children.begin(), children.end(), keyed); }

void dispose_all(vesk_ui::OwnerArena& arena, const std::vector<vesk_ui::OwnerId>& owners) {
  for (const vesk_ui::OwnerId id : owners) (void)vesk_ui::dispose_owner_subtree(arena, id);
}

// Both halves keep the order of the input. `owners` is emptied, so the caller has to store the
// half it wants to keep back into the record.
std::pair<std::vector<vesk_ui::OwnerId>, std::vector<vesk_ui::OwnerId>> partition_owners(
    std::vector<vesk_ui::OwnerId>& owners, const OwnerSet& set) {
  std::pair<std::vector<vesk_ui::OwnerId>, std::vector<vesk_ui::OwnerId>> split;
  for (const vesk_ui::OwnerId id : owners) (set.contains(id) ? split.first : split.second).push_back(id);
  owners.clear();
  return split;
}

// The records a commit replaced: the old record first, then those nested in its output.
struct AffectedSplit {
  std::vector<RegionOutput> affected;
  std::vector<RegionOutput> rest;
};

AffectedSplit split_affected(std::vector<RegionOutput> regions, std::size_t committed_index,
                             const std::vector<std::uint64_t>& path) {
  AffectedSplit split;
  std::optional<std::size_t> old_record;
  for (std::size_t index = 0; index < regions.size(); ++index) {
    RegionOutput& region = regions[index];
    const bool nested = region.path.size() > path.size() && region_path_starts_with(region.path, path);
    // A record at the same path counts as replaced from the committed index onwards; an earlier
    // one there belongs to an enclosing region and has to survive. With records {0}, {0}, {0,1}
    // and index 1 committed, the first goes to rest and the other two to affected.
    const bool same_place = region.path == path && index >= committed_index;
    if (!nested && !same_place) {
      split.rest.push_back(std::move(region));
      continue;
    }
    if (index == committed_index) old_record = split.affected.size();
    split.affected.push_back(std::move(region));
  }
  // Nested records can precede the old one, so it is rotated to the front while the others keep
  // their order: [x, y, old, z] with the old record at 2 becomes [old, x, y, z].
  if (old_record && *old_record != 0) {
    std::rotate(split.affected.begin(), split.affected.begin() + static_cast<std::ptrdiff_t>(*old_record),
                split.affected.begin() + static_cast<std::ptrdiff_t>(*old_record) + 1);
  }
  return split;
}

// Takes out, in order, the records after the first whose path starts with `prefix`.
std::vector<RegionOutput> take_regions_under(std::vector<RegionOutput>& regions,
                                             const std::vector<std::uint64_t>& prefix) {
  std::vector<RegionOutput> taken;
  // Starts past the first record, which is the region itself, so the list must not be empty. erase
  // returns the next position, hence no step forward after a removal.
  for (auto region = regions.begin() + 1; region != regions.end();) {
    if (!region_path_starts_with(region->path, prefix)) {
      ++region;
      continue;
    }
    taken.push_back(std::move(*region));
    region = regions.erase(region);
  }
  return taken;
}

// Keeps each old child whose key the new output repeats, with its Owners, hosted applications and
// nested regions, in place of the new child.
void reconcile_keyed_children(ProductRoot& root, vesk_ui::Element& old_element, vesk_ui::Element& new_output,
                              std::vector<RegionOutput>& affected, std::vector<RegionOutput>& committed,
                              const std::vector<std::uint64_t>& path) {
  vesk_ui::OwnerArena& arena = root.owner_arena;
  // Both lists must be non-empty, as their first records are the region's old and new one. This
  // reference stays valid because records are only erased behind it.
  RegionOutput& old_record = affected.front();
  const vesk_ui::OwnerId old_owner = old_record.owner;
  const vesk_ui::OwnerId new_owner = committed.front().owner;

  // The old children by key, each key's children in their old order; a partner is taken once.
  std::vector<vesk_ui::Element> old_children = std::move(old_element.children);
  old_element.children.clear();
  std::vector<bool> taken(old_children.size(), false);
  std::unordered_map<std::string_view, std::vector<std::size_t>> by_key;
  by_key.reserve(old_children.size());
  for (std::size_t index = 0; index < old_children.size(); ++index) {
    by_key[old_children[index].name_text()].push_back(index);
  }
  std::unordered_map<std::string_view, std::size_t> next_of_key;

  // Old keys a, b, c against new keys c, a, d: c takes old child 2, a takes old child 0, d stays
  // as newly made, and b is left over for disposal.
  for (std::size_t new_index = 0; new_index < new_output.children.size(); ++new_index) {
    vesk_ui::Element& new_child = new_output.children[new_index];
    const auto same = by_key.find(new_child.name_text());
    if (same == by_key.end()) continue;
    std::size_t& next = next_of_key[same->first];
    if (next >= same->second.size()) continue;
    const std::size_t old_index = same->second[next++];
    vesk_ui::Element& partner = old_children[old_index];
    taken[old_index] = true;

    std::vector<vesk_ui::OwnerId> kept_owners;
    std::vector<vesk_ui::OwnerId> made_owners;
    // The Owners directly under each record's Owner are the ones to reparent or dispose of; the
    // sets built from them add the descendants, so that views hosted deeper down are matched too.
    collect_runtime_owners(partner, arena, old_owner, kept_owners);
    collect_runtime_owners(new_child, arena, new_owner, made_owners);
    const OwnerSet kept = gather_owner_descendants(arena, kept_owners);
    const OwnerSet made = gather_owner_descendants(arena, made_owners);

    // Fetched again in each round, because the push_back into `committed` at the end of a round
    // can reallocate the list.
    RegionOutput& new_record = committed.front();
    // Views hosted in the kept child pass from the old record to the new one. Those mounted for
    // the new child are dropped, because the old child takes its place.
    auto [moved, stay] = partition_hosted_by_owner(old_record.runtime_views, kept);
    old_record.runtime_views = std::move(stay);
    auto [dropped, own] = partition_hosted_by_owner(new_record.runtime_views, made);
    new_record.runtime_views = std::move(own);
    dropped.clear();
    for (RuntimeViewEntry& entry : moved) new_record.runtime_views.push_back(std::move(entry));
    // The old record's runtime child Owners that the kept child holds move with it, so that the
    // old record's disposal below leaves them alone.
    auto [kept_children, other_children] = partition_owners(old_record.runtime_child_owners, kept);
    old_record.runtime_child_owners = std::move(other_children);
    // The new child's runtime child Owners just leave the record here; they lie in the subtrees of
    // `made_owners` and are disposed of with those below.
    auto [made_children, new_children] = partition_owners(new_record.runtime_child_owners, made);
    new_record.runtime_child_owners = std::move(new_children);
    for (const vesk_ui::OwnerId id : kept_children) new_record.runtime_child_owners.push_back(id);

    vesk_ui::release_element_hooks(new_child);
    // Reparenting has to happen before the commit ends, where the old Owner's subtree is disposed
    // of; a kept Owner still under it would go too.
    for (const vesk_ui::OwnerId id : kept_owners) (void)arena.set_parent(id, new_owner);
    dispose_all(arena, made_owners);

    // Regions nested in the new child were mounted for an element that is now dropped.
    std::vector<RegionOutput> dropped_regions = take_regions_under(committed, join_region_path(path, {new_index}));
    // Kept regions pushed in earlier rounds are not caught by this prefix, as each new index comes
    // up once.
    dispose_region_records(root, dropped_regions);

    const std::vector<std::uint64_t> old_prefix = join_region_path(path, {old_index});
    for (RegionOutput& region : take_regions_under(affected, old_prefix)) {
      std::vector<std::uint64_t> rest(region.path.begin() + static_cast<std::ptrdiff_t>(old_prefix.size()),
                                      region.path.end());
      // The child's index in the path is changed from old to new and the rest is kept: with path
      // {0}, old index 2 and new index 1, {0,2,3} becomes {0,1,3}.
      region.path = join_region_path(join_region_path(path, {new_index}), rest);
      if (region.parent == old_owner) {
        region.parent = new_owner;
        (void)arena.set_parent(region.owner, new_owner);
      }
      committed.push_back(std::move(region));
    }

    // Done last, since the steps above still need the new child and its partner in their own
    // places.
    new_child = std::move(partner);
  }
  // Unmatched children go back into the old element, so that the caller's hook release reaches
  // them and not the kept ones.
  for (std::size_t index = 0; index < old_children.size(); ++index) {
    if (!taken[index]) old_element.children.push_back(std::move(old_children[index]));
  }
}

// One queued region; true when it committed.
bool update_region(ProductRoot& root, const std::string& name) {
  const auto found = std::find_if(root.region_outputs.begin(), root.region_outputs.end(),
                                  [&](const RegionOutput& region) { return region.name == name; });
  if (found == root.region_outputs.end() || !found->region || !found->factory) return false;
  // Cleared before the factory runs, so a mark set during the run is not wiped out here. After a
  // failed mount the flag stays cleared, and the region waits for the next mark.
  if (!std::exchange(found->region->dirty, false)) return false;
  const std::size_t committed_index = static_cast<std::size_t>(found - root.region_outputs.begin());
  // Copied, since the record is moved away further down while the path is still needed.
  const std::vector<std::uint64_t> path = found->path;
  std::optional<vesk_ui::OwnerId> parent = found->parent;
  // A record without a parent hangs directly under the mounted root; with no mounted root there is
  // nowhere to commit.
  if (!parent && root.mounted) parent = root.mounted_owner;
  if (!parent) return false;

  // A factory that throws has its setup context popped and its scope restored on the way out.
  auto [produced, scope] = vesk_ui::run_in_child_owner(found->setup_context, *found->factory);
  const RegionSource source{found->name, found->factory, found->setup_context, found->region, std::nullopt, scope};
  std::expected<MountedRegion, std::string> mounted =
      mount_region(root, source, std::move(produced.element), path, *parent);
  // The old output has not been touched at this point, so a refused mount needs no undoing of the
  // tree or the records.
  if (!mounted) {
    report_region_failure(name, mounted.error());
    return false;
  }
  std::vector<RegionOutput> committed = std::move(mounted->outputs);

  if (!root.ui_host.root_element) {
    dispose_region_records(root, committed);
    return false;
  }
  // The tree is held locally during the swap; both returns below put it back into the host first.
  vesk_ui::Element tree = std::move(*root.ui_host.root_element);
  root.ui_host.root_element.reset();
  std::expected<vesk_ui::Element, vesk_ui::Element> replaced =
      vesk_ui::replace_element_at_path(tree, path, std::move(mounted->output));
  if (!replaced) {
    root.ui_host.root_element = std::move(tree);
    dispose_region_records(root, committed);
    return false;
  }
  vesk_ui::Element old_element = std::move(*replaced);

  AffectedSplit split = split_affected(std::exchange(root.region_outputs, {}), committed_index, path);
  if (!split.affected.empty() && !committed.empty() && !old_element.children.empty()) {
    // The new output is in the tree now; reconcile its children where it stands.
    std::vector<std::size_t> at(path.begin(), path.end());
    vesk_ui::Element* new_output = &tree;
    for (const std::size_t index : at) new_output = &new_output->children[index];
    // A single child without a key on either side rules out matching, and the whole old output is
    // then replaced.
    if (!new_output->children.empty() && all_keyed(old_element.children) && all_keyed(new_output->children)) {
      reconcile_keyed_children(root, old_element, *new_output, split.affected, committed, path);
    }
  }
  vesk_ui::release_element_hooks(old_element);

  if (!split.affected.empty()) {
    // The id is taken before the records are handed over for disposal, as it is needed after that
    // call.
    const vesk_ui::OwnerId old_owner = split.affected.front().owner;
    dispose_region_records(root, split.affected);
    (void)vesk_ui::dispose_owner_subtree(root.owner_arena, old_owner);
    split.affected.clear();
  }

  // The committed records go to the end, the region ahead of those nested in it; split_affected
  // relies on this order for equal paths.
  root.region_outputs = std::move(split.rest);
  for (RegionOutput& region : committed) root.region_outputs.push_back(std::move(region));
  vesk_ui::drop_stale_gesture_state(root.ui_host.interaction.surface.gesture, &tree);
  root.ui_host.root_element = std::move(tree);
  return true;
}

}  // namespace

void collect_runtime_owners(const vesk_ui::Element& element, const vesk_ui::OwnerArena& arena,
                            vesk_ui::OwnerId parent, std::vector<vesk_ui::OwnerId>& owners) {
  if (const std::optional<vesk_ui::OwnerId> own = element_owner(element)) {
    auto owner = arena.lookup(*own);
    // A stale id fails the lookup and is passed over. An Owner with another parent is skipped too,
    // but the walk still goes into the children. Several elements can share an Owner, hence the
    // search before adding.
    if (owner && (*owner)->parent == parent && std::find(owners.begin(), owners.end(), *own) == owners.end()) {
      owners.push_back(*own);
    }
  }
  for (const vesk_ui::Element& child : element.children) collect_runtime_owners(child, arena, parent, owners);
}

OwnerSet gather_owner_descendants(const vesk_ui::OwnerArena& arena, const std::vector<vesk_ui::OwnerId>& owners) {
  OwnerSet set;
  for (const vesk_ui::OwnerId id : owners) {
    for (const vesk_ui::OwnerId each : vesk_ui::collect_owner_subtree_post_order(arena, id)) set.insert(each);
  }
  return set;
}

std::pair<std::vector<RuntimeViewEntry>, std::vector<RuntimeViewEntry>> partition_hosted_by_owner(
    std::vector<RuntimeViewEntry>& entries, const OwnerSet& owners) {
  std::pair<std::vector<RuntimeViewEntry>, std::vector<RuntimeViewEntry>> split;
  for (RuntimeViewEntry& entry : entries) {
    (owners.contains(entry.owner) ? split.first : split.second).push_back(std::move(entry));
  }
  // The loop leaves moved-from entries behind, which are cleared out here.
  entries.clear();
  return split;
}

void run_post_commit_refreshes(ProductRoot& root) {
  UiHostState& host = root.ui_host;
  if (UiHost::apply_theme_to_root(host)) UiHost::sync_root_registration(host);
  // Key and flag are reset as a pair; a missing tree counts as one that no longer names the key.
  if (host.focused_text_input_key &&
      (!host.root_element || !element_tree_has_name(*host.root_element, *host.focused_text_input_key))) {
    host.focused_text_input_key.reset();
    host.focused_text_input_flag = 0;
  }
  root.presentation_requests += 1;
  if (root.surface) {
    const RootSurfaceCallback callback = root.surface->callback.get_untracked();
    if (callback.callback && *callback.callback) (*callback.callback)();
  }
}

void update_regions(const vesk_text::FontStack& text_context, ProductRoot& root) {
  // The slots set here last until the function returns, so the factories and the final sync run
  // inside them.
  const vesk_ui::ScopedMeasureFontStack installed(text_context);
  const ThreadSlotScope<CurrentSurface> surface(
      CurrentSurface{root.surface ? root.surface->environment : std::shared_ptr<vesk_ui::SurfaceEnvironmentCell>()});
  if (root.region_outputs.empty()) return;
  const vesk_ui::SetupArenaInstall arena(root.setup_arena);

  std::set<std::string> handled;
  bool committed = false;
  for (const std::string& name : root.region_queue->drain_pending()) {
    // A name is handled once per pass, even if its factory marks the region dirty again: for a, b,
    // a the second a is skipped.
    if (!handled.insert(name).second) continue;
    if (update_region(root, name)) committed = true;
  }
  if (!committed) return;
  sync_host_resources(root);
  run_post_commit_refreshes(root);
}

// The font stack is a temporary that lives until update_regions has returned, so it outlasts the
// scoped installation there.
void update_root_regions(ProductRoot& root) { update_regions(build_text_context(root), root); }

}  // namespace vesk_app
