#pragma once
// The world: the container each hosted application, window and scene works in. It owns the entity
// table, the fragment registry, the archetypes, the sparse sets, the resources, the fragment hooks
// and the storage lent to running systems, and it carries the change tick that stamps every write.
//
// Structural operations (spawn, insert, remove, despawn) need exclusive access. Only the change
// tick is shared while a batch of systems runs, so it alone is atomic. Inside a query's iteration
// over the world they stop the program (iteration_guard.h).
#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/base/saturating.h"
#include "framework/base/standard_failures.h"
#include "framework/base/type_identity.h"
#include "framework/ecs/archetype.h"
#include "framework/ecs/column.h"
#include "framework/ecs/ecs_error.h"
#include "framework/ecs/entity.h"
#include "framework/ecs/erased_value.h"
#include "framework/ecs/fragments.h"
#include "framework/ecs/hooks.h"
#include "framework/ecs/iteration_guard.h"
#include "framework/ecs/key_hash.h"
#include "framework/ecs/lent_storage.h"
#include "framework/ecs/relation.h"
#include "framework/ecs/schedule/schedule.h"
#include "framework/ecs/sparse.h"
#include "framework/ecs/tick.h"
#include "framework/ecs/type_registry.h"

namespace vesk_ecs {

// Where each element of a bundle goes: its fragment and its column in the bundle's archetype, or
// kSparseElement for a fragment kept in a sparse set.
struct BundleElement {
  static constexpr std::uint32_t kSparseElement = 0xFFFFFFFF;
  FragmentId fragment;
  std::uint32_t column;
};

struct BundleRecord {
  ArchetypeId archetype;
  std::vector<BundleElement> elements;
};

// The change tick: read and advanced by plain operations on the stepping thread and by
// fetch-and-add while a batch shares the world; one atomic object serves both. Moving a world
// carries the value over.
class ChangeTick {
 public:
  explicit ChangeTick(Tick start) : value_(start) {}
  ChangeTick(ChangeTick&& other) noexcept : value_(other.load()) {}
  ChangeTick& operator=(ChangeTick&& other) noexcept {
    value_.store(other.load(), std::memory_order_relaxed);
    return *this;
  }
  Tick load() const { return value_.load(std::memory_order_relaxed); }
  // Returns the tick before the advance.
  Tick fetch_add(Tick by) { return value_.fetch_add(by, std::memory_order_relaxed); }
  void store(Tick tick) { value_.store(tick, std::memory_order_relaxed); }

 private:
  std::atomic<Tick> value_;
};

// The entity and relation type that make a despawn with relation cleanup refuse.
struct RefusedDespawn {
  std::uint32_t index;
  FragmentId relation;
  friend bool operator==(const RefusedDespawn&, const RefusedDespawn&) = default;
};

class World;

// What an application's setup closure may do to its new world.
class WorldConfig {
 public:
  explicit WorldConfig(World& world) : world_(world) {}
  template <class T>
  void insert_resource(T value);

 private:
  World& world_;
};

namespace detail {
template <class... Ts>
inline constexpr bool distinct_types = true;
template <class T, class... Rest>
inline constexpr bool distinct_types<T, Rest...> = (!std::is_same_v<T, Rest> && ...) && distinct_types<Rest...>;

// One key per bundle pack type, drawn on first use.
template <class... Ts>
std::uint64_t bundle_key() {
  static const std::uint64_t key = vesk::next_type_instance();
  return key;
}
}  // namespace detail

class World {
 public:
  // Archetype 0 with the empty signature, the next world id, change tick and last tick check 1.
  World();
  World(World&&) noexcept = default;
  World& operator=(World&&) noexcept = default;
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // A new world whose resources `setup` inserts; systems are added to the world afterwards.
  static World create(const std::function<void(WorldConfig&)>& setup);

