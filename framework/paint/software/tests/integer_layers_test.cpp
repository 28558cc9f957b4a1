// The integer and span forms of the canvas's work against the rules they stand for: the 16-bit
// blur beside the float blur, whole-pixel transition reads beside the bilinear sampler, integer
// bilinear taps of opaque images beside the sampler, and ring and line spans beside their
// per-pixel tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <tuple>
#include <vector>

#include "framework/paint/software/blend_ops.h"
#include "framework/paint/software/image_placement.h"
#include "framework/paint/software/layer_blur.h"
#include "framework/paint/software/layer_composite.h"
#include "framework/paint/software/software_canvas.h"
#include "framework/paint/software/tests/canvas_fixtures.h"
#include "framework/paint/software/transition_composite.h"
#include "framework/ui/paint/blur.h"
#include "framework/vector/pixel_blend.h"

namespace vesk_paint::software {
namespace {

// Hard-edged blocks of colour and alpha with transparent holes, so every box pass meets edges.
std::vector<std::uint8_t> blocky_layer(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> rgba(std::size_t{w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = rgba.data() + (std::size_t{y} * w + x) * 4;
      const std::uint32_t block = (x / 5) * 7 + (y / 3) * 13;
      p[0] = static_cast<std::uint8_t>(block * 53);
      p[1] = static_cast<std::uint8_t>(255 - block * 29);
      p[2] = static_cast<std::uint8_t>(block * 17 + x);
      p[3] = block % 4 == 0 ? 0 : static_cast<std::uint8_t>(block % 3 == 0 ? 255 : 40 + block * 11);
    }
  }
  return rgba;
}

TEST(IntegerLayers, BlurStaysWithinAHundredthOfALevelOfTheFloatBlur) {
  struct Case {
    std::uint32_t w, h;
    PixelRect rect;
    float sigma;
  };
  const Case cases[] = {
      {40, 30, {0, 0, 40, 30}, 1.0f},     // the smallest boxes
      {40, 30, {3, 2, 31, 21}, 2.5f},     // a rectangle inside the buffer, uneven boxes
      {64, 48, {0, 0, 64, 48}, 20.0f},    // boxes wider than the image: the ends repeat
      {7, 1, {0, 0, 7, 1}, 3.0f},         // a single row
      {1, 9, {0, 0, 1, 9}, 3.0f},         // a single column
      {6, 5, {0, 0, 6, 5}, 40000.0f},     // boxes past the integer sums: the float blur
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " sigma " << c.sigma);
    const std::vector<std::uint8_t> rgba = blocky_layer(c.w, c.h);
    auto fixed = layer_blur_extract(rgba, c.w, c.rect);
    auto reference = vesk_ui::blur_region_extract(rgba, c.w, c.rect.x, c.rect.y, c.rect.w, c.rect.h);
    ASSERT_TRUE(fixed && reference);
    ASSERT_EQ(fixed->w, reference->w);
    ASSERT_EQ(fixed->h, reference->h);
    EXPECT_TRUE(layer_blur_spreads(c.sigma));
    layer_blur(*fixed, c.sigma);
    vesk_ui::blur_premul(reference->pixels, reference->w, reference->h, c.sigma);
    float worst = 0.0f;
    for (std::uint32_t y = 0; y < fixed->h; ++y) {
      for (std::uint32_t x = 0; x < fixed->w; ++x) {
        const vesk_ui::BlurPixel a = fixed->pixel(x, y), b = reference->pixels[std::size_t{y} * reference->w + x];
        for (const float d : {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a}) worst = std::max(worst, std::fabs(d));
      }
    }
    EXPECT_LT(worst, 0.01f);
  }
}

TEST(IntegerLayers, BlursThatSpreadNothingAreKnownAsSuch) {
  for (const float sigma : {0.0f, -2.0f, 0.1f, NAN, INFINITY}) {
    EXPECT_FALSE(layer_blur_spreads(sigma)) << sigma;
    const std::vector<std::uint8_t> rgba = blocky_layer(6, 4);
    auto image = layer_blur_extract(rgba, 6, {0, 0, 6, 4});
    ASSERT_TRUE(image);
    const std::vector<std::int16_t> before = image->values;
    layer_blur(*image, sigma);
    EXPECT_EQ(image->values, before) << sigma;
  }
  // An empty cut gives nothing, as the float extraction does.
  const std::vector<std::uint8_t> rgba = blocky_layer(6, 4);
  EXPECT_FALSE(layer_blur_extract(rgba, 6, {6, 0, 3, 3}));
  EXPECT_FALSE(layer_blur_extract(rgba, 6, {0, 4, 3, 3}));
}

// The transition's whole-pixel reads take the texel itself; that holds only because the sampler
// lands exactly on texel centres there with one tap of weight 1, which this pins.
TEST(IntegerLayers, WholePixelPlacementsSampleExactlyOneTexel) {
  constexpr std::uint32_t w = 24, h = 16;
  const std::vector<std::uint8_t> layer = blocky_layer(w, h);
  struct Case {
    std::int32_t x0, y0, x1, y1;
    LayerPlacement placement;
  };
  const Case cases[] = {
      {0, 0, 24, 16, {}},
      {0, 0, 24, 16, {3, -2, 1, 0.5f}},
      {5, 3, 19, 14, {-7, 4, 1, 1}},    // a region inside the layer: nothing read outside it
      {-4, -3, 30, 20, {11, 0, 1, 0.25f}},  // a region past the layer's edges
  };
  for (const Case& c : cases) {
    TransitionParams params;
    params.x0 = c.x0, params.y0 = c.y0, params.x1 = c.x1, params.y1 = c.y1;
    for (std::uint32_t y = 0; y < h; ++y) {
      for (std::uint32_t x = 0; x < w; ++x) {
        const vesk_math::LinearRgba sampled =
            params.placed_sample(layer, w, h, c.placement, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
        const std::int64_t tx = std::int64_t{x} - static_cast<std::int64_t>(c.placement.offset_x);
        const std::int64_t ty = std::int64_t{y} - static_cast<std::int64_t>(c.placement.offset_y);
        vesk_math::LinearRgba texel;
        if (tx >= std::max(c.x0, 0) && ty >= std::max(c.y0, 0) && tx < std::min<std::int64_t>(c.x1, w) &&
            ty < std::min<std::int64_t>(c.y1, h)) {
          const std::uint8_t* p = layer.data() + (static_cast<std::size_t>(ty) * w + static_cast<std::size_t>(tx)) * 4;
          if (p[3] != 0) texel = premultiplied_unit(p);
          texel.r *= c.placement.dim, texel.g *= c.placement.dim, texel.b *= c.placement.dim;
        }
        ASSERT_EQ(sampled.r, texel.r) << x << ", " << y;
        ASSERT_EQ(sampled.g, texel.g) << x << ", " << y;
        ASSERT_EQ(sampled.b, texel.b) << x << ", " << y;
        ASSERT_EQ(sampled.a, texel.a) << x << ", " << y;
      }
    }
  }
}

// Opaque texels jumping between 0 and 255, so a weight off by its rounding shows in full.
CanvasImage contrast_image(std::uint32_t w, std::uint32_t h) {
  CanvasImage image{std::vector<std::uint8_t>(std::size_t{w} * h * 4), w, h};
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = image.pixels.data() + (std::size_t{y} * w + x) * 4;
      p[0] = (x + y) % 2 ? 255 : 0, p[1] = static_cast<std::uint8_t>(x * 37 + y * 91), p[2] = x % 3 ? 0 : 255;
      p[3] = 255;
    }
  }
  return image;
}

