// Propagation through small graphs of probe sources, computed values and effects: one table of
// graphs, each built inside its own explicit scope and checked by its own steps.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/ui/owner.h"
#include "framework/ui/reactive.h"
#include "framework/ui/runtime.h"
#include "framework/ui/scheduled_effect.h"
#include "framework/ui/tests/probe_nodes.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui_probe;

bool observes(ReactiveNode& source, const ReactiveNode& observer) {
  auto list = source.node().observers.borrow();
  for (const ObserverLink& link : *list) {
    if (link.identity == &observer && !link.node.expired()) return true;
  }
  return false;
}

// What the current owner points at, to compare two readings of it.
const void* owner_identity(const std::optional<OwnerRef>& owner) {
  if (!owner) return nullptr;
  if (const auto* node = std::get_if<RunningNode>(&*owner)) return node->node.get();
  return std::get<OwnerScope>(*owner).scope.get();
}

void write_without_observers() {
  auto s = source(0);
  const RuntimeCounters before = runtime_counters();
  s->set(1);
  const RuntimeCounters after = runtime_counters();
  EXPECT_EQ(after.version_counter, before.version_counter + 1);
  EXPECT_EQ(s->node().version, after.version_counter);
  EXPECT_EQ(after.flush_counter, before.flush_counter + 1);
  EXPECT_EQ(after.batch_depth, 0u);
  EXPECT_TRUE(ReactiveRuntime::pending_effects().borrow()->empty());
}

void diamond_runs_its_effect_once_per_write() {
  auto s = source(1);
  int runs = 0, seen = 0;
  auto scope = reactive_scope([&] {
    auto left = vesk_ui_probe::computed([=] { return s->get() + 1; });
    auto right = vesk_ui_probe::computed([=] { return s->get() * 2; });
    effect([=, &runs, &seen] {
      seen = left->get() + right->get();
      ++runs;
    });
  });
  EXPECT_EQ(runs, 1);
  s->set(5);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(seen, 16);
  s->set(6);
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(seen, 19);
}

void self_writing_effect_is_bounded_per_flush() {
  auto s = source(0);
  bool armed = false;
  int runs = 0;
  std::shared_ptr<ScheduledEffect> node;
  auto scope = reactive_scope([&] {
    node = effect([&, s] {
      const int value = s->get();
      ++runs;
      if (armed) s->set(value + 1);
    });
  });
  ASSERT_EQ(runs, 1);
  armed = true;
  s->set(0);
  // 100 runs from the queue in this flush; the 101st queueing is dropped and left clean.
  EXPECT_EQ(runs, 1 + 100);
  EXPECT_EQ(s->get_untracked(), 100);
  EXPECT_EQ(node->node().state, NodeState::Clean);
  EXPECT_TRUE(ReactiveRuntime::pending_effects().borrow()->empty());
  armed = false;
  s->set(7);
  EXPECT_EQ(runs, 102);
}

void effect_writing_what_a_running_computation_reads() {
  auto s = source(1);
  int runs = 0;
  auto scope = reactive_scope([&] {
    auto doubled = vesk_ui_probe::computed([=] { return s->get() * 2; });
    effect([=, &runs] {
      ++runs;
      if (doubled->get() == 2) s->set(2);
    });
  });
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(s->get_untracked(), 2);
}

void branch_not_taken_is_unlinked() {
  auto flag = source(1), a = source(10), b = source(20);
  int runs = 0;
  std::shared_ptr<ScheduledEffect> node;
  auto scope = reactive_scope([&] {
    node = effect([=, &runs] {
      ++runs;
      if (flag->get() != 0) {
        a->get();
      } else {
        b->get();
      }
    });
  });
  EXPECT_TRUE(observes(*a, *node));
  flag->set(0);
  EXPECT_EQ(runs, 2);
  EXPECT_FALSE(observes(*a, *node));
  EXPECT_TRUE(observes(*b, *node));
  a->set(11);
  EXPECT_EQ(runs, 2);
  b->set(21);
  EXPECT_EQ(runs, 3);
}