  std::uint64_t id() const { return id_; }
  Tick change_tick() const { return change_tick_.load(); }
  // Advances the change tick by one and returns the new tick.
  Tick increment_change_tick() { return change_tick_.fetch_add(1) + 1; }
  ChangeTick& change_tick_cell() { return change_tick_; }
  // How many updates the application's world update has finished; it stops at the largest value.
  std::uint64_t update_count() const { return update_count_; }
  void advance_update_count() { update_count_ = vesk::add_u64_saturating(update_count_, 1); }
  TypeRegistry& type_registry() { return type_registry_; }
  const TypeRegistry& type_registry() const { return type_registry_; }
  Tick last_tick_check() const { return last_tick_check_; }
  void set_last_tick_check(Tick tick) { last_tick_check_ = tick; }

  const Entities& entities() const { return entities_; }
  const Fragments& fragments() const { return fragments_; }
  const Archetypes& archetypes() const { return archetypes_; }
  // A query run's writable binding reaches the columns of one archetype.
  Archetype& archetype_mut(std::uint32_t index) {
    vesk::check_index(index, archetypes_.archetypes().size());
    return archetypes_[ArchetypeId{index}];
  }
  const std::map<FragmentId, SparseSet>& sparse_sets() const { return sparse_sets_; }
  std::map<FragmentId, SparseSet>& sparse_sets_mut() { return sparse_sets_; }
  CheckoutState& checkout() { return checkout_; }
  const CheckoutState& checkout() const { return checkout_; }
  std::unordered_map<vesk::TypeIdentity, ErasedValue, TypeInstanceHash>& boxed_state() { return boxed_state_; }
  Schedule& schedule() { return schedule_; }
  const Schedule& schedule() const { return schedule_; }
  const std::array<std::uint64_t, kHookEventKinds>& hook_counts() const { return hook_counts_; }

  // Tests reach the states that only corrupt storage could produce.
  Entities& entities_for_testing() { return entities_; }
  Archetypes& archetypes_for_testing() { return archetypes_; }

  template <class T>
  FragmentId register_fragment() {
    return vesk_ecs::register_fragment<T>(fragments_);
  }
  template <class T>
  std::optional<FragmentId> fragment_id() const {
    const FragmentId found = fragments_.find(vesk::type_identity<T>());
    if (found == Fragments::kNoFragment) return std::nullopt;
    return found;
  }
  // Registers R as a relation whose targets' despawn does `policy` to its pairs.
  template <class R>
  FragmentId register_relation(CleanupPolicy policy) {
    return vesk_ecs::register_relation<R>(fragments_, policy);
  }
  FragmentId register_child_of() { return vesk_ecs::register_child_of(fragments_); }

  // Keeps T in a sparse set from now on. Allowed only while no archetype and no bundle record uses
  // T, so that no table column can disagree with the set; otherwise the program stops.
  template <class T>
  FragmentId declare_sparse() {
    const FragmentId id = register_fragment<T>();
    declare_sparse_id(id, &new_column<T>);
    return id;
  }

  // ---- Resources

  template <class T>
  void insert_resource(T value) {
    resources_.insert_or_assign(vesk::type_identity<T>(),
                                ResourceEntry{ErasedValue::of(std::move(value)), vesk::TypeName<T>::name, change_tick()});
  }
  template <class T>
  const T* get_resource() const {
    const ResourceEntry* entry = resource_entry(vesk::type_identity<T>());
    return entry == nullptr ? nullptr : entry->value.get_if<T>();
  }
  template <class T>
  T* get_resource_mut() {
    const auto found = resources_.find(vesk::type_identity<T>());
    return found == resources_.end() ? nullptr : found->second.value.template get_if<T>();
  }
  const ResourceEntry* resource_entry(vesk::TypeIdentity type) const;
  ResourceEntry* resource_entry_mut(vesk::TypeIdentity type);
  // Takes the resource out of the world and hands it to the caller; none when there is none.
  template <class T>
  std::optional<T> remove_resource() {
    const auto found = resources_.find(vesk::type_identity<T>());
    if (found == resources_.end()) return std::nullopt;
    std::optional<T> value = found->second.value.template take<T>();
    resources_.erase(found);
    return value;
  }
  // Moves the resource into the resource slots for a system parameter, reusing a slot that holds
  // it already; returns the slot, or none when the world has no such resource.
  std::optional<std::size_t> take_resource(vesk::TypeIdentity type);
  template <class T>
  std::optional<std::size_t> take_resource() {
    return take_resource(vesk::type_identity<T>());
  }