TEST(IntegerLayers, OpaqueBilinearDrawsStayWithinTheirRoundingOfTheSampler) {
  const CanvasImage image = contrast_image(13, 9);
  struct Case {
    float x, y, w, h, sx, sy, sw, sh, scale_x, opacity;
    vesk_math::Srgba tint;
  };
  const Case cases[] = {
      {0.5f, 1.25f, 41.0f, 27.0f, 0, 0, 13, 9, 1, 1, {1, 1, 1, 1}},          // enlarged, off the pixel grid
      {0, 0, 30, 20, 2.5f, 1.0f, 7.0f, 6.5f, -1, 1, {1, 1, 1, 1}},           // mirrored crop
      {2, 3, 9, 5, 0, 0, 13, 9, 1, 1, {1, 1, 1, 1}},                         // reduced
      {1, 1, 35, 25, 0, 0, 13, 9, 1, 0.5f, {1, 1, 1, 1}},                    // half opacity: blended
      {1, 1, 35, 25, 0, 0, 13, 9, 1, 1, {0.5f, 1, 1, 1}},                    // tinted: the float taps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " opacity " << c.opacity << " tint " << c.tint.r);
    vesk_ui::PaintOp::ImageRect op;
    op.x = c.x, op.y = c.y, op.w = c.w, op.h = c.h, op.sx = c.sx, op.sy = c.sy, op.sw = c.sw, op.sh = c.sh;
    op.opacity = c.opacity, op.scale_x = c.scale_x, op.src = "img", op.tint = c.tint;
    SoftwareCanvas canvas = testing::transparent_canvas(44, 32);
    canvas.images["img"] = image;
    canvas.draw_ops({{op}});
    const std::vector<ImageCell> cells = image_cells(op, {13, 9}, {13, 9});
    ASSERT_EQ(cells.size(), 1u);
    const TexelRegion region = texel_region(13, 9, cells[0].source);
    int drawn = 0;
    for (std::uint32_t y = 0; y < 32; ++y) {
      for (std::uint32_t x = 0; x < 44; ++x) {
        const testing::Pixel got = testing::pixel_at(canvas, x, y);
        const auto uv = cells[0].local_uv(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
        if (!uv) {
          ASSERT_EQ(got[3], 0) << x << "," << y;
          continue;
        }
        const auto s = sample_image(image, region, false, cells[0].source.x + (*uv)[0] * cells[0].source.w,
                                    cells[0].source.y + (*uv)[1] * cells[0].source.h);
        ++drawn;
        // The sampler's colour rounded, give or take the integer weights' 0.04 of a level.
        const float tints[3] = {c.tint.r, c.tint.g, c.tint.b};
        const float exact[3] = {s.r / s.a * tints[0] * 255.0f, s.g / s.a * tints[1] * 255.0f,
                                s.b / s.a * tints[2] * 255.0f};
        for (int ch = 0; ch < 3; ++ch) ASSERT_NEAR(got[ch], exact[ch], 0.55f) << x << "," << y << " channel " << ch;
        ASSERT_EQ(got[3], std::lround(c.opacity * 255.0f)) << x << "," << y;
      }
    }
    EXPECT_GT(drawn, 40);
  }
}

// The integer draw filters each texel row across once and keeps it while draw rows read it: rows
// reused, replaced one at a time and skipped, columns in pairs and left over, a clip or the
// target's edge cutting the rows short, and the reads the integer draw must leave to the float
// taps (a translucent texel), all held to the sampler.
TEST(IntegerLayers, RowFilteredImageDrawsFollowTheSamplerUnderClipsAndEdges) {
  constexpr std::uint32_t kW = 75, kH = 50, kCanvasW = 121, kCanvasH = 83;
  const CanvasImage opaque = contrast_image(kW, kH);
  CanvasImage translucent = opaque;
  translucent.pixels[(std::size_t{20} * kW + 30) * 4 + 3] = 160;
  struct Case {
    const char* what;
    float x, y, w, h, sx, sy, sw, sh, scale_x, opacity;
    std::optional<PixelRect> clip;
    bool translucent = false;
  };
  const Case cases[] = {
      {"enlarged past the right and bottom", 3.5f, 2.25f, 127.5f, 85.0f, 0, 0, kW, kH, 1, 1, {}},
      {"reduced", 1.0f, 0.5f, 61.0f, 41.0f, 0, 0, kW, kH, 1, 1, {}},
      {"enlarged crop at the last texels", -7.25f, -3.5f, 101.0f, 70.0f, 60.0f, 38.5f, 15.0f, 11.5f, 1, 1, {}},
      {"clipped", 0, 0, 113.0f, 77.0f, 0, 0, kW, kH, 1, 1, PixelRect{17, 9, 63, 41}},
      {"mirrored, clipped, half opacity", 2.0f, 1.0f, 97.0f, 66.0f, 5.0f, 3.0f, 64.0f, 44.0f, -1, 0.5f,
       PixelRect{0, 30, 51, 53}},
      {"translucent texel", 0.5f, 0.5f, 109.0f, 71.0f, 0, 0, kW, kH, 1, 1, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vesk_ui::PaintOp::ImageRect op;
    op.x = c.x, op.y = c.y, op.w = c.w, op.h = c.h, op.sx = c.sx, op.sy = c.sy, op.sw = c.sw, op.sh = c.sh;
    op.opacity = c.opacity, op.scale_x = c.scale_x, op.src = "img", op.tint = {1, 1, 1, 1};
    const CanvasImage& image = c.translucent ? translucent : opaque;
    SoftwareCanvas canvas = testing::transparent_canvas(kCanvasW, kCanvasH);
    canvas.images["img"] = image;
    std::vector<vesk_ui::PaintOp> ops;
    if (c.clip) {
      ops.push_back({vesk_ui::PaintOp::ClipPush{static_cast<float>(c.clip->x), static_cast<float>(c.clip->y),
                                                static_cast<float>(c.clip->w), static_cast<float>(c.clip->h), 0}});
    }
    ops.push_back({op});
    canvas.draw_ops(ops);
    const std::vector<ImageCell> cells = image_cells(op, {kW, kH}, {kW, kH});
    ASSERT_EQ(cells.size(), 1u);
    const TexelRegion region = texel_region(kW, kH, cells[0].source);
    int drawn = 0;
    for (std::uint32_t y = 0; y < kCanvasH; ++y) {
      for (std::uint32_t x = 0; x < kCanvasW; ++x) {
        const testing::Pixel got = testing::pixel_at(canvas, x, y);
        const auto uv = cells[0].local_uv(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
        const bool clipped = c.clip && !(x >= c.clip->x && x < c.clip->x + c.clip->w && y >= c.clip->y &&
                                         y < c.clip->y + c.clip->h);
        if (!uv || clipped) {
          ASSERT_EQ(got[3], 0) << x << "," << y;
          continue;
        }
        const auto s = sample_image(image, region, false, cells[0].source.x + (*uv)[0] * cells[0].source.w,
                                    cells[0].source.y + (*uv)[1] * cells[0].source.h);
        ++drawn;
        const float exact[3] = {s.r / s.a * 255.0f, s.g / s.a * 255.0f, s.b / s.a * 255.0f};
        for (int ch = 0; ch < 3; ++ch) ASSERT_NEAR(got[ch], exact[ch], 0.55f) << x << "," << y << " channel " << ch;
        ASSERT_NEAR(got[3], c.opacity * s.a * 255.0f, 0.55f) << x << "," << y;
      }
    }
    EXPECT_GT(drawn, 400);
  }
}

// Runs of equal pixels of every length from 1 to 13, so the four-at-a-time replacement meets runs
// shorter than, equal to and longer than its stride, ending at every offset.
TEST(SpanRuns, ASpanBlendsAsEveryPixelDoesOnItsOwn) {
  std::vector<std::uint8_t> background;
  for (std::uint32_t run = 1; run <= 13; ++run) {
    for (std::uint32_t i = 0; i < run; ++i) {
      background.insert(background.end(),
                        {static_cast<std::uint8_t>(run * 19), static_cast<std::uint8_t>(200 - run),
                         static_cast<std::uint8_t>(run * 7), static_cast<std::uint8_t>(run % 3 ? 255 : 120)});
    }
  }
  const std::size_t count = background.size() / 4;
  for (const std::uint32_t colour : {0x80336699u, 0x01ffffffu, 0xfe102030u}) {
    std::vector<std::uint8_t> span = background, single = background;
    vesk_vector::source_over_span(span.data(), count, colour);
    const auto source = vesk_vector::SolidSource::make(vesk_vector::unpack_rgba8(colour), 1.0f);
    for (std::size_t i = 0; i < count; ++i) source.over(single.data() + i * 4);
    EXPECT_EQ(span, single) << std::hex << colour;
  }
}

#if defined(__SSE2__)
TEST(SpanRuns, SolidSourceInOneRegisterGivesTheBytesOfEachChannelOnItsOwn) {
  // Every destination alpha with every value in each colour channel (each channel meets all 256
  // while the others vary), under colours from clear to opaque at coverages down to ones that
  // leave almost nothing of the colour, so the scale back to straight reaches huge values.
  const std::uint32_t colours[] = {0x00000000u, 0x01ffffffu, 0x80336699u, 0xfe102030u, 0xff00ff80u, 0x33ffffffu, 0xc0000000u};
  const float coverages[] = {1.0f, 0.5f, 0.01f, 1e-30f, 1e-45f};
  for (const std::uint32_t colour : colours) {
    for (const float coverage : coverages) {
      const auto source = vesk_vector::SolidSource::make(vesk_vector::unpack_rgba8(colour), coverage);
      std::uint32_t unlike = 0;
      for (std::uint32_t a = 0; a < 256; ++a) {
        for (std::uint32_t c = 0; c < 256; ++c) {
          const std::uint32_t in = c | (255 - c) << 8 | ((c * 7 + a) & 255) << 16 | a << 24;
          if (source.over_lanes(in) != source.over_bytes(in)) ++unlike;
        }
      }
      EXPECT_EQ(unlike, 0u) << std::hex << colour << " at " << coverage;
    }
  }
}
#endif

TEST(IntegerLayers, SourceOverInOneRegisterGivesTheBytesOfTheGeneralComposite) {
  // Destinations of every alpha class against sources from clear to opaque, including ones whose
  // colour exceeds their alpha (a blur's rounding can give those).
  const std::uint8_t destinations[][4] = {{0, 0, 0, 0},       {255, 255, 255, 255}, {12, 200, 77, 255},
                                          {200, 10, 90, 128}, {1, 2, 3, 1},         {255, 0, 128, 254}};
  int compared = 0;
  for (const auto& d : destinations) {
    for (int a = 0; a <= 32640; a += 1361) {
      for (const int c : {0, 1, 97, 4111, 16320, 32639, 32640}) {
        const float k = 1.0f / (kLayerBlurSteps * 255.0f);
        const vesk_math::LinearRgba s{static_cast<float>(c) * k, static_cast<float>(c / 3) * k,
                                      static_cast<float>(std::min(c, a)) * k, static_cast<float>(a) * k};
        const std::int16_t steps[4] = {static_cast<std::int16_t>(c), static_cast<std::int16_t>(c / 3),
                                       static_cast<std::int16_t>(std::min(c, a)), static_cast<std::int16_t>(a)};
        std::uint8_t general[4], in_register[4], from_steps[4];
        std::copy(d, d + 4, general);
        std::copy(d, d + 4, in_register);
        std::copy(d, d + 4, from_steps);
        composite_premultiplied(general, vesk_math::BlendMode::normal, s);
        composite_source_over(in_register, s);
        composite_source_over_steps(from_steps, steps, k);
        ASSERT_TRUE(std::equal(general, general + 4, in_register)) << a << " " << c << " over " << int{d[3]};
        ASSERT_TRUE(std::equal(general, general + 4, from_steps)) << a << " " << c << " over " << int{d[3]};
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 100);
}

TEST(IntegerLayers, ExtractPremultipliesEveryColourAndAlphaExactly) {
  // Every (colour, alpha) pair, the colour in each channel in turn, at an odd width (pixels are
  // taken in pairs) and from an offset rectangle: c x a x 128 / 255 rounded half up, a x 128.
  constexpr std::uint32_t w = 257, h = 256;
  std::vector<std::uint8_t> rgba(std::size_t{w} * h * 4);
  for (std::uint32_t a = 0; a < h; ++a) {
    for (std::uint32_t c = 0; c < w; ++c) {
      std::uint8_t* p = rgba.data() + (std::size_t{a} * w + c) * 4;
      const auto v = static_cast<std::uint8_t>(c);
      p[0] = v, p[1] = static_cast<std::uint8_t>(255 - v), p[2] = static_cast<std::uint8_t>(v * 7), p[3] = static_cast<std::uint8_t>(a);
    }
  }
  for (const PixelRect rect : {PixelRect{0, 0, w, h}, PixelRect{1, 3, 200, 250}}) {
    const auto image = layer_blur_extract(rgba, w, rect);
    ASSERT_TRUE(image);
    for (std::uint32_t row = 0; row < image->h; ++row) {
      for (std::uint32_t column = 0; column < image->w; ++column) {
        const std::uint8_t* p = rgba.data() + ((std::size_t{rect.y} + row) * w + rect.x + column) * 4;
        const std::int16_t* v = image->values.data() + (std::size_t{row} * image->w + column) * 4;
        for (int ch = 0; ch < 3; ++ch) {
          ASSERT_EQ(v[ch], static_cast<std::int16_t>((p[ch] * p[3] * 128u + 127u) / 255u)) << column << " " << row;
        }
        ASSERT_EQ(v[3], p[3] * 128);
      }
    }
  }
}

TEST(IntegerLayers, BlurInWideRegistersGivesTheValuesOfTheNarrowOnes) {
  // Odd and even widths and heights (the wide passes take pixels and rows in pairs), boxes
  // narrower and wider than the image, and an image tall enough that its columns are taken in
  // bands of 8 pixels, the last one narrower.
  struct Case {
    std::uint32_t w, h;
    float sigma;
  };
  // Without wider registers both passes are the same code: nothing to compare.
  if (!layer_blur_has_wide_lanes()) GTEST_SKIP() << "the processor has no registers wider than SSE2's";
  const Case cases[] = {{40, 30, 1.0f}, {41, 29, 2.5f}, {64, 48, 20.0f}, {7, 1, 3.0f},
                        {1, 9, 3.0f},   {3, 2, 0.8f},   {21, 3100, 4.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " sigma " << c.sigma);
    const std::vector<std::uint8_t> rgba = blocky_layer(c.w, c.h);
    auto wide = layer_blur_extract(rgba, c.w, {0, 0, c.w, c.h});
    auto narrow = layer_blur_extract(rgba, c.w, {0, 0, c.w, c.h});
    ASSERT_TRUE(wide && narrow);
    std::vector<std::int16_t> other;
    layer_blur(*wide, c.sigma, other, LayerBlurLanes::widest);
    layer_blur(*narrow, c.sigma, other, LayerBlurLanes::narrow);
    EXPECT_EQ(wide->values, narrow->values);
  }
}

TEST(IntegerLayers, BlurredBackdropStoredInWideRegistersGivesTheBytesOfTheNarrowStore) {
  // Every alpha value from clear to past opaque with colours below, at and above it, and values
  // no blur gives (negative, above opaque), at odd and even lengths.
  if (!layer_blur_has_wide_lanes()) GTEST_SKIP() << "the processor has no registers wider than SSE2's";
  std::vector<std::int16_t> values;
  for (int a = -3; a <= 32767; a += a < 200 ? 1 : 7) {
    for (const int c : {0, a / 3, a, a + 1, -5, 32767}) {
      values.insert(values.end(), {static_cast<std::int16_t>(c), static_cast<std::int16_t>(a / 2),
                                   static_cast<std::int16_t>(std::max(a - 64, 0)), static_cast<std::int16_t>(a)});
    }
  }
  for (const std::size_t cut : {std::size_t{0}, std::size_t{4}}) {
    const auto count = static_cast<std::uint32_t>((values.size() - cut) / 4);
    std::vector<std::uint8_t> wide(std::size_t{count} * 4, 0x5a), narrow = wide;
    store_blurred_row(wide.data(), values.data() + cut, count, LayerBlurLanes::widest);
    store_blurred_row(narrow.data(), values.data() + cut, count, LayerBlurLanes::narrow);
    EXPECT_EQ(wide, narrow) << count;
  }
}

TEST(IntegerLayers, BlurTakenWithTheExtractGivesTheValuesOfTheTwoSteps) {
  // Rectangles inside a wider buffer at odd and even sizes (rows go in pairs), one row, sigmas of
  // one, two and three spreading boxes, and sigmas that blur nothing or are not numbers; in both
  // lanes, against extract then blur.
  struct Case {
    std::uint32_t w, h;
    PixelRect rect;
    float sigma;
  };
  const Case cases[] = {{40, 30, {0, 0, 40, 30}, 2.5f},  {41, 29, {3, 2, 37, 27}, 6.0f},
                        {64, 48, {5, 1, 50, 46}, 20.0f}, {9, 5, {1, 2, 7, 1}, 3.0f},
                        {30, 20, {2, 3, 25, 15}, 0.6f},  {30, 20, {2, 3, 25, 15}, 1.15f},
                        {30, 20, {0, 0, 30, 20}, 0.0f},  {30, 20, {0, 0, 30, 20}, std::numeric_limits<float>::infinity()},
                        {30, 20, {28, 18, 9, 9}, 4.0f},  {30, 20, {30, 0, 4, 4}, 4.0f},
                        {21, 3100, {1, 5, 19, 3000}, 4.0f}};  // columns in bands of 8 pixels
  for (const Case& c : cases) {
    for (const LayerBlurLanes lanes : {LayerBlurLanes::widest, LayerBlurLanes::narrow}) {
      SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " sigma " << c.sigma << " lanes "
                                        << static_cast<int>(lanes));
      const std::vector<std::uint8_t> rgba = blocky_layer(c.w, c.h);
      auto steps = layer_blur_extract(rgba, c.w, c.rect);
      LayerBlurBuffers buffers;
      const auto fused = layer_blur_extract_blurred(rgba, c.w, c.rect, c.sigma, buffers, lanes);
      ASSERT_EQ(steps.has_value(), fused.has_value());
      if (!steps) continue;
      std::vector<std::int16_t> other;
      layer_blur(*steps, c.sigma, other, LayerBlurLanes::narrow);
      EXPECT_EQ(std::tie(steps->x0, steps->y0, steps->w, steps->h), std::tie(fused->x0, fused->y0, fused->w, fused->h));
      EXPECT_EQ(steps->values, fused->values);
    }
  }
}

TEST(IntegerLayers, BlurOfFlatStretchesGivesTheValuesOfTheNarrowPasses) {
  // Layers of wide flat areas (where the passes are skipped) beside busy ones, in rows and in
  // columns: runs shorter than, near and far beyond the passes' reach, flat areas touching the
  // edges and not, opaque and clear and faint values, at sigmas of one, two and three spreading
  // boxes and boxes wide enough to reach across several runs; the fused wide blur against the
  // narrow two steps.
  struct Case {
    std::uint32_t w, h, run_x, run_y;
    float sigma;
  };
  const Case cases[] = {{300, 90, 120, 40, 4.0f},  {301, 91, 61, 17, 6.0f}, {160, 250, 200, 90, 20.0f},
                        {97, 130, 33, 130, 2.5f},  {250, 60, 9, 25, 0.8f},  {420, 41, 140, 41, 1.15f},
                        {64, 300, 64, 29, 11.0f}};
  if (!layer_blur_has_wide_lanes()) GTEST_SKIP() << "the processor has no registers wider than SSE2's";
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " runs " << c.run_x << "x" << c.run_y << " sigma "
                                      << c.sigma);
    std::vector<std::uint8_t> rgba(std::size_t{c.w} * c.h * 4);
    for (std::uint32_t y = 0; y < c.h; ++y) {
      for (std::uint32_t x = 0; x < c.w; ++x) {
        std::uint8_t* p = rgba.data() + (std::size_t{y} * c.w + x) * 4;
        const std::uint32_t block = (x / c.run_x) * 5 + (y / c.run_y) * 3;
        // Every seventh block busy, the others flat in one of a few values.
        const bool busy = block % 7 == 3;
        const std::uint32_t v = busy ? (x * 37 + y * 11) : block;
        const std::uint8_t alphas[] = {255, 0, 1, 77, 255, 200, 128};
        p[0] = static_cast<std::uint8_t>(v * 53), p[1] = static_cast<std::uint8_t>(255 - v * 29);
        p[2] = static_cast<std::uint8_t>(busy ? v : 255), p[3] = alphas[v % 7];
      }
    }
    LayerBlurBuffers buffers;
    const auto fused = layer_blur_extract_blurred(rgba, c.w, {0, 0, c.w, c.h}, c.sigma, buffers);
    auto steps = layer_blur_extract(rgba, c.w, {0, 0, c.w, c.h});
    ASSERT_TRUE(fused && steps);
    std::vector<std::int16_t> other;
    layer_blur(*steps, c.sigma, other, LayerBlurLanes::narrow);
    EXPECT_EQ(fused->values, steps->values);
  }
}

TEST(IntegerLayers, BlurThatClearsItsSourceGivesTheSameValuesAndClearsOnlyItsRectangle) {
  // Rectangles inside the buffer, at its edges and cut by it, odd and even, one row, flat and
  // busy content, sigmas with one to three spreading boxes and one that spreads nothing; in both
  // lanes: the values of the blur that leaves its source, and the source with exactly the cut
  // rectangle set to 0.
  struct Case {
    std::uint32_t w, h;
    PixelRect rect;
    float sigma;
  };
  const Case cases[] = {{40, 30, {0, 0, 40, 30}, 2.5f},  {41, 29, {3, 2, 37, 27}, 6.0f}, {9, 5, {1, 2, 7, 1}, 3.0f},
                        {30, 20, {28, 18, 9, 9}, 4.0f},  {30, 20, {2, 3, 25, 15}, 0.6f}, {30, 20, {2, 3, 25, 15}, 1.15f},
                        {300, 40, {5, 1, 290, 37}, 7.0f}, {30, 20, {0, 0, 30, 20}, 0.0f}};
  for (const Case& c : cases) {
    for (const LayerBlurLanes lanes : {LayerBlurLanes::widest, LayerBlurLanes::narrow}) {
      SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " sigma " << c.sigma << " lanes "
                                        << static_cast<int>(lanes));
      std::vector<std::uint8_t> rgba = blocky_layer(c.w, c.h);
      // A flat band across the middle rows.
      for (std::uint32_t y = c.h / 3; y < 2 * c.h / 3; ++y) {
        std::fill_n(rgba.begin() + static_cast<std::ptrdiff_t>(std::size_t{y} * c.w * 4), std::size_t{c.w} * 4,
                    std::uint8_t{200});
      }
      LayerBlurBuffers kept_buffers, cleared_buffers;
      const auto kept = layer_blur_extract_blurred(rgba, c.w, c.rect, c.sigma, kept_buffers, lanes);
      std::vector<std::uint8_t> expected = rgba;
      if (kept) {
        for (std::uint32_t y = kept->y0; y < kept->y0 + kept->h; ++y) {
          std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>((std::size_t{y} * c.w + kept->x0) * 4),
                      std::size_t{kept->w} * 4, std::uint8_t{0});
        }
      }
      const auto cleared = layer_blur_extract_blurred_clearing(rgba, c.w, c.rect, c.sigma, cleared_buffers, lanes);
      ASSERT_EQ(kept.has_value(), cleared.has_value());
      if (kept) {
        EXPECT_EQ(kept->values, cleared->values);
      }
      EXPECT_EQ(rgba, expected);
    }
  }
}