void effect_of_a_disposed_scope_never_runs() {
  auto s = source(0);
  int runs = 0;
  auto scope = reactive_scope([&] {
    effect([=, &runs] {
      s->get();
      ++runs;
    });
    // Registered after the effect, so it runs first in the teardown: the scope is already marked
    // disposed while the effect is still alive and gets queued.
    on_cleanup([=] { s->set(1); });
  });
  ASSERT_EQ(runs, 1);
  scope.dispose();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(ReactiveRuntime::pending_effects().borrow()->empty());
}

void nested_effect_runs_after_its_dirty_parent() {
  auto s = source(0);
  std::vector<std::string> log;
  int generation = 0;
  auto scope = reactive_scope([&] {
    auto sign = vesk_ui_probe::computed([=] { return s->get() >= 0 ? 1 : 0; });
    effect([=, &log, &generation] {
      const int mine = ++generation;
      log.push_back("parent");
      // Made before the parent reads `sign`, so it observes `s` first and is queued first.
      effect([=, &log] {
        s->get();
        log.push_back("child " + std::to_string(mine) + " after " + std::to_string(sign->runs));
      });
      sign->get();
    });
  });
  EXPECT_EQ(log, (std::vector<std::string>{"parent", "child 1 after 0"}));
  // The parent is only possibly stale: it is brought up to date (`sign` recomputes, unchanged)
  // before its child runs, and does not re-run.
  log.clear();
  s->set(1);
  EXPECT_EQ(log, (std::vector<std::string>{"child 1 after 2"}));
  // Now the parent re-runs before the child queued ahead of it, disposing it: it never runs again.
  log.clear();
  s->set(-1);
  EXPECT_EQ(log, (std::vector<std::string>{"parent", "child 2 after 3"}));
  log.clear();
  s->set(-2);
  EXPECT_EQ(log, (std::vector<std::string>{"child 2 after 4"}));
}

void source_written_after_it_was_read_leaves_the_node_dirty() {
  auto s = source(1);
  bool write = true;
  auto node = std::make_shared<ProbeComputed>([=, &write] {
    const int value = s->get();
    if (write) {
      write = false;
      s->set(value + 1);
    }
    return value;
  });
  EXPECT_EQ(node->get(), 1);
  EXPECT_EQ(node->node().state, NodeState::Dirty);
  EXPECT_EQ(node->get(), 2);
  EXPECT_EQ(node->node().state, NodeState::Clean);
  EXPECT_EQ(node->runs, 2);
}

void failures_restore_the_runtime() {
  auto s = source(1);
  int throws_left = 1;
  std::shared_ptr<ScheduledEffect> failing_effect;
  std::shared_ptr<ProbeComputed> failing;
  auto scope = reactive_scope([&] {
    failing = vesk_ui_probe::computed([=, &throws_left] {
      if (s->get() == 2 && throws_left-- > 0) throw std::runtime_error("computed failed");
      return s->get();
    });
    failing_effect = effect([=] {
      if (s->get() == 3) throw std::runtime_error("effect failed");
    });
  });
  ASSERT_EQ(failing->get(), 1);

  // A computed value that throws inside an effect's run: the effect's frame, owner and depths are
  // what they were, and the computed value stays dirty.
  int checked = 0;
  s->set(2);
  {
    ScopeHandle host = reactive_scope([&] {
      effect([&] {
        const RuntimeCounters before = runtime_counters();
        const void* owner = owner_identity(current_owner_ref());
        const ReactiveNode* running = ReactiveRuntime::tracking_frame().borrow()->value().running.get();
        EXPECT_THROW(failing->get(), std::runtime_error);
        EXPECT_EQ(runtime_counters().computation_depth, before.computation_depth);
        EXPECT_EQ(runtime_counters().batch_depth, before.batch_depth);
        EXPECT_EQ(ReactiveRuntime::tracking_frame().borrow()->value().running.get(), running);
        EXPECT_EQ(owner_identity(current_owner_ref()), owner);
        EXPECT_FALSE(failing->node().running);
        EXPECT_EQ(failing->node().state, NodeState::Dirty);
        ++checked;
      });
    });
  }
  ASSERT_EQ(checked, 1);
  EXPECT_EQ(failing->get(), 2);

  // An effect that throws during a write: the failure reaches the writer, the effect is clean and
  // runs again on the next change.
  const RuntimeCounters before = runtime_counters();
  auto writer = reactive_scope([&] {
    const auto owner = current_owner();
    EXPECT_THROW(s->set(3), std::runtime_error);
    EXPECT_EQ(current_owner(), owner);
  });
  const RuntimeCounters after = runtime_counters();
  EXPECT_EQ(after.computation_depth, before.computation_depth);
  EXPECT_EQ(after.batch_depth, before.batch_depth);
  EXPECT_FALSE(after.flushing);
  EXPECT_FALSE(ReactiveRuntime::tracking_frame().borrow()->has_value());
  EXPECT_EQ(failing_effect->node().state, NodeState::Clean);
  EXPECT_FALSE(failing_effect->node().running);
  s->set(4);
  EXPECT_EQ(failing->get(), 4);
}

