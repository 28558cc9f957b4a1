#include <gtest/gtest.h>
// After gtest: Xlib defines None.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

#include "framework/app/shell_x11/tests/x11_shell_fixture.h"

namespace vesk_app {

// What a window manager reads of a window is read back here as another client would; Xvfb runs no
// manager, so the properties are all there is to see.
namespace {

TEST_F(X11Shell, TheOverlayAsksForNoDecorationsAndToStayAbove) {
  open_loop();
  auto ordinary = *loop_->create_window(ordinary_window_request("main", {100.0, 100.0}, true, false));
  auto overlay = *loop_->create_window(overlay_window_request("overlay", {100.0, 30.0}));
  const Atom motif = XInternAtom(injector_, "_MOTIF_WM_HINTS", False);
  const auto above = static_cast<long>(XInternAtom(injector_, "_NET_WM_STATE_ABOVE", False));
  // Flags: decorations given; decorations: none.
  EXPECT_EQ(longs_of(injector_, overlay->id(), "_MOTIF_WM_HINTS", motif), (std::vector<long>{2, 0, 0, 0, 0}));
  EXPECT_EQ(longs_of(injector_, overlay->id(), "_NET_WM_STATE", XA_ATOM), std::vector<long>{above});
  EXPECT_TRUE(longs_of(injector_, ordinary->id(), "_MOTIF_WM_HINTS", motif).empty());
  EXPECT_TRUE(longs_of(injector_, ordinary->id(), "_NET_WM_STATE", XA_ATOM).empty());
}

TEST_F(X11Shell, AWindowIsMiniaturisedWhileItsWmStateIsIconic) {
  open_loop();
  auto window = shown_window(ordinary_window_request("main", {100.0, 100.0}, true, false));
  EXPECT_FALSE(window->is_miniaturised());
  const Atom wm_state = XInternAtom(injector_, "WM_STATE", False);
  // The manager's WM_STATE: the state, then the icon window.
  const auto set_state = [&](long state) {
    const long value[2] = {state, 0};
    XChangeProperty(injector_, window->id(), wm_state, wm_state, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value), 2);
    XSync(injector_, False);
  };
  set_state(IconicState);
  EXPECT_TRUE(window->is_miniaturised());
  set_state(NormalState);
  EXPECT_FALSE(window->is_miniaturised());
  set_state(IconicState);
  XDeleteProperty(injector_, window->id(), wm_state);
  XSync(injector_, False);
  EXPECT_FALSE(window->is_miniaturised());
}

}  // namespace
}  // namespace vesk_app
