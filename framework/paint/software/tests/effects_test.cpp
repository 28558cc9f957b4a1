#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <optional>

#include "framework/paint/icon_layers.h"
#include "framework/paint/software/rasterizer.h"
#include "framework/paint/software/software_canvas.h"
#include "framework/paint/software/tests/canvas_fixtures.h"

namespace vesk_paint::software {
namespace {

using vesk_ui::IconPath;
using vesk_ui::PaintOp;

using testing::kBlack;
constexpr auto transparent = testing::transparent_canvas;

std::uint8_t alpha_at(const SoftwareCanvas& canvas, std::uint32_t x, std::uint32_t y) {
  return canvas.pixels[(std::size_t{y} * canvas.width + x) * 4 + 3];
}

std::vector<std::uint8_t> alpha_row(const SoftwareCanvas& canvas, std::uint32_t y) {
  std::vector<std::uint8_t> row;
  for (std::uint32_t x = 0; x < canvas.width; ++x) row.push_back(alpha_at(canvas, x, y));
  return row;
}

TEST(Shadows, ElevationBlurZeroIsHardAndBlurOneIsThreeRoundsOfAThreeTapBox) {
  SoftwareCanvas hard = transparent(12, 28);
  hard.draw_ops(std::vector<PaintOp>{PaintOp::Elevation{4, 4, 4, 20, 0, 0, 0, 0, kBlack}});
  EXPECT_EQ(alpha_row(hard, 14), (std::vector<std::uint8_t>{0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0}));
  EXPECT_EQ(alpha_row(hard, 3), std::vector<std::uint8_t>(12, 0));

  SoftwareCanvas soft = transparent(12, 28);
  soft.draw_ops(std::vector<PaintOp>{PaintOp::Elevation{4, 4, 4, 20, 0, 0, 1, 0, kBlack}});
  // Far from the top and bottom the vertical passes see equal taps, so the row is the 1-D filter
  // of a 4-pixel step, truncated after every pass.
  EXPECT_EQ(alpha_row(soft, 14), (std::vector<std::uint8_t>{0, 9, 37, 94, 160, 207, 207, 160, 94, 37, 9, 0}));

  // Spread grows every side, the offset moves the shadow down, a transparent colour draws nothing.
  SoftwareCanvas spread = transparent(12, 12);
  spread.draw_ops(std::vector<PaintOp>{PaintOp::Elevation{4, 4, 4, 2, 0, 3, 0, 1, kBlack},
                                       PaintOp::Elevation{0, 0, 12, 12, 0, 0, 0, 0, {0, 0, 0, 0}}});
  EXPECT_EQ(alpha_at(spread, 3, 6), 255);
  EXPECT_EQ(alpha_at(spread, 3, 5), 0);
  EXPECT_EQ(alpha_at(spread, 8, 9), 255);
  EXPECT_EQ(alpha_at(spread, 9, 9), 0);
}

TEST(Shadows, InsideOverThePlainBackgroundGivesThePixelsOfTheGeneralBlend) {
  // Pixels equal to the first one a shadow meets take that background's results, its full inside
  // eight at a time; the others blend one by one. With the top half of the canvas another colour
  // the background is that colour, so the bottom half's pixels all blend one by one: they must
  // come out as over the plain canvas. Odd sizes and offsets (runs cut at every length), a shadow
  // cut by the canvas, translucent and opaque colours, and foreign pixels amid the inside. With a
  // clear stripe down the left the first pixel met is clear, and the background with it.
  struct Case {
    PaintOp::Elevation shadow;
  };
  const Case cases[] = {{{5, 3, 37, 30, 4, 2, 6, 0, {0, 0, 0, 0.3f}}},
                        {{2.5f, 1, 43, 33, 0, 0, 2, 1, {0.2f, 0.1f, 0.6f, 1.0f}}},
                        {{-7, 4, 30, 40, 8, 3, 4, 0, {0.9f, 0.4f, 0.1f, 0.55f}}},
                        {{9, 6, 17, 21, 2, 1, 0, 2, {0, 0, 0, 0.8f}}},
                        // faint: the soft edge's lowest mask bytes come to no alpha at all
                        {{3, 2, 40, 30, 6, 1, 8, 0, {0.1f, 0.2f, 0.3f, 0.02f}}}};
  const testing::Pixel plain{200, 210, 220, 255}, other{30, 60, 90, 255}, foreign{120, 10, 70, 200}, clear{0, 0, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.shadow.x << ", " << c.shadow.y << " " << c.shadow.w << " x " << c.shadow.h);
    for (const bool stripe : {false, true}) {
      const auto canvas = [&](bool top_other) {
        SoftwareCanvas target = testing::filled(51, 44, plain);
        for (std::uint32_t y = 0; y < target.height; ++y) {
          for (std::uint32_t x = 0; x < target.width; ++x) {
            const bool top = top_other && y < 22;
            const bool odd_one = y >= 22 && (x * 7 + y * 3) % 29 == 0;
            const testing::Pixel p = stripe && x < 8 ? clear : top ? other : odd_one ? foreign : plain;
            std::memcpy(target.pixels.data() + (std::size_t{y} * target.width + x) * 4, p.data(), 4);
          }
        }
        target.draw_ops(std::vector<PaintOp>{c.shadow});
        return std::vector<std::uint8_t>(target.pixels.begin() + 22 * 51 * 4, target.pixels.end());
      };
      EXPECT_EQ(canvas(false), canvas(true)) << (stripe ? "clear stripe" : "");
    }
  }
}

// Shadows of one shape share a blurred mask, so a shadow cut by the target's edge (whose blur
// stops at the cut) must not take an uncut one's, and a repeated frame draws the same pixels.
TEST(Shadows, EqualShadowsMatchTheirOwnFreshDrawing) {
  const PaintOp inside = PaintOp::Elevation{20, 10, 24, 16, 4, 2, 6, 0, {0, 0, 0, 0.5f}};
  const PaintOp cut = PaintOp::Elevation{50, 50, 24, 16, 4, 2, 6, 0, {0, 0, 0, 0.5f}};
  const auto alone = [](const PaintOp& op) {
    SoftwareCanvas c = SoftwareCanvas::make(64, 80);
    c.draw_ops(std::vector<PaintOp>{op});
    return c.pixels;
  };
  SoftwareCanvas both = SoftwareCanvas::make(64, 80);
  const std::vector<std::uint8_t> clear = both.pixels;
  both.draw_ops(std::vector<PaintOp>{inside, cut});
  const std::vector<std::uint8_t> first = both.pixels;
  // The two shadows' work areas do not meet: rows 3-36 hold the first, rows 43-76 the second.
  const std::size_t split = std::size_t{40} * 64 * 4;
  const std::vector<std::uint8_t> inside_alone = alone(inside), cut_alone = alone(cut);
  EXPECT_TRUE(std::equal(first.begin(), first.begin() + split, inside_alone.begin()));
  EXPECT_TRUE(std::equal(first.begin() + split, first.end(), cut_alone.begin() + split));
  both.pixels = clear;
  both.draw_ops(std::vector<PaintOp>{cut, inside});
  EXPECT_EQ(both.pixels, first);
}

TEST(Shadows, AShadowUnderTheNextOpaqueFillGivesThePixelsOfTheWholeShadow) {
  // A shadow followed by an opaque fill leaves the fill's pixels to it; with an op that draws
  // nothing between the two the shadow is drawn whole. Both must give the same bytes: fills that
  // cover the shadow in part, spill off the canvas, are clipped, translucent, under a blend mode
  // that reads what is below, and inside a blurred layer.
  const PaintOp shadow = PaintOp::Elevation{6, 5, 30, 20, 5, 2, 6, 1, {0.1f, 0.0f, 0.2f, 0.6f}};
  const auto fill = [](float x, float y, float w, float h, float radius, float alpha) {
    return PaintOp{PaintOp::FillRect{x, y, w, h, radius, {0.9f, 0.5f, 0.2f, alpha}}};
  };
  struct Case {
    const char* name;
    std::vector<PaintOp> before, after;
    PaintOp cover;
  };
  const Case cases[] = {
      {"card", {}, {}, fill(6, 5, 30, 20, 5, 1)},
      {"square, part", {}, {}, fill(14, 9.5f, 13, 31, 0, 1)},
      {"off the canvas", {}, {}, fill(-9, 12, 70, 40, 9, 1)},
      {"clipped", {PaintOp::ClipPush{9, 3, 19, 17, 3}}, {PaintOp::ClipPop{}}, fill(6, 5, 30, 20, 5, 1)},
      {"translucent", {}, {}, fill(6, 5, 30, 20, 5, 0.7f)},
      {"multiply", {PaintOp::BlendPush{vesk_ui::BlendMode::Multiply}}, {PaintOp::BlendPop{}}, fill(6, 5, 30, 20, 5, 1)},
      {"blurred layer", {PaintOp::effect_push(vesk_ui::EffectGroup::blur(0, 0, 44, 36, 2))}, {PaintOp::EffectPop{}},
       fill(6, 5, 30, 20, 5, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto draw = [&](bool apart) {
      SoftwareCanvas canvas = testing::filled(44, 36, {200, 210, 220, 255});
      std::vector<PaintOp> ops = c.before;
      ops.push_back(shadow);
      // Empty, inside the cover, so no layer's drawn bounds grow.
      if (apart) ops.push_back(fill(20, 15, 0, 0, 0, 1));
      ops.push_back(c.cover);
      ops.insert(ops.end(), c.after.begin(), c.after.end());
      canvas.draw_ops(ops);
      return canvas.pixels;
    };
    EXPECT_EQ(draw(false), draw(true));
  }
}

TEST(Shadows, RadialRectWithFourSlicesShowsEightRays) {
  SoftwareCanvas canvas = transparent(40, 40);
  vesk_ui::RadialRectSpec spec;
  spec.x = 0, spec.y = 0, spec.w = 40, spec.h = 40;
  spec.cx = 20, spec.cy = 20, spec.rx = 20, spec.ry = 20;
  spec.alpha = 1, spec.inner = 1, spec.slices = 4;
  spec.color = {1, 1, 1, 0.1f};  // its own alpha is not used
  canvas.draw_ops(std::vector<PaintOp>{PaintOp::radial_rect(spec)});
  int bright = 0;
  for (int k = 0; k < 16; ++k) {
    const double angle = k * std::numbers::pi / 8.0;
    const auto x = static_cast<std::uint32_t>(20.0 + 12.0 * std::cos(angle));
    const auto y = static_cast<std::uint32_t>(20.0 + 12.0 * std::sin(angle));
    const std::uint8_t a = alpha_at(canvas, x, y);
    if (k % 2 == 1) {
      EXPECT_GT(a, 200) << "ray " << k;
      ++bright;
    } else {
      EXPECT_LT(a, 80) << "gap " << k;
    }
  }
  EXPECT_EQ(bright, 8);
  EXPECT_EQ(alpha_at(canvas, 0, 0), 0);  // outside the ellipse
}

TEST(Icons, WhatCannotBeBuiltDrawsTheFaintPlaceholder) {
  const std::vector<IconPath> check{{"M4 12 L10 18 L20 6", IconPath::kStroke, 2.0f}};
  struct Case {
    const char* name;
    PaintOp::Icon icon;
    std::uint32_t painted;  // pixels of alpha 51
  };
  const std::vector<Case> cases = {
      {"size 0 draws an 8 x 8 square", {2, 2, 0, "check", kBlack, check, vesk_ui::kIconViewBox}, 64},
      {"an unregistered icon has no paths", {2, 2, 4, "nope", kBlack, {}, vesk_ui::kIconViewBox}, 64},
      {"above 8 the square is the size", {0, 0, 10, "nope", kBlack, {}, vesk_ui::kIconViewBox}, 100},
      {"a stroke of width 0 draws nothing",
       {2, 2, 12, "line", kBlack, {{"M0 0 L24 24", IconPath::kStroke, 0.0f}}, vesk_ui::kIconViewBox}, 0},
  };
  for (const Case& c : cases) {
    SoftwareCanvas canvas = transparent(16, 16);
    canvas.draw_ops(std::vector<PaintOp>{c.icon});
    std::uint32_t painted = 0, other = 0;
    for (std::uint32_t y = 0; y < 16; ++y) {
      for (std::uint32_t x = 0; x < 16; ++x) {
        const std::uint8_t a = alpha_at(canvas, x, y);
        (a == 51 ? painted : other) += a != 0 ? 1 : 0;
      }
    }
    EXPECT_EQ(painted, c.painted) << c.name;
    EXPECT_EQ(other, 0u) << c.name;
  }
}

// Columns alternating red and blue at half alpha, so a blur shows as mixed colour and a blend over
// the old pixel as a raised alpha.
SoftwareCanvas striped(std::uint32_t w, std::uint32_t h) {
  SoftwareCanvas canvas = transparent(w, h);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = &canvas.pixels[(std::size_t{y} * w + x) * 4];
      p[0] = x % 2 == 0 ? 255 : 0;
      p[2] = x % 2 == 0 ? 0 : 255;
      p[3] = 128;
    }
  }
  return canvas;
}

std::vector<std::uint8_t> pixel_row(const SoftwareCanvas& canvas, std::uint32_t y) {
  const auto begin = canvas.pixels.begin() + static_cast<std::ptrdiff_t>(std::size_t{y} * canvas.width * 4);
  return {begin, begin + static_cast<std::ptrdiff_t>(canvas.width * 4)};
}

TEST(Blurs, BackdropBlurReplacesOnlyThePixelsInsideItsRoundedRect) {
  const SoftwareCanvas before = striped(20, 20);
  SoftwareCanvas canvas = before;
  canvas.draw_ops(std::vector<PaintOp>{PaintOp::BackdropBlur{4, 4, 12, 12, 4, 2}});
  for (std::uint32_t y = 0; y < 20; ++y) {
    for (std::uint32_t x = 0; x < 20; ++x) {
      const std::size_t i = (std::size_t{y} * 20 + x) * 4;
      const bool inside = point_in_round_rect(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, 4, 4, 12,
                                              12, 4);
      if (!inside) {
        EXPECT_TRUE(std::equal(&before.pixels[i], &before.pixels[i] + 4, &canvas.pixels[i])) << x << ", " << y;
        continue;
      }
      // Replaced, not blended: the half alpha stays half, and both stripes' colours show.
      EXPECT_NEAR(canvas.pixels[i + 3], 128, 1) << x << ", " << y;
      EXPECT_GT(canvas.pixels[i], 0) << x << ", " << y;
      EXPECT_GT(canvas.pixels[i + 2], 0) << x << ", " << y;
    }
  }
  // The corner pixel of the rectangle lies outside its rounding.
  EXPECT_FALSE(point_in_round_rect(4.5f, 4.5f, 4, 4, 12, 12, 4));

  // No blur, or one too small for any box to spread, changes nothing.
  for (const float blur : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 0.1f}) {
    SoftwareCanvas unchanged = before;
    unchanged.draw_ops(std::vector<PaintOp>{PaintOp::BackdropBlur{0, 0, 20, 20, 0, blur}});
    EXPECT_EQ(unchanged.pixels, before.pixels) << blur;
  }
}