  // ---- Structural changes

  // Ids reserved since the last flush become entities of the empty archetype.
  void flush_reserved() {
    refuse_while_iterating("flushing reserved entities");
    flush_reserved_ids();
  }
  // Pulls every stored tick older than MAX_TICK_AGE (columns of every archetype in index order,
  // then sparse sets, then resources) forward to exactly that age before `now`.
  void check_ticks(Tick now);

  template <class... Ts>
  EntityId spawn(Ts... values);

  // Adds or replaces T on a live entity and runs T's hooks; for a dead entity the value is dropped.
  // Inline with push_value: the value then goes from the caller's registers into its row.
  template <class T>
  [[gnu::always_inline]] std::expected<HookEvent, EcsError> insert(EntityId entity, T value);

  // Adds the pair (R, target) to `holder`; no hooks run. A dead target (checked first) or holder
  // fails without change.
  template <class R>
  std::expected<void, EcsError> insert_pair(EntityId holder, EntityId target) {
    const FragmentId kind = register_fragment<R>();
    return insert_pair_id(holder, kind, target, false);
  }

  // Takes T away from a live entity that has it, after T's removal hooks; none otherwise. Not
  // forced inline as insert is: in a caller's loop it spills more than the call costs, and the
  // compiler drops its prefetches there.
  template <class T>
  std::optional<T> remove(EntityId entity);
  // Takes a relation pair away; no hooks run. False when the entity is dead or lacks the pair.
  bool remove_pair(EntityId entity, std::uint64_t pair);

  // The entity's T, or none when T was never registered, the entity is dead or lacks T.
  template <class T>
  const T* get(EntityId entity) const {
    return const_cast<World&>(*this).find_value<T>(entity, false);
  }
  // As get, and the row counts as changed at the current tick.
  template <class T>
  T* get_mut(EntityId entity) {
    return find_value<T>(entity, true);
  }

  // Makes `parent` the one parent of `child`; no hooks run. A dead parent (checked first) or child
  // fails with DeadEntity naming it, and nothing changes.
  std::expected<void, EcsError> set_parent(EntityId child, EntityId parent);

  // ---- Despawn

  // True when the entity was alive and is now gone.
  bool despawn(std::uint32_t index, std::uint32_t generation);
  bool despawn(EntityId entity) { return despawn(entity.index, entity.generation); }
  // Despawns the entity and deals with the pairs that target it by their relations' policies.
  void despawn_with_relations(EntityId entity);
  // The first entity of the cascade a despawn of `entity` would reach that a refusing relation
  // still targets; none when the despawn may go ahead. Changes nothing.
  std::optional<RefusedDespawn> find_refusing_relation(EntityId entity) const;

  // The number of `kind` relation hops above the archetype's entities; 4097 for a cycle.
  std::uint32_t relation_depth(std::uint32_t archetype, FragmentId kind) const;

  // ---- Hooks and lending

  template <class T>
  void add_hook(HookEvent event, HookHandler handler) {
    add_hook(vesk::type_identity<T>(), event, std::move(handler));
  }
  // Appends the handler to the list of (type, event) and raises the event's count.
  void add_hook(vesk::TypeIdentity type, HookEvent event, HookHandler handler);
  void run_hooks(HookEvent event, vesk::TypeIdentity type, std::uint32_t index, std::uint32_t generation);
  // Puts everything lent to running systems back.
  void return_lent();

