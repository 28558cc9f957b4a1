/*
 * Checks how XInput2 pointer events become the shell's window events, first on hand-built events
 * without a display and then on a real server. BuiltEvent fakes the structure Xlib would deliver,
 * and ScrollValuators turns it into clicks, moves and wheel lines. Scrolling depends on state: an
 * axis reports running totals, so a wheel event is the difference from a remembered baseline, and
 * the order of the steps matters. The last test sends input through XTest and counts what reaches
 * the window.
 */
#include <gtest/gtest.h>
// After gtest: Xlib defines None.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "framework/app/shell_x11/tests/x11_shell_fixture.h"
#include "framework/app/shell_x11/x11_pointer_xi2.h"

namespace vesk_app {
namespace {

using window_event::CursorMoved;
using window_event::LineDelta;
using window_event::MouseInput;
using window_event::MouseWheel;

// An event names two devices: deviceid is the one it is delivered for, here kMaster, and sourceid
// is the physical one behind it, here kMouse. Axes are registered under the first, while the
// baselines also depend on the second.
constexpr int kMaster = 2;
constexpr int kMouse = 11;

// An XI2 device event as Xlib hands it over; the valuator values sit packed in mask order.
struct BuiltEvent {
  // Two bytes hold the bits of valuators 0 to 15. The event points into this array and into
  // values, so a built event is good only while this object lives and until of() runs again.
  std::array<unsigned char, 2> mask{};
  std::vector<double> values;
  XIDeviceEvent event{};

  const XIDeviceEvent& of(int type, int detail, int flags, std::vector<std::pair<int, double>> valuators,
                          int source = kMouse, int device = kMaster) {
    mask = {};
    values.clear();
    // XI2 stores one value per set bit, in ascending bit order, so callers must list valuators by
    // rising number. For {2, 15.0} and {3, 1180.0}, bits 2 and 3 are set and values holds 15.0,
    // 1180.0.
    for (const auto& [number, value] : valuators) {
      XISetMask(mask.data(), number);
      values.push_back(value);
    }
    event = XIDeviceEvent{};
    event.evtype = type;
    event.deviceid = device;
    event.sourceid = source;
    event.detail = detail;
    event.flags = flags;
    // The position is fixed here and does not follow valuators 0 and 1. That is why a step that
    // passes 11.0 and 21.0 for them still expects a move to 10.5, 20.25.
    event.event_x = 10.5;
    event.event_y = 20.25;
    event.valuators = XIValuatorState{static_cast<int>(mask.size()), mask.data(), values.data()};
    return event;
  }
};

TEST(X11PointerXi2, ButtonsShareTheCoreNumberingAndEmulatedWheelPressesCountNothing) {
  struct Case {
    int type;
    int button;
    int flags;
    std::vector<WindowEvent> events;
  };
  // Buttons 2 and 3 swap into 2 and 1, 8 and 9 become 3 and 4, and 12 keeps its number. Presses of
  // 4 to 7 are wheel lines, whose releases add nothing. A touch event gives nothing even with a
  // button number in its detail.
  const Case cases[] = {
      {XI_ButtonPress, 1, 0, {MouseInput{0, true}}},
      {XI_ButtonRelease, 1, 0, {MouseInput{0, false}}},
      {XI_ButtonPress, 2, 0, {MouseInput{2, true}}},
      {XI_ButtonPress, 3, 0, {MouseInput{1, true}}},
      {XI_ButtonRelease, 8, 0, {MouseInput{3, false}}},
      {XI_ButtonPress, 9, 0, {MouseInput{4, true}}},
      {XI_ButtonPress, 12, 0, {MouseInput{12, true}}},
      // Only the wheel's emulated presses shadow another event.
      {XI_ButtonPress, 1, XIPointerEmulated, {MouseInput{0, true}}},
      {XI_ButtonPress, 4, 0, {MouseWheel{LineDelta{0.0F, -1.0F}}}},
      {XI_ButtonPress, 5, 0, {MouseWheel{LineDelta{0.0F, 1.0F}}}},
      {XI_ButtonPress, 6, 0, {MouseWheel{LineDelta{-1.0F, 0.0F}}}},
      {XI_ButtonPress, 7, 0, {MouseWheel{LineDelta{1.0F, 0.0F}}}},
      {XI_ButtonRelease, 5, 0, {}},
      {XI_ButtonPress, 4, XIPointerEmulated, {}},
      {XI_ButtonPress, 5, XIPointerEmulated, {}},
      {XI_ButtonPress, 7, XIPointerEmulated, {}},
      {XI_ButtonRelease, 5, XIPointerEmulated, {}},
      {XI_TouchBegin, 5, 0, {}},
  };
  // No axes are set, so these results come from the button number and flags alone.
  x11_shell::ScrollValuators valuators;
  BuiltEvent built;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " button " << c.button << " flags " << c.flags);
    EXPECT_EQ(valuators.events_of(built.of(c.type, c.button, c.flags, {})), c.events);
  }
}