TEST(Blurs, BackdropBlurWithFractionalEdgesReplacesThePixelCentresInsideIt) {
  // Edges off the pixel grid: a centre within half a pixel of an edge may fall either side, and
  // a row's run of replaced pixels must end exactly at the last centre inside.
  struct Case {
    float x, y, w, h, radius;
  };
  const Case cases[] = {{4.6f, 3.2f, 11.1f, 12.3f, 3}, {2.2f, 5.7f, 13.1f, 9.4f, 2}, {0.7f, 0.7f, 18.6f, 18.6f, 0},
                        {-3.4f, 6.5f, 12.8f, 7.0f, 1}};
  const SoftwareCanvas before = striped(20, 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y << " " << c.w << " x " << c.h);
    SoftwareCanvas canvas = before;
    canvas.draw_ops(std::vector<PaintOp>{PaintOp::BackdropBlur{c.x, c.y, c.w, c.h, c.radius, 2}});
    for (std::uint32_t y = 0; y < 20; ++y) {
      for (std::uint32_t x = 0; x < 20; ++x) {
        const std::size_t i = (std::size_t{y} * 20 + x) * 4;
        const bool inside = point_in_round_rect(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, c.x, c.y,
                                                c.w, c.h, clamp_radius(c.radius, c.w, c.h));
        // Replaced pixels show both stripes' colours; the others keep their one.
        const bool replaced = canvas.pixels[i] > 0 && canvas.pixels[i + 2] > 0;
        EXPECT_EQ(replaced, inside) << x << ", " << y;
        if (!inside) {
          EXPECT_TRUE(std::equal(&before.pixels[i], &before.pixels[i] + 4, &canvas.pixels[i])) << x << ", " << y;
        }
      }
    }
  }
}

