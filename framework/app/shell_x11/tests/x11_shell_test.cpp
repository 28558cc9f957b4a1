/*
 * Drives the X11 shell from outside: a second connection to a private Xvfb injects input, messages
 * and property changes, and the tests check what the loop reports and what its windows answer. The
 * usual course is to open the loop, show a window, inject, call XSync so that the server has
 * handled the requests, and then run the loop until the expected event is in. Tests about waiting,
 * waking or a lost server run the loop with a handler of their own. A keymap, monitor layout or
 * DPI that must hold from the start is set before open_loop().
 */
#include <gtest/gtest.h>
// After gtest: Xlib defines None.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <stdlib.h>

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

#include "framework/app/shell/key_code_names.h"
#include "framework/app/shell/window_queries.h"
#include "framework/app/shell_x11/tests/x11_shell_fixture.h"

namespace vesk_app {
namespace {

// A window has its requested size from creation on, while still unmapped; the map then reports
// that size as an event. At scale 1 points and pixels are the same, so 360 by 44 points give 360
// by 44 pixels.
TEST_F(X11Shell, WindowRequestsGiveTheirSizeAndMapArrivesAsResized) {
  open_loop();
  auto ordinary = loop_->create_window(ordinary_window_request("main", {360.0, 44.0}, true, false));
  auto overlay = loop_->create_window(overlay_window_request("overlay", {200.0, 30.0}));
  ASSERT_TRUE(ordinary.has_value());
  ASSERT_TRUE(overlay.has_value());
  EXPECT_EQ((*ordinary)->inner_size(), (PixelSize{360, 44}));
  EXPECT_EQ((*overlay)->inner_size(), (PixelSize{200, 30}));
  EXPECT_FALSE((*ordinary)->is_visible());
  (*ordinary)->set_visible(true);
  const Events events =
      run_until([](const Events& e) { return !window_events_of<window_event::Resized>(e).empty(); });
  EXPECT_EQ(window_events_of<window_event::Resized>(events).front(), (window_event::Resized{360, 44}));
  EXPECT_TRUE((*ordinary)->is_visible());
  EXPECT_EQ(native_window_id(loop_->main_queue(), *ordinary), (*ordinary)->id());
  // Xvfb's one output has a mode without a rate: the window is on that display, at no known rate.
  const auto screens = loop_->screens();
  ASSERT_EQ(screens.size(), 1U);
  EXPECT_EQ(display_of(loop_->main_queue(), *ordinary), screens.front().display_id);
  EXPECT_EQ(display_refresh(loop_->main_queue(), *ordinary), DisplayRefresh{});
  EXPECT_EQ(loop_->main_screen(), screens.front()) << "no window has the focus: the primary screen";
  EXPECT_EQ(loop_->primary_screen(), screens.front());

  // A configure that changes the size arrives as resized too.
  XResizeWindow(injector_, (*ordinary)->id(), 400, 60);
  XSync(injector_, False);
  // Each run collects its events afresh, so the size from the map is not among these. The last
  // size is the one compared, which lets others come before it.
  const Events resized = run_until([](const Events& e) {
    const auto sizes = window_events_of<window_event::Resized>(e);
    return !sizes.empty() && sizes.back() == window_event::Resized{400, 60};
  });
  EXPECT_EQ(inner_size_on_main(loop_->main_queue(), *ordinary), (PixelSize{400, 60}));
}

// No window manager runs here, so the test sends the close message one would send. With an empty
// event mask the server delivers it to the client that created the window. The wait is the check
// itself: run_until() adds a failure if the event does not come in time.
TEST_F(X11Shell, DeleteWindowArrivesAsCloseRequested) {
  open_loop();
  auto window = shown_window(ordinary_window_request("main", {100.0, 100.0}, true, false));
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = window->id();
  message.xclient.message_type = XInternAtom(injector_, "WM_PROTOCOLS", False);
  message.xclient.format = 32;
  message.xclient.data.l[0] = static_cast<long>(XInternAtom(injector_, "WM_DELETE_WINDOW", False));
  XSendEvent(injector_, window->id(), False, NoEventMask, &message);
  XSync(injector_, False);
  run_until([](const Events& e) { return !window_events_of<window_event::CloseRequested>(e).empty(); });
}

// The server going away (a logout, a crash): the loop asks nothing more of the dead connection
// and, with no application to ask to quit, ends by itself instead of spinning on the hung-up
// socket; the window answers as a window without a server.
TEST_F(X11Shell, ALostServerEndsTheLoopAndTheWindowAsksItNothingMore) {
  open_loop();
  auto window = shown_window(ordinary_window_request("main", {100.0, 100.0}, true, false));
  // Only the shell meets the loss: this client's own default handler would end the test.
  XCloseDisplay(injector_);
  // TearDown() closes the injector unless it is null, and this connection is already closed.
  injector_ = nullptr;
  xvfb_->kill_now();
  int passes = 0;
  (void)loop_->run([&](const ShellEvent& event, ShellEventLoop& loop) {
    if (!std::holds_alternative<shell_event::AboutToWait>(event)) return;
    // The frame loop's own questions, as the window loop asks them at every pass.
    window->request_redraw();
    (void)window->inner_size();
    // Only a backstop: a loop that does not end by itself is stopped at pass 1001, and the check
    // below then fails.
    if (++passes > 1000) loop.exit();
  });
  EXPECT_LT(passes, 1000) << "the loop went on after the loss";
  EXPECT_EQ(window->inner_size(), (PixelSize{}));
  EXPECT_FALSE(window->is_visible());
  // These two have no result to compare; the test passes if they return, since Xlib's default
  // answer to a lost connection is to end the process.
  window->set_visible(true);
  window->set_content_size({200.0, 200.0});
}

// Sends "a" plain and then under Shift, followed by the other keys, to show that the physical name
// stays KeyA while the logical key turns from "a" to "A". The window must be in front with the
// focus first, because the server sends key events to the focused window.
TEST_F(X11Shell, KeysGiveCodeNamesAndLogicalKeys) {
  open_loop();
  auto window = shown_window(ordinary_window_request("main", {100.0, 100.0}, true, false));
  window->order_front(true);
  XSync(injector_, False);
  EXPECT_TRUE(window_is_key(loop_->main_queue(), window));
  const KeySym keys[] = {XK_a, XK_Return, XK_Escape, XK_F5, XK_Super_L};
  send_key(XK_a, true);
  send_key(XK_a, false);
  send_key(XK_Shift_L, true);
  send_key(XK_a, true);
  send_key(XK_a, false);
  send_key(XK_Shift_L, false);
  for (KeySym key : keys) {
    // Already sent twice above; a third press would make seven where six are expected.
    if (key == XK_a) continue;
    send_key(key, true);
    send_key(key, false);
  }
  // Keeps presses only and drops Shift's own, which leaves a, A, Enter, Escape, F5 and Super: the
  // six that are waited for and compared in order.
  const auto presses_of = [](const Events& e) {
    std::vector<KeyInput> presses;
    for (const auto& key : window_events_of<window_event::Keyboard>(e)) {
      if (key.key.pressed && key.key.logical_key != "Shift") presses.push_back(key.key);
    }
    return presses;
  };
  const Events events = run_until([&](const Events& e) { return presses_of(e).size() >= 6; });
  const auto presses = presses_of(events);
  ASSERT_EQ(presses.size(), 6U);
  const std::pair<const char*, const char*> expected[] = {{"KeyA", "a"},     {"KeyA", "A"}, {"Enter", "Enter"},
                                                          {"Escape", "Escape"}, {"F5", "F5"}, {"SuperLeft", "Meta"}};
  for (std::size_t i = 0; i < presses.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    EXPECT_EQ(presses[i].physical_key, key_code_named(expected[i].first));
    EXPECT_EQ(presses[i].logical_key, expected[i].second);
    EXPECT_FALSE(presses[i].repeat);
  }
  EXPECT_EQ(presses[1].text, "A");
}

TEST_F(X11Shell, AHeldKeyRepeats) {
  open_loop();
  auto window = shown_window(ordinary_window_request("main", {100.0, 100.0}, true, false));
  window->order_front(true);
  // A short delay and interval keep the test fast; the server repeats a key held through XTest.
  XkbSetAutoRepeatRate(injector_, XkbUseCoreKbd, 50, 20);
  XSync(injector_, False);
  send_key(XK_b, true);
  const auto keys_of = [](const Events& e) { return window_events_of<window_event::Keyboard>(e); };
  const Events events = run_until([&](const Events& e) {
    const auto keys = keys_of(e);
    return keys.size() >= 3;
  });
  // Released only after the run, so the key is down for as long as events are collected.
  send_key(XK_b, false);
  const auto keys = keys_of(events);
  ASSERT_GE(keys.size(), 3U);
  EXPECT_FALSE(keys[0].key.repeat);
  // A release among these would fail the check: a held key has to be reported as one first press
  // followed by repeats, with nothing in between.
  for (std::size_t i = 1; i < keys.size(); ++i) {
    EXPECT_TRUE(keys[i].key.pressed);
    EXPECT_TRUE(keys[i].key.repeat);
    EXPECT_EQ(keys[i].key.logical_key, "b");
  }
}

TEST_F(X11Shell, ADeadKeyGivesItsCharacter) {
  // Xvfb's keymap has no dead keys: give a spare keycode one before the shell reads the keymap.
  int min_code = 0;
  int max_code = 0;
  XDisplayKeycodes(injector_, &min_code, &max_code);
  KeySym dead = XK_dead_acute;
  const int spare = max_code;
  // Gives the highest keycode a single symbol, the dead acute accent.
  XChangeKeyboardMapping(injector_, spare, 1, &dead, 1);
  XSync(injector_, False);
  open_loop();
  auto window = shown_window(ordinary_window_request("main", {100.0, 100.0}, true, false));
  window->order_front(true);
  XSync(injector_, False);
  // The keycode is known here, so the press goes in directly instead of through the keysym lookup
  // of send_key().
  XTestFakeKeyEvent(injector_, static_cast<unsigned>(spare), True, CurrentTime);
  XTestFakeKeyEvent(injector_, static_cast<unsigned>(spare), False, CurrentTime);
  XSync(injector_, False);
  const Events events =
      run_until([](const Events& e) { return !window_events_of<window_event::Keyboard>(e).empty(); });
  // With no letter following it, the accent is reported as the spacing acute accent, U+00B4.
  EXPECT_EQ(window_events_of<window_event::Keyboard>(events).front().key.logical_key, "\u00B4");
}

// Each wheel button is one line the way it turns the content: up and left toward the start.
TEST_F(X11Shell, EachWheelButtonIsOneLineItsWay) {
  open_loop();
  auto window = shown_window(ordinary_window_request("main", {100.0, 100.0}, true, false));
  const PixelPoint origin = window->outer_position();
  // Wheel events go to the window under the pointer, so it is first moved ten pixels inside. The
  // coordinates are those of the root window, hence the added origin; -1 stands for the screen the
  // pointer is on.
  XTestFakeMotionEvent(injector_, -1, origin.x + 10, origin.y + 10, CurrentTime);
  // In button order from 4 to 7: up, down, left, right. Index 0 is button 4, which is why the
  // failure text adds 4.
  const std::vector<window_event::LineDelta> expected{{0.0F, -1.0F}, {0.0F, 1.0F}, {-1.0F, 0.0F}, {1.0F, 0.0F}};
  for (unsigned button = 4; button <= 7; ++button) {
    XTestFakeButtonEvent(injector_, button, True, CurrentTime);
    XTestFakeButtonEvent(injector_, button, False, CurrentTime);
  }
  XSync(injector_, False);
  const Events events = run_until([](const Events& e) { return window_events_of<window_event::MouseWheel>(e).size() >= 4; });
  std::vector<window_event::MouseWheel> wheels = window_events_of<window_event::MouseWheel>(events);
  ASSERT_EQ(wheels.size(), expected.size());
  for (std::size_t index = 0; index < expected.size(); ++index) {
    EXPECT_EQ(wheels[index], (window_event::MouseWheel{expected[index]})) << "button " << index + 4;
  }
  EXPECT_EQ(loop_->pointer_location(), (PixelPoint{origin.x + 10, origin.y + 10}));
}

// The wait has no deadline, so only something arriving can end it. The other thread's query has to
// be answered by the waiting loop, and its wake() then has to get through as a WakeUp event.
TEST_F(X11Shell, AProxyWakeEndsAWaitWithoutDeadlineAndServesTheMainQueue) {
  open_loop();
  auto created = loop_->create_window(ordinary_window_request("main", {360.0, 44.0}, true, false));
  ASSERT_TRUE(created.has_value());
  const NativeWindow window = *created;
  // Set by the other thread after its query returned; its wake then ends the loop.
  std::atomic<bool> queried{false};
  WindowGeometry geometry;
  std::thread other;
  (void)loop_->run([&](const ShellEvent& event, ShellEventLoop& loop) {
    if (std::holds_alternative<shell_event::AboutToWait>(event)) {
      loop.set_control_flow(ControlFlow::wait());
      // The thread stays joinable until join() below, so later passes do not start a second one.
      if (!other.joinable()) {
        other = std::thread([&] {
          geometry = query_window_geometry(loop_->main_queue(), window);
          queried = true;
          loop_->proxy()->wake();
        });
      }
    }
    // A WakeUp that comes before the query has returned does not end the loop, or nothing would be
    // left to answer the query.
    if (std::holds_alternative<shell_event::WakeUp>(event) && queried) loop.exit();
  });
  other.join();
  // The rate is compared with itself and so left open; scale, size and the last flag are checked.
  // Reading geometry without a lock is sound here because join() has come first.
  EXPECT_EQ(geometry, (WindowGeometry{1.0, geometry.refresh_hz, 360, 44, true}));
}

// Pass 1 sets a deadline 30 ms ahead, passes 2 to 4 each ask for a poll, and pass 5 exits, so five
// rounds of NewEvents are expected. A wake without cause would add a round or bring the second one
// before the deadline.
TEST_F(X11Shell, WaitUntilReturnsAtItsDeadlineAndPollRunsAtOnce) {
  open_loop();
  ShellInstant deadline;
  ShellInstant woke;
  int iterations = 0;
  int polls = 0;
  (void)loop_->run([&](const ShellEvent& event, ShellEventLoop& loop) {
    if (std::holds_alternative<shell_event::NewEvents>(event)) {
      ++iterations;
      // The second round is the first one after the timed wait, so its start is the moment the
      // wait ended.
      if (iterations == 2) woke = shell_now();
    }
    if (!std::holds_alternative<shell_event::AboutToWait>(event)) return;
    if (iterations == 1) {
      deadline = after(shell_now(), std::chrono::milliseconds(30));
      loop.set_control_flow(ControlFlow::wait_until(deadline));
    } else if (polls < 3) {
      ++polls;
      loop.set_control_flow(ControlFlow::poll());
    } else {
      loop.exit();
    }
  });
  EXPECT_EQ(iterations, 5);
  EXPECT_FALSE(woke < deadline);
  // Lateness depends on the machine's load, so it is printed and recorded but not held to a limit.
  std::printf("wait-until lateness: %.3f ms\n", seconds_between(deadline, woke) * 1000.0);
  RecordProperty("wait_until_lateness_us", static_cast<int>(seconds_between(deadline, woke) * 1e6));
}

// The assignment before the command sets DISPLAY for that command alone. ASSERT_EQ returns only
// from this helper, so the calling test goes on after a failure.
void run_command(const std::string& display, const std::string& command) {
  const std::string line = "DISPLAY=" + display + " " + command;
  ASSERT_EQ(std::system(line.c_str()), 0) << line;
}

TEST_F(X11Shell, MonitorsAreScreensAndTheWorkAreaTrimsTheirVisibleFrames) {
  int width = DisplayWidth(injector_, DefaultScreen(injector_));
  int height = DisplayHeight(injector_, DefaultScreen(injector_));
  const int half = width / 2;
  // The numbers after the slashes are the physical size in millimetres, and "none" ties the
  // monitor to no output. The right one takes width - half rather than half, so that an odd width
  // is covered to its last column.
  run_command(xvfb_->display(), "xrandr --setmonitor left " + std::to_string(half) + "/300x" + std::to_string(height) +
                                    "/200+0+0 none");
  run_command(xvfb_->display(), "xrandr --setmonitor right " + std::to_string(width - half) + "/300x" +
                                    std::to_string(height) + "/200+" + std::to_string(half) + "+0 none");
  open_loop();
  auto screens = loop_->screens();
  ASSERT_GE(screens.size(), 2U);
  std::vector<ShellScreen> ours;
  for (const auto& screen : screens) {
    // The server may list further monitors. Asking for the half width as well as x = 0 keeps one
    // that spans the whole screen from passing for the left half.
    if (screen.frame.width == static_cast<std::uint32_t>(half) && screen.frame.x == 0) ours.push_back(screen);
    if (screen.frame.x == half) ours.push_back(screen);
  }
  ASSERT_EQ(ours.size(), 2U);
  for (const auto& screen : ours) EXPECT_EQ(screen.visible_frame, screen.frame);

  // One work area for the whole screen, leaving 30 pixels free at the top. Xlib takes items of
  // format 32 as longs, even where a long has 64 bits.
  const long area[4] = {0, 30, width, height - 30};
  XChangeProperty(injector_, DefaultRootWindow(injector_), XInternAtom(injector_, "_NET_WORKAREA", False), XA_CARDINAL,
                  32, PropModeReplace, reinterpret_cast<const unsigned char*>(area), 4);
  XSync(injector_, False);
  for (const auto& screen : loop_->screens()) {
    if (screen.frame.x != half) continue;
    // The area is cut to the monitor's own columns: x starts at half instead of 0, and the top 30
    // rows are gone.
    EXPECT_EQ(screen.visible_frame, (PixelRect{half, 30, static_cast<std::uint32_t>(width - half),
                                               static_cast<std::uint32_t>(height - 30)}));
  }
}

// Pipes the lines into xrdb. pclose() waits for it to finish, so the resources are on the server
// when this returns.
void merge_resources(const std::string& display, const char* lines) {
  std::FILE* resources = popen(("DISPLAY=" + display + " xrdb -merge").c_str(), "w");
  ASSERT_NE(resources, nullptr);
  std::fputs(lines, resources);
  ASSERT_EQ(pclose(resources), 0);
}

// 96 dpi is scale 1, so 192 gives 2, and 360 by 44 points become 720 by 88 pixels.
TEST_F(X11Shell, XftDpiOf192GivesScaleTwo) {
  merge_resources(xvfb_->display(), "Xft.dpi: 192\n");
  open_loop();
  auto created = loop_->create_window(ordinary_window_request("main", {360.0, 44.0}, true, false));
  ASSERT_TRUE(created.has_value());
  const WindowGeometry geometry = query_window_geometry(loop_->main_queue(), *created);
  EXPECT_EQ(geometry.scale, 2.0);
  EXPECT_EQ(geometry.width_px, 720U);
  EXPECT_EQ(geometry.height_px, 88U);
}

TEST_F(X11Shell, AContentSizeIsInPointsAndAFixedSizeWindowIsHeldToIt) {
  merge_resources(xvfb_->display(), "Xft.dpi: 192\n");
  open_loop();
  auto fixed = *loop_->create_window(ordinary_window_request("fixed", {100.0, 100.0}, false, false));
  auto resizable = *loop_->create_window(ordinary_window_request("main", {100.0, 100.0}, true, false));
  // At scale 2 this is 400 by 101 pixels; the half point shows that scaling comes before the
  // conversion to whole pixels.
  fixed->set_content_size({200.0, 50.5});
  // A width of 0 would scale to 0, which X does not accept for a window, so it is raised to 1; the
  // height becomes 60.
  resizable->set_content_size({0.0, 30.0});
  EXPECT_EQ(fixed->inner_size(), (PixelSize{400, 101}));
  EXPECT_EQ(resizable->inner_size(), (PixelSize{1, 60})) << "never below one pixel";

  XSizeHints hints{};
  long supplied = 0;
  XSync(injector_, False);
  ASSERT_TRUE(XGetWMNormalHints(injector_, fixed->id(), &hints, &supplied));
  EXPECT_EQ(hints.flags & (PMinSize | PMaxSize), PMinSize | PMaxSize);
  // Equal minimum and maximum tell a window manager that the size is fixed, and they have to
  // follow the new content size rather than the 100 points asked for at creation.
  EXPECT_EQ((std::vector<int>{hints.min_width, hints.min_height, hints.max_width, hints.max_height}),
            (std::vector<int>{400, 101, 400, 101}));
  EXPECT_FALSE(XGetWMNormalHints(injector_, resizable->id(), &hints, &supplied))
      << "a resizable window is given no size bounds";
}

TEST_F(X11Shell, AccessoryPolicySkipsTheTaskbarOnOrdinaryWindowsAndOpacityIsAProperty) {
  open_loop();
  auto ordinary = *loop_->create_window(ordinary_window_request("main", {100.0, 100.0}, true, false));
  auto overlay = *loop_->create_window(overlay_window_request("overlay", {100.0, 30.0}));
  const auto skip = static_cast<long>(XInternAtom(injector_, "_NET_WM_STATE_SKIP_TASKBAR", False));
  const auto above = static_cast<long>(XInternAtom(injector_, "_NET_WM_STATE_ABOVE", False));
  EXPECT_TRUE(longs_of(injector_, ordinary->id(), "_NET_WM_STATE", XA_ATOM).empty());
  loop_->set_activation_policy(ActivationPolicy::Accessory);
  EXPECT_EQ(loop_->activation_policy(), ActivationPolicy::Accessory);
  EXPECT_EQ(longs_of(injector_, ordinary->id(), "_NET_WM_STATE", XA_ATOM), std::vector<long>{skip});
  // The overlay keeps just its own state: the policy adds the taskbar hint to ordinary windows
  // only.
  EXPECT_EQ(longs_of(injector_, overlay->id(), "_NET_WM_STATE", XA_ATOM), std::vector<long>{above});
  loop_->set_activation_policy(ActivationPolicy::Regular);
  EXPECT_TRUE(longs_of(injector_, ordinary->id(), "_NET_WM_STATE", XA_ATOM).empty());

  EXPECT_TRUE(overlay->set_opacity(0.5F));
  // A question on the shell's own connection returns once the server has handled everything sent
  // on it before: only then can another client read the property (set_opacity only flushes).
  (void)overlay->is_visible();
  const auto opacity = longs_of(injector_, overlay->id(), "_NET_WM_WINDOW_OPACITY", XA_CARDINAL);
  ASSERT_EQ(opacity.size(), 1U);
  // Half of 0xFFFFFFFF is 2147483647.5, rounded up to 2147483648. That value has bit 31 set, which
  // a 64-bit long may carry as a sign extension, so the upper bits are masked off first.
  EXPECT_EQ(static_cast<unsigned long>(opacity[0]) & 0xFFFFFFFFUL, 2147483648UL);
}

// The DPI changes while the window is open: 144 over 96 is 1.5. The event and the window's own
// answer must both give the new scale.
TEST_F(X11Shell, ANewXftDpiArrivesAsAScaleChange) {
  open_loop();
  auto window = shown_window(ordinary_window_request("main", {100.0, 100.0}, true, false));
  EXPECT_EQ(window->scale_factor(), 1.0);
  merge_resources(xvfb_->display(), "Xft.dpi: 144\n");
  const Events events =
      run_until([](const Events& e) { return !window_events_of<window_event::ScaleFactorChanged>(e).empty(); });
  EXPECT_EQ(window_events_of<window_event::ScaleFactorChanged>(events).front(),
            (window_event::ScaleFactorChanged{1.5}));
  EXPECT_EQ(window->scale_factor(), 1.5);
}

TEST_F(X11Shell, ASecondEventLoopInTheProcessIsRefused) {
  // The fast style: a re-run of the whole binary would start a second Xvfb in the child.
  const std::string display = xvfb_->display();
  // The block runs in a child process, so neither its DISPLAY nor its event loop touches this one.
  // Both results stay in scope, which keeps the first loop alive while the second is asked for.
  // Exit code 0 needs the first to open and the second to fail with exactly kEventLoopExists;
  // _Exit skips the cleanup of what the child inherited.
  EXPECT_EXIT(
      {
        setenv("DISPLAY", display.c_str(), 1);
        auto first = X11ShellPlatform::instance().create_event_loop();
        auto second = X11ShellPlatform::instance().create_event_loop();
        const bool refused = first.has_value() && !second.has_value() && second.error() == kEventLoopExists;
        std::_Exit(refused ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vesk_app