TEST(X11PointerXi2, ScrollClassesBecomeAxesOfTheirValuators) {
  XIValuatorClassInfo x{XIValuatorClass, kMouse, 0, 0, 0.0, 1000.0, 0.0, 1, XIModeRelative};
  XIButtonClassInfo buttons{XIButtonClass, kMouse, 0, nullptr, {}};
  XIScrollClassInfo vertical{XIScrollClass, kMouse, 3, XIScrollTypeVertical, 120.0, XIScrollFlagPreferred};
  XIScrollClassInfo horizontal{XIScrollClass, kMouse, 2, XIScrollTypeHorizontal, -15.0, 0};
  // The XI2 class structures begin with the same type and source fields, so a reader can check the
  // type through the common pointer before casting to the full structure.
  const XIAnyClassInfo* classes[] = {reinterpret_cast<const XIAnyClassInfo*>(&x),
                                     reinterpret_cast<const XIAnyClassInfo*>(&buttons),
                                     reinterpret_cast<const XIAnyClassInfo*>(&vertical),
                                     reinterpret_cast<const XIAnyClassInfo*>(&horizontal)};
  // Axes come out in the order of the classes, and a negative increment keeps its sign.
  EXPECT_EQ(x11_shell::scroll_axes_of(classes, 4),
            (std::vector<x11_shell::ScrollAxis>{{3, false, 120.0}, {2, true, -15.0}}));
  // With a count of 2 the list ends before the scroll classes, leaving only a position valuator
  // and buttons, neither of which is an axis.
  EXPECT_TRUE(x11_shell::scroll_axes_of(classes, 2).empty());
}