TEST(IntegerLayers, BlurOfRowsRepeatingTheRowAboveGivesTheValuesOfTheNarrowPasses) {
  // Each row one of a few kinds: busy ('a', 'b'), 'b' with only its last pixel changed ('B'),
  // flat ('f') and clear ('0'); repeats one to four rows long that start on even and on
  // odd rows, at the top and the bottom, odd and even heights, and rows differing in one pixel.
  // The blur that clears its source against the narrow two steps, and the source cleared.
  struct Case {
    const char* rows;
    std::uint32_t w;
    float sigma;
  };
  const Case cases[] = {{"aaaabbbbaaff", 40, 2.5f},         {"abbaabbbaaaab", 37, 6.0f},  {"ffffffffffffffff", 24, 3.0f},
                        {"abBbBbaBBa", 300, 4.0f},          {"a0000000ba", 21, 1.15f},    {"bbbbbbbbbbbbbbbbbbbba", 30, 11.0f},
                        {"aabbffffffffffffffff00", 200, 20.0f}};
  if (!layer_blur_has_wide_lanes()) GTEST_SKIP() << "the processor has no registers wider than SSE2's";
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rows << " w " << c.w << " sigma " << c.sigma);
    const auto h = static_cast<std::uint32_t>(std::strlen(c.rows));
    const std::vector<std::uint8_t> busy = blocky_layer(c.w, 2);
    std::vector<std::uint8_t> rgba(std::size_t{c.w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y) {
      std::uint8_t* row = rgba.data() + std::size_t{y} * c.w * 4;
      const char kind = c.rows[y];
      if (kind == 'f') std::fill_n(row, std::size_t{c.w} * 4, std::uint8_t{200});
      if (kind == 'a' || kind == 'b' || kind == 'B') {
        std::copy_n(busy.data() + (kind == 'a' ? 0 : std::size_t{c.w} * 4), std::size_t{c.w} * 4, row);
      }
      if (kind == 'B') row[std::size_t{c.w} * 4 - 3] ^= 0x40;
    }
    auto steps = layer_blur_extract(rgba, c.w, {0, 0, c.w, h});
    ASSERT_TRUE(steps);
    std::vector<std::int16_t> other;
    layer_blur(*steps, c.sigma, other, LayerBlurLanes::narrow);
    LayerBlurBuffers buffers;
    const auto cleared = layer_blur_extract_blurred_clearing(rgba, c.w, {0, 0, c.w, h}, c.sigma, buffers);
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->values, steps->values);
    EXPECT_TRUE(std::ranges::all_of(rgba, [](std::uint8_t v) { return v == 0; }));
  }
}

