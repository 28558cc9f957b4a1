#pragma once
// Archetype tables: one per set of table fragments, one column per fragment and one row per entity.
// `Archetypes` finds or creates the table of a signature, caches the neighbour reached by adding or
// removing one id (edges), indexes tables by the ids they hold (wildcard relation forms included),
// and retires tables that a relation cleanup emptied.
//
// Words used for the same things elsewhere: an archetype's generation is its "table id", its dead
// flag is the negation of its "live flag", and the creation log is the "archetype-creation list".
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/base/standard_failures.h"
#include "framework/base/vector_index.h"
#include "framework/ecs/column.h"
#include "framework/ecs/entity.h"
#include "framework/ecs/fragments.h"
#include "framework/ecs/key_hash.h"

namespace vesk_ecs {

// Signature entries are u64: a plain fragment id with the top bit clear, or a relation pair with
// bit 63 set, the relation's fragment id (its kind) in bits 32 to 62 and the target entity's index
// in bits 0 to 31. Plain ids sort below pairs, and the pairs of one kind are adjacent.
inline constexpr std::uint64_t kPairBit = 1ULL << 63;
inline constexpr std::uint32_t kWildcardTarget = 0xFFFFFFFF;
inline constexpr std::uint32_t kWildcardKind = 0x7FFFFFFF;

constexpr std::uint64_t pair_id(std::uint32_t kind, std::uint32_t target) {
  return kPairBit | (std::uint64_t{kind & kWildcardKind} << 32) | target;
}
constexpr bool is_pair(std::uint64_t entry) { return (entry & kPairBit) != 0; }
constexpr std::uint32_t pair_kind(std::uint64_t entry) { return static_cast<std::uint32_t>(entry >> 32) & kWildcardKind; }
constexpr std::uint32_t pair_target(std::uint64_t entry) { return static_cast<std::uint32_t>(entry); }
// A pair naming one relation kind and one target: what a signature may hold.
constexpr bool is_concrete_pair(std::uint64_t entry) {
  return is_pair(entry) && pair_kind(entry) != kWildcardKind && pair_target(entry) != kWildcardTarget;
}
// The fragment whose column stores an entry: the id itself, or a pair's kind.
constexpr FragmentId entry_fragment(std::uint64_t entry) {
  return is_pair(entry) ? pair_kind(entry) : static_cast<FragmentId>(entry);
}

struct ArchetypeId {
  std::uint32_t index = 0;
  friend auto operator<=>(const ArchetypeId&, const ArchetypeId&) = default;
};

// "ArchetypeId(3)"
std::string to_string(ArchetypeId id);
std::ostream& operator<<(std::ostream& out, ArchetypeId id);

struct Signature {
  struct FirstTarget {
    std::size_t position;
    std::uint32_t target;
    friend bool operator==(const FirstTarget&, const FirstTarget&) = default;
  };
  // The first concrete pair of relation `kind` in a sorted signature.
  static std::optional<FirstTarget> first_target(std::span<const std::uint64_t> signature, FragmentId kind);
  // Whether a sorted signature holds a query's term id: an exact id, or a pair with a wildcard
  // target, kind or both, which any pair of that kind, of that target, or any pair at all satisfies.
  static bool contains_term(std::span<const std::uint64_t> signature, std::uint64_t term);
};

using EdgeMap = std::unordered_map<std::uint64_t, ArchetypeId, U64KeyHash>;

// A column a move carries, and the destination column that receives its rows.
struct CarriedColumn {
  ColumnTicks* from = nullptr;
  ColumnTicks* to = nullptr;
};

// The column work of adding or removing one plain fragment, worked out once per (archetype,
// fragment, direction) so that a move neither searches a signature nor merges two of them. An edge
// that leaves the signature as it is (adding a fragment the archetype holds, removing one it lacks)
// has the archetype itself as its destination. Of a power-of-two size, so that finding a plan by
// fragment id, and checking the id against the cache, shift rather than multiply.
struct alignas(128) EdgeMove {
  static constexpr std::uint32_t kDropped = 0xFFFFFFFF;
  ArchetypeId destination;
  // No column of the source can fail to move or drop a row (its values move as bytes, or it has
  // none): a move may then place the entity before its columns. A move that can stop partway
  // must leave the entity where it was.
  bool cannot_throw = false;
  static constexpr std::uint64_t kNotMade = ~std::uint64_t{0};
  // The archetypes' removal count when the plan was made. Only a retirement makes a destination
  // dead or reuses its id, and every retirement raises the count, so a plan whose count is the
  // current one is valid: one compare, without reading the destination's record.
  std::uint64_t removals = kNotMade;
  // The fragment's column: in the destination for an add, in the source for a removal or for an
  // add the archetype already holds; kDropped for the removal of a fragment it lacks.
  std::uint32_t fragment_column = kDropped;
  // That column itself, or none for kDropped. A move reaches it without the column list, and
  // without comparing its type: a fragment id's columns are all made by its type's registration.
  ColumnTicks* fragment_storage = nullptr;
  // Per source column, its column in the destination, or kDropped.
  std::vector<std::uint32_t> destination_columns;
  // The same work in the form a move runs it, without an index per column to look up: the carried
  // columns themselves, and the positions of the dropped ones, each in source order. The columns
  // belong to the two archetypes, which keep them while the plan is valid. A carried pair holds
  // the columns of one signature entry, so of one type.
  std::vector<CarriedColumn> carried;
  // For a removal, exactly the fragment's column.
  std::vector<std::uint32_t> dropped;
};
static_assert(sizeof(EdgeMove) == 128);

struct Archetype {
  std::vector<EntityId> entities;
  std::vector<std::uint64_t> signature;
  // Per column, (type-name hash of the fragment or relation kind, target index + 1 for a concrete
  // pair, else 0), ascending: an order of columns and of archetypes that depends only on type names
  // and targets, never on registration order.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> sort_key;
  // The signature position of each sort-key entry.
  std::vector<std::uint16_t> order;
  std::vector<std::unique_ptr<ErasedColumn>> columns;
  // Cached results of adding or removing one id.
  EdgeMap add_edges;
  EdgeMap remove_edges;
  // The column work of those edges for plain fragments, indexed by fragment id; an entry whose
  // removal count is not the archetypes' current one is not made yet or no longer valid.
  std::vector<EdgeMove> add_moves;
  std::vector<EdgeMove> remove_moves;
  // Unique to this table, never repeated: a reused id gets a new generation.
  std::uint64_t generation = 0;
  std::uint8_t dead = 0;

