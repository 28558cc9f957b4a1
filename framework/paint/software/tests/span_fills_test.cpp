// The row-span forms of the canvas's fills against the per-pixel rules they stand for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "framework/paint/software/image_placement.h"
#include "framework/paint/software/rasterizer.h"
#include "framework/paint/software/software_canvas.h"
#include "framework/paint/software/tests/canvas_fixtures.h"
#include "framework/vector/pixel_blend.h"
#include "framework/vector/rasterize.h"

namespace vesk_paint::software {
namespace {

// A background whose every pixel differs from its neighbour, with runs of equal pixels between,
// so a blend that reuses a neighbour's result shows where it should not.
std::vector<std::uint8_t> varied_background(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> pixels(std::size_t{w} * h * 4);
  for (std::size_t i = 0; i < std::size_t{w} * h; ++i) {
    const std::size_t run = (i / 3) % 7;
    pixels[i * 4 + 0] = static_cast<std::uint8_t>(run * 37);
    pixels[i * 4 + 1] = static_cast<std::uint8_t>(255 - run * 20);
    pixels[i * 4 + 2] = static_cast<std::uint8_t>(run * 11 + 5);
    pixels[i * 4 + 3] = static_cast<std::uint8_t>(run % 2 ? 255 : 96 + run * 10);
  }
  return pixels;
}

TEST(SpanFills, RoundedRectSpansAreThePixelCentresInsideTheShape) {
  struct Case {
    float x, y, w, h, radius;
    std::optional<PixelRect> clip;
  };
  const Case cases[] = {
      {2.3f, 1.7f, 40.6f, 20.2f, 7.5f, std::nullopt},  // fractional edges and corners
      {0.0f, 0.0f, 48.0f, 32.0f, 0.6f, std::nullopt},  // a radius just above half a pixel
      {5.0f, 3.0f, 10.0f, 30.0f, 50.0f, std::nullopt},  // a radius clamped to half the width
      {-6.5f, -4.25f, 30.0f, 20.0f, 9.0f, PixelRect{3, 2, 20, 9}},  // off the target's corner, clipped
      {10.0f, 10.0f, 0.4f, 15.0f, 3.0f, std::nullopt},  // narrower than a pixel
      {3.5f, 2.5f, 37.0f, 30.0f, 5.0f, std::nullopt},  // every edge on a row of centres, which it takes
      {-20.0f, 4.5f, 90.0f, 27.0f, 6.0f, std::nullopt},  // wider than the target on both sides
      {1.5f, 0.5f, 47.0f, 35.0f, 12.25f, PixelRect{20, 5, 30, 20}},  // clipped to start in the straight middle
      {0.25f, 2.0f, 49.5f, 12.0f, 6.0f, std::nullopt},  // rounded ends meeting: no straight rows
      {0.1f, 2.0f, 1.05f, 20.0f, 3.0f, PixelRect{1, 0, 10, 36}},  // clipped to the one column right of every centre
  };
  constexpr std::uint32_t kW = 50, kH = 36;
  std::vector<std::uint8_t> buffer(std::size_t{kW} * kH * 4);
  const PixelTarget target{buffer, kW, kH};
  for (const Case& c : cases) {
    std::vector<int> covered(std::size_t{kW} * kH, 0);
    for_each_round_rect_span(target, c.clip, c.x, c.y, c.w, c.h, c.radius,
                             [&](std::uint32_t row, std::uint32_t from, std::uint32_t to) {
                               ASSERT_LT(from, to);
                               for (std::uint32_t x = from; x < to; ++x) ++covered[std::size_t{row} * kW + x];
                             });
    const float r = clamp_radius(c.radius, c.w, c.h);
    const PixelRect rect = clip_rect(snap_rect(c.x, c.y, c.w, c.h, kW, kH), c.clip);
    for (std::uint32_t y = 0; y < kH; ++y) {
      for (std::uint32_t x = 0; x < kW; ++x) {
        const bool in_rect = x >= rect.x && x < rect.right() && y >= rect.y && y < rect.bottom();
        const bool expected =
            in_rect && (!(r > 0.5f) || point_in_round_rect(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f,
                                                           c.x, c.y, c.w, c.h, r));
        EXPECT_EQ(covered[std::size_t{y} * kW + x], expected ? 1 : 0) << c.x << "," << c.y << " at " << x << "," << y;
      }
    }
  }
}

TEST(SpanFills, SpanSourceOverGivesEachPixelThePerPixelBlend) {
  constexpr std::uint32_t kW = 61;
  for (const std::uint32_t packed : {0x80336699u, 0xff102030u, 0x01ffffffu, 0xfe00ff00u, 0x00abcdefu}) {
    std::vector<std::uint8_t> span = varied_background(kW, 1), single = span;
    vesk_vector::source_over_span(span.data(), kW, packed);
    for (std::uint32_t x = 0; x < kW; ++x) {
      vesk_vector::blend_pixel(single.data() + x * 4, vesk_vector::unpack_rgba8(packed), 1.0f,
                               vesk_vector::SceneBlend::SourceOver);
    }
    EXPECT_EQ(span, single) << std::hex << packed;
  }
}

TEST(SpanFills, GradientFromTheRampTableStaysWithinALevelOfTheStops) {
  // Large enough to take the table; the exact colour of each centre recomputed from the stops.
  constexpr std::uint32_t kW = 300, kH = 40;
  const std::vector<vesk_ui::GradientStop> stops{{0, {0.9f, 0.2f, 0.1f, 1}}, {0.4f, {0.2f, 0.8f, 0.3f, 0.5f}},
                                                 {1, {0.1f, 0.2f, 0.9f, 1}}};
  SoftwareCanvas canvas = testing::transparent_canvas(kW, kH);
  canvas.draw_ops({{vesk_ui::PaintOp::GradientRect{0, 0, kW, kH, 0, 10, 0, 290, 40, 0, stops}}});
  const auto prepared = vesk_vector::prepare_stops(stops);
  const float dx = 280, dy = 40;
  int worst = 0;
  for (std::uint32_t y = 0; y < kH; ++y) {
    for (std::uint32_t x = 0; x < kW; ++x) {
      const float px = static_cast<float>(x) + 0.5f - 10.0f, py = static_cast<float>(y) + 0.5f;
      const float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
      const vesk_math::Srgba c = vesk_vector::gradient_color(prepared, t);
      const std::uint32_t expected = vesk_math::pack_rgba8(c.r, c.g, c.b, c.a);
      const testing::Pixel got = testing::pixel_at(canvas, x, y);
      for (int ch = 0; ch < 4; ++ch) {
        worst = std::max(worst, std::abs(static_cast<int>(got[ch]) - static_cast<int>((expected >> (8 * ch)) & 0xffu)));
      }
    }
  }
  EXPECT_LE(worst, 1);
}

TEST(SpanFills, FilteredImageDrawsReadWhatTheSamplerReads) {
  // A scaled, a mirrored and a cropped draw; each pixel against the sampler read at its centre.
  const CanvasImage image = testing::coordinate_image(20, 16);
  struct Case {
    float x, y, w, h, sx, sy, sw, sh, scale_x;
  };
  for (const Case& c : {Case{1.5f, 2.0f, 37.0f, 29.0f, 0, 0, 20, 16, 1}, Case{0, 0, 40, 32, 0, 0, 20, 16, -1},
                        Case{3.25f, 1.0f, 30.0f, 20.0f, 5.5f, 3.0f, 9.0f, 11.0f, 1}}) {
    vesk_ui::PaintOp::ImageRect op;
    op.x = c.x, op.y = c.y, op.w = c.w, op.h = c.h, op.sx = c.sx, op.sy = c.sy, op.sw = c.sw, op.sh = c.sh;
    op.opacity = 1, op.scale_x = c.scale_x, op.src = "img", op.tint = {1, 1, 1, 1};
    SoftwareCanvas canvas = testing::transparent_canvas(44, 36);
    canvas.images["img"] = image;
    canvas.draw_ops({{op}});
    const std::vector<ImageCell> cells = image_cells(op, {20, 16}, {20, 16});
    ASSERT_EQ(cells.size(), 1u);
    const ImageCell& cell = cells[0];
    const TexelRegion region = texel_region(20, 16, cell.source);
    int drawn = 0;
    for (std::uint32_t y = 0; y < 36; ++y) {
      for (std::uint32_t x = 0; x < 44; ++x) {
        const testing::Pixel got = testing::pixel_at(canvas, x, y);
        const auto uv = cell.local_uv(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
        if (!uv) {
          EXPECT_EQ(got[3], 0) << x << "," << y;
          continue;
        }
        const auto s = sample_image(image, region, false, cell.source.x + (*uv)[0] * cell.source.w,
                                    cell.source.y + (*uv)[1] * cell.source.h);
        ++drawn;
        EXPECT_NEAR(got[0], s.r / s.a * 255.0f, 0.51f) << x << "," << y;
        EXPECT_NEAR(got[1], s.g / s.a * 255.0f, 0.51f) << x << "," << y;
        EXPECT_EQ(got[3], 255) << x << "," << y;
      }
    }
    EXPECT_GT(drawn, 400);
  }
}

}  // namespace
}  // namespace vesk_paint::software
