// The parallel executor: members of one batch at the same time, chains on the stepping thread,
// failures rethrown only once every job has ended, and the stops of a broken schedule.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/thread.h"
#include "framework/ecs/query.h"
#include "framework/ecs/schedule/add_system.h"
#include "framework/ecs/schedule/executor.h"
#include "framework/ecs/schedule/graph.h"
#include "framework/ecs/schedule/job_scope.h"
#include "framework/ecs/tests/hand_made_system.h"
#include "framework/ecs/tests/schedule_test_types.h"
#include "framework/ecs/world.h"

namespace vesk_ecs {
namespace {

// The system parameter, apart from the world query `Query` of the tests batched with this file.
template <class... Terms>
using ParamQuery = schedule::param::Query<Terms...>;
using schedule::param::Res;
using schedule::param::ResMut;

// Builds a fresh plan from the registered systems and label orders without running anything, so a
// test can confirm its systems share a batch before relying on how that batch runs.
std::size_t batch_count(const World& world, Phase phase) {
  return build_phase_plan(world.schedule().systems, phase, world.schedule().label_orders).batches.size();
}

// Each system counts the latch down and then waits for the other. Run one after the other, the
// first would wait for a partner that had not started, so met reaches 2 only if both bodies
// overlap.
TEST(Executor, CompatibleMembersOfABatchRunAtTheSameTime) {
  World world;
  test::Latch both(2);
  // Atomic because the two bodies may increment it from different threads at once; right_thread is
  // a plain string because one system writes it and the test reads it after the step has returned.
  std::atomic<int> met{0};
  std::string right_thread;
  const auto meet = [&] {
    both.count_down();
    if (both.wait()) met.fetch_add(1);
  };
  add_system(world, Phase::Input, "left", [&](ParamQuery<Write<test::A>>) { meet(); });
  add_system(world, Phase::Input, "right", [&](ParamQuery<Write<test::B>>) {
    right_thread = vesk::current_thread_name();
    meet();
  });
  // The systems write different fragments, so they have to land in one batch; with two batches
  // they could not meet at the latch.
  ASSERT_EQ(batch_count(world, Phase::Input), 1u);
  run_schedule_step(world, Phase::Input);
  EXPECT_EQ(met.load(), 2);
  // The stepping thread ran the first member; the other ran on a pool worker, which names itself.
  EXPECT_EQ(right_thread, "vesk-ecs-worker");
}

// Three writers of the same fragment conflict, yet they share a batch as a chain whose links run
// one after another. The test records the thread and position of each link to show that the chain
// stays on the calling thread and keeps registration order.
TEST(Executor, AChainOfWritersRunsOnTheSteppingThread) {
  World world;
  world.spawn(test::A{0});
  std::vector<std::thread::id> threads;
  std::vector<int> order;
  for (int k = 0; k < 3; ++k) {
    // k is captured by value because the loop variable is gone by the time the step runs. The two
    // vectors need no lock as long as the links run in sequence, which is the behaviour under
    // test.
    add_system(world, Phase::Late, "link", [&threads, &order, k](ParamQuery<Write<test::A>> query) {
      threads.push_back(std::this_thread::get_id());
      order.push_back(k);
      query.for_each([](EntityId, WriteRef<test::A> a) { a.get_mut().value += 1; });
    });
  }
  // One more member beside the chain makes the batch parallel.
  add_system(world, Phase::Late, "beside", [](ParamQuery<Read<test::B>>) {});
  // A count of 1 shows that conflicting writers did not split into batches of their own.
  ASSERT_EQ(batch_count(world, Phase::Late), 1u);
  // The counters may already hold work from earlier steps, so the checks compare against this
  // snapshot rather than absolute values.
  const JobScopeCounters before = job_scope_counters();
  run_schedule_step(world, Phase::Late);
  EXPECT_EQ(job_scope_counters().scopes, before.scopes + 1);
  // Only the member beside the chain went to the pool.
  EXPECT_EQ(job_scope_counters().spawned, before.spawned + 1);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(threads, std::vector<std::thread::id>(3, std::this_thread::get_id()));
}

// State shared between the failure test and its systems. The two latches order the threads: the
// slow job reports that it has started, then the thrower announces its failure, so the exception
// is raised while another job is under way. The flags are atomic because systems on different
// threads read and write them.
struct FailureWorld {
  World world;
  test::Latch spawned_started{1};
  test::Latch about_to_throw{1};
  // While true, the thrower throws and the slow job waits; clearing it lets the same systems
  // complete normally on a second step.
  std::atomic<bool> fail{true};
  std::atomic<bool> spawned_ended{false};
  std::atomic<bool> dependant_ran{false};
};

// The first step has one system succeed, one throw, one still running at that moment and one that
// conflicts with the thrower. The test then checks what the failed step leaves behind, and runs
// the phase again to show that the world is still usable.
TEST(Executor, AFailureInAJobIsRethrownAfterEveryStartedJobEndedAndTheStepRecovers) {
  FailureWorld f;
  World& world = f.world;
  world.insert_resource(test::Counter{0});
  // Position 0, the stepping thread's.
  add_system(world, Phase::Input, "holder", [](ResMut<test::Counter> counter) { counter.get_mut().value += 1; });
  add_system(world, Phase::Input, "thrower", [&](ParamQuery<Write<test::A>>) {
    if (!f.fail.load()) return;
    (void)f.spawned_started.wait();
    f.about_to_throw.count_down();
    throw std::runtime_error("system failed");
  });
  // It touches a different fragment from the thrower, so the two can overlap, and it sets
  // spawned_ended only after the failure is announced. The catch block can see true only if the
  // step waited for this job before rethrowing.
  add_system(world, Phase::Input, "slow", [&](ParamQuery<Read<test::B>>) {
    if (f.fail.load()) {
      f.spawned_started.count_down();
      (void)f.about_to_throw.wait();
    }
    f.spawned_ended.store(true);
  });
  // It writes the same fragment as the thrower and is registered later, so it follows it in a
  // chain and must not start once that link has failed.
  add_system(world, Phase::Input, "dependant", [&](ParamQuery<Write<test::A>>) { f.dependant_ran.store(true); });
  ASSERT_EQ(batch_count(world, Phase::Input), 1u);

  try {
    run_schedule_step(world, Phase::Input);
    ADD_FAILURE() << "the step did not rethrow";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "system failed");
    EXPECT_TRUE(f.spawned_ended.load());
  }
  EXPECT_FALSE(f.dependant_ran.load());
  // No system keeps a run tick from the failed step, not even the holder, whose body did complete.
  for (const System& system : world.schedule().systems) {
    EXPECT_EQ(system.object()->last_run_tick(), 0u) << system.name;
  }
  ASSERT_NE(world.get_resource<test::Counter>(), nullptr);
  // The holder's increment from 0 to 1 stays, since a failed step does not roll back what finished
  // systems wrote.
  EXPECT_EQ(world.get_resource<test::Counter>()->value, 1);
  // The resource moved out for the holder must be back in the world, leaving no slot occupied.
  EXPECT_TRUE(world.checkout().resource_slots.empty());
  EXPECT_EQ(world.schedule().systems.size(), 4u);
  EXPECT_EQ(world.schedule().step_depth, 0u);
  // The failed step leaves no cached plan for the phase; the successful step further down does.
  EXPECT_EQ(world.schedule().cached_plan(Phase::Input), nullptr);