  // A record without columns whose signature is `ids` sorted and without duplicates; query planning
  // tests an entity's signature extended with its sparse fragments against it.
  static Archetype create(std::uint64_t generation, std::vector<std::uint64_t> ids);
};

// Stops with "archetype space exhausted" when `count` archetypes leave no 32-bit id to hand out.
void check_archetype_space(std::size_t count);

// make_room_for_row's growth: every column to at least the entity list's next capacity, then the list.
void grow_table(Archetype& archetype);

// Room for one more row in `archetype`: in its entity list and in every column. A move into it, and
// values pushed for that move, then cannot run out of memory partway: a failure comes before
// anything has changed. A table's columns grow here, all to its entity list's capacity, and a
// column's chunk arrays with its rows, so while the list has room every column has room: one compare.
[[gnu::always_inline]] inline void make_room_for_row(Archetype& archetype) {
  if (archetype.entities.size() == archetype.entities.capacity()) [[unlikely]] grow_table(archetype);
}

// Keyed with two words drawn when the `Archetypes` record is made, so that signatures built from
// outside input cannot be chosen to collide.
struct SignatureHash {
  std::uint64_t key0 = 0;
  std::uint64_t key1 = 0;
  std::size_t operator()(const std::vector<std::uint64_t>& signature) const noexcept;
};

struct CreationLogEntry {
  std::uint32_t archetype;
  std::uint64_t generation;
  friend bool operator==(const CreationLogEntry&, const CreationLogEntry&) = default;
};

class Archetypes {
 public:
  // With archetype 0, the empty signature, which every world has first.
  explicit Archetypes(const Fragments& fragments);

  const std::vector<Archetype>& archetypes() const { return archetypes_; }
  // Inline: every structural change looks up two records, and as calls they cost more than the check.
  [[gnu::always_inline]] Archetype& operator[](ArchetypeId id) {
    if (!holds(id)) [[unlikely]] vesk::index_out_of_bounds(id.index, archetypes_.size());
    return archetypes_[id.index];
  }
  [[gnu::always_inline]] const Archetype& operator[](ArchetypeId id) const {
    if (!holds(id)) [[unlikely]] vesk::index_out_of_bounds(id.index, archetypes_.size());
    return archetypes_[id.index];
  }
  const std::vector<CreationLogEntry>& creation_log() const { return creation_log_; }
  const std::vector<std::uint32_t>& free_ids() const { return free_ids_; }
  std::uint64_t removal_generation() const { return removal_generation_; }
  std::uint64_t next_generation() const { return next_generation_; }

