/*
 * Checks that a named node can be drawn apart from its window. BadgeWindow lays out and produces
 * one real frame first, because the node is looked up in the window's retained layout; each
 * request then goes to render_offscreen_node with that window's root. Single pixels are compared
 * as packed 32-bit values.
 */
#include "framework/app/capture/offscreen_node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "framework/app/surface_frame/tests/frame_rig.h"
#include "framework/math/colour.h"

namespace {

using namespace vesk_app;
using vesk_app::testing::box;
using vesk_host_services::OffscreenImage;

// A window showing a column named "badge" holding a 10 × 10 red box; laid out alone, the column
// takes the requested size and the box keeps its own.
struct BadgeWindow : vesk_app::testing::FrameRig {
  BadgeWindow() : FrameRig(300.0F, 200.0F) {
    std::vector<vesk_ui::Element> dot;
    dot.push_back(box(10.0F, 10.0F, vesk_math::Srgba{1.0F, 0.0F, 0.0F, 1.0F}));
    vesk_ui::Element badge = vesk_ui::element_with_children(std::move(dot));
    badge.name = vesk_ui::make_shared_text(std::string("badge"));
    std::vector<vesk_ui::Element> children;
    // This box comes first in the column, so the badge does not sit at the window's origin;
    // drawing it at its window position would leave the image's corner without red.
    children.push_back(box(300.0F, 50.0F));
    children.push_back(std::move(badge));
    show(vesk_ui::element_with_children(std::move(children)));
    auto report = produce();
    EXPECT_TRUE(report);
  }
  std::uint32_t pixel(const OffscreenPixels& image, std::uint32_t x, std::uint32_t y) const {
    const std::size_t at = (std::size_t{y} * image.width + x) * 4;
    // Red goes into the lowest byte and alpha into the highest, so opaque red (255, 0, 0, 255)
    // reads as 0xFF0000FF.
    return std::uint32_t{image.pixels[at]} | std::uint32_t{image.pixels[at + 1]} << 8 |
           std::uint32_t{image.pixels[at + 2]} << 16 | std::uint32_t{image.pixels[at + 3]} << 24;
  }
};

TEST(OffscreenNode, TheNodeIsDrawnAloneAtTheRequestedSizeOverTheBackground) {
  BadgeWindow window;
  auto image = render_offscreen_node(window.root, false, OffscreenImage{"badge", 100, 50, 2.0F});
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(image->width, 200u);
  EXPECT_EQ(image->height, 100u);
  ASSERT_EQ(image->pixels.size(), 200u * 100 * 4);
  // Laid out alone, the box sits at the image's origin, 20 pixels a side at scale 2.
  EXPECT_EQ(window.pixel(*image, 5, 5), 0xFF0000FFu);
  // The last pixel of the box: 10 points at scale 2 cover pixels 0 to 19.
  EXPECT_EQ(window.pixel(*image, 19, 19), 0xFF0000FFu);
  const std::array<float, 4> background = ui_host_background(window.root);
  // Pixel (150, 80) lies outside the box but inside the 200 × 100 image, so only the background
  // can show there.
  EXPECT_EQ(window.pixel(*image, 150, 80), vesk_math::pack_rgba8(background[0], background[1], background[2], background[3]));

  auto clear = render_offscreen_node(window.root, true, OffscreenImage{"badge", 100, 50, 1.0F});
  ASSERT_TRUE(clear) << clear.error();
  // Transparent black: all four channels are 0, alpha included.
  EXPECT_EQ(window.pixel(*clear, 80, 40), 0u);
}

TEST(OffscreenNode, BadScalesSizesAndKeysAreRefused) {
  BadgeWindow window;
  // NaN fails every ordered comparison, so a check for a scale of zero or less would let it
  // through.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    OffscreenImage request;
    std::string error;
  };
  // Sizes are judged after scaling: 5000 × 2 = 10000 is too wide, and 1 × 0.4 = 0.4 is under one
  // pixel although the height, 4, is fine. The last case has a valid scale and size, so it gets as
  // far as the lookup.
  const Case cases[] = {
      {{"badge", 100, 50, 0.0F}, "offscreen scale must be positive, got 0"},
      {{"badge", 100, 50, -1.0F}, "offscreen scale must be positive, got -1"},
      {{"badge", 100, 50, nan}, "offscreen scale must be positive, got nan"},
      {{"badge", 5000, 10, 2.0F}, "an offscreen image is 1 to 8192 pixels a side, got 10000x20"},
      {{"badge", 1, 10, 0.4F}, "an offscreen image is 1 to 8192 pixels a side, got 0.4x4"},
      {{"k", 10, 10, 1.0F}, "no mounted node `k` to render; give the Component that id and keep it in the tree"},
  };
  for (const Case& c : cases) {
    auto image = render_offscreen_node(window.root, false, c.request);
    ASSERT_FALSE(image) << c.error;
    EXPECT_EQ(image.error(), c.error);
  }
}

}  // namespace
