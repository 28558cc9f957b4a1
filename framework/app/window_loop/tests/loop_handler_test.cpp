#include <gtest/gtest.h>

#include <algorithm>

#include "framework/app/mailbox/host_mailbox.h"
#include "framework/app/window_loop/frame_schedule.h"
#include "framework/app/window_loop/tests/loop_fixture.h"

namespace vesk_app {
namespace {

using loop_testing::count_of;
using loop_testing::LoopFixture;
using loop_testing::window_spec;
using shell_event::LoopExiting;
using shell_event::MemoryWarning;
using shell_event::Resumed;
using shell_event::Suspended;

TraySpec one_black_pixel_tray() {
  TraySpec tray;
  tray.icon_rgba = {0, 0, 0, 255};
  tray.icon_width = 1;
  tray.icon_height = 1;
  return tray;
}

TEST(LoopHandler, SuspensionsReachTheHooksEachTimeAndTheUiOnce) {
  LoopFixture fixture({window_spec("panel")});
  fixture.handle(Resumed{});
  ASSERT_TRUE(has_presenter(fixture.window(0)));
  fixture.handle(Suspended{});
  fixture.handle(Suspended{});

  EXPECT_EQ(fixture.hook->suspensions, 2);
  EXPECT_EQ(count_of(fixture.ports->calls, "lifecycle main 1"), 1U);
  EXPECT_EQ(count_of(fixture.ports->calls, "lifecycle panel 1"), 1U);
  EXPECT_FALSE(has_presenter(fixture.window(0)));
  EXPECT_TRUE(fixture.app().suspended);
}

TEST(LoopHandler, ResumptionRebuildsPresentersOfNativeWindowsThenTellsEveryWindow) {
  LoopFixture fixture({window_spec("hidden", false)});
  fixture.handle(Resumed{});
  fixture.handle(Suspended{});
  fixture.ports->calls.clear();
  fixture.handle(Resumed{});

  // The main window is titled after the configuration.
  const std::vector<std::string> expected{"key monitor", "presenter Vesk", "lifecycle main 2", "lifecycle hidden 2"};
  EXPECT_EQ(fixture.ports->calls, expected);
  EXPECT_TRUE(has_presenter(fixture.window(0)));
  EXPECT_FALSE(fixture.window(1).native_window);
  EXPECT_FALSE(has_presenter(fixture.window(1)));
  EXPECT_FALSE(fixture.app().suspended);
}

TEST(LoopHandler, WithoutMenusNoMailboxSinkIsRegisteredAndMessagesAreDropped) {
  LoopFixture fixture;
  fixture.handle(Resumed{});
  EXPECT_FALSE(fixture.app().mailbox_sink);
  EXPECT_FALSE(mailbox_lock().guard->registration);
  post_host_message(TrayClicked{0});
  fixture.handle(shell_event::AboutToWait{});
  EXPECT_TRUE(fixture.events == std::vector<std::string>{"shown main"});
}

TEST(LoopHandler, AFailedMenuBarItemIsReportedOnceAndNeverRetried) {
  LoopFixture fixture({}, one_black_pixel_tray());
  fixture.menus->fail_status_items("no status area");
  ::testing::internal::CaptureStderr();
  fixture.handle(Resumed{});
  fixture.handle(Suspended{});
  fixture.handle(Resumed{});
  const std::string printed = ::testing::internal::GetCapturedStderr();

  // Beside the window's line that says which presenter draws it (once, for both resumes).
  EXPECT_EQ(printed, "vesk: no status area\nvesk: window `main`: GPU presenter (unknown backend, unknown adapter)\n");
  EXPECT_EQ(count_of(fixture.events, "tray failed: no status area"), 1U);
  EXPECT_TRUE(fixture.app().menus.tray_failed);
  EXPECT_TRUE(fixture.menus->status_items().empty());
  // The loop goes on, and its mailbox takes the main menu's and the item's messages.
  EXPECT_FALSE(fixture.app().run_error);
  EXPECT_TRUE(fixture.app().mailbox_sink);
  finish_run(*fixture.loop);
  EXPECT_FALSE(mailbox_lock().guard->registration);
}

TEST(LoopHandler, AWindowThatFailsAtStartEndsTheLoopAndIsPrintedOnceAtExit) {
  LoopFixture fixture({window_spec("second"), window_spec("third")});
  fixture.presenters->failing = {"second"};
  fixture.handle(Resumed{});

  EXPECT_TRUE(fixture.window(0).native_window);
  EXPECT_TRUE(has_presenter(fixture.window(0)));
  EXPECT_FALSE(fixture.window(2).native_window);
  EXPECT_EQ(fixture.shell.exits, 1);
  ASSERT_TRUE(fixture.app().run_error);
  EXPECT_NE(fixture.app().run_error->find("no presenter for second"), std::string::npos);
  ::testing::internal::CaptureStderr();
  fixture.handle(LoopExiting{});
  fixture.handle(LoopExiting{});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "vesk: " + *fixture.app().run_error + "\n");
  EXPECT_TRUE(fixture.app().finished);
  EXPECT_FALSE(has_presenter(fixture.window(0)));
}

TEST(LoopHandler, MemoryWarningsReachEveryWindowAndNothingWithoutWindows) {
  LoopFixture fixture({window_spec("panel")});
  fixture.handle(MemoryWarning{});
  EXPECT_EQ(fixture.ports->calls, (std::vector<std::string>{"lifecycle main 3", "lifecycle panel 3"}));
  fixture.ports->calls.clear();
  fixture.app().windows.clear();
  fixture.handle(MemoryWarning{});
  EXPECT_TRUE(fixture.ports->calls.empty());
}

TEST(LoopHandler, WindowEventsReachTheWindowTheShellNamesAndOthersAreDropped) {
  LoopFixture fixture({window_spec("panel")});
  fixture.handle(Resumed{});
  fixture.ports->calls.clear();
  const ShellWindowId panel = fixture.window(1).native_window->id();
  fixture.handle(shell_event::Window{panel, window_event::Focused{true}});
  fixture.handle(shell_event::Window{panel + 100, window_event::Focused{true}});
  EXPECT_EQ(fixture.ports->calls, (std::vector<std::string>{"window event 1"}));
}

// A shell without resume events starts the application at its first iteration, once.
TEST(LoopHandler, TheFirstIterationStartsTheApplicationWhenNoResumptionCame) {
  LoopFixture fixture;
  fixture.handle(shell_event::NewEvents{});
  fixture.handle(shell_event::NewEvents{});
  EXPECT_EQ(count_of(fixture.ports->calls, "presenter Vesk"), 1U);
  EXPECT_EQ(count_of(fixture.events, "shown main"), 1U);
}

}  // namespace
}  // namespace vesk_app