void dispose_twice_and_dispose_during_own_run() {
  auto s = source(0);
  auto lone = std::make_shared<ProbeComputed>([=] { return s->get(); });
  lone->get();
  EXPECT_TRUE(ReactiveNode::dispose(*lone));
  EXPECT_FALSE(ReactiveNode::dispose(*lone));
  EXPECT_FALSE(observes(*s, *lone));

  // A computed value whose run ends the scope that owns it, and reports a change.
  auto holder = std::make_shared<ScopeHandle>();
  std::shared_ptr<ProbeComputed> self_ending;
  *holder = reactive_scope([&] {
    self_ending = vesk_ui_probe::computed([=] {
      const int value = s->get();
      if (value == 1) holder->dispose();
      return value;
    });
  });
  int watcher_runs = 0;
  auto watching = reactive_scope([&] {
    effect([=, &watcher_runs] {
      self_ending->get();
      ++watcher_runs;
    });
  });
  ASSERT_EQ(watcher_runs, 1);
  s->set(1);
  EXPECT_TRUE(self_ending->node().disposed);
  EXPECT_TRUE(self_ending->cleared);
  EXPECT_TRUE(self_ending->node().sources.borrow()->empty());
  EXPECT_FALSE(observes(*s, *self_ending));
  EXPECT_EQ(watcher_runs, 1);
}

struct GraphCase {
  const char* name;
  void (*check)();
};

void PrintTo(const GraphCase& graph, std::ostream* out) { *out << graph.name; }

class ReactiveGraph : public ::testing::TestWithParam<GraphCase> {};

TEST_P(ReactiveGraph, BehavesAsSpecified) {
  GetParam().check();
  // Every case leaves the thread as it found it.
  EXPECT_FALSE(current_owner_ref().has_value());
  EXPECT_FALSE(ReactiveRuntime::tracking_frame().borrow()->has_value());
  EXPECT_EQ(runtime_counters().batch_depth, 0u);
  EXPECT_EQ(runtime_counters().computation_depth, 0u);
  EXPECT_TRUE(ReactiveRuntime::pending_effects().borrow()->empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReactiveGraph,
    ::testing::Values(GraphCase{"WriteWithoutObservers", write_without_observers},
                      GraphCase{"Diamond", diamond_runs_its_effect_once_per_write},
                      GraphCase{"SelfWritingEffect", self_writing_effect_is_bounded_per_flush},
                      GraphCase{"EffectWritesWhatAComputationReads", effect_writing_what_a_running_computation_reads},
                      GraphCase{"BranchNotTaken", branch_not_taken_is_unlinked},
                      GraphCase{"DisposedScopeBeforeFlush", effect_of_a_disposed_scope_never_runs},
                      GraphCase{"NestedEffect", nested_effect_runs_after_its_dirty_parent},
                      GraphCase{"WrittenAfterRead", source_written_after_it_was_read_leaves_the_node_dirty},
                      GraphCase{"Failures", failures_restore_the_runtime},
                      GraphCase{"Dispose", dispose_twice_and_dispose_during_own_run}),
    [](const ::testing::TestParamInfo<GraphCase>& info) { return std::string(info.param.name); });

TEST(ReactiveGraphDeathTest, ComputedReadingItselfStopsWithTheCycleMessage) {
  EXPECT_DEATH(
      {
        std::shared_ptr<ProbeComputed> self;
        self = std::make_shared<ProbeComputed>([&] { return self->get() + 1; });
        self->get();
      },
      "vesk_ui: reactive cycle: a computed Signal read its own value while recomputing \\(directly or through "
      "other computed Signals\\); break the loop by reading one side with `sample` or by restructuring the "
      "derivation");
}

}  // namespace