 private:
  void declare_sparse_id(FragmentId id, std::unique_ptr<ErasedColumn> (*make_column)());
  const BundleRecord& bundle_record(std::uint64_t key, std::span<const FragmentId> ids);
  std::expected<void, EcsError> insert_pair_id(EntityId holder, FragmentId kind, EntityId target, bool only_parent);
  void add_pair(EntityId holder, std::uint64_t pair);
  void remove_pair_of_live(EntityId entity, std::uint64_t pair);
  // The position of `id` in the entity's archetype signature.
  std::optional<std::size_t> signature_position(const EntitySlot& slot, std::uint64_t id) const;
  SparseSet* sparse_set(FragmentId id) {
    // Most worlds keep no sparse sets; their structural changes skip the tree.
    if (sparse_sets_.empty()) return nullptr;
    const auto found = sparse_sets_.find(id);
    return found == sparse_sets_.end() ? nullptr : &found->second;
  }
  void remove_row(const EntitySlot& slot, Tick now);
  // The flush that begins every structural change. The empty archetype's record is looked up only
  // when there are reserved ids: a lookup made for the argument would be paid by every change.
  void flush_reserved_ids() {
    if (entities_.has_reserved()) [[unlikely]] entities_.flush_reserved(archetypes_[ArchetypeId{0}].entities);
  }
  void refuse_while_iterating(std::string_view operation, std::string_view fragment = {}) const {
    refuse_structural_change_while_iterating(id_, operation, fragment);
  }

  template <class T>
  T* find_value(EntityId entity, bool mark);
  template <class T>
  // Inline: a value passed on to an out-of-line call is put together on the stack piece by piece
  // and read back whole, which stalls on the pieces; inline, it is stored straight into its row.
  // The caller has made room in the column's table (make_room_for_row).
  [[gnu::always_inline]] static void push_value(ErasedColumn& column, T value, Tick now);
  // push_value into a column already known to be T's.
  template <class T>
  [[gnu::always_inline]] static void push_typed_value(column_for<T>& column, T value, Tick now);

