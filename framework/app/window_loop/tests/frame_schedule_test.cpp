#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "framework/app/mailbox/host_mailbox.h"
#include "framework/app/window_loop/frame_schedule.h"
#include "framework/app/window_loop/run_exit.h"
#include "framework/app/window_loop/tests/loop_fixture.h"

namespace vesk_app {
namespace {

using loop_testing::count_of;
using loop_testing::LoopFixture;
using loop_testing::window_spec;
using namespace std::chrono_literals;

void wait_step(LoopFixture& fixture) { about_to_wait(*fixture.loop, fixture.shell); }

ControlFlow wait_until(std::chrono::steady_clock::time_point instant) {
  return ControlFlow::wait_until(to_shell_instant(instant));
}

void show_panel(LoopFixture& fixture) {
  fixture.handle(shell_event::Resumed{});
  fixture.post(SetVisible{"panel", std::nullopt, true});
  wait_step(fixture);
  ASSERT_TRUE(fixture.window(1).native_window);
}

MenuSpec menu_of(int items) {
  MenuSpec menu{"File", {}, true};
  for (int item = 0; item < items; ++item) {
    menu.items.push_back(MenuItemSpec{ActionItem{fmt::format("Item {}", item), true, std::nullopt,
                                                 make_menu_action(fmt::format("item {}", item))}});
  }
  return menu;
}

TEST(WindowCommands, CommandsFollowTheirRulesAndLaterCommandsStillRun) {
  struct Case {
    std::string name;
    std::function<void(LoopFixture&)> arrange;
    std::vector<WindowCommand> commands;
    std::function<void(LoopFixture&)> check;
  };
  const std::vector<Case> cases = {
      {"an unknown window",
       [](LoopFixture&) {},
       {SetVisible{"nowhere", std::nullopt, true}, Exit{}},
       [](LoopFixture& f) {
         EXPECT_TRUE(f.app().exit_requested);
         EXPECT_FALSE(f.window(1).native_window);
       }},
      {"a zero size, then an auto-sized window",
       [](LoopFixture& f) {
         show_panel(f);
         f.window(1).spec.auto_size = 0;
       },
       {Resize{"panel", 0, 200}, Resize{"panel", 300, 200}},
       [](LoopFixture& f) {
         EXPECT_EQ(f.window(1).spec.width, 300U);
         EXPECT_EQ(f.window(1).spec.height, 200U);
         for (const std::string& request : f.shell.inner.requests()) EXPECT_FALSE(request.starts_with("set_content_size"));
       }},
      {"a resize of an ordinary shown window",
       [](LoopFixture& f) { show_panel(f); },
       {Resize{"panel", 0, 200}, Resize{"panel", 400, 250}},
       [](LoopFixture& f) {
         const std::string resized = fmt::format("set_content_size {} 400 250", f.window(1).native_window->id());
         std::vector<std::string> resizes;
         for (const std::string& request : f.shell.inner.requests()) {
           if (request.starts_with("set_content_size")) resizes.push_back(request);
         }
         EXPECT_EQ(resizes, std::vector<std::string>{resized});
       }},
      {"click-through of an ordinary window, front of an overlay",
       [](LoopFixture&) {},
       {SetClickThrough{"panel", true}, BringToFront{"overlay"}},
       [](LoopFixture& f) {
         EXPECT_FALSE(f.window(1).click_through);
         EXPECT_FALSE(f.window(2).native_window);
         EXPECT_TRUE(f.events.empty());
       }},
      {"click-through of an overlay, front of an ordinary window",
       [](LoopFixture&) {},
       {SetClickThrough{"overlay", false}, BringToFront{"panel"}},
       [](LoopFixture& f) {
         EXPECT_FALSE(f.window(2).click_through);
         EXPECT_TRUE(f.window(1).native_window);
         EXPECT_EQ(f.events, std::vector<std::string>{"shown panel"});
       }},
      {"a tooltip after the menu-bar item failed",
       [](LoopFixture& f) {
         f.menus->fail_status_items("no status area");
         ::testing::internal::CaptureStderr();
         f.handle(shell_event::Resumed{});
         (void)::testing::internal::GetCapturedStderr();
       },
       {SetTrayTooltip{"busy"}, Exit{}},
       [](LoopFixture& f) {
         EXPECT_FALSE(f.app().run_error);
         EXPECT_TRUE(f.app().exit_requested);
       }},
      {"the Dock",
       [](LoopFixture&) {},
       {SetDockVisible{false}},
       [](LoopFixture& f) {
         EXPECT_FALSE(f.app().config.show_in_dock);
         EXPECT_EQ(f.shell.activation_policy(), ActivationPolicy::Accessory);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraySpec tray;
    tray.icon_rgba = {0, 0, 0, 255};
    tray.icon_width = 1;
    tray.icon_height = 1;
    LoopFixture fixture({window_spec("panel", false), window_spec("overlay", false, true)}, tray);
    fixture.window(2).click_through = true;
    c.arrange(fixture);
    fixture.events.clear();
    for (const WindowCommand& command : c.commands) fixture.post(command);
    wait_step(fixture);
    c.check(fixture);
    EXPECT_TRUE(event_sink_drain(fixture.app().command_queue).empty());
  }
}

TEST(WindowCommands, MenuActivationsPostTheirActionOrAskToQuit) {
  LoopFixture fixture({}, std::nullopt, std::vector<MenuSpec>{menu_of(4)});
  fixture.handle(shell_event::Resumed{});
  fixture.veto_quit = true;
  fixture.events.clear();
  post_host_message(PostedMenuActivation{"vesk.quit"});
  post_host_message(PostedMenuActivation{"vesk.bar.4"});
  post_host_message(PostedMenuActivation{"vesk.bar.2"});
  post_host_message(PostedMenuActivation{"vesk.tray.0"});
  post_host_message(TrayClicked{1});
  wait_step(fixture);

  EXPECT_EQ(fixture.events, (std::vector<std::string>{"quit requested", "menu item 2", "tray click 1"}));
  EXPECT_FALSE(fixture.app().exit_requested);
  EXPECT_EQ(fixture.app().exit_code, kNoExitCode);
  finish_run(*fixture.loop);
}

TEST(FrameSchedule, DueWindowsAreTickedAndTheShellWaitsForTheEarliestDeadline) {
  LoopFixture fixture({window_spec("first", false), window_spec("second", false)});
  fixture.ports->with_timers = {"first", "second"};
  post_string_for_main("murmel://open", fixture.posted);
  const auto start = fixture.clock->now();
  wait_step(fixture);

  for (std::size_t index = 0; index < 3; ++index) EXPECT_EQ(fixture.window(index).last_tick, start);
  EXPECT_EQ(fixture.window(0).next_tick, start + kIdleTickInterval);
  EXPECT_EQ(fixture.window(1).next_tick, start + kBusyTickInterval);
  EXPECT_EQ(fixture.window(2).next_tick, start + kBusyTickInterval);
  EXPECT_EQ(fixture.shell.flow, wait_until(start + kBusyTickInterval));
  const std::vector<vesk_host_services::HostCompletion> posted = fixture.window(0).services.inbox->take_all();
  const std::vector<vesk_host_services::HostCompletion> expected{
      vesk_host_services::completion::IncomingLink{"murmel://open"}};
  EXPECT_EQ(posted, expected);

  // Only the windows with timers are due at the fast rate; the idle one waits its 250 ms.
  fixture.clock->advance(kBusyTickInterval);
  wait_step(fixture);
  EXPECT_EQ(fixture.window(0).last_tick, start);
  EXPECT_EQ(fixture.window(1).last_tick, start + kBusyTickInterval);
  EXPECT_EQ(fixture.window(2).last_tick, start + kBusyTickInterval);
  EXPECT_EQ(fixture.shell.flow, wait_until(start + 2 * kBusyTickInterval));
  fixture.clock->advance(kIdleTickInterval - kBusyTickInterval);
  wait_step(fixture);
  EXPECT_EQ(fixture.window(0).last_tick, start + kIdleTickInterval);
  EXPECT_DOUBLE_EQ(fixture.window(0).product_root.clocks.elapsed, 0.25);
}

// Idle windows whose ticks fell out of step share one wake-up of the loop from their next tick on.
TEST(FrameSchedule, AnIdleWindowJoinsTheNextIdleTickOfAnother) {
  LoopFixture fixture({window_spec("first", false), window_spec("second", false)});
  const auto start = fixture.clock->now();
  fixture.window(1).next_tick = start + 100ms;
  fixture.window(2).next_tick = start + 100ms;
  wait_step(fixture);
  EXPECT_EQ(fixture.window(0).next_tick, start + 100ms);
  fixture.clock->advance(100ms);
  wait_step(fixture);
  for (std::size_t index = 0; index < 3; ++index) {
    EXPECT_EQ(fixture.window(index).next_tick, start + 100ms + kIdleTickInterval) << index;
  }
}

TEST(FrameSchedule, AnUnpacedDrawableWindowKeepsTheShellPollingAtTheFastTick) {
  LoopFixture fixture;
  fixture.handle(shell_event::Resumed{});
  fixture.window(0).redraw_interval.reset();
  const auto start = fixture.clock->now();
  const std::size_t before = fixture.shell.redraws();
  wait_step(fixture);
  EXPECT_TRUE(window_is_drawable(fixture.shell.main_queue(), fixture.window(0)));
  EXPECT_EQ(fixture.window(0).next_tick, start + kBusyTickInterval);
  EXPECT_EQ(fixture.shell.flow, ControlFlow::poll());
  EXPECT_EQ(fixture.shell.redraws(), before + 1);
  EXPECT_EQ(fixture.hook->counts, std::vector<std::uint64_t>{1});
}

TEST(FrameSchedule, APacedWindowFarBehindGetsOneRedrawAndMovesToNowPlusItsInterval) {
  LoopFixture fixture;
  fixture.handle(shell_event::Resumed{});
  const auto now = fixture.clock->now();
  fixture.window(0).redraw_interval = 20ms;
  fixture.window(0).next_paced_redraw = now - 10s;
  const std::size_t before = fixture.shell.redraws();
  wait_step(fixture);
  EXPECT_EQ(fixture.shell.redraws(), before + 1);
  EXPECT_EQ(fixture.window(0).next_paced_redraw, now + 20ms);
  EXPECT_EQ(fixture.shell.flow, wait_until(now + kBusyTickInterval));
}

TEST(FrameSchedule, AFadeOutEndingBetweenIterationsPostsItsHiddenEventOnce) {
  LoopFixture fixture;
  fixture.handle(shell_event::Resumed{});
  fixture.window(0).redraw_interval.reset();
  fixture.post(SetVisible{"main", WindowFade{0, 200'000'000}, false});
  wait_step(fixture);
  ASSERT_TRUE(fixture.window(0).fade);
  // The window's next frame starts the fade.
  const auto started = fixture.clock->now();
  fixture.window(0).fade->started_at = started;
  wait_step(fixture);
  EXPECT_EQ(fixture.shell.flow, ControlFlow::poll());
  fixture.window(0).redraw_interval = 1s;
  fixture.window(0).next_paced_redraw = started + 1s;
  wait_step(fixture);
  EXPECT_EQ(fixture.shell.flow, wait_until(started + kBusyTickInterval));
  fixture.clock->advance(250ms);
  EXPECT_EQ(count_of(fixture.events, "hidden main"), 0U);
  wait_step(fixture);
  wait_step(fixture);
  EXPECT_EQ(count_of(fixture.events, "hidden main"), 1U);
  EXPECT_FALSE(fixture.window(0).visible);
  EXPECT_FALSE(fixture.window(0).fade);
}

TEST(FrameSchedule, AStallUnderWayIsADeadline) {
  LoopFixture fixture;
  fixture.handle(shell_event::Resumed{});
  const auto now = fixture.clock->now();
  fixture.window(0).occluded = true;
  fixture.window(0).present_health.trouble_start = now - 1900ms;
  fixture.window(0).present_health.current_kind = 0;
  wait_step(fixture);
  EXPECT_EQ(fixture.shell.flow, wait_until(now + 100ms));
}

TEST(RunExit, TheFirstDecidingReasonGivesTheCode) {
  struct Case {
    std::string name;
    std::function<void(LoopFixture&)> arrange;
    std::uint8_t code;
  };
  const std::vector<Case> cases = {
      {"nothing", [](LoopFixture&) {}, kNoExitCode},
      {"the exit flag", [](LoopFixture& f) { f.app().exit_requested = true; }, 0},
      {"a stop cell", [](LoopFixture& f) { f.window(1).product_root.control.stop->store(1); }, 0},
      {"a frame limit before the first ready frame", [](LoopFixture& f) { f.window(1).frame_driver.frame_limit = 0; },
       kNoExitCode},
      {"a frame limit after it",
       [](LoopFixture& f) {
         f.window(0).frame_driver.frame_limit = 3;
         f.window(0).frame_driver.frame_counter = 3;
         f.app().first_ready_frame_done = true;
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopFixture fixture({window_spec("panel", false)});
    c.arrange(fixture);
    EXPECT_EQ(run_exit_check(fixture.app()), c.code);
  }
}

TEST(RunExit, TheFirstRecordedCodeWinsAndEndsTheLoop) {
  LoopFixture fixture;
  fixture.window(0).frame_driver.frame_limit = 0;
  wait_step(fixture);
  EXPECT_EQ(fixture.shell.exits, 0);
  fixture.app().first_ready_frame_done = true;
  fixture.shell.flow.reset();
  wait_step(fixture);
  EXPECT_EQ(fixture.app().exit_code, 1);
  EXPECT_EQ(fixture.shell.exits, 1);
  EXPECT_FALSE(fixture.shell.flow);
  fixture.post(Exit{});
  wait_step(fixture);
  EXPECT_EQ(fixture.app().exit_code, 1);
}

}  // namespace
}  // namespace vesk_app
