/*
 * Runs the window queries against a fake event loop, whose windows take on whatever scale, display
 * and front order a test sets. Each query test first marks its own thread as main on the queue it
 * uses, then reads state back through the native handle that create_window returned. The other
 * tests call plain functions that need no window: the accessibility record, rounding, anchored
 * origins, material names and the key code table.
 */
#include "framework/app/shell/window_queries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "framework/app/shell/fake_shell.h"
#include "framework/app/shell/key_code_names.h"

namespace vesk_app {
namespace {

// One row of window state and the complete geometry it must give. The content is in points and
// goes into the creation request; scale and display are set on the fake afterwards.
struct GeometryCase {
  const char* name;
  PointSize content;
  double scale;
  std::optional<std::uint64_t> display;
  WindowGeometry expected;
};

// Sizes are content times scale, so 360 x 44 points at 2.0 give 720 x 88 pixels. The three bad
// scales all count as 1.0 and leave 10 x 10 unchanged, while 1e12 points stop at the u32 maximum
// instead of overflowing.
TEST(WindowQueries, GeometryFollowsContentScaleAndDisplay) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const GeometryCase cases[] = {
      {"retina", {360.0, 44.0}, 2.0, 1, {2.0, 60.0, 720, 88, true}},
      {"half away from zero", {100.5, 20.0}, 1.0, 1, {1.0, 60.0, 101, 20, true}},
      {"screen gone", {360.0, 44.0}, 2.0, std::nullopt, {2.0, 0.0, 720, 88, true}},
      {"display without a rate", {10.0, 10.0}, 1.0, 7, {1.0, 0.0, 10, 10, true}},
      {"zero scale", {10.0, 10.0}, 0.0, 1, {1.0, 60.0, 10, 10, true}},
      {"negative scale", {10.0, 10.0}, -1.0, 1, {1.0, 60.0, 10, 10, true}},
      {"NaN scale", {10.0, 10.0}, nan, 1, {1.0, 60.0, 10, 10, true}},
      {"huge content clamps", {1e12, 1.0}, 1.0, 1, {1.0, 60.0, 4294967295U, 1, true}},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEventLoop loop;
    loop.main_queue().mark_main_thread();
    // Only display 1 gets a rate, 60,000 millihertz or 60.0 Hz. Display 7 stays without one, which
    // is how its row reaches a refresh of 0.0.
    loop.set_display_rate(1, 60000);
    auto created = loop.create_window(ordinary_window_request("w", c.content, true, false));
    ASSERT_TRUE(created.has_value());
    // This is the window just created, so what is set on it shows through the native handle below.
    auto window = loop.windows().front();
    window->set_scale(c.scale);
    window->set_display(c.display);
    const NativeWindow native = *created;
    EXPECT_EQ(query_window_geometry(loop.main_queue(), native), c.expected);
    // The single-value queries must agree with the full record, so they are held to the same
    // expected row.
    EXPECT_EQ(backing_scale(loop.main_queue(), native), c.expected.scale);
    EXPECT_EQ(content_size_px(loop.main_queue(), native), (PixelSize{c.expected.width_px, c.expected.height_px}));
    // A row expecting 0.0 Hz stands for an unknown rate, whether the display or only its rate is
    // absent.
    EXPECT_EQ(display_refresh(loop.main_queue(), native).known, c.expected.refresh_hz > 0.0);
  }
}

TEST(WindowQueries, MissingWindowGivesNeutralValuesAndWindowTestsFollowTheWindow) {
  MainQueue queue;
  queue.mark_main_thread();
  const NativeWindow none;
  EXPECT_EQ(query_window_geometry(queue, none), WindowGeometry{});
  EXPECT_FALSE(query_window_geometry(queue, none).valid);
  EXPECT_EQ(display_of(queue, none), std::nullopt);
  EXPECT_EQ(display_refresh(queue, none), DisplayRefresh{});
  EXPECT_EQ(native_window_id(queue, none), 0U);
  EXPECT_FALSE(window_is_visible(queue, none));
  EXPECT_FALSE(window_is_key(queue, none));

  FakeEventLoop loop;
  loop.main_queue().mark_main_thread();
  const NativeWindow window = *loop.create_window(overlay_window_request("overlay", {360.0, 44.0}));
  auto fake = loop.windows().front();
  // A new overlay is neither visible nor key; order_front(true) makes it both.
  EXPECT_FALSE(window_is_visible(loop.main_queue(), window));
  EXPECT_FALSE(window_is_key(loop.main_queue(), window));
  fake->order_front(true);
  EXPECT_TRUE(window_is_visible(loop.main_queue(), window));
  EXPECT_TRUE(window_is_key(loop.main_queue(), window));
  EXPECT_EQ(native_window_id(loop.main_queue(), window), fake->id());
  // A negative x must come back unchanged, since a position is signed.
  set_outer_position_on_main(loop.main_queue(), window, {-5, 40});
  EXPECT_EQ(outer_position_on_main(loop.main_queue(), window), (PixelPoint{-5, 40}));
  fake->set_scale(2.0);
  EXPECT_EQ(inner_size_on_main(loop.main_queue(), window), (PixelSize{720, 88}));
}

TEST(WindowQueries, AccessibilityEnvironmentCopiesTheRecordWithTheNextRevision) {
  HostEnvironment environment;
  // With no revision recorded the result is 1. Below, a recorded 4 gives 5, and the 9 stored under
  // another key has no effect.
  EXPECT_EQ(read_accessibility_environment(environment).revision, 1U);
  environment.accessibility = {"more_contrast", true, false, true};
  environment.revisions["accessibility"] = 4;
  environment.revisions["locale"] = 9;
  EXPECT_EQ(read_accessibility_environment(environment),
            (AccessibilityEnvironment{"more_contrast", {1, 0, 1}, 5}));
}

TEST(WindowQueries, RoundingIsHalfAwayFromZeroAndClamped) {
  EXPECT_EQ(round_to_i32(-2.5), -3);
  EXPECT_EQ(round_to_i32(2.5), 3);
  EXPECT_EQ(round_to_i32(1e20), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(round_to_i32(-1e20), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(round_to_i32(std::nan("")), 0);
  // Negative input clamps to 0 here, where the signed version would keep -3.
  EXPECT_EQ(round_to_u32(-3.0), 0U);
  EXPECT_EQ(round_to_u32(std::nan("")), 0U);
}

struct AnchorCase {
  std::uint8_t anchor;
  PixelRect old_rect;
  PixelSize new_size;
  PixelPoint expected;
};

TEST(AnchoredOrigin, KeepsTheAnchorPointInPlace) {
  // Most rows start from this rectangle, whose right edge is at 460 and bottom edge at 544. Anchor
  // 8 with 400 x 60 gives {60, 484}, which ends at 460 and 544 again. The last row shrinks
  // instead: half of 20 and half of 4 move the origin inward to {110, 502}.
  const PixelRect bar{100, 500, 360, 44};
  const AnchorCase cases[] = {
      // Bottom centre, 360 x 44 growing to 400 x 60: x moves left by 20, y up by 16.
      {2, bar, {400, 60}, {80, 484}},
      // An odd difference of -3 rounds toward negative infinity.
      {0, {10, 10, 100, 100}, {103, 100}, {8, 10}},
      {1, bar, {400, 60}, {80, 500}},
      {3, bar, {400, 60}, {100, 492}},
      {4, bar, {400, 60}, {60, 492}},
      {5, bar, {400, 60}, {100, 500}},
      {6, bar, {400, 60}, {60, 500}},
      {7, bar, {400, 60}, {100, 484}},
      {8, bar, {400, 60}, {60, 484}},
      {0, bar, {340, 40}, {110, 502}},
  };
  for (const AnchorCase& c : cases) {
    // The cast makes the trace print a number; a std::uint8_t would be streamed as a character.
    SCOPED_TRACE(static_cast<int>(c.anchor));
    EXPECT_EQ(anchored_origin(c.anchor, c.old_rect, c.new_size), c.expected);
  }
}

TEST(WindowMaterialNames, AreTheDebugTexts) {
  EXPECT_EQ(window_material_name(WindowMaterial::Window), "Window");
  EXPECT_EQ(window_material_name(WindowMaterial::UnderWindow), "UnderWindow");
  EXPECT_EQ(window_material_name(WindowMaterial::Hud), "Hud");
}

TEST(KeyCodeNames, IndexIsTheCode) {
  // With 194 names the last valid code is 193. Code 194 gives an empty name and an unknown name
  // gives no code, so neither lookup fails hard.
  EXPECT_EQ(kKeyCodeNames.size(), 194U);
  EXPECT_EQ(key_code_name(0), "Backquote");
  EXPECT_EQ(key_code_named("KeyA"), 19);
  EXPECT_EQ(key_code_named("SuperLeft"), 58);
  EXPECT_EQ(key_code_name(193), "F35");
  EXPECT_EQ(key_code_name(194), "");
  EXPECT_EQ(key_code_named("Nope"), std::nullopt);
}

}  // namespace
}  // namespace vesk_app