  ArchetypeId get_or_create(std::span<const std::uint64_t> signature, const Fragments& fragments);
  // The archetype with `id` added; `id` must not be in the signature already.
  ArchetypeId add_edge(ArchetypeId archetype, std::uint64_t id, const Fragments& fragments);
  ArchetypeId remove_edge(ArchetypeId archetype, std::uint64_t id, const Fragments& fragments);
  // The column work of adding or removing plain fragment `id`, made and cached on first use (with
  // the edge itself). The reference stays valid until the next archetype is created or retired.
  const EdgeMove& add_move(ArchetypeId archetype, FragmentId id, const Fragments& fragments) {
    return cached_move(archetype, id, fragments, &Archetype::add_moves).move;
  }
  const EdgeMove& remove_move(ArchetypeId archetype, FragmentId id, const Fragments& fragments) {
    return cached_move(archetype, id, fragments, &Archetype::remove_moves).move;
  }
  // A plan with the record of the archetype it leaves, which the move reads next: one lookup of
  // the record. Both references stay valid until the next archetype is created or retired.
  struct PlannedMove {
    const EdgeMove& move;
    Archetype& from;
  };
  PlannedMove add_move_from(ArchetypeId archetype, FragmentId id, const Fragments& fragments) {
    return cached_move(archetype, id, fragments, &Archetype::add_moves);
  }
  PlannedMove remove_move_from(ArchetypeId archetype, FragmentId id, const Fragments& fragments) {
    return cached_move(archetype, id, fragments, &Archetype::remove_moves);
  }
  // The destination record of a plan that cached_move has just answered. A valid plan's
  // destination is a live record, so it is not checked against the list again.
  [[gnu::always_inline]] Archetype& planned_destination(const EdgeMove& move) {
    return archetypes_.data()[move.destination.index];
  }
  // Both records of a row move, which must be two different archetypes.
  std::pair<Archetype&, Archetype&> pair_mut(ArchetypeId a, ArchetypeId b) {
    if (a == b) same_archetype_move(a);
    return {(*this)[a], (*this)[b]};
  }
  // The archetypes whose signature holds `key` (a plain id, a concrete pair or a wildcard form), in
  // ascending id order.
  const std::set<std::uint32_t>& archetypes_with(std::uint64_t key) const;
  // Dismantles an archetype that a cleanup emptied; its id goes to the next new signature.
  void retire(ArchetypeId id);
  // Puts `column` in place of the archetype's column at `position` (storage lent out coming back,
  // maybe as another object). The plans that name the columns they move, the archetype's own and
  // those leading into it, are made again on their next use.
  void replace_column(ArchetypeId id, std::size_t position, std::unique_ptr<ErasedColumn> column);

 private:
  ArchetypeId create(std::vector<std::uint64_t> signature, const Fragments& fragments);
  // Whether `id` names a record, by byte offset (vesk::holds_index): every structural change checks
  // at each of its lookups.
  bool holds(ArchetypeId id) const { return vesk::holds_index(archetypes_, id.index); }
  [[noreturn]] static void same_archetype_move(ArchetypeId id);
  // add_edge and remove_edge: `forward` is the cache of the asked direction, `backward` the
  // target's cache of the way back.
  ArchetypeId follow_edge(ArchetypeId archetype, std::uint64_t id, const Fragments& fragments,
                          EdgeMap Archetype::*forward, EdgeMap Archetype::*backward);
  // Inline: every insert and removal of a plain fragment asks it, and the cached case is two compares.
  [[gnu::always_inline]] PlannedMove cached_move(ArchetypeId archetype, FragmentId id, const Fragments& fragments,
                                                 std::vector<EdgeMove> Archetype::*moves) {
    Archetype& from = (*this)[archetype];
    const std::vector<EdgeMove>& cache = from.*moves;
    // The id against the cache by byte offset (vesk::holds_index).
    if (vesk::holds_index(cache, id) && cache[id].removals == removal_generation_) {
      return {cache[id], from};
    }
    // Making the plan may create its destination, which moves every archetype record.
    const EdgeMove& made = make_move(archetype, id, fragments, moves);
    return {made, archetypes_[archetype.index]};
  }
  const EdgeMove& make_move(ArchetypeId archetype, FragmentId id, const Fragments& fragments,
                            std::vector<EdgeMove> Archetype::*moves);
  // Each index key of a signature entry: itself, and for a concrete pair its two wildcard forms.
  template <class Visit>
  static void for_each_index_key(std::uint64_t entry, Visit visit);

