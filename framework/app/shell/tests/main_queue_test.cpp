/*
 * Tests the main queue's direct and cross-thread paths, the fake shell's event order and call log,
 * and the control-flow markers. One test runs the loop on its own thread, where the handler must
 * call `exit` for `run` to return; others start it on a second thread and wait until it runs
 * before using its queue or proxy, since queueing with no loop running aborts.
 */
#include "framework/app/shell/main_queue.h"

#include <gtest/gtest.h>

#include <thread>

#include "framework/app/shell/fake_shell.h"
#include "framework/app/shell/window_queries.h"

namespace vesk_app {
namespace {

TEST(MainQueue, OnTheMainThreadRunsDirectly) {
  // Not serving: a queued call would stop the program, so running shows there was no queueing.
  MainQueue queue;
  queue.mark_main_thread();
  int runs = 0;
  EXPECT_EQ(queue.run("count", [&] { return ++runs; }), 1);
  queue.run("void", [&] { ++runs; });
  EXPECT_EQ(runs, 2);
}

TEST(MainQueue, FromAnotherThreadRunsOnTheMainThreadAndReturnsTheResult) {
  FakeEventLoop loop;
  std::thread::id main_id;
  loop.start_main_thread([&](const ShellEvent& event, ShellEventLoop&) {
    // Keeps the first iteration's thread id; a default id means none is stored yet.
    if (std::holds_alternative<shell_event::NewEvents>(event) && main_id == std::thread::id{}) {
      main_id = std::this_thread::get_id();
    }
  });
  loop.wait_until_running();
  auto created = loop.main_queue().run("create", [&] {
    return loop.create_window(ordinary_window_request("w", {360.0, 44.0}, true, false));
  });
  ASSERT_TRUE(created.has_value());
  // 360 points at scale 2.0 give the 720 pixels expected below.
  loop.windows().front()->set_scale(2.0);
  EXPECT_EQ(query_window_geometry(loop.main_queue(), *created).width_px, 720U);
  std::thread::id ran_on;
  // The test thread can read `ran_on` right after, because `run` blocks until the write is done.
  loop.main_queue().run("where", [&] { ran_on = std::this_thread::get_id(); });
  EXPECT_NE(ran_on, std::this_thread::get_id());
  loop.exit();
  loop.join_main_thread();
  // `main_id` is written on the loop's thread without a lock, so it is compared only after the
  // join.
  EXPECT_EQ(ran_on, main_id);
}

TEST(MainQueueDeathTest, AnotherThreadWithoutARunningLoopStopsTheProgram) {
  // Re-executes the test binary for the child process instead of continuing from a bare fork,
  // which matters as the statement starts a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        MainQueue queue;
        queue.mark_main_thread();
        std::thread other([&] { (void)queue.run("window_is_key", [] { return true; }); });
        other.join();
      },
      "main-queue operation `window_is_key` was called from another thread while no event loop runs");
}

TEST(FakeShell, ScriptedEventsArriveInOrderAndCallsAreRecorded) {
  FakeEventLoop loop;
  loop.script(shell_event::Resumed{});
  // Names window 1 before any window exists; the handler creates it during `Resumed`, and the
  // first id is 1.
  loop.script(shell_event::Window{1, window_event::MouseWheel{window_event::LineDelta{0.0F, 1.0F}}});
  std::vector<ShellEvent> seen;
  loop.set_screens({{1, {0, 0, 1920, 1080}, {0, 28, 1920, 1052}}});
  (void)loop.run([&](const ShellEvent& event, ShellEventLoop& target) {
    seen.push_back(event);
    if (std::holds_alternative<shell_event::Resumed>(event)) {
      auto window = target.create_window(overlay_window_request("bar", {360.0, 44.0}));
      (*window)->request_redraw();
      EXPECT_EQ(target.main_screen()->visible_frame.y, 28);
      target.set_activation_policy(ActivationPolicy::Accessory);
    }
    // Exiting only here lets both scripted events through first; `LoopExiting` still follows.
    if (std::holds_alternative<shell_event::AboutToWait>(event)) target.exit();
  });
  const std::vector<ShellEvent> expected{
      shell_event::NewEvents{}, shell_event::Resumed{},
      shell_event::Window{1, window_event::MouseWheel{window_event::LineDelta{0.0F, 1.0F}}},
      shell_event::AboutToWait{}, shell_event::LoopExiting{}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(loop.requests(), (std::vector<std::string>{"create_window 1 `bar` 360x44", "request_redraw 1",
                                                       "main_screen", "set_activation_policy accessory"}));
  EXPECT_EQ(loop.activation_policy(), ActivationPolicy::Accessory);
  EXPECT_FALSE(loop.windows().front()->request().active);
}

TEST(FakeShell, AProxyWakeEndsAWaitWithoutDeadline) {
  FakeEventLoop loop;
  std::atomic<int> waits{0};
  loop.start_main_thread([&](const ShellEvent& event, ShellEventLoop& target) {
    if (std::holds_alternative<shell_event::AboutToWait>(event)) {
      target.set_control_flow(ControlFlow::wait());
      ++waits;
    }
    // The only exit, so the join returns only if the wake-up reaches the handler.
    if (std::holds_alternative<shell_event::WakeUp>(event)) target.exit();
  });
  loop.wait_until_running();
  loop.proxy()->wake();
  loop.join_main_thread();
  EXPECT_EQ(loop.wake_ups(), 1U);
}

TEST(FakeShell, TheEventLoopIsCreatedOncePerPlatformObject) {
  FakeShellPlatform platform;
  ASSERT_TRUE(platform.create_event_loop().has_value());
  auto second = platform.create_event_loop();
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), kEventLoopExists);
  // A separate platform has its own flag, so the earlier creation does not block it.
  FakeShellPlatform other;
  EXPECT_TRUE(other.create_event_loop().has_value());
}

TEST(ControlFlowMarkers, UseTheNanosecondField) {
  EXPECT_EQ(ControlFlow::poll().instant.nanoseconds, 1'000'000'000U);
  EXPECT_EQ(ControlFlow::wait().instant.nanoseconds, 1'000'000'001U);
  EXPECT_TRUE(ControlFlow::poll().is_poll());
  // Zero nanoseconds matches neither marker, so a real deadline is not taken for an endless wait.
  EXPECT_FALSE(ControlFlow::wait_until({5, 0}).is_wait());
}

}  // namespace
}  // namespace vesk_app