// One device's motion in order: valuators 0 and 1 are the position, 2 scrolls horizontally 15 a
// line and 3 vertically 120 a line (a high-resolution wheel).
TEST(X11PointerXi2, ScrollValuatorsGiveLinesOfTheirChangeAfterABaseline) {
  enum class Before { Nothing, PointerEntered, DeviceChanged };
  struct Step {
    const char* what;
    std::vector<std::pair<int, double>> valuators;
    std::vector<WindowEvent> events;
    int flags = 0;
    int source = kMouse;
    int device = kMaster;
    Before before = Before::Nothing;
  };
  const auto moved = CursorMoved{10.5, 20.25};
  // With 120 a line, 1000 is only the baseline, 1060 gives 60 / 120 = 0.5 and 940 gives -120 / 120
  // = -1. An emulated event reports nothing yet still moves the baseline: after 1300, a total of
  // 1420 is one line, not two. An event carrying only scroll valuators is no cursor move, but on a
  // device without axes valuator 3 is an ordinary one and the motion counts as a move.
  const Step steps[] = {
      {"a move", {{0, 10.5}, {1, 20.25}}, {moved}},
      {"a first value", {{3, 1000.0}}, {}},
      {"half a notch", {{3, 1060.0}}, {MouseWheel{LineDelta{0.0F, 0.5F}}}},
      {"a notch back", {{3, 940.0}}, {MouseWheel{LineDelta{0.0F, -1.0F}}}},
      {"a first horizontal value", {{2, 30.0}}, {}},
      {"both axes at once", {{2, 15.0}, {3, 1180.0}}, {MouseWheel{LineDelta{-1.0F, 2.0F}}}},
      {"an unchanged total", {{3, 1180.0}}, {}},
      {"the shadow of a wheel button", {{3, 1300.0}}, {}, XIPointerEmulated},
      {"the next notch counts from the shadow", {{3, 1420.0}}, {MouseWheel{LineDelta{0.0F, 1.0F}}}},
      {"moving and scrolling", {{0, 11.0}, {1, 21.0}, {3, 1540.0}}, {moved, MouseWheel{LineDelta{0.0F, 1.0F}}}},
      {"back over the window", {{3, 5000.0}}, {}, 0, kMouse, kMaster, Before::PointerEntered},
      {"after entering", {{3, 5030.0}}, {MouseWheel{LineDelta{0.0F, 0.25F}}}},
      {"another slave's total", {{3, 9000.0}}, {}, 0, kMouse + 1},
      {"the other slave scrolls", {{3, 9120.0}}, {MouseWheel{LineDelta{0.0F, 1.0F}}}, 0, kMouse + 1},
      {"after a device change", {{3, 200.0}}, {}, 0, kMouse + 1, kMaster, Before::DeviceChanged},
      {"the changed device scrolls", {{3, 320.0}}, {MouseWheel{LineDelta{0.0F, 1.0F}}}, 0, kMouse + 1},
      {"a device without scroll axes", {{3, 500.0}}, {moved}, 0, kMouse, kMaster + 1},
  };
  // One object lives through all the steps, so each result depends on the totals left by those
  // before it.
  x11_shell::ScrollValuators valuators;
  const std::vector<x11_shell::ScrollAxis> axes{{2, true, 15.0}, {3, false, 120.0}};
  valuators.set_axes(kMaster, axes);
  valuators.set_axes(kMaster + 1, {});
  BuiltEvent built;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.before == Before::PointerEntered) valuators.reset_baselines();
    // Setting the same axes again also forgets the baseline. Otherwise the fall from 9120 to 200
    // would come out as a long scroll backwards.
    if (step.before == Before::DeviceChanged) valuators.set_axes(kMaster, axes);
    EXPECT_EQ(valuators.events_of(built.of(XI_Motion, 0, step.flags, step.valuators, step.source, step.device)),
              step.events);
  }
}

// On a real server the shell's windows select XI2 pointer events, which replace the core ones:
// each click and move arrives once, and one wheel notch scrolls one line though the server may
// also emulate smooth scrolling from it.
TEST_F(X11Shell, ClicksMovesAndAWheelNotchArriveOnceThroughXInput2) {
  open_loop();
  auto window = shown_window(ordinary_window_request("main", {100.0, 100.0}, true, false));
  const PixelPoint origin = window->outer_position();
  // XTest takes screen coordinates, so the window's origin is added. The window then reports this
  // move as 10, 10.
  XTestFakeMotionEvent(injector_, -1, origin.x + 10, origin.y + 10, CurrentTime);
  XTestFakeButtonEvent(injector_, 1, True, CurrentTime);
  XTestFakeButtonEvent(injector_, 1, False, CurrentTime);
  XTestFakeButtonEvent(injector_, 5, True, CurrentTime);
  XTestFakeButtonEvent(injector_, 5, False, CurrentTime);
  // The last move marks the end: the server delivers one device's events in order.
  XTestFakeMotionEvent(injector_, -1, origin.x + 30, origin.y + 20, CurrentTime);
  XSync(injector_, False);
  const CursorMoved last{30.0, 20.0};
  // Waiting for the final position rather than a number of events lets any duplicate arrive first
  // and fail the exact comparisons below.
  const Events events = run_until([&](const Events& e) {
    const auto moves = window_events_of<CursorMoved>(e);
    return !moves.empty() && moves.back() == last;
  });
  EXPECT_EQ(window_events_of<CursorMoved>(events), (std::vector<CursorMoved>{{10.0, 10.0}, last}));
  EXPECT_EQ(window_events_of<MouseInput>(events), (std::vector<MouseInput>{{0, true}, {0, false}}));
  EXPECT_EQ(window_events_of<MouseWheel>(events), (std::vector<MouseWheel>{{LineDelta{0.0F, 1.0F}}}));
}

}  // namespace
}  // namespace vesk_app
