// Before any X11 header: Xlib's macros (Status, True, False) clash with the host's names.
#include "framework/app/host_window/window_show.h"
#include "framework/app/shell_x11/x11_window_styling.h"
// clang-format off
#include "framework/app/shell_x11/tests/x11_shell_fixture.h"
#include <X11/extensions/Xrandr.h>
// clang-format on

namespace vesk_app {
namespace {

// Two monitors side by side on one screen, 800 × 900 each, with a work area that leaves a 40-pixel
// panel along the bottom. The left monitor is the primary one and is made of the server's output
// (which it replaces as that output's monitor); the right one has no output.
class X11TwoMonitors : public X11Shell {
 protected:
  std::string_view screen_geometry() const override { return "1600x900x24"; }

  void lay_out_monitors() {
    const Window root = DefaultRootWindow(injector_);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(injector_, root);
    ASSERT_NE(resources, nullptr);
    ASSERT_GE(resources->noutput, 1);
    const RROutput output = resources->outputs[0];
    XRRFreeScreenResources(resources);
    add_monitor("left", 0, output);
    add_monitor("right", 800, 0);
    const long area[4] = {0, 0, 1600, 860};
    XChangeProperty(injector_, root, XInternAtom(injector_, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(area), 4);
    // The monitors last as long as the connection that made them: the injector's, open all test.
    XSync(injector_, False);
  }

  void move_pointer(PixelPoint to) {
    XTestFakeMotionEvent(injector_, -1, to.x, to.y, CurrentTime);
    XSync(injector_, False);
  }

 private:
  void add_monitor(const char* name, int x, RROutput output) {
    XRRMonitorInfo* monitor = XRRAllocateMonitor(injector_, output != 0 ? 1 : 0);
    monitor->name = XInternAtom(injector_, name, False);
    monitor->primary = output != 0 ? True : False;
    monitor->x = x;
    monitor->y = 0;
    monitor->width = 800;
    monitor->height = 900;
    monitor->mwidth = 211;
    monitor->mheight = 238;
    if (output != 0) monitor->outputs[0] = output;
    XRRSetMonitor(injector_, DefaultRootWindow(injector_), monitor);
    XRRFreeMonitors(monitor);
  }
};

TEST_F(X11TwoMonitors, TheOverlayIsPlacedOnTheMonitorItsPlacementChooses) {
  lay_out_monitors();
  open_loop();
  ASSERT_EQ(loop_->screens().size(), 2U);
  // The focus is on a window of the right monitor.
  const auto focused = shown_window(ordinary_window_request("main", {200.0, 100.0}, true, false));
  focused->set_outer_position({1100, 300});
  XSetInputFocus(injector_, focused->id(), RevertToParent, CurrentTime);
  XSync(injector_, False);

  WindowSpec overlay;
  overlay.name = "overlay";
  overlay.width = 360;
  overlay.height = 44;
  overlay.visible_at_start = false;
  overlay.overlay = true;
  AppLoop app;
  app.styling = x11_window_styling();
  app.windows.push_back(new_host_window(overlay));

  struct Case {
    const char* what;
    WindowPlacement placement;
    PixelPoint pointer;
    PixelPoint origin;
  };
  const Case cases[] = {
      {"centred on the pointer's monitor, 24 above its work area's bottom",
       {0, 24, WindowAnchor::BottomCenter, ScreenChoice::UnderPointer}, {1200, 400}, {800 + 220, 860 - 44 - 24}},
      {"the same on the first monitor", {0, 24, WindowAnchor::BottomCenter, ScreenChoice::UnderPointer}, {100, 100},
       {220, 792}},
      {"an offset beyond the free space clamps to the far edge",
       {1000, 0, WindowAnchor::TopLeft, ScreenChoice::UnderPointer}, {1200, 400}, {800 + 440, 0}},
      {"a negative offset from the left sits against the left edge",
       {-30, 0, WindowAnchor::TopLeft, ScreenChoice::UnderPointer}, {1200, 400}, {800, 0}},
      {"a negative offset from the right sits against the right edge",
       {-30, 0, WindowAnchor::BottomRight, ScreenChoice::UnderPointer}, {1200, 400}, {800 + 440, 860 - 44}},
      {"the primary monitor whatever the pointer", {0, 24, WindowAnchor::BottomCenter, ScreenChoice::Primary},
       {1200, 400}, {220, 792}},
      {"the monitor of the focused window", {0, 24, WindowAnchor::BottomCenter, ScreenChoice::Main}, {100, 100},
       {1020, 792}},
  };
  for (const Case& c : cases) {
    app.windows[0].spec.placement = c.placement;
    move_pointer(c.pointer);
    // Each show of an overlay places it again, on the screen its placement chooses then.
    const auto shown = show_window(app, 0, *loop_, std::chrono::nanoseconds(0), std::chrono::steady_clock::now());
    ASSERT_TRUE(shown) << shown.error();
    EXPECT_EQ(app.windows[0].native_window->outer_position(), c.origin) << c.what;
  }
}

}  // namespace
}  // namespace vesk_app