  Entities entities_;
  Fragments fragments_;
  Archetypes archetypes_;
  std::unordered_map<vesk::TypeIdentity, ResourceEntry, TypeInstanceHash> resources_;
  // Ordered by fragment id, so that a despawn's removal hooks of sparse fragments have one order.
  std::map<FragmentId, SparseSet> sparse_sets_;
  std::unordered_map<std::uint64_t, BundleRecord, U64KeyHash> bundles_;
  std::unordered_map<HookKey, std::vector<HookHandler>, HookKeyHash> hooks_;
  std::array<std::uint64_t, kHookEventKinds> hook_counts_{};
  CheckoutState checkout_;
  std::unordered_map<vesk::TypeIdentity, ErasedValue, TypeInstanceHash> boxed_state_;
  Schedule schedule_;
  std::uint64_t id_;
  ChangeTick change_tick_{1};
  Tick last_tick_check_ = 1;
  std::uint64_t update_count_ = 0;
  TypeRegistry type_registry_;
};

template <class T>
void WorldConfig::insert_resource(T value) {
  world_.insert_resource(std::move(value));
}

template <class T>
[[gnu::always_inline]] inline void World::push_value(ErasedColumn& column, T value, Tick now) {
  auto& typed = column_cast<T>(column);
  push_typed_value(typed, std::move(value), now);
}

template <class T>
[[gnu::always_inline]] inline void World::push_typed_value(column_for<T>& typed, T value, Tick now) {
  if constexpr (std::is_empty_v<T>) {
    typed.push_row(now, now, now);
  } else {
    typed.append_row(std::move(value), now, now, now);
  }
}

template <class... Ts>
EntityId World::spawn(Ts... values) {
  static_assert(detail::distinct_types<Ts...>, "a bundle names each fragment type once");
  refuse_while_iterating("spawn");
  flush_reserved_ids();
  const std::array<FragmentId, sizeof...(Ts)> ids{register_fragment<Ts>()...};
  const BundleRecord& record = bundle_record(detail::bundle_key<Ts...>(), ids);
  const Tick now = change_tick();
  Archetype& archetype = archetypes_[record.archetype];
  // Room for the entity's row before anything is placed, so that its final push cannot fail.
  make_room_for_row(archetype);

  const EntityId entity = entities_.alloc();
  // Until the entity is placed, a throwing value leaves rows behind that this undoes.
  std::size_t pushed_columns = 0;
  std::size_t inserted_sparse = 0;
  const std::size_t row = archetype.entities.size();
  try {
    std::size_t element = 0;
    [[maybe_unused]] auto place = [&]<class T>(T& value) {
      const BundleElement& where = record.elements[element++];
      if (where.column == BundleElement::kSparseElement) {
        sparse_sets_.at(where.fragment).insert(entity, std::move(value), now);
        ++inserted_sparse;
      } else {
        push_value(*archetype.columns[where.column], std::move(value), now);
        ++pushed_columns;
      }
    };
    (place(values), ...);
  } catch (...) {
    for (const BundleElement& where : record.elements) {
      const bool sparse = where.column == BundleElement::kSparseElement;
      if (sparse && inserted_sparse > 0) {
        --inserted_sparse;
        SparseSet& set = sparse_sets_.at(where.fragment);
        set.remove(set.dense_index(entity.index, entity.generation).position, now);
      } else if (!sparse && pushed_columns > 0) {
        --pushed_columns;
        archetype.columns[where.column]->swap_remove(row, now);
      }
    }
    entities_.set_location(entity.index, record.archetype.index, static_cast<std::uint32_t>(row));
    entities_.free(entity.index);
    throw;
  }
  archetype.entities.push_back(entity);
  entities_.set_location(entity.index, record.archetype.index, static_cast<std::uint32_t>(row));
  (run_hooks(HookEvent::added, vesk::type_identity<Ts>(), entity.index, entity.generation), ...);
  return entity;
}

template <class T>
[[gnu::always_inline]] inline std::expected<HookEvent, EcsError> World::insert(EntityId entity, T value) {
  refuse_while_iterating("insert", vesk::TypeName<T>::name);
  flush_reserved_ids();
  const FragmentId id = register_fragment<T>();
  const EntitySlot* const live = entities_.live_slot(entity);
  if (live == nullptr) return std::unexpected(DeadEntity{entity});
  const Tick now = change_tick();
  HookEvent event = HookEvent::added;
  if (SparseSet* set = sparse_set(id)) {
    if (set->dense_index(entity.index, entity.generation).member) event = HookEvent::replaced;
    set->insert(entity, std::move(value), now);
  } else {
    const EntitySlot slot = *live;
    const ArchetypeId source{slot.archetype};
    const Archetypes::PlannedMove planned = archetypes_.add_move_from(source, id, fragments_);
    const EdgeMove& move = planned.move;
    if (move.destination == source) {
      auto& column = planned_column<T>(*move.fragment_storage);
      if constexpr (std::is_empty_v<T>) {
        column.set_row(slot.row, now);
      } else {
        column.set_row(slot.row, std::move(value), now);
      }
      event = HookEvent::replaced;
    } else {
      // The value goes in before the move: its row is the one the move appends. Room is made
      // first, so a failure, whether for memory or from the value's own move, comes before
      // anything has changed and leaves the entity where it was.
      Archetype& destination = archetypes_.planned_destination(move);
      make_room_for_row(destination);
      push_typed_value(planned_column<T>(*move.fragment_storage), std::move(value), now);
      // An add plan drops no column: the flag only spares the walk of its empty dropped list.
      try {
        move_entity_between(entities_, planned.from, source, destination, move, entity, *live, slot.row, now, true);
      } catch (...) {
        // A carried value whose move throws stops the move at its first column, with the entity
        // where it was; the value placed for it goes too, or the next row moved in would take it.
        ColumnTicks& column = *move.fragment_storage;
        column.swap_remove(column.len() - 1, now);
        throw;
      }
    }
  }
  // Most worlds have no hooks for the event: the count is asked here, before the call.
  if (hook_counts_[static_cast<std::size_t>(event)] != 0) {
    run_hooks(event, vesk::type_identity<T>(), entity.index, entity.generation);
  }
  return event;
}

template <class T>
std::optional<T> World::remove(EntityId entity) {
  refuse_while_iterating("remove", vesk::TypeName<T>::name);
  flush_reserved_ids();
  // Every path returns this one object, so it is built in the caller's slot: a copy out of a local
  // optional after the row move reads back the bytes just stored and stalls on them.
  std::optional<T> value;
  // A plain id, not fragment_id's optional, which would be kept on the stack for the lambda below.
  const FragmentId fragment = fragments_.find(identity_of<T>());
  if (fragment == Fragments::kNoFragment) return value;
  const EntitySlot* live = nullptr;
  if (hook_counts_[static_cast<std::size_t>(HookEvent::removed)] != 0) {
    // Whether the live entity holds T, asked again after the hooks, which may change the world.
    auto holds = [&] {
      if (!entities_.is_alive(entity)) return false;
      if (SparseSet* set = sparse_set(fragment)) return set->dense_index(entity.index, entity.generation).member;
      return signature_position(entities_.slots()[entity.index], fragment).has_value();
    };
    if (!holds()) return value;
    run_hooks(HookEvent::removed, vesk::type_identity<T>(), entity.index, entity.generation);
    if (!holds()) return value;
    live = entities_.live_slot(entity);
  } else {
    // Without removal hooks nothing can change the world before the removal, which asks the rest.
    live = entities_.live_slot(entity);
    if (live == nullptr) return value;
  }

  const Tick now = change_tick();
  if (SparseSet* set = sparse_set(fragment)) {
    const SparseSet::DenseIndex found = set->dense_index(entity.index, entity.generation);
    if (!found.member) return value;
    const std::size_t position = found.position;
    auto& column = column_cast<T>(*set->column);
    if constexpr (std::is_empty_v<T>) {
      column.swap_remove(position, now);
      value.emplace();
    } else {
      value.emplace(column.take_row(position, now));
    }
    set->swap_remove_dense(position);
    return value;
  }
  const EntitySlot slot = *live;
  const ArchetypeId source{slot.archetype};
  const Archetypes::PlannedMove planned = archetypes_.remove_move_from(source, fragment, fragments_);
  const EdgeMove& move = planned.move;
  if (move.destination == source) return value;
  Archetype& from = planned.from;
  Archetype& destination = archetypes_.planned_destination(move);
  auto& column = planned_column<T>(*move.fragment_storage);
  // The fragment's own row stays where it is through the move, and is taken and dropped here, by
  // its known type, without a call per column type. A value whose move cannot throw is taken after
  // the move, so that a move that fails (for memory, before anything changed) leaves the entity
  // with its value; one whose move may throw is taken first, with room made before, so that
  // neither its move nor memory can stop the removal halfway.
  constexpr bool kTakenFirst = !std::is_empty_v<T> && !std::is_nothrow_move_constructible_v<T>;
  make_room_for_row(destination);
  if constexpr (kTakenFirst) value.emplace(std::move(column.data()[slot.row]));
  move_entity_between(entities_, from, source, destination, move, entity, *live, slot.row, now, true);
  if constexpr (std::is_empty_v<T>) {
    value.emplace();
  } else if constexpr (!kTakenFirst) {
    value.emplace(std::move(column.data()[slot.row]));
  }
  if constexpr (std::is_empty_v<T>) {
    column.swap_remove(slot.row, now);
  } else {
    column.drop_row(slot.row, now);
  }
  return value;
}

template <class T>
T* World::find_value(EntityId entity, bool mark) {
  const std::optional<FragmentId> id = fragment_id<T>();
  if (!id || !entities_.is_alive(entity)) return nullptr;
  ErasedColumn* column = nullptr;
  std::size_t row = 0;
  if (SparseSet* set = sparse_set(*id)) {
    const SparseSet::DenseIndex found = set->dense_index(entity.index, entity.generation);
    if (!found.member) return nullptr;
    column = set->column.get();
    row = found.position;
  } else {
    const EntitySlot& slot = entities_.slots()[entity.index];
    const std::optional<std::size_t> position = signature_position(slot, *id);
    if (!position) return nullptr;
    column = archetypes_[ArchetypeId{slot.archetype}].columns[*position].get();
    row = slot.row;
  }
  auto& typed = column_cast<T>(*column);
  if (mark) typed.mark_changed(row, change_tick());
  if constexpr (std::is_empty_v<T>) {
    // A zero-sized value has no state, so one shared instance stands for every row.
    static T instance{};
    return &instance;
  } else {
    return &typed.data()[row];
  }
}

}  // namespace vesk_ecs
