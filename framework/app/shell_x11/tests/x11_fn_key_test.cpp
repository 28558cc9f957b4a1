#include <gtest/gtest.h>
// After gtest: Xlib defines None.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <vector>

#include "framework/app/shell/window_queries.h"
#include "framework/app/shell_x11/tests/x11_shell_fixture.h"

namespace vesk_app {

// A key the keymap maps to XF86Fn reaches the Fn monitors as a press and a release, and the window
// sees no key of its own; other keys reach the window and not the monitors.
TEST_F(X11Shell, AKeyMappedToFnReachesOnlyTheMonitor) {
  // Xvfb's keymap has no Fn key: give a spare keycode one before the shell reads the keymap.
  int min_code = 0;
  int max_code = 0;
  XDisplayKeycodes(injector_, &min_code, &max_code);
  // XF86XK_Fn; its macro needs a helper this header version leaves undefined.
  KeySym fn = 0x100811D0;
  const int spare = max_code;
  XChangeKeyboardMapping(injector_, spare, 1, &fn, 1);
  XSync(injector_, False);
  open_loop();
  std::vector<bool> heard;
  const auto registration = loop_->add_fn_key_monitor([&heard](bool pressed) { heard.push_back(pressed); });
  auto window = shown_window(ordinary_window_request("main", {100.0, 100.0}, true, false));
  window->order_front(true);
  XSync(injector_, False);
  ASSERT_TRUE(window_is_key(loop_->main_queue(), window));

  XTestFakeKeyEvent(injector_, static_cast<unsigned>(spare), True, CurrentTime);
  XTestFakeKeyEvent(injector_, static_cast<unsigned>(spare), False, CurrentTime);
  // A key after them: once it has arrived, so have the two before it.
  send_key(XK_a, true);
  send_key(XK_a, false);
  const Events events = run_until([](const Events& e) { return window_events_of<window_event::Keyboard>(e).size() >= 2; });
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));
  for (const window_event::Keyboard& key : window_events_of<window_event::Keyboard>(events)) {
    EXPECT_EQ(key.key.logical_key, "a");
  }
}

}  // namespace vesk_app