TEST(Blurs, FramesDrawnOneAfterAnotherMatchTheirFreshDrawing) {
  // One canvas keeps the enlarged frame of a list drawn with a margin and the blurs' buffers from
  // frame to frame. Frames that draw into the margin (shapes past the edge, under a blurred
  // layer), margins of other sizes (another blur; the same byte count laid out otherwise), a
  // backdrop blur before and after a layer's, and a frame with no margin: each must equal the
  // same frame on a fresh canvas.
  const auto layer = [](float sigma, float x) {
    return std::vector<PaintOp>{PaintOp::effect_push(vesk_ui::EffectGroup::blur(-10, -10, 60, 40, sigma)),
                                PaintOp::FillRect{x, -6, 14, 30, 2, {0.9f, 0.2f, 0.3f, 0.8f}},
                                PaintOp::FillRect{-5, 12, 50, 6, 0, {0.1f, 0.6f, 0.9f, 1.0f}}, PaintOp::EffectPop{}};
  };
  const auto with_backdrop = [](std::vector<PaintOp> ops, bool first) {
    const PaintOp backdrop = PaintOp::BackdropBlur{-6, -4, 24, 16, 3, 2.5f};  // past the edge, into the margin
    if (first) ops.insert(ops.begin(), backdrop); else ops.push_back(backdrop);
    return ops;
  };
  const std::vector<std::vector<PaintOp>> frames{
      layer(3, 30),
      layer(3, -8),
      with_backdrop(layer(3, 20), true),  // the backdrop reads the margin the last frame drew in
      with_backdrop(layer(5, 2), false),
      {PaintOp::FillRect{1, 1, 8, 8, 0, {0.3f, 0.3f, 0.3f, 1.0f}}},
      layer(3, 12),
      with_backdrop(layer(3, -4), false),
  };
  const auto painted = [] { return testing::filled(36, 22, {200, 180, 40, 255}); };
  SoftwareCanvas reused = painted();
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "frame " << i);
    reused.pixels = painted().pixels;
    reused.draw_ops(frames[i]);
    SoftwareCanvas fresh = painted();
    fresh.draw_ops(frames[i]);
    EXPECT_EQ(reused.pixels, fresh.pixels);
  }
}

