/*
 * Keeps tables of entities grouped by their sorted list of ids, and moves entity rows from one
 * table to another. Looking up an unknown signature creates its table and enters it in the key
 * index, the creation log and the signature map; retiring a table takes it out of the index and
 * the map and frees its slot. Edges cache which table is reached by adding or removing an id, and
 * move plans cache the column pairs for that step. Creating a table can relocate the archetype
 * records, so code here goes back to indices after it.
 */
#include "framework/ecs/archetype.h"

#include <fmt/format.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "framework/base/fatal.h"
#include "framework/base/hash.h"
#include "framework/base/standard_failures.h"
#include "framework/ecs/unreachable.h"

namespace vesk_ecs {

namespace {

// Joins two 32-bit draws into one word; the constructor uses two such words as hash keys, so each
// Archetypes object draws its own.
std::uint64_t random_word() {
  std::random_device device;
  return (std::uint64_t{device()} << 32) | device();
}

// Sorted ascending without duplicates; short lists (the common case) by insertion.
void sort_unique(std::vector<std::uint64_t>& ids) {
  if (ids.size() <= 20) {
    for (std::size_t i = 1; i < ids.size(); ++i) {
      const std::uint64_t value = ids[i];
      std::size_t j = i;
      for (; j > 0 && ids[j - 1] > value; --j) ids[j] = ids[j - 1];
      ids[j] = value;
    }
  } else {
    std::sort(ids.begin(), ids.end());
  }
  // std::unique drops only neighbouring duplicates, so the sort has to come first.
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

// One shared empty set, so that archetypes_with() can return a reference even for a key that
// nobody has.
const std::set<std::uint32_t>& no_archetypes() {
  static const std::set<std::uint32_t> empty;
  return empty;
}

}  // namespace

std::string to_string(ArchetypeId id) { return fmt::format("ArchetypeId({})", id.index); }

std::ostream& operator<<(std::ostream& out, ArchetypeId id) { return out << to_string(id); }

std::optional<Signature::FirstTarget> Signature::first_target(std::span<const std::uint64_t> signature,
                                                              FragmentId kind) {
  // Pairs of one kind are adjacent and start at (kind, target 0).
  const auto first = std::lower_bound(signature.begin(), signature.end(), pair_id(kind, 0));
  // The search may land past the end, on an entry that is no concrete pair, or on a pair of a
  // later kind; each means that there is no target. Otherwise the result is the lowest target of
  // the kind.
  if (first == signature.end() || !is_concrete_pair(*first) || pair_kind(*first) != kind) return std::nullopt;
  return FirstTarget{static_cast<std::size_t>(first - signature.begin()), pair_target(*first)};
}

// Accepts ids in any order and with duplicates. The result has no columns and is not registered in
// any index.
Archetype Archetype::create(std::uint64_t generation, std::vector<std::uint64_t> ids) {
  sort_unique(ids);
  Archetype archetype;
  archetype.signature = std::move(ids);
  archetype.generation = generation;
  return archetype;
}

void check_archetype_space(std::size_t count) {
  // `count` is the size before the append and so becomes the new index, which is why 0xFFFFFFFF
  // itself is still accepted.
  if (count > std::size_t{0xFFFFFFFF}) vesk::fatal("archetype space exhausted");
}

void grow_table(Archetype& archetype) {
  std::vector<EntityId>& entities = archetype.entities;
  // Doubles the entity list's capacity from a minimum of 8, giving 8, 16, 32 and so on, so that
  // repeated appends rarely reallocate.
  const std::size_t capacity = std::max<std::size_t>(8, 2 * entities.capacity());
  // The columns first and the entity list last: a growth that fails partway leaves the list full,
  // so that the next row comes here again rather than trusting columns that did not grow.
  for (const std::unique_ptr<ErasedColumn>& column : archetype.columns) {
    static_cast<ColumnTicks&>(*column).reserve_rows(capacity);
  }
  entities.reserve(capacity);
}

std::size_t SignatureHash::operator()(const std::vector<std::uint64_t>& signature) const noexcept {
  vesk::SipHash13 hash(key0, key1);
  hash.write_u64(signature.size());
  for (const std::uint64_t entry : signature) hash.write_u64(entry);
  return static_cast<std::size_t>(hash.finish());
}

Archetypes::Archetypes(const Fragments& fragments) : by_signature_(0, SignatureHash{random_word(), random_word()}) {
  // Makes the archetype with the empty signature, so an entity without fragments has a table from
  // the start, at index 0.
  get_or_create({}, fragments);
}

// `signature` must already be sorted and free of duplicates: it is used as given for the lookup
// and stored as given, and later binary searches depend on that order.
ArchetypeId Archetypes::get_or_create(std::span<const std::uint64_t> signature, const Fragments& fragments) {
  std::vector<std::uint64_t> key(signature.begin(), signature.end());
  if (!by_signature_.empty()) {
    if (const auto found = by_signature_.find(key); found != by_signature_.end()) return found->second;
  }
  return create(std::move(key), fragments);
}

// A concrete pair is filed under three keys: itself, itself with the wildcard target, and itself
// with the wildcard kind in the upper 32 bits. create() and retire() both go through here, so
// whatever one enters the other takes out.
template <class Visit>
void Archetypes::for_each_index_key(std::uint64_t entry, Visit visit) {
  visit(entry);
  if (is_concrete_pair(entry)) {
    visit(entry | kWildcardTarget);
    visit(entry | (std::uint64_t{kWildcardKind} << 32));
  }
}

// The signature must not be registered yet: the map's emplace would keep the old entry, and the
// new table could not be found by signature.
ArchetypeId Archetypes::create(std::vector<std::uint64_t> signature, const Fragments& fragments) {
  Archetype archetype;
  // A reused slot gets a fresh generation, which tells its new table from the one that had the
  // same index before.
  archetype.generation = next_generation_++;

  const std::size_t count = signature.size();
  archetype.columns.reserve(count);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> keys;
  keys.reserve(count);
  for (const std::uint64_t entry : signature) {
    const FragmentId fragment = entry_fragment(entry);
    vesk::check_index(fragment, fragments.infos.size());
    const FragmentInfo& info = fragments.infos[fragment];
    archetype.columns.push_back(info.new_column());
    const bool has_target = is_pair(entry) && pair_target(entry) != kWildcardTarget;
    // Target numbers are shifted up by one so that 0 can mean "no target". A pair with target 0
    // gets 1 and does not tie with an entry that has none.
    keys.emplace_back(info.name_hash, has_target ? std::uint64_t{pair_target(entry)} + 1 : 0);
  }
  std::vector<std::uint16_t> order(count);
  std::iota(order.begin(), order.end(), std::uint16_t{0});
  // Orders column positions by name hash and then target, leaving the columns themselves in
  // signature order. Keys (9,0), (4,0), (4,3) give the order 1, 2, 0; equal keys keep their
  // signature order.
  std::stable_sort(order.begin(), order.end(), [&](std::uint16_t a, std::uint16_t b) { return keys[a] < keys[b]; });
  archetype.sort_key.reserve(count);
  for (const std::uint16_t position : order) archetype.sort_key.push_back(keys[position]);
  archetype.order = std::move(order);
  archetype.signature = signature;

  ArchetypeId id;
  // Fills the most recently freed slot before the list is allowed to grow.
  if (!free_ids_.empty()) {
    id.index = free_ids_.back();
    free_ids_.pop_back();
    archetypes_[id.index] = std::move(archetype);
  } else {
    check_archetype_space(archetypes_.size());
    id.index = static_cast<std::uint32_t>(archetypes_.size());
    archetypes_.push_back(std::move(archetype));
  }

  for (const std::uint64_t entry : signature) {
    for_each_index_key(entry, [&](std::uint64_t key) { component_index_[key].insert(id.index); });
  }
  creation_log_.push_back({id.index, archetypes_[id.index].generation});
  // The signature is moved away here, so this has to come after the loop that reads it.
  by_signature_.emplace(std::move(signature), id);
  return id;
}

ArchetypeId Archetypes::add_edge(ArchetypeId archetype, std::uint64_t id, const Fragments& fragments) {
  return follow_edge(archetype, id, fragments, &Archetype::add_edges, &Archetype::remove_edges);
}

ArchetypeId Archetypes::remove_edge(ArchetypeId archetype, std::uint64_t id, const Fragments& fragments) {
  return follow_edge(archetype, id, fragments, &Archetype::remove_edges, &Archetype::add_edges);
}

// Answers from the cached edge if there is one; otherwise it edits a copy of the signature, finds
// or creates that table and caches the step both ways. Adding 5 to {3, 7} leads to {3, 5, 7}, and
// the same call records that removing 5 from there leads back.
ArchetypeId Archetypes::follow_edge(ArchetypeId archetype, std::uint64_t id, const Fragments& fragments,
                                    EdgeMap Archetype::*forward, EdgeMap Archetype::*backward) {
  {
    const EdgeMap& cache = (*this)[archetype].*forward;
    if (const auto cached = cache.find(id); cached != cache.end()) return cached->second;
  }
  const bool adding = forward == &Archetype::add_edges;
  // A copy, because it is edited below and because a reference into the record might not survive
  // get_or_create().
  std::vector<std::uint64_t> signature = (*this)[archetype].signature;
  const auto position = std::lower_bound(signature.begin(), signature.end(), id);
  const bool present = position != signature.end() && *position == id;
  // Adding an id that is there, or removing one that is not, leaves the signature as it is. That is
  // answered without caching: a cached self-edge for an absent id would say that adding the id
  // gives this same table, and a later add would answer a table without it.
  if (present == adding) return archetype;
  if (adding) {
    signature.insert(position, id);
  } else {
    signature.erase(position);
  }
  const ArchetypeId target = get_or_create(signature, fragments);
  (archetypes_[archetype.index].*forward)[id] = target;
  (archetypes_[target.index].*backward)[id] = archetype;
  return target;
}

// Builds the plan for adding or removing `id` and stores it in the source archetype. The returned
// reference points into that archetype's list of plans, so it does not outlast a later call that
// makes the list grow.
const EdgeMove& Archetypes::make_move(ArchetypeId archetype, FragmentId id, const Fragments& fragments,
                                      std::vector<EdgeMove> Archetype::*moves) {
  const bool adding = moves == &Archetype::add_moves;
  // May create the destination, which moves every archetype record.
  const ArchetypeId destination =
      adding ? add_edge(archetype, id, fragments) : remove_edge(archetype, id, fragments);
  const Archetype& from = archetypes_[archetype.index];
  const Archetype& to = archetypes_[destination.index];
  // The plan carries the removal count it was made under. retire() raises that count, so a plan
  // older than a retirement can be recognised.
  EdgeMove move{destination, false, removal_generation_, EdgeMove::kDropped, nullptr, {}, {}, {}};
  const auto column_of = [](const Archetype& holder, std::uint64_t entry) {
    const auto position = std::lower_bound(holder.signature.begin(), holder.signature.end(), entry);
    if (position == holder.signature.end() || *position != entry) return EdgeMove::kDropped;
    return static_cast<std::uint32_t>(position - holder.signature.begin());
  };
  // The id's column exists on one side only: in the destination when adding, in the source when
  // removing. If a removed id was not there, the column stays kDropped and the storage pointer
  // null.
  move.fragment_column = column_of(adding ? to : from, id);
  if (move.fragment_column != EdgeMove::kDropped) {
    move.fragment_storage = &static_cast<ColumnTicks&>(*(adding ? to : from).columns[move.fragment_column]);
  }
  if (destination != archetype) {
    move.destination_columns.reserve(from.signature.size());
    // One entry per source column. From {3, 5, 7} to {3, 7} this gives 0, kDropped, 1, so column 1
    // is listed as dropped and columns 0 and 2 are carried to 0 and 1.
    for (const std::uint64_t entry : from.signature) move.destination_columns.push_back(column_of(to, entry));
    for (std::size_t k = 0; k < move.destination_columns.size(); ++k) {
      const std::uint32_t column = move.destination_columns[k];
      if (column == EdgeMove::kDropped) {
        move.dropped.push_back(static_cast<std::uint32_t>(k));
      } else {
        move.carried.push_back({&static_cast<ColumnTicks&>(*from.columns[k]), &static_cast<ColumnTicks&>(*to.columns[column])});
      }
    }
    // True when every source column, dropped ones included, moves its rows as plain bytes; it also
    // holds for a source without columns.
    move.cannot_throw =
        std::all_of(from.columns.begin(), from.columns.end(), [](const std::unique_ptr<ErasedColumn>& column) {
          return static_cast<const ColumnTicks&>(*column).moves_rows_as_bytes();
        });
  }
  std::vector<EdgeMove>& cache = archetypes_[archetype.index].*moves;
  // The list is indexed by the id itself, so id 40 on an empty list makes 41 slots.
  if (cache.size() <= id) cache.resize(std::size_t{id} + 1);
  cache[id] = std::move(move);
  return cache[id];
}

void Archetypes::same_archetype_move(ArchetypeId id) {
  vesk::fatal(fmt::format("an archetype move needs two different archetypes: {} and {}", to_string(id), to_string(id)));
}

const std::set<std::uint32_t>& Archetypes::archetypes_with(std::uint64_t key) const {
  const auto found = component_index_.find(key);
  return found == component_index_.end() ? no_archetypes() : found->second;
}

// Destroys the columns with whatever rows they hold and updates no entity location, so the
// entities must have been moved out beforehand.
void Archetypes::retire(ArchetypeId id) {
  Archetype& archetype = (*this)[id];
  archetype.dead = 1;
  // Kept aside because the index and the signature map below still need the old entries after the
  // record is emptied.
  std::vector<std::uint64_t> former = std::move(archetype.signature);
  archetype.signature.clear();
  archetype.columns.clear();
  archetype.sort_key.clear();
  archetype.order.clear();
  archetype.add_moves.clear();
  archetype.remove_moves.clear();
  const auto add_edges = std::exchange(archetype.add_edges, {});
  const auto remove_edges = std::exchange(archetype.remove_edges, {});
  // Edges are cached in pairs, so each neighbour holds the reverse one under the same id. Left in
  // place, it would lead to a retired slot, or later to an unrelated table that reuses the index.
  for (const auto& [entry, target] : add_edges) archetypes_[target.index].remove_edges.erase(entry);
  for (const auto& [entry, source] : remove_edges) archetypes_[source.index].add_edges.erase(entry);

  for (const std::uint64_t entry : former) {
    for_each_index_key(entry, [&](std::uint64_t key) {
      const auto found = component_index_.find(key);
      if (found == component_index_.end()) return;
      found->second.erase(id.index);
      // A key without archetypes leaves the index, and archetypes_with() then answers with the
      // shared empty set.
      if (found->second.empty()) component_index_.erase(found);
    });
  }
  by_signature_.erase(former);
  free_ids_.push_back(id.index);
  // Plans in other archetypes may still name this slot; the raised count marks them as made before
  // the retirement.
  ++removal_generation_;
}

// Plans hold raw pointers to column storage, so each plan out of this archetype or into it must be
// marked as not made once a column is exchanged. A position out of range throws at `at()`, before
// any plan is touched.
void Archetypes::replace_column(ArchetypeId id, std::size_t position, std::unique_ptr<ErasedColumn> column) {
  Archetype& archetype = (*this)[id];
  archetype.columns.at(position) = std::move(column);
  const auto forget = [](std::vector<EdgeMove>& moves, ArchetypeId destination) {
    for (EdgeMove& move : moves) {
      if (move.destination == destination) move.removals = EdgeMove::kNotMade;
    }
  };
  for (EdgeMove& move : archetype.add_moves) move.removals = EdgeMove::kNotMade;
  for (EdgeMove& move : archetype.remove_moves) move.removals = EdgeMove::kNotMade;
  // Every plan into this archetype from another one came with an edge, cached both ways.
  for (const EdgeMap* edges : {&archetype.add_edges, &archetype.remove_edges}) {
    for (const auto& [entry, neighbour] : *edges) {
      forget(archetypes_[neighbour.index].add_moves, id);
      forget(archetypes_[neighbour.index].remove_moves, id);
    }
  }
}

namespace {

// Moves the entity in `row` of `source` to the end of `destination`: `move_columns(from, to)`
// carries or drops the row in the source's columns. The row the source's last entity fills, and
// the moved entity, get their new locations.
// Returns the entity's row in the destination. Inline into both move_entity forms, so that a move
// is one call rather than two, each passing its nine arguments on.
template <class MoveColumns>
[[gnu::always_inline]] inline std::uint32_t move_row(Entities& entities, Archetypes& archetypes, EntityId entity,
                                                     std::uint32_t row, ArchetypeId source, ArchetypeId destination,
                                                     MoveColumns move_columns) {
  auto [from, to] = archetypes.pair_mut(source, destination);
  vesk::check_index(row, from.entities.size());
  // Room first, in the entity list and every column: a move that fails for memory fails here,
  // having changed nothing. The lists and locations change only after the columns.
  make_room_for_row(to);
  move_columns(from, to);
  const auto new_row = static_cast<std::uint32_t>(to.entities.size());
  to.entities.push_back(entity);
  // The last entity fills the gap, as in the columns. Taking row 1 of four puts the entity from
  // row 3 into row 1 and its location is updated; taking row 3 leaves nothing to fix, since 3 < 3
  // is false.
  from.entities[row] = from.entities.back();
  from.entities.pop_back();
  if (row < from.entities.size()) entities.set_location(from.entities[row].index, source.index, row);
  entities.set_location(entity.index, destination.index, new_row);
  return new_row;
}

}  // namespace

// Pairs the columns up afresh on each call and needs no plan; the overload below takes a plan made
// beforehand.
std::uint32_t move_entity(Entities& entities, Archetypes& archetypes, EntityId entity, std::uint32_t row,
                          ArchetypeId source, ArchetypeId destination, Tick now) {
  return move_row(entities, archetypes, entity, row, source, destination, [&](Archetype& from, Archetype& to) {
    // A column's row move leaves the column lists as they are, so they are read once.
    const std::size_t column_count = from.columns.size();
    const std::unique_ptr<ErasedColumn>* const from_columns = from.columns.data();
    const std::unique_ptr<ErasedColumn>* const to_columns = to.columns.data();
    // Both signatures are sorted: one merge pass pairs up the columns they share.
    std::size_t cursor = 0;
    // `cursor` only moves forward, so this has to be called with `k` ascending, as the loop below
    // does.
    const auto destination_column = [&](std::size_t k) {
      const std::uint64_t entry = from.signature[k];
      while (cursor < to.signature.size() && to.signature[cursor] < entry) ++cursor;
      if (cursor < to.signature.size() && to.signature[cursor] == entry) return static_cast<std::uint32_t>(cursor);
      return EdgeMove::kDropped;
    };
    for (std::size_t k = 0; k < column_count; ++k) {
      const std::uint32_t column = destination_column(k);
      if (column != EdgeMove::kDropped) {
        static_cast<ColumnTicks&>(*from_columns[k]).move_row_to(row, static_cast<ColumnTicks&>(*to_columns[column]), now);
      } else {
        // A column without a counterpart still gives up its row by swapping in the last one, which
        // keeps its rows in step with the entity list.
        from_columns[k]->swap_remove(row, now);
      }
    }
  });
}

// `move` must have been made for `source`, because it names that archetype's columns by position
// and by pointer.
std::uint32_t move_entity(Entities& entities, Archetypes& archetypes, EntityId entity, std::uint32_t row,
                          ArchetypeId source, const EdgeMove& move, Tick now, bool caller_drops_fragment) {
  auto [from, to] = archetypes.pair_mut(source, move.destination);
  make_room_for_row(to);
  // Checked before the slot is read by index in the call below.
  vesk::check_index(entity.index, entities.slots().size());
  return move_entity_between(entities, from, source, to, move, entity, entities.slots()[entity.index], row, now,
                             caller_drops_fragment);
}

// Columns stand at the same positions as their signature entries, so a binary search in the
// signature finds the column. The id must be present, as it is after following an add edge.
ErasedColumn& added_column(Archetype& archetype, std::uint64_t id) {
  const auto position = std::lower_bound(archetype.signature.begin(), archetype.signature.end(), id);
  if (position == archetype.signature.end() || *position != id) {
    unreachable("add edge leads to an archetype with the id");
  }
  return *archetype.columns[static_cast<std::size_t>(position - archetype.signature.begin())];
}

}  // namespace vesk_ecs
