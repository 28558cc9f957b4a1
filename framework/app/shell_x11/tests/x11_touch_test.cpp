#include <gtest/gtest.h>
// After gtest: Xlib defines None.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <optional>

#include "framework/app/shell_x11/tests/x11_shell_fixture.h"
#include "framework/app/shell_x11/x11_touch.h"
#include "framework/platform/linux/x11_errors.h"

namespace vesk_app {
namespace {

TEST(X11Touch, TouchEventsBecomeShellTouchesAndOtherEventsNone) {
  struct Case {
    int xi_type;
    int touch_id;
    std::optional<window_event::Touch> touch;
  };
  const Case cases[] = {
      {XI_TouchBegin, 7, window_event::Touch{TouchPhase::Started, 7, 12.5, 30.25}},
      {XI_TouchUpdate, 7, window_event::Touch{TouchPhase::Moved, 7, 12.5, 30.25}},
      {XI_TouchEnd, 7, window_event::Touch{TouchPhase::Ended, 7, 12.5, 30.25}},
      // Touch ids are 32-bit unsigned on the wire; Xlib hands them over as int.
      {XI_TouchBegin, -1, window_event::Touch{TouchPhase::Started, 4294967295U, 12.5, 30.25}},
      {XI_Motion, 7, std::nullopt},
      {XI_ButtonPress, 1, std::nullopt},
      {XI_TouchOwnership, 7, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xi_type);
    EXPECT_EQ(x11_shell::touch_event_of(c.xi_type, c.touch_id, 12.5, 30.25), c.touch);
  }
}

// Touch selections are exclusive: while one client selects a window's touches for a device, the
// server refuses them to any other. That refusal is how another client sees the shell's selection.
TEST_F(X11Shell, WindowsSelectTheTouchEventsOfEveryMasterDevice) {
  open_loop();
  auto window = *loop_->create_window(ordinary_window_request("main", {100.0, 100.0}, true, false));
  int major = 2;
  int minor = 2;
  ASSERT_EQ(XIQueryVersion(injector_, &major, &minor), Success);
  ASSERT_TRUE(major > 2 || minor >= 2) << "Xvfb speaks XInput 2.2 or later";
  const auto touch_selection_error = [&](Window target) {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_TouchBegin);
    XISetMask(bits, XI_TouchUpdate);
    XISetMask(bits, XI_TouchEnd);
    XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
    vesk_platform::x11::ErrorTrap trap(injector_);
    XISelectEvents(injector_, target, &mask, 1);
    return trap.sync_and_take();
  };
  const Window own = XCreateSimpleWindow(injector_, DefaultRootWindow(injector_), 0, 0, 10, 10, 0, 0, 0);
  EXPECT_EQ(touch_selection_error(own), std::nullopt);
  EXPECT_EQ(touch_selection_error(window->id()), std::optional<unsigned char>{BadAccess});
  XDestroyWindow(injector_, own);
}

}  // namespace
}  // namespace vesk_app