TEST(Blurs, ALayerBlurredPastTheEdgeShowsAsOnATargetThatHoldsItsMargin) {
  // A layer drawn past the edge, with or without an op after it that reads the margin the layer
  // was composited into (a backdrop blur, a tilt shift, across the edge): the frame equals the
  // window of a target large enough to hold the margin, drawn with the list moved into it.
  vesk_ui::TiltShift shift;
  shift.centre = {0.5f, 0.5f};
  shift.band = 1.0f;
  shift.falloff = 3.0f;
  shift.blur = 2.0f;
  const std::vector<std::optional<PaintOp>> afters{std::nullopt, PaintOp::BackdropBlur{-6, -4, 24, 16, 3, 2.5f},
                                                   PaintOp::TiltShift{-7, -5, 20, 30, shift}};
  constexpr std::uint32_t kW = 36, kH = 22, kAround = 40;
  const testing::Pixel under{200, 180, 40, 255};
  for (const std::optional<PaintOp>& after : afters) {
    SCOPED_TRACE(::testing::Message() << "after op " << (after ? after->value.index() : 0));
    std::vector<PaintOp> ops{PaintOp::effect_push(vesk_ui::EffectGroup::blur(-10, -10, 60, 40, 3)),
                             PaintOp::FillRect{-3, -2, 14, 25, 2, {0.9f, 0.2f, 0.3f, 0.8f}},
                             PaintOp::FillRect{-2, 12, 40, 6, 0, {0.1f, 0.6f, 0.9f, 1.0f}}, PaintOp::EffectPop{}};
    if (after) ops.push_back(*after);
    SoftwareCanvas canvas = testing::filled(kW, kH, under);
    canvas.draw_ops(ops);
    SoftwareCanvas holding = testing::transparent_canvas(kW + 2 * kAround, kH + 2 * kAround);
    for (std::uint32_t y = 0; y < kH; ++y) {
      for (std::uint32_t x = 0; x < kW; ++x) {
        std::copy(under.begin(), under.end(), holding.pixels.begin() + ((y + kAround) * holding.width + x + kAround) * 4);
      }
    }
    std::vector<PaintOp> moved;
    for (const PaintOp& op : ops) moved.push_back(op.translated(static_cast<float>(kAround), static_cast<float>(kAround)));
    holding.draw_ops(moved);
    for (std::uint32_t y = 0; y < kH; ++y) {
      for (std::uint32_t x = 0; x < kW; ++x) {
        ASSERT_EQ(testing::pixel_at(canvas, x, y), testing::pixel_at(holding, x + kAround, y + kAround)) << x << ", " << y;
      }
    }
  }
}

