// The world step: reserved entities, the tick check, the systems list taken and restored, the plan
// cache, skipped systems and their warning, run ticks and resource writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/ecs/query.h"
#include "framework/ecs/schedule/add_system.h"
#include "framework/ecs/schedule/executor.h"
#include "framework/ecs/schedule/graph.h"
#include "framework/ecs/schedule/job_scope.h"
#include "framework/ecs/tests/schedule_test_types.h"
#include "framework/ecs/tests/test_fragments.h"
#include "framework/ecs/world.h"

namespace vesk_ecs {
namespace {

// The system parameter, apart from the world query `Query` of the tests batched with this file.
template <class... Terms>
using ParamQuery = schedule::param::Query<Terms...>;
using schedule::param::Res;
using schedule::param::ResMut;

TEST(ScheduleStep, APhaseWithoutSystemsFlushesReservedEntitiesAndCachesAnEmptyPlan) {
  World world;
  add_system(world, Phase::Input, "elsewhere", [](ParamQuery<Read<test::A>>) {});
  // A cursor of -2 stands for two entities that were reserved but not yet placed. The step must
  // flush them even though its phase has no system, which is why two live entities turn up in
  // archetype 0.
  world.entities_for_testing().set_reserve_cursor_for_testing(-2);
  const std::uint64_t revision = world.schedule().revision;
  run_schedule_step(world, Phase::Service);
  EXPECT_EQ(world.entities().live_count(), 2u);
  EXPECT_EQ(world.archetypes().archetypes()[0].entities.size(), 2u);
  ASSERT_EQ(world.schedule().plans.size(), 1u);
  EXPECT_EQ(world.schedule().plans[0].phase, Phase::Service);
  EXPECT_TRUE(world.schedule().plans[0].batches.empty());
  // No system ran, so no run tick was taken and the clock still shows its starting value of 1.
  // Stepping also leaves the revision alone, since caching a plan is not a change to the schedule.
  EXPECT_EQ(world.change_tick(), 1u);
  EXPECT_EQ(world.last_tick_check(), 1u);
  EXPECT_EQ(world.schedule().revision, revision);
  EXPECT_EQ(world.schedule().systems.size(), 1u);
  EXPECT_EQ(world.schedule().step_depth, 0u);
  EXPECT_TRUE(world.schedule().warnings.empty());
}

TEST(ScheduleStep, TheTickCheckRunsPastItsThresholdAndClampsOnlyWhatIsTooOld) {
  constexpr Tick kNow = 3'600'000'000u;
  struct Case {
    const char* name;
    Tick since_last_check;
    bool runs;
  };
  // The cases lie one tick apart: a gap of 518'399'999 since the last check leaves all ticks
  // untouched, and 518'400'000 triggers the clamp.
  for (const Case& c : {Case{"at the threshold", 518'399'999u, false}, Case{"past it", 518'400'000u, true}}) {
    SCOPED_TRACE(c.name);
    World world;
    // The storage must be declared before the spawn. B then lives in a sparse set, column 0 of the
    // archetype is A, and both kinds of storage are covered by the check.
    world.declare_sparse<test::B>();
    const EntityId entity = world.spawn(test::A{1}, test::B{2});
    world.insert_resource(test::Counter{});
    world.insert_resource(test::C{});
    world.insert_resource(tests::Slot<0>{});
    // The clock is moved after the spawn and the inserts, so those carry tick 1 and are
    // 3'599'999'999 ticks old by now, far beyond the limit.
    world.change_tick_cell().store(kNow);
    world.set_last_tick_check(kNow - c.since_last_check);
    // Counter is one tick older than the limit and C exactly at it. When the check runs, Counter
    // moves from 341'832'703 to 341'832'704, and C already stands at 341'832'704 and must not
    // change.
    world.resource_entry_mut(vesk::type_identity<test::Counter>())->changed_tick = kNow - 3'258'167'297u;
    world.resource_entry_mut(vesk::type_identity<test::C>())->changed_tick = kNow - 3'258'167'296u;
    // Input has no systems here, so the check belongs to the step itself and not to running a
    // system.
    run_schedule_step(world, Phase::Input);

    const Tick clamped = kNow - MAX_TICK_AGE;
    const Tick spawned = c.runs ? clamped : 1u;
    EXPECT_EQ(world.last_tick_check(), c.runs ? kNow : kNow - c.since_last_check);
    const Archetype& archetype = world.archetypes().archetypes()[world.entities().slots()[entity.index].archetype];
    EXPECT_EQ(archetype.columns[0]->added_ticks()[0], spawned);
    EXPECT_EQ(archetype.columns[0]->changed_ticks()[0], spawned);
    EXPECT_EQ(world.sparse_sets().at(*world.fragment_id<test::B>()).column->changed_ticks()[0], spawned);
    EXPECT_EQ(world.resource_entry(vesk::type_identity<test::Counter>())->changed_tick,
              c.runs ? kNow - 3'258'167'296u : kNow - 3'258'167'297u);
    EXPECT_EQ(world.resource_entry(vesk::type_identity<test::C>())->changed_tick, kNow - 3'258'167'296u);
    EXPECT_EQ(world.resource_entry(vesk::type_identity<tests::Slot<0>>())->changed_tick, spawned);
  }
}

TEST(ScheduleStep, ASystemRegisteredDuringAStepRunsFromTheNextStep) {
  World world;
  std::vector<std::string> ran;
  bool registered = false;
  add_system(world, Phase::Late, "reader", [&](ParamQuery<Read<test::A>>) { ran.push_back("reader"); });
  add_system(world, Phase::Late, "registrar", [&](World& inner) {
    ran.push_back("registrar");
    // The world holds an empty list while the step runs.
    EXPECT_TRUE(inner.schedule().systems.empty());
    // The exchange makes the registration happen once; without it the second step would add
    // another system. The newcomer goes into the empty list the world holds for now and is placed
    // behind the restored systems afterwards, at index 2.
    if (!std::exchange(registered, true)) {
      add_system(inner, Phase::Late, "late comer", [&](ParamQuery<Read<test::A>>) { ran.push_back("late comer"); });
    }
  });
  run_schedule_step(world, Phase::Late);
  EXPECT_EQ(ran, (std::vector<std::string>{"reader", "registrar"}));
  ASSERT_EQ(world.schedule().systems.size(), 3u);
  EXPECT_EQ(world.schedule().systems[2].name, "late comer");
  // The registration outdated the plan this step was running, so it must not remain cached: it
  // does not know system 2. The next step plans again and keeps the result.
  EXPECT_EQ(world.schedule().cached_plan(Phase::Late), nullptr);

  ran.clear();
  run_schedule_step(world, Phase::Late);
  EXPECT_EQ(ran, (std::vector<std::string>{"reader", "registrar", "late comer"}));
  EXPECT_NE(world.schedule().cached_plan(Phase::Late), nullptr);
}

TEST(ScheduleStep, TheCacheServesUnnestedStepsOfEachWorldOnly) {
  World world;
  World other;
  add_system(other, Phase::Input, "other's", [](ParamQuery<Read<test::A>>) {});
  add_system(world, Phase::Input, "input", [](ParamQuery<Read<test::A>>) {});
  // The world's own list is empty while its outer step runs, so a plan kept from the nested Input
  // step would lack "input". The other world is not in a step of its own, so its plan can be
  // cached.
  add_system(world, Phase::Late, "nesting", [&](World& inner) {
    run_schedule_step(inner, Phase::Input);
    run_schedule_step(other, Phase::Input);
  });
  const std::uint64_t before = phase_plan_builds();
  run_schedule_step(world, Phase::Late);
  // Late, the nested Input of this world, and the other world's Input.
  EXPECT_EQ(phase_plan_builds(), before + 3);
  EXPECT_NE(world.schedule().cached_plan(Phase::Late), nullptr);
  EXPECT_EQ(world.schedule().cached_plan(Phase::Input), nullptr);
  EXPECT_NE(other.schedule().cached_plan(Phase::Input), nullptr);

  run_schedule_step(world, Phase::Late);
  // One build more: Late and the other world's Input come from their caches, and only the nested
  // Input is planned again.
  EXPECT_EQ(phase_plan_builds(), before + 4);
  run_schedule_step(world, Phase::Input);
  run_schedule_step(world, Phase::Input);
  // The first unnested Input step builds and caches the plan, the second reuses it, so two steps
  // add one build.
  EXPECT_EQ(phase_plan_builds(), before + 5);
  EXPECT_EQ(world.schedule().plans.size(), 2u);
}

// A and B serve as resources here, and neither is inserted, so both parameters are missing at once
// and have to be reported together in parameter order.
void needs_two(Res<test::A>, ResMut<test::B>) {}

TEST(ScheduleStep, ASystemMissingResourcesIsSkippedEveryStepWithOneWarning) {
  World world;
  add_system<&needs_two>(world, Phase::Fixed, "test::needs_two");
  for (int step = 0; step < 3; ++step) run_schedule_step(world, Phase::Fixed);
  const System& system = world.schedule().systems[0];
  EXPECT_EQ(system.skip_count, 3u);
  EXPECT_EQ(system.missing_resources, (std::vector<std::string>{"test::A", "test::B"}));
  EXPECT_EQ(world.schedule().warnings,
            std::vector<std::string>{
                "vesk: system `test::needs_two` is skipped every step: resource `test::A`, `test::B` was never "
                "inserted. Insert it with `world.insert_resource(..)` in the `World::create` setup closure "
                "(`WorldConfig`), or remove the `Res`/`ResMut` parameter"});
  // Nothing ran: no run ticks were taken.
  EXPECT_EQ(world.change_tick(), 1u);
}

TEST(ScheduleStep, ALoneRunnableMemberRunsOnTheSteppingThreadWithoutThePool) {
  World world;
  std::vector<std::thread::id> ran_on;
  add_system(world, Phase::Input, "skipped", [](ParamQuery<Read<test::A>>, Res<test::C>) {});
  add_system(world, Phase::Input, "runs", [&](ParamQuery<Read<test::A>>) { ran_on.push_back(std::this_thread::get_id()); });
  add_system(world, Phase::Input, "also skipped", [](ParamQuery<Read<test::A>>, ResMut<test::C>) {});
  // Missing resources do not affect planning: all three readers of A are in one batch. That two of
  // them cannot run is found out during the step, which leaves a single member.
  ASSERT_EQ(build_phase_plan(world.schedule().systems, Phase::Input, {}).batches[0].members.size(), 3u);
  const JobScopeCounters before = job_scope_counters();
  run_schedule_step(world, Phase::Input);
  const JobScopeCounters after = job_scope_counters();
  EXPECT_EQ(ran_on, std::vector<std::thread::id>{std::this_thread::get_id()});
  // Equal counters mean that no job scope was opened and no job spawned for the one member that
  // could run.
  EXPECT_EQ(after.scopes, before.scopes);
  EXPECT_EQ(after.spawned, before.spawned);
}

TEST(ScheduleStep, SkippedMembersOfAParallelBatchReleaseTheirDependants) {
  World world;
  test::RunLog log;
  add_system(world, Phase::Input, "first writer", [&](ParamQuery<Write<test::A>>) { log.add("first writer"); });
  add_system(world, Phase::Input, "skipped writer", [&](ParamQuery<Write<test::A>>, Res<test::C>) { log.add("skipped"); });
  add_system(world, Phase::Input, "last writer", [&](ParamQuery<Write<test::A>>) { log.add("last writer"); });
  add_system(world, Phase::Input, "beside", [&](ParamQuery<Read<test::B>>) { log.add("beside"); });
  const PhasePlan plan = build_phase_plan(world.schedule().systems, Phase::Input, {});
  ASSERT_EQ(plan.batches.size(), 1u);
  // Members are listed wave by wave: 0 and 3 in the first wave, then 1, then 2. Dependants use
  // positions in this list, so `dependants[2]` belongs to system 1, the skipped writer, and its
  // entry 3 means system 2, the last writer. If a skipped member did not release its dependants,
  // the last writer would never become ready.
  ASSERT_EQ(plan.batches[0].members, (std::vector<std::size_t>{0, 3, 1, 2}));
  ASSERT_EQ(plan.batches[0].dependants[2], std::vector<std::size_t>{3});
  run_schedule_step(world, Phase::Input);
  std::vector<std::string> writers;
  // "beside" has no order relative to the writers and may be logged anywhere among them, so it is
  // left out before the order is compared.
  for (const std::string& entry : log.entries()) {
    if (entry != "beside") writers.push_back(entry);
  }
  EXPECT_EQ(writers, (std::vector<std::string>{"first writer", "last writer"}));
  EXPECT_EQ(log.entries().size(), 3u);
  EXPECT_EQ(world.schedule().systems[1].skip_count, 1u);
}

TEST(ScheduleTicks, PrepareTakesTheRunTicksAndFinishStoresThem) {
  World world;
  std::vector<RunTicks> seen;
  add_system(world, Phase::Late, "watcher", [&](ParamQuery<Read<test::A>> query) { seen.push_back(query.ticks()); });
  world.change_tick_cell().store(40);
  run_schedule_step(world, Phase::Late);
  EXPECT_EQ(world.change_tick(), 41u);
  EXPECT_EQ(world.schedule().systems[0].object()->last_run_tick(), 40u);
  run_schedule_step(world, Phase::Late);
  EXPECT_EQ(world.change_tick(), 42u);
  // The pairs are the last run and the current run. The first step takes 40, moves the clock to 41
  // and stores 40 as the last run; the second therefore sees 40 and 41. A system that has never
  // run starts from 0.
  EXPECT_EQ(seen, (std::vector<RunTicks>{{0, 40}, {40, 41}}));
}

TEST(ScheduleTicks, AQueryParameterSeesTheRowsChangedSinceItsSystemsLastRun) {
  World world;
  const EntityId first = world.spawn(test::A{1});
  const EntityId second = world.spawn(test::A{2});
  std::vector<EntityId> changed;
  add_system(world, Phase::Fixed, "watcher", [&](ParamQuery<Read<test::A>, Changed<test::A>> query) {
    query.for_each([&](EntityId entity, const test::A&) { changed.push_back(entity); });
  });
  run_schedule_step(world, Phase::Fixed);
  // Both rows were spawned at tick 1 and the system's last run is still 0, so the first run
  // reports existing rows as changed.
  EXPECT_EQ(changed, (std::vector<EntityId>{first, second}));

  changed.clear();
  // The first run took tick 1 and left the clock at 2, so this write is newer than the last run
  // and the second step reports this row alone. The third step compares against 2 and finds
  // nothing.
  world.get_mut<test::A>(second)->value = 5;
  const Tick before = world.change_tick();
  run_schedule_step(world, Phase::Fixed);
  EXPECT_EQ(changed, std::vector<EntityId>{second});
  EXPECT_EQ(world.change_tick(), before + 1);

  changed.clear();
  run_schedule_step(world, Phase::Fixed);
  EXPECT_TRUE(changed.empty());
}

TEST(ScheduleTicks, AResMutWriteMarksTheResourceAtItsSystemsRunAndReadersLaterInTheBatchSeeIt) {
  World world;
  world.insert_resource(test::Counter{1});
  world.insert_resource(test::C{1});
  // Moving the clock away from the insertion tick makes the marks distinguishable: 10 can only
  // come from the writer's run, and 1 means untouched.
  world.change_tick_cell().store(10);
  int read = 0;
  add_system(world, Phase::Render, "writer", [](ResMut<test::Counter> counter, ResMut<test::C> untouched) {
    counter.get_mut().value += 1;
    (void)untouched.get();
  });
  add_system(world, Phase::Render, "reader", [&](Res<test::Counter> counter) { read = counter->value; });
  ASSERT_EQ(build_phase_plan(world.schedule().systems, Phase::Render, {}).batches.size(), 1u);
  run_schedule_step(world, Phase::Render);
  EXPECT_EQ(read, 2);
  EXPECT_EQ(world.get_resource<test::Counter>()->value, 2);
  EXPECT_EQ(world.resource_entry(vesk::type_identity<test::Counter>())->changed_tick, 10u);
  // Reading through `get` leaves the tick as it was; `get_mut` is what marks the resource. Holding
  // a `ResMut` does not count as a change by itself.
  EXPECT_EQ(world.resource_entry(vesk::type_identity<test::C>())->changed_tick, 1u);
  EXPECT_TRUE(world.checkout().resource_slots.empty());
}

TEST(ScheduleTicks, AParameterisedSystemAlsoServesAsAHookHandler) {
  World world;
  world.insert_resource(test::Counter{});
  auto count = [](ResMut<test::Counter> counter) { counter.get_mut().value += 1; };
  using Counting = FunctionSystem<decltype(count), ResMut<test::Counter>>;
  // The system is built by hand and given to the hook, so it never enters the schedule and no step
  // is needed. Each spawn of A runs it once and takes one run tick, which is why two spawns move
  // the clock by two.
  world.add_hook<test::A>(HookEvent::added, HookHandler::system(std::make_unique<Counting>(world, "count", count, Access{})));
  const Tick before = world.change_tick();
  world.spawn(test::A{});
  world.spawn(test::A{});
  EXPECT_EQ(world.get_resource<test::Counter>()->value, 2);
  EXPECT_EQ(world.change_tick(), before + 2);
  // A hook run has to hand its resources back just as a scheduled run does, so no slot may remain
  // checked out afterwards.
  EXPECT_TRUE(world.checkout().resource_slots.empty());
}

}  // namespace
}  // namespace vesk_ecs
