// The factory-build stack: the call sites it reports and the callbacks deferred to the end of the
// outermost build.
#include <gtest/gtest.h>

#include <memory>
#include <source_location>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/ui/factory_build.h"
#include "framework/ui/owner.h"
#include "framework/ui/scheduled_effect.h"
#include "framework/ui/tests/probe_nodes.h"

namespace {

using namespace vesk_ui;

TEST(FactoryBuild, NestedBuildDefersAndTheOutermostRunsInQueueOrder) {
  std::vector<std::string> log;
  push_factory_build();
  push_factory_build();
  defer_to_factory_build_end([&] {
    log.push_back("first");
    // A callback that builds a factory of its own queues behind what is already waiting, and its
    // build's end (outermost again) runs the queue on from there.
    push_factory_build();
    defer_to_factory_build_end([&] { log.push_back("third"); });
    end_factory_build();
  });
  defer_to_factory_build_end([&] { log.push_back("second"); });
  end_factory_build();
  EXPECT_TRUE(log.empty());
  end_factory_build();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "third"}));
  // The stack is empty again, and ending once more keeps it so.
  end_factory_build();
  EXPECT_FALSE(current_factory_frame());
}

TEST(FactoryBuild, OutsideABuildDeferredWorkRunsAtOnce) {
  bool ran = false;
  defer_to_factory_build_end([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(FactoryBuild, CallbacksAreDroppedUncalledWhileAnExceptionUnwinds) {
  struct EndsTheBuild {
    ~EndsTheBuild() { end_factory_build(); }
  };
  auto captured = std::make_shared<int>(0);
  std::weak_ptr<int> watch = captured;
  bool ran = false;
  try {
    push_factory_build();
    EndsTheBuild guard;
    defer_to_factory_build_end([&ran, captured = std::move(captured)] { ran = true; });
    throw std::runtime_error("factory failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(ran);
  EXPECT_TRUE(watch.expired());
  // Nothing is left queued for a later build.
  push_factory_build();
  end_factory_build();
  EXPECT_FALSE(ran);
}

TEST(FactoryBuild, NodesRecordTheInnermostCallSite) {
  using namespace vesk_ui_probe;
  EXPECT_FALSE(current_factory_frame());
  const std::source_location outer = std::source_location::current();
  const std::source_location inner = std::source_location::current();
  std::shared_ptr<ScheduledEffect> built, plain;
  auto handle = reactive_scope([&] {
    plain = effect([] {});
    push_factory_build(outer);
    push_factory_build(inner);
    ASSERT_TRUE(current_factory_frame());
    EXPECT_EQ(current_factory_frame()->line(), inner.line());
    built = effect([] {});
    end_factory_build();
    EXPECT_EQ(current_factory_frame()->line(), outer.line());
    end_factory_build();
  });
  EXPECT_FALSE(plain->node().factory_site);
  ASSERT_TRUE(built->node().factory_site);
  EXPECT_EQ(built->node().factory_site->line(), inner.line());
  // A source never records one.
  push_factory_build(outer);
  EXPECT_FALSE(source(0)->node().factory_site);
  end_factory_build();
}

}  // namespace