TEST(Blurs, TiltShiftKeepsTheBandThroughItsCentreSharp) {
  const SoftwareCanvas before = striped(20, 20);
  struct Case {
    float centre_y;
    std::uint32_t sharp_row;
    std::vector<std::uint32_t> blurred_rows;
  };
  for (const Case& c : {Case{0.5f, 10, {0, 19}}, Case{0.25f, 5, {0, 12, 19}}}) {
    SoftwareCanvas canvas = before;
    vesk_ui::TiltShift shift;
    shift.centre = {0.5f, c.centre_y};
    shift.band = 1.5f;
    shift.falloff = 4.0f;
    shift.blur = 3.0f;
    canvas.draw_ops(std::vector<PaintOp>{PaintOp::TiltShift{0, 0, 20, 20, shift}});
    EXPECT_EQ(pixel_row(canvas, c.sharp_row), pixel_row(before, c.sharp_row)) << c.centre_y;
    for (const std::uint32_t row : c.blurred_rows) {
      const auto blurred = pixel_row(canvas, row);
      EXPECT_NE(blurred, pixel_row(before, row)) << c.centre_y << " row " << row;
      // A full blur of the stripes mixes both colours into every pixel, at the same half alpha.
      EXPECT_GT(blurred[8 * 4], 0) << row;
      EXPECT_GT(blurred[8 * 4 + 2], 0) << row;
      EXPECT_NEAR(blurred[8 * 4 + 3], 128, 1) << row;
    }
  }
}

