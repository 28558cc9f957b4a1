/*
 * Checks how a window's position is computed, in three layers. The first test gives a frame, a
 * window size and a scale straight to the origin arithmetic, the second picks a screen from a
 * pointer, a main screen and a primary screen, and the third runs both through a fake event loop
 * and reads where the window ended up. The two screens declared here serve the last two tests, and
 * the first uses the second screen's work area as its frame. Expected positions are absolute
 * desktop pixels, so anything on the second screen starts from x 1920.
 */
#include "framework/app/host_window/window_placement.h"

#include <gtest/gtest.h>

#include <cmath>

#include "framework/app/shell/fake_shell.h"

namespace vesk_app {
namespace {

// Two monitors side by side; the second has a 40 px panel along its bottom.
const ShellScreen first_screen{1, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}};
const ShellScreen second_screen{2, {1920, 0, 2560, 1440}, {1920, 0, 2560, 1400}};

// The 360 by 44 window leaves 2200 by 1356 pixels free in this frame, and every expected origin in
// the table follows from that. Offsets are multiplied by the scale and run inwards from the
// anchored edge, then the result is held between 0 and the free space. RightCenter with 10 points
// at 1.5 gives 2200 - 15 = 2185, while BottomRight with 5000 would go below 0 and stops at the
// frame's origin.
TEST(WindowPlacementTest, OriginsForEachAnchorAndClamp) {
  const PixelRect frame{1920, 0, 2560, 1400};
  const PixelSize overlay{360, 44};
  const struct {
    WindowPlacement placement;
    double scale;
    PixelPoint origin;
  } cases[] = {
      // The dictation overlay: centred, its bottom 24 points above the work area's bottom.
      {{0, 24, WindowAnchor::BottomCenter, ScreenChoice::UnderPointer}, 1.0, {1920 + 1100, 1400 - 44 - 24}},
      {{0, 24, WindowAnchor::BottomCenter, ScreenChoice::UnderPointer}, 2.0, {1920 + 1100, 1400 - 44 - 48}},
      {{0, 0, WindowAnchor::Centered, ScreenChoice::Primary}, 1.0, {1920 + 1100, 678}},
      {{5000, 5000, WindowAnchor::TopLeft, ScreenChoice::Primary}, 1.0, {1920 + 2200, 1356}},  // far edges
      {{5000, 5000, WindowAnchor::BottomRight, ScreenChoice::Primary}, 1.0, {1920, 0}},
      {{-30, 10, WindowAnchor::TopLeft, ScreenChoice::Primary}, 1.0, {1920, 10}},  // against the left edge
      {{-30, 10, WindowAnchor::BottomRight, ScreenChoice::Primary}, 1.0, {1920 + 2200, 1346}},  // the right edge
      {{10, 0, WindowAnchor::RightCenter, ScreenChoice::Primary}, 1.5, {1920 + 2185, 678}},
      {{1, 1, WindowAnchor::TopCenter, ScreenChoice::Primary}, 0.5, {1920 + 1100, 0}},  // 0.5 px floors to 0
  };
  for (const auto& c : cases) {
    EXPECT_EQ(placed_origin(c.placement, frame, overlay, c.scale), c.origin)
        << static_cast<int>(c.placement.anchor) << " at scale " << c.scale;
  }
  // A window wider than the screen has negative free space: it sits at the start edge.
  EXPECT_EQ(placed_origin({0, 0, WindowAnchor::Centered, ScreenChoice::Primary}, {0, 0, 100, 100}, {300, 50}, 1.0),
            (PixelPoint{0, 25}));
}

TEST(WindowPlacementTest, ScreenChoice) {
  const struct {
    ScreenChoice choice;
    std::optional<PixelPoint> pointer;
    std::optional<ShellScreen> main;
    std::uint64_t chosen;
    // Kept last with a default, so that rows without a primary monitor can leave it out; those
    // fall back to the first screen in the list.
    std::optional<ShellScreen> primary = std::nullopt;
  } cases[] = {
      {ScreenChoice::UnderPointer, PixelPoint{2000, 700}, std::nullopt, 2},
      {ScreenChoice::UnderPointer, PixelPoint{1920, 0}, std::nullopt, 2},  // the left edge belongs to the second
      {ScreenChoice::UnderPointer, PixelPoint{1000, 1200}, std::nullopt, 1},  // on no screen: the first
      {ScreenChoice::UnderPointer, std::nullopt, std::nullopt, 1},
      {ScreenChoice::Main, std::nullopt, second_screen, 2},
      {ScreenChoice::Main, std::nullopt, std::nullopt, 1},
      {ScreenChoice::Primary, PixelPoint{2000, 700}, second_screen, 1},
      {static_cast<ScreenChoice>(9), PixelPoint{2000, 700}, second_screen, 1},
      {ScreenChoice::Primary, std::nullopt, std::nullopt, 2, second_screen},  // RandR's primary monitor
      {ScreenChoice::UnderPointer, PixelPoint{-5, -5}, std::nullopt, 2, second_screen},
  };
  for (const auto& c : cases) {
    // The middle two members are the main and the primary screen, both optional and of the same
    // type, so swapping them would still compile.
    const auto screen = choose_screen(c.choice, {{first_screen, second_screen}, c.main, c.primary, c.pointer});
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->display_id, c.chosen) << static_cast<int>(c.choice);
  }
  // With no screens there is nothing to fall back to, and the result is empty rather than a
  // made-up screen.
  EXPECT_FALSE(choose_screen(ScreenChoice::Primary, {}));
}

TEST(WindowPlacementTest, PlaceWindowMovesOnlyWithAPlacementOnTheMainThread) {
  FakeEventLoop loop;
  loop.main_queue().mark_main_thread();
  loop.set_screens({first_screen, second_screen});
  // The pointer is on the second screen, so the placement below gives x = 1920 + (2560 - 360) / 2
  // = 3020 and y = 1400 - 44 - 24 = 1332.
  loop.set_pointer(PixelPoint{3000, 10});
  auto created = loop.create_window(overlay_window_request("", {360, 44}));
  ASSERT_TRUE(created);
  const NativeWindow window = *created;

  place_window(loop, window, std::nullopt);
  EXPECT_EQ(window->outer_position(), (PixelPoint{}));
  place_window(loop, window, WindowPlacement{0, 24, WindowAnchor::BottomCenter, ScreenChoice::UnderPointer});
  EXPECT_EQ(window->outer_position(), (PixelPoint{3020, 1332}));
  place_window(loop, nullptr, WindowPlacement{});  // no native window: nothing to do

  // The window keeps its earlier position here, which differs from the origin, so a stray move to
  // (0, 0) would be noticed.
  loop.set_screens({});
  place_window(loop, window, WindowPlacement{});
  EXPECT_EQ(window->outer_position(), (PixelPoint{3020, 1332})) << "no screens leaves the window where it is";
}

}  // namespace
}  // namespace vesk_app