TEST(IntegerLayers, BlurForAWantedRectangleGivesItTheNarrowValuesThroughTheRows) {
  // Stretches of busy rows ('b', two kinds), flat rows ('f') and clear rows ('0'), each kind's
  // stretch a count of rows long: repeats far beyond the passes' reach (whose middle rows the
  // blur may leave to another row's values), near it and short, at the top and the bottom, in
  // layers whose busy columns end before the flat ones; wanted rectangles of the whole layer,
  // inside it and cut by it. The buffers are refilled with a value no blur gives before each
  // blur, so a row read where nothing was written shows. Inside the wanted rectangle, read
  // through row_values and pixel, the values of the narrow two steps.
  struct Stretch {
    char kind;
    std::uint32_t rows;
  };
  struct Case {
    std::uint32_t w;
    std::vector<Stretch> stretches;
    PixelRect wanted;
    float sigma;
  };
  const std::vector<Case> cases = {
      {120, {{'b', 30}, {'f', 200}, {'c', 12}, {'0', 150}, {'b', 9}}, {0, 0, 120, 401}, 6.0f},
      {97, {{'f', 90}, {'b', 3}, {'f', 160}, {'0', 41}}, {10, 20, 60, 250}, 11.0f},
      {200, {{'c', 5}, {'0', 300}, {'f', 2}, {'0', 60}}, {0, 40, 300, 500}, 2.5f},
      {64, {{'b', 40}, {'f', 81}, {'b', 40}, {'f', 81}}, {5, 0, 50, 242}, 20.0f},
      {33, {{'f', 17}, {'0', 18}, {'f', 19}, {'0', 200}}, {0, 0, 33, 254}, 1.15f}};
  if (!layer_blur_has_wide_lanes()) GTEST_SKIP() << "the processor has no registers wider than SSE2's";
  constexpr std::int16_t kNever = -12345;
  std::size_t shared_rows = 0;
  LayerBlurBuffers buffers;
  for (const Case& c : cases) {
    std::uint32_t h = 0;
    for (const Stretch& s : c.stretches) h += s.rows;
    SCOPED_TRACE(::testing::Message() << c.w << "x" << h << " sigma " << c.sigma);
    const std::vector<std::uint8_t> busy = blocky_layer(c.w, 2);
    std::vector<std::uint8_t> rgba(std::size_t{c.w} * h * 4);
    std::uint32_t y = 0;
    for (const Stretch& s : c.stretches) {
      for (std::uint32_t i = 0; i < s.rows; ++i, ++y) {
        std::uint8_t* row = rgba.data() + std::size_t{y} * c.w * 4;
        if (s.kind == 'f') std::fill_n(row, std::size_t{c.w} * 4, std::uint8_t{200});
        if (s.kind == 'b' || s.kind == 'c') {
          std::copy_n(busy.data() + (s.kind == 'b' ? 0 : std::size_t{c.w} * 4), std::size_t{c.w} * 4, row);
          // Busy only in the first third of the row, flat after it.
          std::fill(row + std::size_t{c.w / 3} * 4, row + std::size_t{c.w} * 4, std::uint8_t{90});
        }
      }
    }
    auto steps = layer_blur_extract(rgba, c.w, {0, 0, c.w, h});
    ASSERT_TRUE(steps);
    std::vector<std::int16_t> other;
    layer_blur(*steps, c.sigma, other, LayerBlurLanes::narrow);
    buffers.values.assign(std::size_t{c.w} * h * 4, kNever);
    const auto blurred = layer_blur_extract_blurred_clearing(rgba, c.w, {0, 0, c.w, h}, c.sigma, buffers,
                                                             LayerBlurLanes::widest, c.wanted);
    ASSERT_TRUE(blurred);
    for (std::uint32_t row = 0; row < blurred->rows.size(); ++row) shared_rows += blurred->rows[row] != row;
    const std::uint32_t x1 = std::min(c.wanted.x + c.wanted.w, c.w), y1 = std::min(c.wanted.y + c.wanted.h, h);
    std::size_t wrong = 0;
    for (std::uint32_t row = c.wanted.y; row < y1; ++row) {
      const std::int16_t* got = blurred->row_values(row);
      const std::int16_t* want = steps->values.data() + std::size_t{row} * c.w * 4;
      for (std::uint32_t x = c.wanted.x; x < x1; ++x) {
        wrong += !std::equal(got + x * 4, got + x * 4 + 4, want + x * 4);
        wrong += blurred->pixel(x, row).a != steps->pixel(x, row).a;
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
  // The cases hold rows the blur leaves to another's values.
  EXPECT_GT(shared_rows, 0u);
}

TEST(IntegerLayers, CrossfadeInWideRegistersGivesThePixelsOfTheNarrowOne) {
  // Texels clear (and clear with colour bytes), faint, translucent and opaque, in every pairing
  // and in both halves of the register, at weights from 0 to 1 and with dimmed placements.
  if (!crossfade_has_wide_lanes()) GTEST_SKIP() << "the processor has no registers wider than SSE2's";
  const std::uint32_t texels[] = {0x00000000u, 0x00ffffffu, 0x01ffffffu, 0x02010203u, 0x4d336699u, 0x80ff0000u,
                                  0xa0204080u, 0xfe7f7f7fu, 0xff000000u, 0xffffffffu, 0xff12c0feu, 0x7f808080u};
  int compared = 0;
  for (const float progress : {0.0f, 0.001f, 0.4f, 0.5f, 0.73f, 1.0f}) {
    for (const float dim : {1.0f, 0.5f, 0.93f}) {
      TransitionParams params;
      params.mode = 0;
      params.progress = progress;
      params.outgoing.dim = dim;
      for (const std::uint32_t a : texels) {
        for (const std::uint32_t b : texels) {
          const std::array<std::uint32_t, 2> outgoing{a, b}, incoming{b, a ^ 0x00ff00ffu};
          const auto wide = crossfade_texel_pairs(params, outgoing, incoming, true);
          const auto narrow = crossfade_texel_pairs(params, outgoing, incoming, false);
          ASSERT_EQ(wide, narrow) << std::hex << a << " " << b << " at " << progress << " dim " << dim;
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(compared, 2000);
  // Every byte in every channel, beside a texel of another alpha.
  TransitionParams params;
  params.progress = 0.4f;
  for (std::uint32_t v = 0; v < 256; ++v) {
    for (const std::uint32_t alpha : {1u, 128u, 255u}) {
      const std::uint32_t grey = v | (v << 8) | (v << 16) | (alpha << 24), any_alpha = 0x00c08040u | (v << 24);
      const std::array<std::uint32_t, 2> outgoing{grey, any_alpha}, incoming{any_alpha, grey};
      ASSERT_EQ(crossfade_texel_pairs(params, outgoing, incoming, true),
                crossfade_texel_pairs(params, outgoing, incoming, false))
          << v << " " << alpha;
    }
  }
}

#if defined(VESK_LAYER_COMPOSITE_AVX2)
// How many of the float patterns from `first` to `last` (eight at a time) rounded_lanes rounds
// otherwise than taking the whole part, plus one where the fraction is a half or more.
__attribute__((target("avx2"))) std::uint64_t lanes_unlike_whole_plus_half(std::uint32_t first, std::uint32_t last) {
  std::uint64_t unlike = 0;
  const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  for (std::uint64_t bits = first; bits <= last; bits += 8) {
    const __m256 v = _mm256_castsi256_ps(_mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(bits)), steps));
    const __m256i whole = _mm256_cvttps_epi32(v);
    const __m256 up = _mm256_cmp_ps(_mm256_sub_ps(v, _mm256_cvtepi32_ps(whole)), _mm256_set1_ps(0.5f), _CMP_GE_OQ);
    const __m256i expected = _mm256_sub_epi32(whole, _mm256_castps_si256(up));
    const int same = _mm256_movemask_epi8(_mm256_cmpeq_epi32(rounded_lanes(v), expected));
    unlike += static_cast<std::uint64_t>(__builtin_popcount(static_cast<unsigned>(~same))) / 4;
  }
  return unlike;
}

// rounded_lanes of eight floats, each lane as rounded_byte gives it or not.
__attribute__((target("avx2"))) bool lanes_round_as_bytes(const float (&v)[8]) {
  alignas(32) std::int32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), rounded_lanes(_mm256_loadu_ps(v)));
  for (int i = 0; i < 8; ++i) {
    if (static_cast<std::uint32_t>(lanes[i]) != rounded_byte(v[i])) return false;
  }
  return true;
}
#endif

TEST(IntegerLayers, RoundingInWideRegistersIsTheByteRoundingOfEveryFloat) {
#if defined(VESK_LAYER_COMPOSITE_AVX2)
  if (!layer_blur_has_wide_lanes()) GTEST_SKIP() << "the processor has no registers wider than SSE2's";
  // Every float from 0 to 255 (patterns 0 to 0x437f0000), the whole part plus a half up.
  EXPECT_EQ(lanes_unlike_whole_plus_half(0, 0x437f0000u), 0u);
  // And as rounded_byte: the float below a half, halves, edges, out of range, infinities, NaN.
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float tables[][8] = {{std::nextafter(0.5f, 0.0f), 0.5f, 1.5f, 2.5f, 127.5f, 254.5f, std::nextafter(255.0f, 0.0f), 255.0f},
                             {std::nextafter(127.5f, 0.0f), std::nextafter(128.0f, 0.0f), 1e-45f, 0.0f, -0.0f, 256.0f, 1e30f, inf},
                             {-inf, nan, -nan, -1e-45f, -0.5f, -300.0f, std::nextafter(1.5f, 0.0f), std::nextafter(0.5f, 1.0f)}};
  for (const auto& table : tables) EXPECT_TRUE(lanes_round_as_bytes(table));
  for (std::uint32_t bits = 0; bits <= 0x437f0000u; bits += 8 * 9973) {
    float v[8];
    for (std::uint32_t i = 0; i < 8; ++i) {
      const std::uint32_t at = bits + i;
      std::memcpy(&v[i], &at, 4);
    }
    ASSERT_TRUE(lanes_round_as_bytes(v)) << bits;
  }
#else
  GTEST_SKIP() << "built without wide registers";
#endif
}

TEST(IntegerLayers, StraightBytesAreEachChannelOverAlphaRounded) {
  // Colours below, at and above their alpha, negative, huge and not numbers, over alphas from
  // tiny to 1.
  const float colours[] = {0.0f, -0.0f, 0.001f, 0.25f, 0.4999f, 0.5f, 0.73f, 1.0f, 1.7f, -0.3f, 1e30f,
                           std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
  const float alphas[] = {1e-6f, 0.002f, 0.1f, 0.3333f, 0.5f, 0.87f, 0.999f, 1.0f};
  for (const float alpha : alphas) {
    for (const float r : colours) {
      for (const float g : {0.0f, 0.37f * alpha, alpha}) {
        const vesk_math::LinearRgba c{r, g, r * 0.5f, alpha};
        const auto channel = [&](float v) { return rounded_byte(std::clamp(v / alpha, 0.0f, 1.0f) * 255.0f); };
        const std::uint32_t expected =
            channel(c.r) | (channel(c.g) << 8) | (channel(c.b) << 16) | (rounded_byte(alpha * 255.0f) << 24);
        EXPECT_EQ(straight_bytes(c, alpha), expected) << r << " " << g << " over " << alpha;
      }
    }
  }
}

#if defined(__SSE2__)
TEST(IntegerLayers, SourceOverAlongARunGivesTheBytesOfEachPixelOnItsOwn) {
  // Destinations that repeat and change, sources whose results repeat an alpha and change it, in
  // one run: what the run keeps between pixels must follow both.
  const std::uint8_t destinations[][4] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {12, 200, 77, 255},
                                          {0, 0, 0, 0},         {200, 10, 90, 128},   {200, 10, 90, 128},
                                          {1, 2, 3, 1},         {255, 255, 255, 255}};
  const float k = 1.0f / (kLayerBlurSteps * 255.0f);
  SourceOverRun run;
  int compared = 0;
  for (int a = 0; a <= 32640; a += 2039) {
    for (const int c : {0, 97, 4111, 32639}) {
      for (const auto& d : destinations) {
        const std::int16_t steps[4] = {static_cast<std::int16_t>(std::min(c, a)), static_cast<std::int16_t>(c / 3),
                                       static_cast<std::int16_t>(std::min(c / 2, a)), static_cast<std::int16_t>(a)};
        std::uint8_t single[4], along[4];
        std::copy(d, d + 4, single);
        std::copy(d, d + 4, along);
        composite_source_over_steps(single, steps, k);
        run.composite(along, steps_lanes(steps, k));
        ASSERT_TRUE(std::equal(single, single + 4, along)) << a << " " << c << " over " << int{d[3]};
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 100);
}
#endif

TEST(IntegerLayers, BlurredCompositeInWideRegistersGivesTheBytesOfTheNarrowOne) {
  // Rows of blurred values over destinations that repeat and change, opaque (where the composite
  // takes its factor from a table) and not: runs of one value (which the composite reuses), values
  // of alpha 0 (left alone) beside others, colour/alpha ratios from clear to opaque, at odd and
  // even lengths and several rows in one composite; and a unit other than the canvas's.
  if (!layer_blur_has_wide_lanes()) GTEST_SKIP() << "the processor has no registers wider than SSE2's";
  constexpr std::uint32_t w = 67, h = 9;
  std::vector<std::int16_t> values(std::size_t{w} * h * 4);
  std::vector<std::uint8_t> destination(std::size_t{w} * h * 4);
  for (std::size_t i = 0; i < std::size_t{w} * h; ++i) {
    const std::size_t run = i % 23 < 8 ? 0 : i * 7919 % 1013;  // a run of one value, then changes
    const auto alpha = static_cast<std::int16_t>(run % 11 == 3 ? 0 : run % 11 == 5 ? 32640 : run * 32 % 32641);
    std::int16_t* v = values.data() + i * 4;
    v[0] = static_cast<std::int16_t>(alpha * (run % 5) / 4);
    v[1] = static_cast<std::int16_t>(alpha / 3);
    v[2] = static_cast<std::int16_t>(run % 7 == 0 ? alpha : alpha * (run % 3) / 5);
    v[3] = alpha;
    std::uint8_t* d = destination.data() + i * 4;
    const std::size_t under = i % 17 < 9 ? 0 : i * 31;  // flat, then varying
    d[0] = static_cast<std::uint8_t>(255 - under * 3);
    d[1] = static_cast<std::uint8_t>(under * 11);
    d[2] = static_cast<std::uint8_t>(under);
    d[3] = static_cast<std::uint8_t>(under % 4 == 1 ? 0 : under % 4 == 2 ? 77 : under % 4 == 3 ? 255 : 255 - under % 200);
  }
  constexpr float kCanvasUnit = 1.0f / (kLayerBlurSteps * 255.0f);
  struct Case {
    std::uint32_t count;
    float unit_per_step;
  };
  for (const Case& c : {Case{1, kCanvasUnit}, Case{2, kCanvasUnit}, Case{3, kCanvasUnit}, Case{8, kCanvasUnit},
                        Case{66, kCanvasUnit}, Case{67, kCanvasUnit}, Case{67, 1.3f * kCanvasUnit}}) {
    const std::uint32_t count = c.count;
    const float k = c.unit_per_step;
    std::vector<std::uint8_t> wide = destination, narrow = destination;
    BlurredSourceOver wide_over, narrow_over;
    narrow_over.lanes = LayerBlurLanes::narrow;
    for (std::uint32_t row = 0; row < h; ++row) {
      const std::size_t first = std::size_t{row} * w * 4;
      wide_over.row(wide.data() + first, values.data() + first, count, k);
      narrow_over.row(narrow.data() + first, values.data() + first, count, k);
    }
    EXPECT_EQ(wide, narrow) << count << " at " << k;
  }
  // Every alpha value a blurred layer holds, and values no blur gives (negative, past opaque),
  // over opaque destinations of two kinds.
  std::vector<std::int16_t> every_alpha;
  for (int a = -40; a <= 32767; ++a) {
    for (const int c : {a / 2, a, a / 7, a}) every_alpha.push_back(static_cast<std::int16_t>(c));
  }
  const auto pixels = static_cast<std::uint32_t>(every_alpha.size() / 4);
  std::vector<std::uint8_t> wide(std::size_t{pixels} * 4, 255), narrow;
  for (std::size_t i = 0; i < wide.size(); i += 16) wide[i] = 30, wide[i + 1] = 140;
  narrow = wide;
  BlurredSourceOver wide_over, narrow_over;
  narrow_over.lanes = LayerBlurLanes::narrow;
  wide_over.row(wide.data(), every_alpha.data(), pixels, kCanvasUnit);
  narrow_over.row(narrow.data(), every_alpha.data(), pixels, kCanvasUnit);
  EXPECT_EQ(wide, narrow);
}

TEST(IntegerLayers, CompositeOfRowsSharingTheirValuesGivesTheBytesOfEachRowOnItsOwn) {
  // An image of a few distinct rows of values, the others sharing one of them through `rows`:
  // shared stretches over destination rows that repeat the row above, change in one pixel, and
  // change back, at the top and the bottom of the rectangle, in rectangles cut from the image on
  // either side. Each row composited on its own from its values copied out, by the narrow lanes.
  constexpr std::uint32_t w = 23, h = 16;
  LayerBlurImage image{5, 3, w, h, std::vector<std::int16_t>(std::size_t{w} * h * 4), {}};
  for (std::size_t i = 0; i < image.values.size(); i += 4) {
    const auto alpha = static_cast<std::int16_t>(i * 977 % 32641);
    image.values[i] = static_cast<std::int16_t>(alpha / 3), image.values[i + 1] = static_cast<std::int16_t>(alpha / 2);
    image.values[i + 2] = static_cast<std::int16_t>(i % 3 == 0 ? 0 : alpha), image.values[i + 3] = alpha;
  }
  image.rows = {0, 0, 0, 3, 3, 3, 3, 3, 8, 9, 9, 9, 12, 12, 12, 12};
  constexpr std::uint32_t stride = 40, target_h = 24;
  std::vector<std::uint8_t> destination(std::size_t{stride} * target_h * 4, 255);
  for (std::uint32_t y = 0; y < target_h; ++y) {
    // Rows alike in pairs and fours, one with one pixel changed, translucent ones among them.
    std::uint8_t* row = destination.data() + std::size_t{y} * stride * 4;
    for (std::uint32_t x = 0; x < stride; ++x) row[x * 4] = static_cast<std::uint8_t>(x * 13 + (y / 4) * 50);
    if (y % 5 == 2) row[std::size_t{9 * 4 + 1}] = 3;
    if (y % 7 == 6) row[std::size_t{17 * 4 + 3}] = 90;
  }
  constexpr float kCanvasUnit = 1.0f / (kLayerBlurSteps * 255.0f);
  for (const PixelRect rect : {PixelRect{5, 3, w, h}, PixelRect{6, 4, 20, 14}, PixelRect{5, 6, 9, 13}}) {
    SCOPED_TRACE(::testing::Message() << rect.x << "," << rect.y << " " << rect.w << "x" << rect.h);
    std::vector<std::uint8_t> shared = destination, each = destination;
    BlurredSourceOver over;
    blurred_source_over_rows(shared.data(), stride, image, rect, kCanvasUnit, over);
    BlurredSourceOver narrow;
    narrow.lanes = LayerBlurLanes::narrow;
    for (std::uint32_t y = rect.y; y < rect.bottom(); ++y) {
      const std::size_t own_row = image.rows[y - image.y0];
      const std::int16_t* own = image.values.data() + (own_row * w + rect.x - image.x0) * 4;
      const std::vector<std::int16_t> values(own, own + std::size_t{rect.w} * 4);
      narrow.row(each.data() + (std::size_t{y} * stride + rect.x) * 4, values.data(), rect.w, kCanvasUnit);
    }
    EXPECT_EQ(shared, each);
  }
}

// A background of short runs of distinct translucent and opaque pixels.
std::vector<std::uint8_t> striped_background(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> pixels(std::size_t{w} * h * 4);
  for (std::size_t i = 0; i < std::size_t{w} * h; ++i) {
    const std::size_t run = (i / 5) % 9;
    pixels[i * 4 + 0] = static_cast<std::uint8_t>(run * 29);
    pixels[i * 4 + 1] = static_cast<std::uint8_t>(240 - run * 13);
    pixels[i * 4 + 2] = static_cast<std::uint8_t>(run * 3);
    pixels[i * 4 + 3] = static_cast<std::uint8_t>(run % 2 ? 255 : 90 + run * 9);
  }
  return pixels;
}

TEST(RingAndLineSpans, RingsCoverThePixelCentresTheirRulesCover) {
  constexpr std::uint32_t w = 48, h = 40;
  struct Case {
    PixelRect bounds;
    RoundRect outer;
    std::optional<RoundRect> inner;
  };
  const Case cases[] = {
      {{0, 0, 48, 40}, {3.3f, 2.6f, 30.2f, 21.7f, 6.5f}, RoundRect{5.3f, 4.6f, 26.2f, 17.7f, 4.5f}},
      {{0, 0, 48, 40}, {1.0f, 1.0f, 40.0f, 30.0f, 15.0f}, RoundRect{8.0f, 8.0f, 26.0f, 16.0f, 8.0f}},  // thick
      {{10, 5, 20, 12}, {3.3f, 2.6f, 30.2f, 21.7f, 6.5f}, RoundRect{5.3f, 4.6f, 26.2f, 17.7f, 4.5f}},  // clipped
      {{0, 0, 48, 40}, {4.5f, 4.5f, 9.0f, 7.0f, 3.5f}, std::nullopt},  // too thin for a hole
      {{0, 0, 48, 40}, {2.0f, 2.0f, 20.0f, 20.0f, 10.0f}, RoundRect{2.5f, 2.5f, 19.0f, 19.0f, 9.5f}},  // a circle
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> spans = striped_background(w, h), pixels = spans;
    fill_rounded_ring({spans, w, h}, 0x99336699u, c.bounds, c.outer, c.inner);
    const PixelTarget reference{pixels, w, h};
    for (std::uint64_t row = c.bounds.y; row < c.bounds.bottom(); ++row) {
      for (std::uint64_t column = c.bounds.x; column < c.bounds.right(); ++column) {
        const float px = static_cast<float>(column) + 0.5f, py = static_cast<float>(row) + 0.5f;
        if (!c.outer.contains(px, py) || (c.inner && c.inner->contains(px, py))) continue;
        write_pixel(reference.at(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row)), 0x99336699u);
      }
    }
    EXPECT_EQ(spans, pixels) << c.outer.x << ", " << c.outer.w;
  }
}

TEST(RingAndLineSpans, SquareRingsAndAxisLinesAreTheirPerPixelRules) {
  constexpr std::uint32_t w = 40, h = 30;
  struct Square {
    PixelRect snapped, clipped;
    std::uint32_t t;
  };
  for (const Square& c : {Square{{2, 3, 30, 20}, {2, 3, 30, 20}, 2}, Square{{2, 3, 30, 20}, {10, 0, 8, 30}, 3},
                          Square{{5, 5, 6, 9}, {5, 5, 6, 9}, 4}, Square{{0, 0, 40, 30}, {0, 0, 40, 30}, 40}}) {
    std::vector<std::uint8_t> spans = striped_background(w, h), pixels = spans;
    fill_square_ring({spans, w, h}, 0xff2040a0u, c.snapped, c.clipped, c.t);
    const PixelTarget reference{pixels, w, h};
    const std::uint64_t x0 = c.snapped.x, y0 = c.snapped.y, x1 = c.snapped.right(), y1 = c.snapped.bottom();
    for (std::uint64_t row = c.clipped.y; row < c.clipped.bottom(); ++row) {
      const bool edge_row = row < y0 + c.t || row + c.t >= y1;
      for (std::uint64_t column = c.clipped.x; column < c.clipped.right(); ++column) {
        if (!edge_row && column >= x0 + c.t && column + c.t < x1) continue;
        write_pixel(reference.at(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row)), 0xff2040a0u);
      }
    }
    EXPECT_EQ(spans, pixels) << c.t;
  }
  // A square pen along either axis, at fractional ends and half-widths.
  struct Segment {
    float x0, y0, x1, y1, half;
  };
  for (const Segment& s : {Segment{3.2f, 10.5f, 35.7f, 10.5f, 1.0f}, Segment{12.0f, 2.3f, 12.0f, 27.9f, 1.5f},
                           Segment{30.0f, 8.0f, 5.0f, 8.0f, 2.75f}, Segment{20.0f, 20.0f, 20.0f, 20.0f, 1.0f}}) {
    const auto inside = [&](float px, float py) {
      return linf_distance_to_segment(px, py, s.x0, s.y0, s.x1, s.y1) < s.half;
    };
    std::vector<std::uint64_t> span_rows(h, 0), pixel_rows(h, 0);
    const auto mark = [&](std::uint32_t row, std::uint32_t from, std::uint32_t to) {
      for (std::uint32_t x = from; x < to; ++x) span_rows[row] |= std::uint64_t{1} << x;
    };
    for_each_convex_row_span(PixelRect{0, 0, w, h}, inside, mark);
    for (std::uint32_t row = 0; row < h; ++row) {
      for (std::uint32_t x = 0; x < w; ++x) {
        if (!inside(static_cast<float>(x) + 0.5f, static_cast<float>(row) + 0.5f)) continue;
        pixel_rows[row] |= std::uint64_t{1} << x;
      }
    }
    EXPECT_EQ(span_rows, pixel_rows) << s.x0 << ", " << s.y0;
  }
}

}  // namespace
}  // namespace vesk_paint::software
