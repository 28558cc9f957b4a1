// Before any X11 header: Xlib's macros (Status, True, False) clash with the host's names.
#include "framework/app/host_window/window_show.h"
#include "framework/app/shell_x11/x11_window_styling.h"
// clang-format off
#include "framework/app/shell_x11/tests/x11_shell_fixture.h"
#include <X11/extensions/shape.h>
// clang-format on

#include <algorithm>

namespace vesk_app {
namespace {

using X11OverlayPanel = X11Shell;

// The fixture's longs_of supplies the property's items as longs, and an atom is one such item, so
// a cast for each is enough. The list keeps the property's order.
std::vector<Atom> atoms_of(Display* display, Window window, const char* name) {
  std::vector<Atom> atoms;
  for (long value : longs_of(display, window, name, XA_ATOM)) atoms.push_back(static_cast<Atom>(value));
  return atoms;
}

// Counts the rectangles of the window's input shape as the server reports them. An empty region
// gives 0, which means clicks pass through, and an unrestricted window gives 1, its whole bounds.
// Xlib returns a null list when there are no rectangles, so only a non-null one is freed. The
// ordering is an output the call insists on and is not used.
int input_rectangles(Display* display, Window window) {
  int count = 0;
  int ordering = 0;
  XRectangle* rectangles = XShapeGetRectangles(display, window, ShapeInput, &count, &ordering);
  if (rectangles != nullptr) XFree(rectangles);
  return count;
}

TEST_F(X11OverlayPanel, AnOverlayBecomesAPanelThatNeverTakesTheFocus) {
  open_loop();
  WindowSpec overlay;
  overlay.name = "overlay";
  overlay.width = 360;
  overlay.height = 44;
  overlay.visible_at_start = false;
  overlay.overlay = true;  // click-through from the start
  overlay.placement = WindowPlacement{0, 24, WindowAnchor::BottomCenter, ScreenChoice::UnderPointer};
  WindowSpec settings;
  settings.name = "w";
  settings.width = 200;
  settings.height = 100;
  settings.visible_at_start = false;
  // This second window is no overlay. It asks for a material, so that showing it takes the path
  // that prints the warning checked at the end.
  settings.backdrop = BackdropStyle::Hud;

  AppLoop app;
  app.styling = x11_window_styling();
  app.windows.push_back(new_host_window(overlay));
  app.windows.push_back(new_host_window(settings));

  // Read before anything is shown, because the test compares the focus before and after the
  // overlay appears.
  Window focus_before = 0;
  int revert = 0;
  XGetInputFocus(injector_, &focus_before, &revert);
  std::expected<void, std::string> shown;
  std::expected<void, std::string> backdrop_shown;
  // The capture has to span the showing of both windows, since the warning is printed there.
  testing::internal::CaptureStderr();
  // The first callback decides when to stop and the second does the showing. The overlay has no
  // native window until it is shown, so the condition tests the pointer before asking about
  // visibility.
  run_until(
      [&](const Events&) { return app.windows[0].native_window && app.windows[0].native_window->is_visible(); },
      [&](ShellEventLoop& loop) {
        shown = show_window(app, 0, loop, std::chrono::nanoseconds(0), std::chrono::steady_clock::now());
        backdrop_shown = show_window(app, 1, loop, std::chrono::nanoseconds(0), std::chrono::steady_clock::now());
      });
  const std::string warnings = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(shown) << shown.error();
  ASSERT_TRUE(backdrop_shown) << backdrop_shown.error();

  const auto id = static_cast<Window>(app.windows[0].native_window->id());
  XSync(injector_, False);
  EXPECT_EQ(atoms_of(injector_, id, "_NET_WM_WINDOW_TYPE"),
            std::vector<Atom>{XInternAtom(injector_, "_NET_WM_WINDOW_TYPE_NOTIFICATION", False)});
  const auto states = atoms_of(injector_, id, "_NET_WM_STATE");
  // The property may hold further states, so these four are looked for one by one rather than
  // compared as a whole list.
  for (const char* state : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                            "_NET_WM_STATE_SKIP_PAGER"}) {
    EXPECT_NE(std::find(states.begin(), states.end(), XInternAtom(injector_, state, False)), states.end()) << state;
  }
  XWMHints* hints = XGetWMHints(injector_, id);
  ASSERT_NE(hints, nullptr);
  // The input field means something only when this flag is set. Input False together with no
  // WM_TAKE_FOCUS protocol tells a window manager that the window never wants the keyboard focus.
  EXPECT_TRUE(hints->flags & InputHint);
  EXPECT_EQ(hints->input, False);
  XFree(hints);
  Atom* protocols = nullptr;
  int protocol_count = 0;
  ASSERT_TRUE(XGetWMProtocols(injector_, id, &protocols, &protocol_count));
  for (int i = 0; i < protocol_count; ++i) EXPECT_NE(protocols[i], XInternAtom(injector_, "WM_TAKE_FOCUS", False));
  XFree(protocols);

  Window focus_after = 0;
  XGetInputFocus(injector_, &focus_after, &revert);
  EXPECT_EQ(focus_after, focus_before) << "the overlay was shown without taking the focus";
  // Fully opaque after a zero fade; Xlib hands 32-bit items back sign-extended.
  const auto opacity = longs_of(injector_, id, "_NET_WM_WINDOW_OPACITY", XA_CARDINAL);
  ASSERT_EQ(opacity.size(), 1U);
  // Where long has 64 bits, a full opacity of 0xFFFFFFFF arrives as -1, and the mask brings it
  // back to 0xFFFFFFFF.
  EXPECT_EQ(static_cast<unsigned long>(opacity[0]) & 0xFFFFFFFFUL, 0xFFFFFFFFUL);

  EXPECT_EQ(input_rectangles(injector_, id), 0) << "click-through: no input region";
  app.styling->set_click_through(app.windows[0].native_window, false);
  // A round trip on the shell's own connection: the server has handled the shape change before
  // the injector asks for the region.
  (void)app.windows[0].native_window->is_visible();
  EXPECT_EQ(input_rectangles(injector_, id), 1) << "the whole window takes input again";

  // X11 has no blur material: the backdrop window stays opaque and says so.
  EXPECT_NE(warnings.find("vesk: window `w`: window material Hud is unavailable: the window has no AppKit view; "
                          "the window stays opaque\n"),
            std::string::npos)
      << warnings;
  EXPECT_EQ(app.windows[1].present_mode, kPresentModeOpaque);
  EXPECT_EQ(app.windows[0].present_mode, kPresentModeTranslucent);
}

}  // namespace
}  // namespace vesk_app