  // The second step reuses the same world and systems. The latches are already at zero but are not
  // consulted, since both bodies check the flag first.
  f.fail.store(false);
  run_schedule_step(world, Phase::Input);
  EXPECT_TRUE(f.dependant_ran.load());
  EXPECT_EQ(world.get_resource<test::Counter>()->value, 2);
  EXPECT_NE(world.schedule().cached_plan(Phase::Input), nullptr);
  for (const System& system : world.schedule().systems) EXPECT_NE(system.object()->last_run_tick(), 0u);
}

// Here the exception comes from the first member, which runs on the stepping thread itself. It
// throws only after the spawned job has started, so the step must hold its own exception until
// that job ends; otherwise spawned_ended could still be false in the catch block.
TEST(Executor, TheSteppingThreadsOwnFailureWaitsForTheRunningJob) {
  World world;
  test::Latch spawned_started(1);
  test::Latch about_to_throw(1);
  std::atomic<bool> spawned_ended{false};
  add_system(world, Phase::Late, "own", [&](ParamQuery<Write<test::A>>) {
    (void)spawned_started.wait();
    about_to_throw.count_down();
    throw std::runtime_error("own failure");
  });
  add_system(world, Phase::Late, "spawned", [&](ParamQuery<Write<test::B>>) {
    spawned_started.count_down();
    (void)about_to_throw.wait();
    spawned_ended.store(true);
  });
  // Without this flag, a step that returned normally would skip the catch block and the test would
  // pass unnoticed.
  bool caught = false;
  try {
    run_schedule_step(world, Phase::Late);
  } catch (const std::runtime_error& error) {
    caught = true;
    EXPECT_STREQ(error.what(), "own failure");
    EXPECT_TRUE(spawned_ended.load());
  }
  EXPECT_TRUE(caught);
}

// Both hand-made systems declare no access, so the planner sees no conflict and lets them overlap
// on one resource. The latch taken makes w1 fetch only after w2 holds the resource, which fixes
// the system named in the message.
TEST(ExecutorDeathTest, TwoRunningWritersOfOneResourceStop) {
  EXPECT_DEATH(
      {
        World world;
        world.insert_resource(test::Counter{});
        auto taken = std::make_shared<test::Latch>(1);
        auto never = std::make_shared<test::Latch>(1);
        using Writer = test::HandMadeSystem<test::Counter>;
        add_system_object(world, Phase::Late,
                          std::make_shared<Writer>("test::w1", true,
                                                   [taken](World& inner, const SystemRunContext& context) {
                                                     (void)taken->wait();
                                                     (void)ResMut<test::Counter>::fetch(inner, context);
                                                   }),
                          SystemLabel::set(test::OtherSet::First));
        add_system_object(world, Phase::Late,
                          std::make_shared<Writer>("test::w2", true,
                                                   [taken, never](World& inner, const SystemRunContext& context) {
                                                     // The fetched value must stay in scope while this
                                                     // body waits, because the resource counts as in use
                                                     // only for as long as it is held.
                                                     const ResMut<test::Counter> held =
                                                         ResMut<test::Counter>::fetch(inner, context);
                                                     // Signalled after the fetch, so w1 cannot get to the
                                                     // resource first.
                                                     taken->count_down();
                                                     (void)never->wait();
                                                   }),
                          SystemLabel::set(test::OtherSet::Second));
        run_schedule_step(world, Phase::Late);
      },
      "^vesk: system `test::w1` found resource `test::Counter` in use by another running system; the scheduler ran "
      "two systems that conflict on it\n");
}

// The false argument makes prepare leave the resource in the world, so fetch finds nothing in the
// slot it expects to be filled.
TEST(ExecutorDeathTest, AResMutOutsideItsSlotStops) {
  EXPECT_DEATH(
      {
        World world;
        world.insert_resource(test::Counter{});
        add_system_object(world, Phase::Late,
                          std::make_shared<test::HandMadeSystem<test::Counter>>(
                              "test::skips_take", false,
                              [](World& inner, const SystemRunContext& context) {
                                (void)ResMut<test::Counter>::fetch(inner, context);
                              }),
                          SystemLabel::set(test::OtherSet::First));
        run_schedule_step(world, Phase::Late);
      },
      "^internal error: entered unreachable code: prepare moved the resource into its slot\n");
}

// Two writers of different fragments form a parallel batch, which makes the executor spawn a job.
// The spawn switch is set inside the death test's child process, so it does not carry over to
// other tests.
TEST(ExecutorDeathTest, AFailingSpawnStopsTheBookkeeping) {
  EXPECT_DEATH(
      {
        World world;
        add_system(world, Phase::Late, "one", [](ParamQuery<Write<test::A>>) {});
        add_system(world, Phase::Late, "two", [](ParamQuery<Write<test::B>>) {});
        fail_spawns_for_testing(true);
        run_schedule_step(world, Phase::Late);
      },
      "^internal error: entered unreachable code: executor bookkeeping cannot panic\n");
}

}  // namespace
}  // namespace vesk_ecs