  std::vector<Archetype> archetypes_;
  std::vector<CreationLogEntry> creation_log_;
  std::vector<std::uint32_t> free_ids_;
  std::unordered_map<std::vector<std::uint64_t>, ArchetypeId, SignatureHash> by_signature_;
  std::unordered_map<std::uint64_t, std::set<std::uint32_t>, U64KeyHash> component_index_;
  std::uint64_t removal_generation_ = 0;
  std::uint64_t next_generation_ = 0;
};

// Moves entity `entity` from row `row` of `source` to a new row of `destination`: values of the
// fragments both hold move with their ticks, the others are dropped, and the entity table follows.
// Returns the new row; the caller then pushes the values of the fragments only `destination` has.
// Room is made in `destination` first (make_room_for_row).
std::uint32_t move_entity(Entities& entities, Archetypes& archetypes, EntityId entity, std::uint32_t row,
                          ArchetypeId source, ArchetypeId destination, Tick now);

// As above along a planned edge whose destination is not the source; no search, no merge. With
// `caller_drops_fragment`, the source column of a removal plan's fragment, the one column such a
// plan drops, keeps the row: the caller, which knows its type, removes it afterwards. An add plan
// drops nothing, so for it the flag changes nothing but the walk of the empty list. Room is made
// in the destination first; a caller that pushes values for the move makes it before them.
std::uint32_t move_entity(Entities& entities, Archetypes& archetypes, EntityId entity, std::uint32_t row,
                          ArchetypeId source, const EdgeMove& move, Tick now, bool caller_drops_fragment = false);

// The planned move above for a caller that holds both records (`from` is archetype `source`, `to`
// the plan's destination, a different archetype) and has made room in `to` (make_room_for_row).
// Inline: an insert or removal then reaches the records, the row and the entity's location without
// a call passing them on, or looking them up again. `slot` is the entity's slot in `entities`.
[[gnu::always_inline]] inline std::uint32_t move_entity_between(Entities& entities, Archetype& from, ArchetypeId source,
                                                                Archetype& to, const EdgeMove& move, EntityId entity,
                                                                const EntitySlot& slot, std::uint32_t row, Tick now,
                                                                bool caller_drops_fragment = false) {
  vesk::check_index(row, from.entities.size());
  // With room made first, in the entity list and every column, a move that fails for memory has
  // failed before it began.
  const auto move_columns = [&] [[gnu::always_inline]] {
    // The plan's lists are read once: the calls in the loops would otherwise make every column
    // reload them, one dependent load after another.
    // Walked by pointer to its end: a count would be the byte length divided by the entry size.
    const CarriedColumn* const carried_end = move.carried.data() + move.carried.size();
    // Each column checks the row again: a move stopped at a later column (a value whose move
    // threw) leaves the earlier columns a row short of the entity list, and a later move must stop
    // there rather than carry another entity's value.
    for (const CarriedColumn* pair = move.carried.data(); pair != carried_end; ++pair) {
      pair->from->move_planned_row(row, *pair->to, now);
    }
    if (!caller_drops_fragment) {
      for (const std::uint32_t k : move.dropped) from.columns[k]->swap_remove(row, now);
    }
  };
  const auto new_row = static_cast<std::uint32_t>(to.entities.size());
  const auto place_entity = [&] [[gnu::always_inline]] {
    to.entities.emplace_back(entity);
    from.entities[row] = from.entities.back();
    from.entities.pop_back();
    if (row < from.entities.size()) entities.set_location(from.entities[row].index, source.index, row);
    entities.set_location(slot, move.destination.index, new_row);
  };
  // A move whose columns cannot fail places the entity first: the list and location work then
  // holds nothing across the column calls, and needs none of the columns' results. One whose
  // columns may stop partway changes the lists and locations only after them, so that a failure
  // leaves the entity where it was.
  // The column loop is the part written twice: the list work inline twice would make the
  // compiler call its growth path out of line.
  const bool columns_first = !move.cannot_throw;
  if (columns_first) move_columns();
  place_entity();
  if (!columns_first) move_columns();
  return new_row;
}

// The column of `id` in `archetype`, for the values a caller pushes after a move; an archetype
// reached by an add edge always holds it, so a missing one means the edge tables are corrupt.
ErasedColumn& added_column(Archetype& archetype, std::uint64_t id);

}  // namespace vesk_ecs
