// Dashed lines are split only where they can show: a line partly off the target draws the pixels it
// drew when split over its whole length, and lines of any length or width cost what their visible
// part costs.
#include <gtest/gtest.h>


#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/paint/software/software_canvas.h"
#include "framework/paint/software/tests/canvas_fixtures.h"
#include "framework/testing/limited_child.h"

namespace vesk_paint::software {
namespace {

using testing::kBlack;
using testing::transparent_canvas;
using vesk_ui::PaintOp;

SoftwareCanvas drawn(std::uint32_t w, std::uint32_t h, const PaintOp::Line& line) {
  SoftwareCanvas canvas = transparent_canvas(w, h);
  const std::vector<PaintOp> ops{PaintOp{line}};
  canvas.draw_ops(ops);
  return canvas;
}

// The top-left w x h pixels of `canvas`.
std::vector<std::uint8_t> corner(const SoftwareCanvas& canvas, std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> pixels;
  for (std::uint32_t y = 0; y < h; ++y) {
    const auto row = canvas.pixels.begin() + static_cast<std::ptrdiff_t>((std::size_t{y} * canvas.width) * 4);
    pixels.insert(pixels.end(), row, row + static_cast<std::ptrdiff_t>(w) * 4);
  }
  return pixels;
}

TEST(LineDashes, APartlyVisibleLineDrawsWhatTheWholeLineDraws) {
  struct Case {
    const char* what;
    PaintOp::Line line;
    std::uint32_t whole_width;  // wide enough for the whole line to lie on the target
  };
  constexpr vesk_math::Srgba kHalfBlack{0, 0, 0, 0.5f};
  const Case cases[] = {
      {"runs off to the right", {2, 5, 800, 5, 1, kBlack, {3, 2}}, 810},
      {"starts far to the right", {800, 5.5f, 0.5f, 5.5f, 3, kBlack, {4, 1.5f, 2}}, 810},
      {"a translucent diagonal from off the target", {600, 30, -5, 2, 2, kHalfBlack, {5, 3}}, 610},
      {"starts past the walked cycles: its phase is skipped to", {400000, 4, 0, 4, 1, kBlack, {3, 2}}, 400010},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SoftwareCanvas visible = drawn(40, 12, c.line);
    const SoftwareCanvas whole = drawn(c.whole_width, 12, c.line);
    EXPECT_EQ(visible.pixels, corner(whole, 40, 12));
    EXPECT_NE(testing::picture(visible), testing::picture(transparent_canvas(40, 12)));
  }
}

TEST(LineDashes, HugeLinesAndStrokesFinishWithinBounds) {
  struct Case {
    const char* what;
    PaintOp::Line line;
  };
  const Case cases[] = {
      {"a line 1e8 long", {-5e7f, 10, 5e7f, 20, 1, kBlack, {4, 2}}},
      {"a line of width 1e30", {0, 10, 1e8f, 10, 1e30f, kBlack, {4, 2}}},
      {"a line of width 1e30 off the target", {-1e8f, -1e8f, -2e8f, 50, 1e30f, kBlack, {0.5f, 0.5f}}},
      {"a line from -1e30 to 1e30", {-1e30f, 3, 1e30f, 3, 2, kBlack, {1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VESK_EXPECT_WITHIN_LIMITS(20, std::uint64_t{512} << 20, (static_cast<void>(drawn(64, 64, c.line)), true));
  }
  // A stroke that covers the target draws, dashed or not.
  const SoftwareCanvas wide = drawn(8, 8, {0, 10, 1e8f, 10, 1e30f, kBlack, {4, 2}});
  EXPECT_EQ(testing::picture(wide), std::vector<std::string>(8, "########"));
}

}  // namespace
}  // namespace vesk_paint::software