TEST(Icons, AClipLimitsIconsAndPaths) {
  const std::vector<IconPath> square{{"M0 0 H24 V24 H0 Z", IconPath::kFill, 0.0f}};
  const PaintOp::Icon icon{0, 0, 16, "square", kBlack, square, vesk_ui::kIconViewBox};
  const auto layers = build_icon_layers(kBlack, square, vesk_ui::kIconViewBox, 0, 0, 16);
  ASSERT_TRUE(layers && layers->size() == 1);
  for (const PaintOp& op : {PaintOp(icon), PaintOp::path(layers->front())}) {
    SoftwareCanvas canvas = transparent(16, 16);
    canvas.draw_ops(std::vector<PaintOp>{PaintOp::ClipPush{4, 4, 4, 4, 0}, op, PaintOp::ClipPop{}});
    std::uint32_t painted = 0;
    for (std::uint32_t y = 0; y < 16; ++y) {
      for (std::uint32_t x = 0; x < 16; ++x) {
        if (alpha_at(canvas, x, y) == 0) continue;
        ++painted;
        EXPECT_TRUE(x >= 4 && x < 8 && y >= 4 && y < 8) << op.kind() << " at " << x << ", " << y;
      }
    }
    EXPECT_EQ(painted, 16u) << op.kind();
  }
  // A buffer that no longer matches its size is not handed to the vector rasteriser.
  SoftwareCanvas short_buffer = transparent(16, 16);
  short_buffer.pixels.resize(16 * 15 * 4);
  short_buffer.draw_ops(std::vector<PaintOp>{PaintOp::path(layers->front())});
  EXPECT_TRUE(std::all_of(short_buffer.pixels.begin(), short_buffer.pixels.end(), [](std::uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace vesk_paint::software
