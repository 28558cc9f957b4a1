/*
 * Keeps a query's matches in step with its world and works out where each term's data sits.
 * Planning takes one of two paths: the table path adds matches for newly logged archetypes to the
 * list it already has, while the sparse path rebuilds the list entity by entity. On both, the
 * matcher fills column numbers, the required and excluded ids decide whether the signature counts,
 * and the matches end up sorted by archetype sort key. The archetype map stores positions in that
 * list, so it is rebuilt after the matches are erased or reordered.
 */
#include "framework/ecs/query_state.h"

#include <algorithm>
#include <iterator>

#include <fmt/format.h>

#include "framework/base/fatal.h"
#include "framework/base/standard_failures.h"
#include "framework/ecs/unreachable.h"
#include "framework/ecs/world.h"

namespace vesk_ecs {
namespace {

// Binary search, so the signature must be in ascending order. In {3, 8, 20}, id 8 gives position
// 1, while id 9 lands on 20, fails the equality test and gives nothing.
std::optional<std::size_t> position_of(std::span<const std::uint64_t> signature, std::uint64_t id) {
  const auto found = std::lower_bound(signature.begin(), signature.end(), id);
  if (found == signature.end() || *found != id) return std::nullopt;
  return static_cast<std::size_t>(found - signature.begin());
}

// Empty lists rule nothing out: with no required and no excluded ids, every signature passes.
bool satisfies_ids(const QueryState& state, std::span<const std::uint64_t> signature) {
  return std::all_of(state.required.begin(), state.required.end(),
                     [&](std::uint64_t id) { return Signature::contains_term(signature, id); }) &&
         std::none_of(state.excluded.begin(), state.excluded.end(),
                      [&](std::uint64_t id) { return Signature::contains_term(signature, id); });
}

bool has_sparse_set(const World& world, std::uint64_t id) {
  return !is_pair(id) && world.sparse_sets().contains(static_cast<FragmentId>(id));
}

// The access sets are searched as well as the terms, so a sparse fragment that is recorded in
// reads or writes without a term still selects the sparse path.
bool uses_sparse_fragment(const QueryState& state, const World& world) {
  for (const QueryTerm& term : state.layout.terms) {
    if (term.kind == kFragmentTerm && has_sparse_set(world, term.id)) return true;
  }
  for (const AccessSet* keys : {&state.layout.reads, &state.layout.writes}) {
    for (const AccessKey& key : *keys) {
      const auto* fragment = std::get_if<access_key::Fragment>(&key);
      if (fragment != nullptr && world.sparse_sets().contains(fragment->id)) return true;
    }
  }
  return false;
}

const Archetype& archetype_at(const World& world, std::uint32_t index) {
  vesk::check_index(index, world.archetypes().archetypes().size());
  return world.archetypes().archetypes()[index];
}

bool sort_key_less(const World& world, const QueryMatch& a, const QueryMatch& b) {
  return archetype_at(world, a.archetype).sort_key < archetype_at(world, b.archetype).sort_key;
}

// The first match of an archetype wins, because try_emplace leaves an existing entry alone.
// Matches on archetypes 4, 4, 7 give the map {4: 0, 7: 2} and clear one_match_per_archetype.
void rebuild_archetype_map(QueryState& state) {
  state.archetype_map.clear();
  state.one_match_per_archetype = true;
  for (std::size_t i = 0; i < state.matches.size(); ++i) {
    if (!state.archetype_map.try_emplace(state.matches[i].archetype, static_cast<std::uint32_t>(i)).second) {
      state.one_match_per_archetype = false;
    }
  }
}

// The matcher set positions in the entity's combined signature; a run needs table columns, or the
// mark of a sparse fragment.
void rebase_columns(FetchArea& area, std::span<const std::uint64_t> combined, const Archetype& archetype,
                    const World& world) {
  // With table signature {2, 9} and sparse fragment 5 on the entity, the combined signature is {2,
  // 5, 9}. A term on 9 arrives with column 2 and leaves with 1; a term on 5 leaves with
  // kSparseColumn.
  for (std::uint16_t& column : area.columns) {
    if (column == kAbsentColumn) continue;
    vesk::check_index(column, combined.size());
    const std::uint64_t id = combined[column];
    if (!is_pair(id) && has_sparse_set(world, id)) {
      column = kSparseColumn;
      continue;
    }
    const std::optional<std::size_t> own = position_of(archetype.signature, id);
    if (!own) unreachable("table signature id");
    column = static_cast<std::uint16_t>(*own);
  }
}

// Starts from an empty list on every plan and tests each row of each live archetype, because two
// entities of one archetype can differ in the sparse fragments they hold. The cost therefore grows
// with the number of entities, not with the number of new archetypes.
void plan_sparse(QueryState& state, const World& world, FetchMatcher matcher, void* context) {
  state.sparse_mode = true;
  state.matches.clear();
  const auto& archetypes = world.archetypes().archetypes();
  std::vector<FetchArea> candidates;
  for (std::uint32_t index = 0; index < archetypes.size(); ++index) {
    const Archetype& archetype = archetypes[index];
    if (archetype.dead != 0 || archetype.entities.empty()) continue;
    for (std::uint32_t row = 0; row < archetype.entities.size(); ++row) {
      const EntityId entity = archetype.entities[row];
      // A copy, so that the entity's sparse ids can be added without touching the archetype's own
      // signature.
      std::vector<std::uint64_t> ids = archetype.signature;
      for (const auto& [fragment, set] : world.sparse_sets()) {
        if (set.dense_index(entity.index, entity.generation).member) ids.push_back(fragment);
      }
      const Archetype combined = Archetype::create(archetype.generation, std::move(ids));
      if (!satisfies_ids(state, combined.signature)) continue;
      // Reset for each entity, since the matcher may have cleared the list or written columns for
      // the previous one.
      candidates.assign(1, FetchArea::cleared());
      matcher(state.fetch, combined.signature, candidates, context);
      for (FetchArea& area : candidates) {
        rebase_columns(area, combined.signature, archetype, world);
        state.matches.push_back({MatchKind::Entity, row, archetype.generation, area, index});
      }
    }
  }
  // Stability keeps matches with equal sort keys in the order they were found: by archetype index,
  // then by row.
  std::stable_sort(state.matches.begin(), state.matches.end(),
                   [&](const QueryMatch& a, const QueryMatch& b) { return sort_key_less(world, a, b); });
  rebuild_archetype_map(state);
}

void plan_table(QueryState& state, const World& world, FetchMatcher matcher, void* context) {
  state.sparse_mode = false;
  const Archetypes& archetypes = world.archetypes();
  // Stale matches must go before the log is read. If a slot was reused, its old map entry would
  // make the try_emplace below fail and clear one_match_per_archetype for an archetype with a
  // single match.
  if (archetypes.removal_generation() != state.removal_generation_seen) {
    state.removal_generation_seen = archetypes.removal_generation();
    std::erase_if(state.matches, [&](const QueryMatch& match) {
      const Archetype& archetype = archetype_at(world, match.archetype);
      return archetype.dead != 0 || archetype.generation != match.archetype_generation;
    });
    rebuild_archetype_map(state);
  }
  const std::vector<CreationLogEntry>& log = archetypes.creation_log();
  if (state.log_position == log.size()) return;
  const std::size_t old_count = state.matches.size();
  std::vector<FetchArea> candidates;
  for (std::size_t at = state.log_position; at < log.size(); ++at) {
    const CreationLogEntry entry = log[at];
    const Archetype& archetype = archetype_at(world, entry.archetype);
    // The archetype may have died, or its slot may have been reused, between the log entry and
    // this plan; the entry then describes something that no longer exists.
    if (archetype.dead != 0 || archetype.generation != entry.generation) continue;
    candidates.assign(1, FetchArea::cleared());
    matcher(state.fetch, archetype.signature, candidates, context);
    if (candidates.empty() || !satisfies_ids(state, archetype.signature)) continue;
    // This index is provisional, as the new matches are still unsorted; it serves to detect a
    // second match for the same archetype until the map is rebuilt below.
    const bool inserted =
        state.archetype_map.try_emplace(entry.archetype, static_cast<std::uint32_t>(state.matches.size())).second;
    if (candidates.size() != 1 || !inserted) state.one_match_per_archetype = false;
    for (const FetchArea& area : candidates) {
      state.matches.push_back({MatchKind::Archetype, 0, entry.generation, area, entry.archetype});
    }
  }
  // Moved forward before the early return, so that archetypes that did not match are not examined
  // again by the next plan.
  state.log_position = log.size();
  if (state.matches.size() == old_count) return;
  const auto less = [&](const QueryMatch& a, const QueryMatch& b) { return sort_key_less(world, a, b); };
  const auto middle = state.matches.begin() + static_cast<std::ptrdiff_t>(old_count);
  // Only the new tail needs sorting, as the older matches are already in order. Old keys 10, 30
  // and new keys 30, 20 become 10, 20, 30, 30, with the old 30 ahead of the new one.
  std::stable_sort(middle, state.matches.end(), less);
  // inplace_merge takes from the first range on equal keys: existing matches stay first.
  std::inplace_merge(state.matches.begin(), middle, state.matches.end(), less);
  rebuild_archetype_map(state);
}

}  // namespace

// Writes the column even when the id is missing, so a value left from an earlier signature cannot
// survive. Other terms' columns are untouched.
bool match_term(std::size_t term, std::uint64_t id, std::span<const std::uint64_t> signature, FetchArea& area) {
  vesk::check_index(term, kMaxQueryTerms);
  const std::optional<std::size_t> position = position_of(signature, id);
  area.columns[term] = position ? static_cast<std::uint16_t>(*position) : kAbsentColumn;
  return position.has_value();
}

void QueryState::resolve_term_column(std::size_t term, std::uint64_t id, std::span<const std::uint64_t> signature,
                                     std::vector<FetchArea>& candidates, bool optional) {
  vesk::check_index(term, kMaxQueryTerms);
  const std::optional<std::size_t> position = position_of(signature, id);
  // Emptying the list is how a mismatch is reported; the caller sees no candidates and drops the
  // archetype or entity.
  if (!position && !optional) {
    candidates.clear();
    return;
  }
  const std::uint16_t column = position ? static_cast<std::uint16_t>(*position) : kAbsentColumn;
  for (FetchArea& area : candidates) area.columns[term] = column;
}

// Terms are combined with a logical and: the first required term that is missing, or excluded term
// that is present, empties the list and ends the walk. An optional term never does.
void match_fetch_terms(const FetchState& fetch, std::span<const std::uint64_t> signature,
                       std::vector<FetchArea>& candidates, void* /*context*/) {
  for (const FetchTerm& term : fetch.terms) {
    if (candidates.empty()) return;
    if (term.role == FetchRole::Excluded) {
      vesk::check_index(term.term, kMaxQueryTerms);
      if (position_of(signature, term.id)) {
        candidates.clear();
        return;
      }
      for (FetchArea& area : candidates) area.columns[term.term] = kAbsentColumn;
      continue;
    }
    QueryState::resolve_term_column(term.term, term.id, signature, candidates, term.role == FetchRole::Optional);
  }
}

QueryState QueryState::create(const World& world, QueryLayout layout, FetchState fetch,
                              std::vector<std::uint64_t> required, std::vector<std::uint64_t> excluded) {
  QueryState state;
  state.layout = std::move(layout);
  state.fetch = std::move(fetch);
  state.required = std::move(required);
  state.excluded = std::move(excluded);
  state.world_id = world.id();
  // Reads the state's own lists, because the parameters have been moved from by now. A pair with a
  // wildcard kind names no single relation, so it adds no access key.
  for (const auto* ids : {&state.required, &state.excluded}) {
    for (std::uint64_t id : *ids) {
      if (is_pair(id) && pair_kind(id) != kWildcardKind) state.layout.reads.insert(access_key::Relation{pair_kind(id)});
    }
  }
  return state;
}

// Pairs compare by key first and match index second, so matches of equal depth keep their match
// order. Depths 2, 0, 0 for matches 0, 1, 2 give (0, 1), (0, 2), (2, 0). In other modes every key
// is 0 and the list is already ascending, so no sort is needed.
void QueryState::order_by_hierarchy_depth(const World& world) {
  order.clear();
  order.reserve(matches.size());
  for (std::uint32_t i = 0; i < matches.size(); ++i) {
    const std::uint32_t key =
        order_mode == 1 ? world.relation_depth(matches[i].archetype, entry_fragment(order_relation)) : 0;
    order.emplace_back(key, i);
  }
  if (order_mode == 1) std::sort(order.begin(), order.end());
}

// The world check comes first because archetype indexes and the log position mean nothing in
// another world. The path is chosen again on each plan, so a sparse set that appears later is
// noticed.
void plan_query(QueryState& state, const World& world, FetchMatcher matcher, void* context) {
  if (state.world_id != world.id()) {
    vesk::fatal(fmt::format(
        "QueryState used with a World other than the one that created it (planned on world {}, used with world {})",
        state.world_id, world.id()));
  }
  if (uses_sparse_fragment(state, world)) {
    plan_sparse(state, world, matcher, context);
  } else {
    plan_table(state, world, matcher, context);
  }
}

}  // namespace vesk_ecs
