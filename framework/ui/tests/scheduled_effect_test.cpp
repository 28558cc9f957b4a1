// The effect node and host effect queues.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "framework/ui/owner.h"
#include "framework/ui/runtime.h"
#include "framework/ui/scheduled_effect.h"
#include "framework/ui/tests/probe_nodes.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui_probe;

TEST(EffectQueue, WakesOnlyWhenItWasEmpty) {
  EffectQueue queue;
  int wakes = 0;
  queue.set_waker(std::make_shared<const std::function<void()>>([&] {
    // The queue is already released when the waker runs.
    EXPECT_EQ(queue.size(), 1u);
    ++wakes;
  }));
  auto a = source(0), b = source(0);
  // The queue goes from empty to one entry here, so the waker is called once, before `enqueue`
  // returns.
  EffectQueue::enqueue(queue, a);
  EXPECT_EQ(wakes, 1);
  // `a` is still queued, so this is no change from empty and the waker stays silent.
  EffectQueue::enqueue(queue, b);
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(queue.pop_front(), NodeRef(a));
  EXPECT_EQ(queue.pop_front(), NodeRef(b));
  // Popping an empty queue gives an empty result instead of stopping.
  EXPECT_FALSE(queue.pop_front());
}

TEST(ScheduledEffect, EffectMadeInsideAQueuedRunLandsOnThatQueue) {
  auto queue = std::make_shared<EffectQueue>();
  int wakes = 0;
  queue->set_waker(std::make_shared<const std::function<void()>>([&] { ++wakes; }));
  auto s = source(0);
  int inner_runs = 0;
  std::shared_ptr<ScheduledEffect> step;
  auto handle = reactive_scope([&] {
    // A host's step with its own queue, run once now.
    step = std::make_shared<ScheduledEffect>(
        [&, s] {
          effect([&, s] {
            s->get();
            ++inner_runs;
          });
        },
        queue);
    // The node is made directly and not through `effect`, so it is handed to the scope's cleanups
    // by hand.
    ReactiveOwner::push_cleanup(*current_owner(), NodeRef(step));
    // The step is the current computation while it runs, which gives the inner `effect` both its
    // owner and its queue.
    run_computation(step);
  });
  ASSERT_EQ(inner_runs, 1);
  s->set(1);
  // Queued on the step's queue, not run by the thread's flush.
  EXPECT_EQ(inner_runs, 1);
  // One entry and not two: only the inner closure reads `s`, so the step itself is not woken by
  // the write.
  EXPECT_EQ(queue->size(), 1u);
  EXPECT_EQ(wakes, 1);
  EXPECT_TRUE(ReactiveRuntime::pending_effects().borrow()->empty());
  // The host runs it when it drains its queue.
  std::optional<NodeRef> next = queue->pop_front();
  ASSERT_TRUE(next);
  run_pending_effect(*next);
  EXPECT_EQ(inner_runs, 2);
}

TEST(ScheduledEffect, DroppingTheNodeDisposesItFirst) {
  auto s = source(0);
  bool cleaned = false;
  {
    // `lone` is the only strong reference, and there is no owner or queue, so leaving the block
    // destroys the node.
    auto lone = std::make_shared<ScheduledEffect>(
        [&, s] {
          s->get();
          on_cleanup([&] { cleaned = true; });
        },
        nullptr);
    run_computation(lone);
    // The source lists the node as an observer, yet that link must not keep it alive, or the
    // block's end would clean nothing.
    ASSERT_EQ(s->node().observers.borrow()->size(), 1u);
  }
  EXPECT_TRUE(cleaned);
  EXPECT_TRUE(s->node().observers.borrow()->empty());
}

TEST(ScheduledEffect, ClearValueKeepsARunningClosureAndEmptiesAnIdleOne) {
  auto s = source(0);
  int runs = 0;
  std::shared_ptr<ScheduledEffect> node;
  auto handle = reactive_scope([&] {
    // `node` is assigned when `effect` returns, after the first run, so the closure may use it
    // from the second run on.
    node = effect([&, s] {
      s->get();
      ++runs;
      // Running: the closure is borrowed, so it is left as it is.
      if (runs == 2) node->clear_value();
    });
  });
  s->set(1);
  EXPECT_EQ(runs, 2);
  // The closure is idle now and is dropped, so the next write leaves `runs` at 2.
  node->clear_value();
  s->set(2);
  EXPECT_EQ(runs, 2);
}

TEST(ScheduledEffectDeathTest, EffectWithoutAnOwnerStops) {
  EXPECT_DEATH(effect([] {}),
               "vesk_ui::effect: no reactive owner; create effects during Component setup, inside another effect or "
               "computed, or inside `reactive_scope` so they can be disposed");
}

TEST(ScheduledEffectDeathTest, RunningTheClosureWhileItRunsStops) {
  // The closure captures `node` by reference, so it sees the pointer assigned after its creation.
  // The outer run still holds the write borrow when the inner one asks for it.
  EXPECT_DEATH(
      {
        std::shared_ptr<ScheduledEffect> node;
        node = std::make_shared<ScheduledEffect>([&] { node->run(); }, nullptr);
        node->run();
      },
      "vesk_ui: a guarded cell was borrowed for writing while another borrow of it was active");
}

}  // namespace
