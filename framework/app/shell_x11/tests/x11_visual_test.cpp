/*
 * Checks which visual the chooser picks for windows with alpha, when the shell's windows really
 * get it, and which pixels stay in a window whose corners are rounded. The first test needs no
 * server: it hands lists of visual descriptions to the chooser. The other two open the shell's
 * loop, create windows through it and read them back over injector_, a second client, so depth,
 * colormap and shape are what the server holds.
 */
#include <gtest/gtest.h>
// After gtest: Xlib defines None.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <optional>
#include <vector>

#include "framework/app/shell_x11/tests/x11_shell_fixture.h"
#include "framework/app/shell_x11/x11_visual.h"
#include "framework/app/shell_x11/x11_window.h"

namespace vesk_app {
namespace {

using x11_shell::VisualCandidate;

TEST(X11Visual, TheFirst32BitTrueColorVisualWithRoomForAlphaIsChosen) {
  // The fields are the visual's id, its depth, its class and its red, green and blue masks; the
  // expected results below name a visual by that id.
  const VisualCandidate rgb24{0x21, 24, TrueColor, 0xFF0000, 0xFF00, 0xFF};
  const VisualCandidate argb{0x40, 32, TrueColor, 0xFF0000, 0xFF00, 0xFF};
  const VisualCandidate argb_later{0x41, 32, TrueColor, 0xFF0000, 0xFF00, 0xFF};
  // Depth and masks equal those of argb, so the class alone must rule this one out.
  const VisualCandidate direct32{0x42, 32, DirectColor, 0xFF0000, 0xFF00, 0xFF};
  // 32 bits, but the colour takes the top byte: no alpha channel is left.
  const VisualCandidate colour_in_top_byte{0x43, 32, TrueColor, 0xFF000000, 0xFF0000, 0xFF00};
  struct Case {
    std::vector<VisualCandidate> candidates;
    std::optional<unsigned long> chosen;
  };
  // The second row puts two unfit 32-bit visuals in front: a choice by depth alone would give 0x42
  // where 0x41 is expected. The first row holds two fit ones, so the order decides.
  const Case cases[] = {
      {{rgb24, argb, argb_later}, 0x40},
      {{direct32, colour_in_top_byte, argb_later}, 0x41},
      {{rgb24}, std::nullopt},
      {{direct32, colour_in_top_byte}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(x11_shell::argb_visual_of(c.candidates), c.chosen);
}

// With a compositor a transparent window gets an ARGB visual and a colormap of its own; without
// one the server would show its transparent pixels black, so it gets the screen's default.
TEST_F(X11Shell, TransparentWindowsGetAnArgbVisualOnlyWhileACompositorRuns) {
  open_loop();
  const int screen = DefaultScreen(injector_);
  for (const bool compositor : {true, false}) {
    SCOPED_TRACE(compositor ? "with a compositor" : "without a compositor");
    std::optional<CompositorStandIn> stand_in;
    if (compositor) stand_in.emplace(injector_);
    EXPECT_EQ(x11_shell::compositing_manager_runs(injector_, screen), compositor);
    auto transparent = *loop_->create_window(ordinary_window_request("clear", {100.0, 100.0}, true, true));
    auto overlay = *loop_->create_window(overlay_window_request("overlay", {100.0, 30.0}));
    auto opaque = *loop_->create_window(ordinary_window_request("main", {100.0, 100.0}, true, false));
    for (const auto& window : {transparent, overlay}) {
      XWindowAttributes attributes{};
      ASSERT_NE(XGetWindowAttributes(injector_, window->id(), &attributes), 0);
      EXPECT_EQ(attributes.depth, compositor ? 32 : DefaultDepth(injector_, screen));
      // A colormap belongs to one visual. The screen's default one does not fit a 32-bit visual
      // that differs from the default, and creating the window with it would fail with BadMatch.
      EXPECT_EQ(attributes.colormap != DefaultColormap(injector_, screen), compositor);
      EXPECT_EQ(std::dynamic_pointer_cast<x11_shell::X11Window>(window)->has_alpha_visual(), compositor);
    }
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(injector_, opaque->id(), &attributes), 0);
    EXPECT_EQ(attributes.depth, DefaultDepth(injector_, screen));
    EXPECT_EQ(XVisualIDFromVisual(attributes.visual), XVisualIDFromVisual(DefaultVisual(injector_, screen)));
    EXPECT_FALSE(std::dynamic_pointer_cast<x11_shell::X11Window>(opaque)->has_alpha_visual());
    // A window of either depth maps and reports its size like any other.
    transparent->set_visible(true);
    run_until([](const Events& e) { return !window_events_of<window_event::Resized>(e).empty(); });
    EXPECT_TRUE(transparent->is_visible());
  }
}

// The server describes the bounding region as rectangles relative to the window's origin, and the
// point is inside when one of them holds it. Right and bottom edges are exclusive: x 0 with width
// 300 holds 299 but not 300. A window without a shape of its own reports its full rectangle, so
// uncut corners count as inside.
bool shape_holds(Display* display, Window window, int x, int y) {
  int count = 0;
  int ordering = 0;
  XRectangle* rectangles = XShapeGetRectangles(display, window, ShapeBounding, &count, &ordering);
  bool inside = false;
  for (int i = 0; i < count; ++i) {
    const XRectangle& r = rectangles[i];
    inside = inside || (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height);
  }
  if (rectangles != nullptr) XFree(rectangles);
  return inside;
}

// Rounded corners are cut from the window's outline, and the cut follows a change of size.
TEST_F(X11Shell, RoundedCornersAreCutFromTheWindowAtEverySize) {
  open_loop();
  auto window = *loop_->create_window(overlay_window_request("overlay", {200.0, 44.0}));
  auto* x11 = dynamic_cast<x11_shell::X11Window*>(window.get());
  ASSERT_NE(x11, nullptr);
  x11->round_corners(22.0F);
  // The corners were set at width 200. At scale 1 an outline left at that width would miss the
  // point at x 297 below, so the test fails unless the cut is made again.
  window->set_content_size({300.0, 44.0});
  XSync(injector_, False);
  const int width = static_cast<int>(x11_shell::pixel_size_of({300.0, 44.0}, window->scale_factor()).width);
  const int height = static_cast<int>(x11_shell::pixel_size_of({300.0, 44.0}, window->scale_factor()).height);
  const Window id = window->id();
  struct Point {
    int x;
    int y;
    bool inside;
  };
  // At scale 1 the window is 300 by 44 pixels and the radius of 22 is half its height, so both
  // ends are half circles: (2, 22) is still inside on the middle row, while (0, 0) is cut away.
  const Point points[] = {
      {0, 0, false},          {width - 1, 0, false},          {0, height - 1, false},
      {width - 1, height - 1, false}, {width / 2, height / 2, true}, {width / 2, 0, true},
      {2, height / 2, true},  {width - 3, height / 2, true},
  };
  for (const Point& point : points) {
    EXPECT_EQ(shape_holds(injector_, id, point.x, point.y), point.inside) << point.x << ", " << point.y;
  }
}

}  // namespace
}  // namespace vesk_app
