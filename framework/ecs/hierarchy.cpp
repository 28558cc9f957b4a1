/*
 * Each run first inserts missing matrices, then takes its tick and walks the archetypes by
 * relation depth. For each archetype, nearest_parent fetches the ancestor's matrix, relying on the
 * walk having updated it already, and structure_changed compares that ancestor with the one cached
 * by the previous run. A difference in either forces every chunk; otherwise the chunks' change
 * ticks decide. The ids, the parent cache and the last tick persist in PropagationState, which the
 * first run builds.
 */
#include "framework/ecs/hierarchy.h"

#include <algorithm>
#include <memory>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "framework/ecs/query.h"
#include "framework/ecs/query_cursor.h"
#include "framework/ecs/relation.h"
#include "framework/ecs/schedule/add_system.h"

namespace vesk_ecs::hierarchy {
namespace {

using vesk_math::Mat4;
using vesk_math::Transform3d;

PropagationState make_state(World& world) {
  PropagationState state;
  state.missing_matrix = Query<Read<Transform3d>, Without<GlobalMatrix>>::create(world).state();
  state.transform = world.register_fragment<Transform3d>();
  state.global_matrix = world.register_fragment<GlobalMatrix>();
  state.child_of_any = pair_id(world.register_child_of(), kWildcardTarget);
  return state;
}

std::optional<std::size_t> signature_position(std::span<const std::uint64_t> signature, std::uint64_t id) {
  // The binary search needs the signature in ascending order. In {2, 5, 9}, id 5 gives position 1,
  // while 6 lands on 9 and gives none. Callers use the position as an index into the archetype's
  // columns.
  const auto found = std::lower_bound(signature.begin(), signature.end(), id);
  if (found == signature.end() || *found != id) return std::nullopt;
  return static_cast<std::size_t>(found - signature.begin());
}

// The defaults describe a root: with the identity as parent matrix, its global matrix equals its
// local one.
struct Parent {
  Mat4 matrix = Mat4::identity();
  ParentLink link;
  bool changed = false;
};

// The nearest ancestor with a matrix, along the first ChildOf target of each archetype.
Parent nearest_parent(const World& world, const PropagationState& state, const Archetype& archetype, Tick this_run) {
  Parent parent;
  const FragmentId child_of = pair_kind(state.child_of_any);
  std::optional<Signature::FirstTarget> target = Signature::first_target(archetype.signature, child_of);
  const auto& slots = world.entities().slots();
  const auto& archetypes = world.archetypes().archetypes();
  // The hop limit ends the walk even if the relations form a loop. Running out of hops, like
  // meeting a freed slot, leaves the archetype treated as a root.
  for (std::uint32_t step = 0; target && step < kRelationHopLimit; ++step) {
    if (target->target >= slots.size() || slots[target->target].is_free()) break;
    const EntitySlot& slot = slots[target->target];
    const Archetype& holder = archetypes[slot.archetype];
    if (const std::optional<std::size_t> column = signature_position(holder.signature, state.global_matrix)) {
      const auto& matrices = column_cast<GlobalMatrix>(*holder.columns[*column]);
      parent.matrix = matrices.data()[slot.row].matrix;
      const EntityId id = holder.entities[slot.row];
      // Keeping the generation lets structure_changed tell a new entity on a recycled index from
      // the previous ancestor.
      parent.link = {1, id.index, id.generation};
      // Matches the stamp that the propagation loop leaves when it rewrites a matrix, which is how
      // a change travels down from one archetype to the next within a single run.
      parent.changed = matrices.changed_tick_at(slot.row, this_run) == this_run;
      break;
    }
    // An ancestor without a matrix is passed over: if C is a child of B and B of A, and only A has
    // one, C uses A's.
    target = Signature::first_target(holder.signature, child_of);
  }
  return parent;
}

// A change from parent to none or back counts; none to none does not; parent to parent counts when
// it is another entity.
bool structure_changed(const PropagationState& state, const Archetype& archetype, const ParentLink& now) {
  const auto found = state.parent_cache.find(archetype.generation);
  // An archetype that was new or empty at the previous run has no entry, so all its chunks are
  // recomputed.
  if (found == state.parent_cache.end()) return true;
  const ParentLink& before = found->second;
  if (before.has_parent != 1 || now.has_parent != 1) return before.has_parent != 0 || now.has_parent != 0;
  return before.parent_index != now.parent_index || before.parent_generation != now.parent_generation;
}

// The pointer is good only while the world's archetypes stay in place, so the loop that uses this
// list must not insert, despawn or otherwise change structure.
struct Ordered {
  std::uint32_t depth;
  const Archetype* archetype;
  std::uint32_t index;
};

// Live archetypes with entities holding both fragments, parents first, then by sort key, which
// depends only on type names and targets.
std::vector<Ordered> archetypes_in_depth_order(const World& world, const PropagationState& state) {
  std::vector<Ordered> ordered;
  const auto& archetypes = world.archetypes().archetypes();
  for (std::uint32_t i = 0; i < archetypes.size(); ++i) {
    const Archetype& archetype = archetypes[i];
    if (archetype.dead != 0 || archetype.entities.empty()) continue;
    if (!signature_position(archetype.signature, state.transform)) continue;
    if (!signature_position(archetype.signature, state.global_matrix)) continue;
    ordered.push_back({world.relation_depth(i, pair_kind(state.child_of_any)), &archetype, i});
  }
  std::sort(ordered.begin(), ordered.end(), [](const Ordered& a, const Ordered& b) {
    return std::tie(a.depth, a.archetype->sort_key) < std::tie(b.depth, b.archetype->sort_key);
  });
  return ordered;
}

// Entities with a transform and no matrix get the identity, through insert so that hooks see it.
// Out of line: inlined, insert's body (itself inline) would shape the registers and stack frame
// of the propagation loop, which runs every time, while the insertions rarely do.
[[gnu::noinline]] void insert_missing_matrices(World& world, PropagationState& state) {
  plan_query(state.missing_matrix, world);
  state.missing_matrix.order_by_hierarchy_depth(world);
  const RunTicks ticks = take_run_ticks(state.missing_matrix, world);
  // Collected before the first insert, because adding a fragment moves the entity to another
  // archetype and would disturb the rows being iterated.
  std::vector<EntityId> missing;
  QueryEntityIter rows(state.missing_matrix, world, ticks);
  while (const std::optional<EntityId> entity = rows.next()) missing.push_back(*entity);
  for (const EntityId entity : missing) {
    world.flush_reserved();
    // Hooks run by an earlier insert may have despawned this entity.
    if (!world.entities().is_alive(entity)) continue;
    (void)world.insert(entity, GlobalMatrix{});
  }
}

}  // namespace

Mat4 multiply(const Mat4& p, const Mat4& l) { return vesk_math::mat4_multiply(p, l); }

void propagate_global_matrices(World& world, GlobalMatrixPropagation& propagation) {
  if (!propagation.state) propagation.state = make_state(world);
  PropagationState& state = *propagation.state;
  PropagationStats stats;

  // Has to precede the depth-ordered walk, which only visits archetypes that already hold a
  // GlobalMatrix.
  insert_missing_matrices(world, state);
  const Tick this_run = world.change_tick();
  world.increment_change_tick();
  const Tick window = this_run - state.last_run;
  const Tick age_limit = std::min(window, MAX_TICK_AGE);

  // Built afresh each run, so entries of archetypes that have died or emptied drop out.
  std::unordered_map<std::uint64_t, ParentLink, U64KeyHash> cache;
  cache.reserve(state.parent_cache.size());
  for (const Ordered& entry : archetypes_in_depth_order(world, state)) {
    const Parent parent = nearest_parent(world, state, *entry.archetype, this_run);
    const bool force = parent.changed || structure_changed(state, *entry.archetype, parent.link);
    cache[entry.archetype->generation] = parent.link;

    Archetype& archetype = world.archetype_mut(entry.index);
    const auto& transforms =
        column_cast<Transform3d>(*archetype.columns[*signature_position(archetype.signature, state.transform)]);
    auto& matrices =
        column_cast<GlobalMatrix>(*archetype.columns[*signature_position(archetype.signature, state.global_matrix)]);
    const ChangedTicks chunk_changed = transforms.chunk_changed_max();
    const std::span<const Transform3d> locals = transforms.data();
    const std::span<GlobalMatrix> globals = matrices.data();
    for (std::size_t chunk = 0; chunk < chunk_changed.size(); ++chunk) {
      ++stats.chunks_visited;
      // With last_run 10 and this_run 14 the limit is 4: a chunk changed at tick 12 has age 2 and
      // is recomputed, one changed at 10 has age 4 and is skipped.
      if (!force && this_run - chunk_changed[chunk] >= age_limit) continue;
      ++stats.chunks_recomputed;
      // The last chunk may be partial: with 300 rows, chunk 1 covers rows 256 to 299.
      const std::size_t end = std::min(locals.size(), (chunk + 1) * CHUNK_ROWS);
      for (std::size_t row = chunk * CHUNK_ROWS; row < end; ++row) {
        const Mat4 g = multiply(parent.matrix, vesk_math::transform3d_to_mat4(locals[row]));
        // Exact comparison: a NaN never equals itself, so a NaN matrix is rewritten every run.
        if (g == globals[row].matrix) continue;
        globals[row].matrix = g;
        // Stamped only after a real write, so a recomputed matrix that comes out equal does not
        // force the archetypes below it.
        matrices.mark_changed(row, this_run);
        ++stats.matrices_written;
      }
    }
  }

  state.parent_cache = std::move(cache);
  // The tick must advance after last_run is stored. If the clock reads 15 here and moves to 16, a
  // transform edited next is stamped 16; a run at 20 then has window 5 and sees age 4. Stamped 15,
  // its age would be 5 and the edit would be missed.
  state.last_run = world.change_tick();
  world.increment_change_tick();
  propagation.last_stats = stats;
}

void install_global_matrix_propagation(World& world, Phase phase) {
  // The state sits behind a shared pointer, so copies of the callable continue with the same cache
  // and last tick.
  add_system(world, phase, "propagate_global_matrices",
             [propagation = std::make_shared<GlobalMatrixPropagation>()](World& w) {
               propagate_global_matrices(w, *propagation);
             });
}

}  // namespace vesk_ecs::hierarchy
