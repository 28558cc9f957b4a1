/*
 * Carries out the untemplated half of the world's work: moving entities between archetypes,
 * cleaning up relations, running hooks and taking lent storage back. A structural change first
 * refuses to run inside a query's iteration, then works on the entity's slot, whose archetype and
 * row must match the tables after every step. Tables and sparse sets share the change tick as
 * their stamp. Hooks run before a despawn touches storage, so the world is examined again after
 * them. What systems borrow waits in the checkout state until return_lent puts it back.
 */
#include "framework/ecs/world.h"

#include <fmt/format.h>

#include <set>

#include "framework/base/fatal.h"
#include "framework/base/standard_failures.h"
#include "framework/ecs/unreachable.h"

namespace vesk_ecs {
namespace {

// Shared by every thread that makes a world. Relaxed order is enough, since only the uniqueness of
// the drawn number matters.
std::atomic<std::uint64_t> next_world_id{0};

// world_words[0] bit 0 of a fragment: some bundle record names it, so it may no longer become sparse.
constexpr std::uint64_t kNamedByBundle = 1;

}  // namespace

// fragments_ is declared before archetypes_, so it is already built when the archetypes'
// constructor receives it.
World::World() : archetypes_(fragments_), id_(next_world_id.fetch_add(1, std::memory_order_relaxed)) {}

// The config refers to the local world, so `setup` must not keep it beyond the call.
World World::create(const std::function<void(WorldConfig&)>& setup) {
  World world;
  WorldConfig config(world);
  setup(config);
  return world;
}

// Declaring the same fragment again returns early and keeps the existing set with its values.
void World::declare_sparse_id(FragmentId id, std::unique_ptr<ErasedColumn> (*make_column)()) {
  if (sparse_sets_.contains(id)) return;
  const FragmentInfo& info = fragments_.infos[id];
  // A fragment can be in tables under its own id, as the kind of a relation pair (found through
  // the wildcard target), or by being named in a cached bundle record, whose column numbers would
  // no longer fit.
  const bool in_tables = !archetypes_.archetypes_with(id).empty() ||
                         !archetypes_.archetypes_with(pair_id(id, kWildcardTarget)).empty() ||
                         (info.world_words[0] & kNamedByBundle) != 0;
  if (in_tables) {
    vesk::fatal(fmt::format("fragment `{}` is already stored in archetype tables; declare it sparse before any entity "
                            "or bundle uses it",
                            info.type_name));
  }
  sparse_sets_.emplace(id, SparseSet{{}, {}, make_column()});
}

const ResourceEntry* World::resource_entry(vesk::TypeIdentity type) const {
  const auto found = resources_.find(type);
  return found == resources_.end() ? nullptr : &found->second;
}

ResourceEntry* World::resource_entry_mut(vesk::TypeIdentity type) {
  const auto found = resources_.find(type);
  return found == resources_.end() ? nullptr : &found->second;
}

// Clamping goes through the same `now` everywhere, so ticks keep their order in age except that
// those beyond the limit become equally old.
void World::check_ticks(Tick now) {
  for (std::uint32_t index = 0; index < archetypes_.archetypes().size(); ++index) {
    for (const auto& column : archetypes_[ArchetypeId{index}].columns) column->check_ticks(now);
  }
  for (auto& [id, set] : sparse_sets_) set.check_ticks(now);
  for (auto& [type, entry] : resources_) entry.changed_tick = clamped_tick(entry.changed_tick, now);
}

// A resource lives either in the map or in a slot. Looking through the slots first lets a second
// parameter for the same type get the same slot index rather than none.
std::optional<std::size_t> World::take_resource(vesk::TypeIdentity type) {
  std::vector<ResourceSlot>& slots = checkout_.resource_slots;
  for (std::size_t k = 0; k < slots.size(); ++k) {
    if (slots[k].type == type) return k;
  }
  const auto found = resources_.find(type);
  if (found == resources_.end()) return std::nullopt;
  // The entry is moved out before the erase destroys the map node. Until return_lent, lookups in
  // resources_ do not find this type.
  slots.push_back({type, std::move(found->second), 0});
  resources_.erase(found);
  return slots.size() - 1;
}

// The layout is worked out once per key and reused by later spawns of the same pack. The returned
// reference stays valid when the map grows, because an unordered_map does not move its elements.
const BundleRecord& World::bundle_record(std::uint64_t key, std::span<const FragmentId> ids) {
  if (const auto found = bundles_.find(key); found != bundles_.end()) return found->second;
  std::vector<std::uint64_t> table_ids;
  for (const FragmentId id : ids) {
    if (!sparse_sets_.contains(id)) table_ids.push_back(id);
  }
  // Signatures are sorted, which the binary search below relies on, while the elements keep the
  // order of the pack. For table ids 7 and 3 the signature is {3, 7}, and the elements get columns
  // 1 and 0.
  std::sort(table_ids.begin(), table_ids.end());
  BundleRecord record{archetypes_.get_or_create(table_ids, fragments_), {}};
  const Archetype& archetype = archetypes_[record.archetype];
  for (const FragmentId id : ids) {
    fragments_.infos[id].world_words[0] |= kNamedByBundle;
    if (sparse_sets_.contains(id)) {
      record.elements.push_back({id, BundleElement::kSparseElement});
      continue;
    }
    const auto position = std::lower_bound(archetype.signature.begin(), archetype.signature.end(), std::uint64_t{id});
    record.elements.push_back({id, static_cast<std::uint32_t>(position - archetype.signature.begin())});
  }
  return bundles_.emplace(key, std::move(record)).first->second;
}

// The position found is also the column's index in the archetype. In a signature {2, 5, 9}, id 5
// gives 1, while id 6 lands on 9 and gives none.
std::optional<std::size_t> World::signature_position(const EntitySlot& slot, std::uint64_t id) const {
  const std::vector<std::uint64_t>& signature = archetypes_[ArchetypeId{slot.archetype}].signature;
  const auto position = std::lower_bound(signature.begin(), signature.end(), id);
  if (position == signature.end() || *position != id) return std::nullopt;
  return static_cast<std::size_t>(position - signature.begin());
}

bool World::remove_pair(EntityId entity, std::uint64_t pair) {
  refuse_while_iterating("remove of a relation pair");
  flush_reserved_ids();
  if (!entities_.is_alive(entity) || !signature_position(entities_.slots()[entity.index], pair)) return false;
  remove_pair_of_live(entity, pair);
  return true;
}

// The caller has checked that the entity is alive and holds the pair. The slot is copied because
// the move rewrites the original.
void World::remove_pair_of_live(EntityId entity, std::uint64_t pair) {
  const EntitySlot slot = entities_.slots()[entity.index];
  const ArchetypeId source{slot.archetype};
  const ArchetypeId destination = archetypes_.remove_edge(source, pair, fragments_);
  move_entity(entities_, archetypes_, entity, slot.row, source, destination, change_tick());
}

// Expects a live holder. A pair it already has is only marked changed, with no move and no second
// row.
void World::add_pair(EntityId holder, std::uint64_t pair) {
  const Tick now = change_tick();
  const EntitySlot slot = entities_.slots()[holder.index];
  const ArchetypeId source{slot.archetype};
  if (const std::optional<std::size_t> position = signature_position(slot, pair)) {
    static_cast<ColumnTicks&>(*archetypes_[source].columns[*position]).mark_changed(slot.row, now);
    return;
  }
  const ArchetypeId destination = archetypes_.add_edge(source, pair, fragments_);
  // Room before the pushed row, so that the move after it cannot fail and leave that row behind.
  make_room_for_row(archetypes_[destination]);
  // A pair carries no value, only ticks. Its row goes in at the end of the column, where the move
  // then places the holder.
  static_cast<ZstColumn&>(added_column(archetypes_[destination], pair)).push_row(now, now, now);
  move_entity(entities_, archetypes_, holder, slot.row, source, destination, now);
}

std::expected<void, EcsError> World::insert_pair_id(EntityId holder, FragmentId kind, EntityId target,
                                                    bool only_parent) {
  refuse_while_iterating(only_parent ? "set_parent" : "insert of a relation pair");
  flush_reserved_ids();
  // Both checks come before any change, so a failure leaves the holder's pairs as they were.
  if (!entities_.is_alive(target)) return std::unexpected(DeadEntity{target});
  if (!entities_.is_alive(holder)) return std::unexpected(DeadEntity{holder});
  const std::uint64_t pair = pair_id(kind, target.index);
  if (only_parent) {
    // The child's other pairs of this relation: adjacent in the sorted signature.
    const std::vector<std::uint64_t>& signature =
        archetypes_[ArchetypeId{entities_.slots()[holder.index].archetype}].signature;
    // Collected before the removals, because each removal moves the holder to another archetype
    // and this signature would no longer be its own. A child with parents 4 and 9 whose new parent
    // is 9 loses only the pair to 4; add_pair then just marks the pair to 9.
    std::vector<std::uint64_t> others;
    // Target 0 gives the lowest pair of the kind, so the walk starts at the first one and stops at
    // the first entry of another kind.
    for (auto entry = std::lower_bound(signature.begin(), signature.end(), pair_id(kind, 0));
         entry != signature.end() && is_concrete_pair(*entry) && pair_kind(*entry) == kind; ++entry) {
      if (*entry != pair) others.push_back(*entry);
    }
    for (const std::uint64_t other : others) remove_pair_of_live(holder, other);
  }
  add_pair(holder, pair);
  return {};
}

std::expected<void, EcsError> World::set_parent(EntityId child, EntityId parent) {
  refuse_while_iterating("set_parent");
  flush_reserved_ids();
  // Checked here as well as in insert_pair_id, so that a dead parent fails before the child-of
  // relation is registered.
  if (!entities_.is_alive(parent)) return std::unexpected(DeadEntity{parent});
  return insert_pair_id(child, register_child_of(), parent, true);
}

// Fills the gap with the last row, in the columns and the entity list alike. Removing row 1 of 4
// brings row 3 down to row 1, and that entity's slot must be told; removing row 3 moves nobody,
// since 3 is not below the new size of 3.
void World::remove_row(const EntitySlot& slot, Tick now) {
  Archetype& archetype = archetypes_[ArchetypeId{slot.archetype}];
  for (const auto& column : archetype.columns) column->swap_remove(slot.row, now);
  archetype.entities[slot.row] = archetype.entities.back();
  archetype.entities.pop_back();
  if (slot.row < archetype.entities.size()) {
    entities_.set_location(archetype.entities[slot.row].index, slot.archetype, slot.row);
  }
}

bool World::despawn(std::uint32_t index, std::uint32_t generation) {
  refuse_while_iterating("despawn");
  const EntityId entity{index, generation};
  if (hook_counts_[static_cast<std::size_t>(HookEvent::removed)] != 0 && entities_.is_alive(entity)) {
    // The types are gathered before a hook runs, since a hook may move the entity or change the
    // sets being walked. Relation pairs are left out because they have no hooks.
    std::vector<vesk::TypeIdentity> types;
    for (const std::uint64_t entry : archetypes_[ArchetypeId{entities_.slots()[index].archetype}].signature) {
      if (!is_pair(entry)) types.push_back(fragments_.infos[entry].type_key);
    }
    for (const auto& [id, set] : sparse_sets_) {
      if (set.dense_index(index, generation).member) types.push_back(fragments_.infos[id].type_key);
    }
    for (const vesk::TypeIdentity& type : types) run_hooks(HookEvent::removed, type, index, generation);
  }
  // A hook may have despawned the entity itself; this call then reports false.
  if (!entities_.is_alive(entity)) return false;
  const Tick now = change_tick();
  // Membership is asked afresh, as hooks may have added or taken away sparse fragments. Column and
  // dense list are shortened at the same position to stay parallel.
  for (auto& [id, set] : sparse_sets_) {
    const SparseSet::DenseIndex found = set.dense_index(index, generation);
    if (!found.member) continue;
    set.column->swap_remove(found.position, now);
    set.swap_remove_dense(found.position);
  }
  // The row goes first, because it is found through the slot that free gives up.
  remove_row(entities_.slots()[index], now);
  entities_.free(index);
  return true;
}

// Walks the cascade without changing anything, so a refusal deep inside it is known before the
// first entity is gone. Only relations that despawn their holders carry the walk further.
std::optional<RefusedDespawn> World::find_refusing_relation(EntityId entity) const {
  if (!entities_.is_alive(entity)) return std::nullopt;
  std::vector<std::uint32_t> stack{entity.index};
  std::set<std::uint32_t> visited{entity.index};
  while (!stack.empty()) {
    const std::uint32_t target = stack.back();
    stack.pop_back();
    for (const std::uint32_t index : archetypes_.archetypes_with(pair_id(kWildcardKind, target))) {
      const Archetype& holders = archetypes_[ArchetypeId{index}];
      // An archetype can outlast its entities; with no holders left, its relation has nothing to
      // refuse for.
      if (holders.entities.empty()) continue;
      const std::vector<RelationEntry> relations = relations_targeting(archetypes_, fragments_, {index}, target);
      bool cascades = false;
      for (const RelationEntry& relation : relations) {
        if (relation.policy == CleanupPolicy::refuse) return RefusedDespawn{target, pair_kind(relation.pair)};
        cascades = cascades || relation.policy == CleanupPolicy::despawn_holders;
      }
      if (!cascades) continue;
      for (const EntityId holder : holders.entities) {
        // Each index is pushed once, so relations that form a cycle still let the walk end.
        if (visited.insert(holder.index).second) stack.push_back(holder.index);
      }
    }
  }
  return std::nullopt;
}

void World::despawn_with_relations(EntityId entity) {
  refuse_while_iterating("despawn");
  flush_reserved_ids();
  if (!entities_.is_alive(entity)) return;
  if (const std::optional<RefusedDespawn> refused = find_refusing_relation(entity)) {
    vesk::fatal(fmt::format(
        "cannot despawn entity index {}: relation `{}` still targets it and its cleanup policy is Panic; remove "
        "those relations first",
        refused->index, fragments_.infos[refused->relation].type_name));
  }
  // The target goes before its holders. Its index stays on the stack, because pairs name their
  // target by index alone.
  if (!despawn(entity)) return;

  std::vector<std::uint32_t> stack{entity.index};
  while (!stack.empty()) {
    const std::uint32_t target = stack.back();
    stack.pop_back();
    // Copied first: moving and retiring below change the index.
    const std::set<std::uint32_t>& listed = archetypes_.archetypes_with(pair_id(kWildcardKind, target));
    const std::vector<std::uint32_t> holders_list(listed.begin(), listed.end());
    for (const std::uint32_t index : holders_list) {
      const ArchetypeId holders{index};
      // Work on an earlier archetype of the copied list may have retired this one.
      if (archetypes_[holders].dead != 0) continue;
      const std::vector<RelationEntry> relations = relations_targeting(archetypes_, fragments_, holders, target);
      const bool cascades = std::any_of(relations.begin(), relations.end(), [](const RelationEntry& relation) {
        return relation.policy == CleanupPolicy::despawn_holders;
      });
      if (cascades) {
        // Read anew on each pass, since despawn shortens the list and its hooks may change it.
        // Each holder is pushed in turn, so that its own holders are dealt with later.
        while (!archetypes_[holders].entities.empty()) {
          const EntityId last = archetypes_[holders].entities.back();
          despawn(last);
          stack.push_back(last.index);
        }
      } else {
        // Follows one edge per pair aimed at the target, so that holders with several such
        // relations move once, straight to the archetype without any of them.
        ArchetypeId destination = holders;
        for (const RelationEntry& relation : relations) {
          destination = archetypes_.remove_edge(destination, relation.pair, fragments_);
        }
        const Tick now = change_tick();
        while (!archetypes_[holders].entities.empty()) {
          // Taken from the back, so no remaining holder changes its row.
          const auto row = static_cast<std::uint32_t>(archetypes_[holders].entities.size() - 1);
          const EntityId holder = archetypes_[holders].entities[row];
          if (!entities_.is_alive(holder)) unreachable("archetype rows are live entities");
          move_entity(entities_, archetypes_, holder, row, holders, destination, now);
        }
      }
      archetypes_.retire(holders);
    }
  }
}

// Follows the first target of the kind from archetype to archetype. If A points to B and B to C,
// which has no such pair, A's archetype has depth 2.
std::uint32_t World::relation_depth(std::uint32_t archetype, FragmentId kind) const {
  vesk::check_index(archetype, archetypes_.archetypes().size());
  std::uint32_t depth = 0;
  std::uint32_t current = archetype;
  while (true) {
    const std::optional<Signature::FirstTarget> first =
        Signature::first_target(archetypes_[ArchetypeId{current}].signature, kind);
    if (!first) return depth;
    // A cycle has no end to reach, so the walk gives up here with one more than the limit, which
    // no real depth returns.
    if (depth == kRelationHopLimit) return kRelationHopLimit + 1;
    ++depth;
    // A target without a live slot still counts as a hop, but there is nothing above it to follow.
    if (first->target >= entities_.slots().size()) return depth;
    const EntitySlot& slot = entities_.slots()[first->target];
    if (slot.is_free()) return depth;
    current = slot.archetype;
  }
}

void World::add_hook(vesk::TypeIdentity type, HookEvent event, HookHandler handler) {
  hooks_[HookKey{type, event}].push_back(std::move(handler));
  ++hook_counts_[static_cast<std::size_t>(event)];
}

// While a key's handlers run they are absent from the map, so the same event for the same type
// raised by one of them finds none of them and does not recurse.
void World::run_hooks(HookEvent event, vesk::TypeIdentity type, std::uint32_t index, std::uint32_t generation) {
  if (hook_counts_[static_cast<std::size_t>(event)] == 0) return;
  const HookKey key{type, event};
  const auto found = hooks_.find(key);
  if (found == hooks_.end()) return;
  // Taken out while it runs, so that handlers may change the world and the hook map freely.
  std::vector<HookHandler> running = std::move(found->second);
  hooks_.erase(found);
  auto put_back = [&] {
    // Handlers added for this key during the run go behind the earlier ones, which keeps the order
    // of registration.
    if (const auto added = hooks_.find(key); added != hooks_.end()) {
      for (HookHandler& handler : added->second) running.push_back(std::move(handler));
      hooks_.erase(added);
    }
    hooks_.emplace(key, std::move(running));
  };
  try {
    for (HookHandler& handler : running) {
      if (handler.kind_tag == HookHandler::kSystemTag) {
        HookSystem& system = *std::get<std::unique_ptr<HookSystem>>(handler.object);
        system.set_input({index, generation});
        if (system.prepare(*this)) {
          system.run(*this);
          // Storage goes back before finish, which gets the world with its columns and resources
          // in place.
          return_lent();
          system.finish(*this);
        } else {
          return_lent();
        }
      } else {
        std::get<HookCallback>(handler.object)(*this, index, generation);
      }
    }
  } catch (...) {
    // One failing handler must not lose every handler of the key.
    put_back();
    return_lent();
    throw;
  }
  return_lent();
  put_back();
}

// Does nothing when nothing is lent, so callers may call it freely, even twice in a row.
void World::return_lent() {
  CheckoutState& lent = checkout_;
  if (lent.lent_addresses.empty() && lent.returned_storage.empty() && lent.resource_slots.empty() &&
      lent.boxed_returns.empty()) {
    return;
  }
  // Addresses and returned columns are matched by position, so only entries present in both lists
  // can be put back.
  const std::size_t pairs = std::min(lent.lent_addresses.size(), lent.returned_storage.size());
  for (std::size_t k = 0; k < pairs; ++k) {
    const std::uint64_t address = lent.lent_addresses[k];
    if ((address & 0xFFFF) == kLentEndTag) break;
    std::unique_ptr<ErasedColumn>& column = lent.returned_storage[k];
    const auto high = static_cast<std::uint32_t>(address >> 32);
    // Bit 0 marks a sparse column, whose fragment id is in the upper 32 bits. Otherwise those bits
    // are the archetype and bits 16 to 31 the column: upper half 3 and position 2 mean column 2 of
    // archetype 3.
    if ((address & 1) != 0) {
      if (SparseSet* set = sparse_set(high)) set->column = std::move(column);
      continue;
    }
    const auto position = static_cast<std::uint16_t>(address >> 16);
    if (high < lent.column_checkout.size() && position < lent.column_checkout[high].size()) {
      lent.column_checkout[high][position] = kColumnInPlace;
    }
    archetypes_.replace_column(ArchetypeId{high}, position, std::move(column));
  }
  lent.lent_addresses.clear();
  lent.returned_storage.clear();
  lent.sparse_checkout.clear();
  for (ResourceSlot& slot : lent.resource_slots) resources_.insert_or_assign(slot.type, std::move(slot.entry));
  lent.resource_slots.clear();
  for (auto& [type, value] : lent.boxed_returns) boxed_state_.insert_or_assign(type, std::move(value));
  lent.boxed_returns.clear();
}

}  // namespace vesk_ecs
