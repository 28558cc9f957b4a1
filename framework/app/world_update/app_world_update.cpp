/*
 * Runs a hosted application's world one update forward and, between updates, moves its transforms
 * part of the way for drawing. Both entry points work on the queries and histories held by the
 * runner. The update ends by recording where entities stand, the blend writes an in-between value
 * and notes it as shown, and the next update compares against that note before its phases run.
 * Simulation code therefore works on its own values, provided the restore stays ahead of the
 * phases and the capture after them. Resources are looked up again in each update, and a step
 * whose resource is absent is skipped.
 */
#include "framework/app/world_update/app_world_update.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "framework/app/product_root/host_resources.h"
#include "framework/app/product_root/hosted_world_resources.h"
#include "framework/app/window_input/host_input.h"
#include "framework/app/world_update/fixed_jobs.h"
#include "framework/app/world_update/input_fold.h"
#include "framework/base/saturating.h"
#include "framework/ecs/interpolation.h"
#include "framework/ecs/iteration_guard.h"
#include "framework/ecs/query_cursor.h"
#include "framework/ecs/schedule/executor.h"

namespace vesk_app {

namespace {

using vesk_ecs::EntityId;
using vesk_ecs::QueryState;
using vesk_ecs::World;
using vesk_ecs::interpolation::Teleport;
using vesk_ecs::interpolation::TransformHistory;

// Marks the resource changed at the world's current tick. A world without the resource is left as
// it is.
template <class T>
void stamp_resource(World& world) {
  if (vesk_ecs::ResourceEntry* entry = world.resource_entry_mut(vesk::type_identity<T>())) {
    entry->changed_tick = world.change_tick();
  }
}

// Calls visit(transform, history, teleporting) for every row of the history query, with write
// access through the rows' references (a write marks its row changed at this run's tick).
template <class T, class Visit>
void for_each_history(World& world, QueryState& state, Visit&& visit) {
  // Plan and order are refreshed on each call, because histories inserted by capture_histories a
  // moment earlier can sit in archetypes that earlier calls did not match.
  vesk_ecs::plan_query(state, world);
  state.order_by_hierarchy_depth(world);
  const vesk_ecs::RunTicks ticks = vesk_ecs::take_run_ticks(state, world);
  const vesk_ecs::QueryIterationGuard iterating(world.id(), "transform history");
  for (const auto& [key, index] : state.order) {
    const vesk_ecs::QueryMatch& match = state.matches[index];
    if (world.archetypes().archetypes()[match.archetype].entities.empty()) continue;
    vesk_ecs::QueryCursor cursor;
    vesk_ecs::interpolation::HistoryIter<T> rows(
        vesk_ecs::interpolation::bind_history_fetch<T>(cursor, world, state, match, ticks));
    while (rows.remaining() > 0) {
      auto [entity, transform, history, teleporting] = rows.next();
      visit(transform, history, teleporting);
    }
  }
}

// The render step's value goes back to the simulated one, unless something moved the entity
// after the render step: then the move stands.
template <class T>
void restore_simulated(World& world, QueryState& history_query) {
  // The equality test is how a later move is noticed. With current 10 and shown 5, a transform
  // still at 5 returns to 10, while one found at 20 keeps 20.
  for_each_history<T>(world, history_query, [](auto& transform, auto& history, bool) {
    const std::optional<T>& shown = history.get().shown;
    if (!shown) return;
    if (transform.get() == *shown) transform.set(history.get().current);
    // Cleared in both cases, so a stale value cannot match in a later update. Rows that were never
    // blended have returned already and are not marked changed.
    history.get_mut().shown.reset();
  });
}

// Entities that gained a transform start their history at rest where they are, so they do not
// sweep in from the origin; then every history takes this update's value.
template <class T>
void capture_histories(World& world, InterpolationQueries& queries) {
  vesk_ecs::plan_query(queries.attach, world);
  queries.attach.order_by_hierarchy_depth(world);
  // Entities are collected first and given their history after the guard's scope has closed, since
  // an insert changes an entity's set of fragments and must not happen while its rows are being
  // walked.
  std::vector<std::pair<EntityId, T>> fresh;
  {
    const vesk_ecs::RunTicks ticks = vesk_ecs::take_run_ticks(queries.attach, world);
    const vesk_ecs::QueryIterationGuard iterating(world.id(), "transform history attach");
    vesk_ecs::interpolation::AttachIter<T> rows(queries.attach, world, ticks);
    while (const auto item = rows.next()) fresh.emplace_back(item->entity, *item->transform);
  }
  for (const auto& [entity, transform] : fresh) {
    world.flush_reserved();
    (void)world.insert(entity, TransformHistory<T>{std::nullopt, transform, transform});
  }
  // The old current value becomes the previous one: stored 2 with a transform at 4 gives previous
  // 2, current 4, and one more update at 4 gives 4 and 4. A teleporting entity takes its new place
  // for both, which leaves nothing to blend across.
  for_each_history<T>(world, queries.history, [](auto& transform, auto& history, bool teleporting) {
    const TransformHistory<T>& stored = history.get();
    const T previous = teleporting ? transform.get() : stored.current;
    const T& current = transform.get();
    // Returning before get_mut keeps a resting entity's history from being marked changed in each
    // update.
    if (previous == stored.previous && current == stored.current) return;
    TransformHistory<T>& written = history.get_mut();
    written.previous = previous;
    written.current = current;
  });
}

// A teleport affects exactly one capture.
void clear_teleports(World& world, QueryState& teleport_query) {
  vesk_ecs::plan_query(teleport_query, world);
  teleport_query.order_by_hierarchy_depth(world);
  std::vector<EntityId> teleported;
  {
    const vesk_ecs::RunTicks ticks = vesk_ecs::take_run_ticks(teleport_query, world);
    const vesk_ecs::QueryIterationGuard iterating(world.id(), "teleport markers");
    vesk_ecs::QueryEntityIter rows(teleport_query, world, ticks);
    while (const std::optional<EntityId> entity = rows.next()) teleported.push_back(*entity);
  }
  // As with the attach pass, the removals wait until the iteration is over.
  for (const EntityId entity : teleported) (void)world.remove<Teleport>(entity);
}

// The events are only read here and stay in HostInput for the systems of this update. The edges
// from the last update are dropped by apply_host_events, even when the event list is empty.
void fold_host_input(World& world) {
  HostInput* input = host_input_resource_mut(world);
  if (input == nullptr) return;
  stamp_resource<HostInput>(world);
  if (auto* state = world.get_resource_mut<vesk_input::state::InputState>()) {
    stamp_resource<vesk_input::state::InputState>(world);
    apply_host_events(*state, input->events);
  }
  // This update's systems read the same events, seen as new.
  stamp_resource<HostInput>(world);
}

// Called after the phases, so systems in a first update with a step of 0.25 still read elapsed 0,
// and the post-update hook reads 0.25. The tick count stops at its maximum instead of wrapping to
// 0.
void advance_time(World& world) {
  auto* time = world.get_resource_mut<vesk_time::Time>();
  if (time == nullptr) return;
  stamp_resource<vesk_time::Time>(world);
  time->elapsed += time->fixed_step;
  time->ticks = vesk::add_u64_saturating(time->ticks, 1);
}

// Works from the history pair, not from the transform's present value: previous 2 and current 4 at
// fraction 0.5 write 3 and remember 3 as shown. That note is what lets restore_simulated undo the
// write.
template <class T>
void blend(World& world, QueryState& history_query, float fraction) {
  for_each_history<T>(world, history_query, [fraction](auto& transform, auto& history, bool) {
    const TransformHistory<T>& stored = history.get();
    const T blended = vesk_math::interpolate(stored.previous, stored.current, fraction);
    if (blended == stored.current) return;
    transform.set(blended);
    history.get_mut().shown = blended;
  });
}

}  // namespace

InterpolationStates build_interpolation_states(World& world) {
  namespace interpolation = vesk_ecs::interpolation;
  // Registration precedes the queries, which are built over these fragments.
  interpolation::register_interpolation_fragments(world);
  InterpolationStates states;
  states.three_d = {interpolation::build_attach_query<vesk_math::Transform3d>(world),
                    interpolation::build_history_query<vesk_math::Transform3d>(world),
                    interpolation::build_teleport_query(world)};
  states.two_d = {interpolation::build_attach_query<vesk_math::Transform2d>(world),
                  interpolation::build_history_query<vesk_math::Transform2d>(world),
                  interpolation::build_teleport_query(world)};
  return states;
}

AppWorldRunner AppWorldRunner::over(World world, std::uint8_t profile, PostUpdate post_update) {
  AppWorldRunner runner;
  runner.world = std::move(world);
  // Built on the runner's own world after the move; the parameter has been moved from by then.
  runner.interpolation = build_interpolation_states(runner.world);
  runner.post_update = std::move(post_update);
  runner.profile = profile;
  return runner;
}

// The order of steps carries the meaning. Jobs run before the input fold and before the restore,
// so a job still sees blended transforms. An exception leaves the function at once, and the steps
// after it, including the counters and the clock, do not happen for that update.
std::optional<std::string> update_app_world(AppWorldRunner& runner) {
  World& world = runner.world;
  InterpolationStates& states = runner.interpolation;
  world.type_registry().frame_start();
  run_fixed_jobs(world);
  fold_host_input(world);
  restore_simulated<vesk_math::Transform3d>(world, states.three_d.history);
  restore_simulated<vesk_math::Transform2d>(world, states.two_d.history);
  vesk_ecs::run_schedule_step(world, vesk_ecs::Phase::Input);
  vesk_ecs::run_schedule_step(world, vesk_ecs::Phase::Fixed);
  vesk_ecs::run_schedule_step(world, vesk_ecs::Phase::Late);
  capture_histories<vesk_math::Transform3d>(world, states.three_d);
  capture_histories<vesk_math::Transform2d>(world, states.two_d);
  // Both captures must have read the marker before it goes, or a teleport would be blended as an
  // ordinary move.
  clear_teleports(world, states.three_d.teleport);
  world.advance_update_count();
  // Advanced before advance_time, so the clock's stamp carries the new tick.
  world.increment_change_tick();
  advance_time(world);
  // Calling an empty std::function would throw, so a runner without a hook reports no error text
  // here.
  if (!runner.post_update) return std::nullopt;
  return runner.post_update(world);
}

void blend_transform_histories(AppWorldRunner& runner, double fraction) {
  // NaN is tested first because std::clamp would hand it straight through. Clamping happens in
  // double, before the narrowing: 7.0 becomes 1 and -0.5 becomes 0.
  const float t = std::isnan(fraction) ? 0.0F : static_cast<float>(std::clamp(fraction, 0.0, 1.0));
  blend<vesk_math::Transform3d>(runner.world, runner.interpolation.three_d.history, t);
  blend<vesk_math::Transform2d>(runner.world, runner.interpolation.two_d.history, t);
}

}  // namespace vesk_app
