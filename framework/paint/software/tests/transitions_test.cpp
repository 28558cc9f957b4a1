#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <utility>

#include "framework/paint/software/rasterizer.h"
#include "framework/paint/software/software_canvas.h"
#include "framework/paint/software/tests/canvas_fixtures.h"
#include "framework/paint/software/transition_composite.h"

namespace vesk_paint::software {
namespace {

using testing::picture;
using testing::Pixel;
using testing::pixel_at;
using vesk_ui::PaintOp;
using vesk_ui::TransitionMode;

using testing::kBlue;
using testing::kBluePixel;
using testing::kRed;
using testing::kRedPixel;

vesk_ui::TransitionOp transition(TransitionMode mode, float progress, std::vector<PaintOp> outgoing,
                                 std::vector<PaintOp> incoming, float size = 40) {
  vesk_ui::TransitionOp t;
  t.outgoing = std::move(outgoing);
  t.incoming = std::move(incoming);
  t.mode = std::move(mode);
  t.w = size, t.h = size, t.progress = progress;
  return t;
}

// A red outgoing and a blue incoming scene over the region, drawn on a transparent canvas.
SoftwareCanvas red_to_blue(TransitionMode mode, float progress) {
  SoftwareCanvas canvas = testing::transparent_canvas(40, 40);
  canvas.draw_ops({{PaintOp::transition(transition(std::move(mode), progress, {PaintOp::FillRect{0, 0, 40, 40, 0, kRed}},
                                                   {PaintOp::FillRect{0, 0, 40, 40, 0, kBlue}}))}});
  return canvas;
}

TEST(Transitions, Composite) {
  struct Case {
    const char* name;
    TransitionMode mode;
    float progress;
    std::vector<std::pair<std::array<std::uint32_t, 2>, Pixel>> expected;
  };
  const std::vector<Case> cases = {
      {"crossfade at 0 is the outgoing scene", {TransitionMode::Crossfade{}}, 0, {{{5, 5}, kRedPixel}}},
      {"crossfade at 1 is the incoming scene", {TransitionMode::Crossfade{}}, 1, {{{5, 5}, kBluePixel}}},
      {"crossfade half way mixes", {TransitionMode::Crossfade{}}, 0.5f, {{{5, 5}, {128, 0, 128, 255}}}},
      // The incoming scene sweeps in from the left up to u = p (1 + 2^-10).
      {"wipe from the left", {TransitionMode::Wipe{0, 0}}, 0.5f, {{{19, 5}, kBluePixel}, {{20, 5}, kRedPixel}}},
      {"wipe from the bottom", {TransitionMode::Wipe{0, 3}}, 0.25f, {{{5, 30}, kBluePixel}, {{5, 29}, kRedPixel}}},
      // r is the distance to the corners; within 0.4 r all incoming, beyond 0.6 r none.
      {"iris", {TransitionMode::Iris{{0.5f, 0.5f}, 0.2f}}, 0.5f, {{{30, 20}, kBluePixel}, {{38, 20}, kRedPixel}}},
      {"push at 0 leaves the outgoing scene", {TransitionMode::Push{1, 0}}, 0, {{{0, 5}, kRedPixel}, {{39, 5}, kRedPixel}}},
      {"push at 1 covers the bounds", {TransitionMode::Push{1, 0}}, 1, {{{0, 5}, kBluePixel}, {{39, 39}, kBluePixel}}},
      {"pop half way slides the outgoing scene to the left",
       {TransitionMode::Pop{0, 0}},
       0.5f,
       {{{10, 5}, kRedPixel}, {{30, 5}, kBluePixel}}},
      // A missing mask is 0 everywhere: all switched once p reaches s / (1 + s).
      {"mask wipe with a missing mask", {TransitionMode::MaskWipe{"none", 0.5f}}, 1.0f / 3.0f, {{{7, 7}, kBluePixel}}},
      {"mask wipe with a missing mask, before", {TransitionMode::MaskWipe{"none", 0.5f}}, 0.25f, {{{7, 7}, {64, 0, 191, 255}}}},
  };
  for (const Case& c : cases) {
    const SoftwareCanvas canvas = red_to_blue(c.mode, c.progress);
    for (const auto& [at, pixel] : c.expected) EXPECT_EQ(pixel_at(canvas, at[0], at[1]), pixel) << c.name << " " << at[0] << "," << at[1];
  }
}

TEST(Transitions, Parameters) {
  const auto params = [](TransitionMode mode, float p) {
    return TransitionParams::from_op(transition(std::move(mode), p, {}, {}, 40));
  };
  const TransitionParams wipe = params({TransitionMode::Wipe{0, 0}}, 0.5f);
  EXPECT_EQ(wipe.softness, 0x1p-10f);
  EXPECT_EQ(wipe.weight(0.5f * (1 + 0x1p-10f)), 0.0f);
  EXPECT_EQ(wipe.weight(0.5f * (1 + 0x1p-10f) - 0x1p-10f), 1.0f);
  const TransitionParams push = params({TransitionMode::Push{0.6f, 0}}, 1);
  EXPECT_FLOAT_EQ(push.outgoing.scale, 1 - 0.1f * 0.6f);
  EXPECT_FLOAT_EQ(push.outgoing.dim, 1 - 0.5f * 0.6f);
  EXPECT_EQ(push.incoming, LayerPlacement{});
  EXPECT_EQ(params({TransitionMode::Push{1, 0}}, 0).incoming.offset_x, -40.0f);  // one width to the left
  const TransitionParams iris = params({TransitionMode::Iris{{0, 0}, 0}}, 0);
  EXPECT_FLOAT_EQ(iris.iris_radius, std::hypot(40.0f, 40.0f));
  // A mask image's luminance, bilinear across the whole image.
  CanvasImage mask{{0, 0, 0, 255, 255, 255, 255, 0}, 2, 1};
  EXPECT_FLOAT_EQ(mask_luminance(mask, 0.25f, 0.5f), 0.0f);
  EXPECT_FLOAT_EQ(mask_luminance(mask, 0.5f, 0.5f), 0.5f);
}

TEST(Transitions, InsideOpenLayersAndClips) {
  // Drawn inside an open layer, the composite lands in the layer's buffer and marks it dirty.
  SoftwareCanvas layered = testing::transparent_canvas(8, 8);
  layered.run_op(PaintOp::effect_push({}));
  layered.run_op(PaintOp::transition(
      transition({TransitionMode::Crossfade{}}, 1, {}, {PaintOp::FillRect{0, 0, 8, 8, 0, kBlue}}, 4)));
  EXPECT_EQ(pixel_at(layered, 1, 1), kBluePixel);
  EXPECT_TRUE(layered.layers.back().dirty.has_value());
  ASSERT_EQ(layered.layers.size(), 1u);
  EXPECT_EQ(pixel_at(layered, 5, 5)[3], 0);  // outside the region
  EXPECT_EQ(layered.layers.back().saved_pixels[3], 0);      // the target below is untouched so far

  // The scenes ignore a clip opened outside the transition: the incoming scene is drawn in full and
  // slides into the clip from outside it, while the composite itself stays inside the clip.
  SoftwareCanvas clipped = testing::transparent_canvas(4, 1);
  clipped.draw_ops({{PaintOp::ClipPush{0, 0, 2, 1, 0},
                     PaintOp::transition(transition({TransitionMode::Push{0, 0}}, 0.5f, {},
                                                    {PaintOp::FillRect{2, 0, 2, 1, 0, kBlue}}, 4)),
                     PaintOp::ClipPop{}}});
  EXPECT_EQ(picture(clipped), (std::vector<std::string>{"##.."}));
}

TEST(Transitions, NestedListsBehaveAsWholeFrames) {
  // A layer opened under a scroll's clip: a nested clip limits the nested drawing, and the
  // layer's clip base is what it was afterwards.
  const std::vector<PaintOp> clipped_fill{PaintOp::ClipPush{0, 0, 2, 4, 0}, PaintOp::FillRect{0, 0, 4, 4, 0, kBlue},
                                          PaintOp::ClipPop{}};
  SoftwareCanvas scrolled = testing::transparent_canvas(4, 4);
  scrolled.run_op(PaintOp::ClipPush{0, 0, 4, 4, 0});
  scrolled.run_op(PaintOp::effect_push({}));
  scrolled.run_op(PaintOp::transition(transition({TransitionMode::Crossfade{}}, 1, {}, clipped_fill, 4)));
  EXPECT_EQ(scrolled.layers.back().clip_base, 1u);
  scrolled.run_op(PaintOp::EffectPop{});
  EXPECT_EQ(picture(scrolled), (std::vector<std::string>(4, "##..")));

  // A nested blend mode applies although the layer was opened inside an outer blend scope.
  SoftwareCanvas blended = testing::transparent_canvas(2, 1);
  blended.draw_ops({{PaintOp::BlendPush{vesk_ui::BlendMode::Normal}, PaintOp::effect_push({}),
                     PaintOp::transition(transition(
                         {TransitionMode::Crossfade{}}, 1, {},
                         {PaintOp::FillRect{0, 0, 2, 1, 0, kRed}, PaintOp::BlendPush{vesk_ui::BlendMode::Multiply},
                          PaintOp::FillRect{0, 0, 2, 1, 0, {0.5f, 0.5f, 0.5f, 1}}, PaintOp::BlendPop{}},
                         2)),
                     PaintOp::EffectPop{}, PaintOp::BlendPop{}}});
  EXPECT_EQ(pixel_at(blended, 0, 0), (Pixel{128, 0, 0, 255}));

  // An extra effect_pop in a scene leaves the outer layer open.
  SoftwareCanvas extra = testing::transparent_canvas(2, 1);
  extra.run_op(PaintOp::effect_push({}));
  extra.run_op(PaintOp::transition(transition({TransitionMode::Crossfade{}}, 1, {},
                                              {PaintOp::EffectPop{}, PaintOp::FillRect{0, 0, 2, 1, 0, kBlue}}, 2)));
  EXPECT_EQ(extra.layers.size(), 1u);
  EXPECT_EQ(pixel_at(extra, 0, 0), kBluePixel);  // drawn into the scene, composited into the layer

  // A scene's leftover effect_push is composited into the scene's own buffer at its end.
  SoftwareCanvas leftover = testing::transparent_canvas(2, 1);
  leftover.run_op(PaintOp::transition(transition({TransitionMode::Crossfade{}}, 1, {},
                                                 {PaintOp::effect_push({}), PaintOp::FillRect{0, 0, 2, 1, 0, kBlue}}, 2)));
  EXPECT_TRUE(leftover.layers.empty());
  EXPECT_EQ(pixel_at(leftover, 1, 0), kBluePixel);
}

TEST(Transitions, AShadowEndingASceneIsDrawnWholeUnderTheFillAfterTheTransition) {
  // The fill after the transition draws onto the frame, not into the scene's buffer, and the push
  // moves the scene out from under it: the scene's shadow must not leave the fill's pixels to it.
  // Against the same frame with an empty fill after the transition.
  const std::vector<PaintOp> scene{PaintOp::Elevation{6, 5, 20, 16, 4, 1, 6, 0, {0.1f, 0.0f, 0.2f, 0.6f}}};
  const auto draw = [&](bool apart) {
    SoftwareCanvas canvas = testing::filled(40, 40, {200, 210, 220, 255});
    std::vector<PaintOp> ops{PaintOp::transition(transition({TransitionMode::Push{0, 0}}, 0.5f, scene, scene))};
    if (apart) ops.push_back(PaintOp::FillRect{10, 10, 0, 0, 0, kRed});
    ops.push_back(PaintOp::FillRect{6, 5, 20, 16, 4, kRed});
    canvas.draw_ops(ops);
    return canvas.pixels;
  };
  EXPECT_EQ(draw(false), draw(true));
}

// A canvas of 48 x 32 with something on it, so composites meet varied pixels below.
SoftwareCanvas painted_canvas() {
  SoftwareCanvas canvas = testing::filled(48, 32, {40, 90, 140, 200});
  canvas.draw_ops({{PaintOp::FillRect{6, 4, 30, 20, 5, {0.9f, 0.7f, 0.1f, 0.6f}}}});
  return canvas;
}

// Ahead of a scene's own ops, a transparent fill over the whole frame: it changes no pixel but
// marks the scene drawn everywhere, so the composite visits every pixel of its region.
std::vector<PaintOp> drawn_everywhere(std::vector<PaintOp> ops) {
  ops.insert(ops.begin(), PaintOp::FillRect{0, 0, 48, 32, 0, {0, 0, 0, 0}});
  return ops;
}

bool all_clear(std::span<const std::uint8_t> bytes) {
  return std::ranges::all_of(bytes, [](std::uint8_t b) { return b == 0; });
}

TEST(Transitions, SceneDrawnInACornerMatchesTheSceneDrawnEverywhere) {
  const std::vector<PaintOp> corner{PaintOp::FillRect{2, 3, 9, 7, 2, {0.2f, 0.8f, 0.4f, 0.7f}}};
  const std::vector<PaintOp> far_corner{PaintOp::FillRect{33, 20, 12, 9, 3, {0.7f, 0.1f, 0.9f, 0.9f}}};
  const std::vector<PaintOp> blurred{PaintOp::effect_push(vesk_ui::EffectGroup::blur(0, 0, 48, 32, 2)),
                                     PaintOp::FillRect{30, 2, 8, 6, 0, kBlue}, PaintOp::EffectPop{}};
  struct Case {
    const char* name;
    TransitionMode mode;
    float progress;
    std::vector<PaintOp> outgoing, incoming;
    float x, y;  // the region's corner; it is 40 x 24
  };
  const Case cases[] = {
      {"crossfade", {TransitionMode::Crossfade{}}, 0.4f, corner, far_corner, 0, 0},
      {"crossfade, one scene empty", {TransitionMode::Crossfade{}}, 0.6f, {}, corner, 0, 0},
      {"crossfade, region moved", {TransitionMode::Crossfade{}}, 0.3f, corner, blurred, 5, 6},
      {"wipe", {TransitionMode::Wipe{0.2f, 1}}, 0.5f, corner, far_corner, 0, 0},
      {"iris", {TransitionMode::Iris{{0.3f, 0.6f}, 0.1f}}, 0.5f, blurred, corner, 4, 2},
      {"push, whole-pixel offset", {TransitionMode::Push{0, 0}}, 0.5f, corner, far_corner, 0, 0},
      {"push, receding", {TransitionMode::Push{0.7f, 3}}, 0.37f, far_corner, corner, 0, 0},
      {"pop, receding", {TransitionMode::Pop{0.5f, 1}}, 0.61f, corner, blurred, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto draw = [&](std::vector<PaintOp> outgoing, std::vector<PaintOp> incoming) {
      vesk_ui::TransitionOp t = transition(c.mode, c.progress, std::move(outgoing), std::move(incoming));
      t.x = c.x, t.y = c.y, t.w = 40, t.h = 24;
      SoftwareCanvas canvas = painted_canvas();
      canvas.draw_ops({{PaintOp::transition(std::move(t))}});
      for (const std::vector<std::uint8_t>& buffer : canvas.buffer_pool) EXPECT_TRUE(all_clear(buffer));
      return canvas.pixels;
    };
    const std::vector<std::uint8_t> tracked = draw(c.outgoing, c.incoming);
    EXPECT_EQ(tracked, draw(drawn_everywhere(c.outgoing), drawn_everywhere(c.incoming)));
    EXPECT_NE(tracked, painted_canvas().pixels);
  }
}

TEST(Transitions, SceneBuffersReusedAcrossFramesAreClearWhereverTheyWereDrawn) {
  // Frames whose scenes draw in different places, a nested transition and a scene's layer among
  // them, on one canvas: each equals the same frame on a fresh canvas, and every buffer the
  // canvas keeps is clear after each.
  const auto frame = [](float x, float y) {
    const vesk_math::Srgba green{0.1f, 0.9f, 0.3f, 0.8f};
    std::vector<PaintOp> inner{PaintOp::transition(
        transition({TransitionMode::Crossfade{}}, 0.5f, {PaintOp::FillRect{x + 4, y, 6, 5, 0, kRed}},
                   {PaintOp::FillRect{x, y + 3, 5, 6, 1, green}}, 48))};
    std::vector<PaintOp> layered{PaintOp::effect_push(vesk_ui::EffectGroup::blur(0, 0, 48, 32, 1.5f)),
                                 PaintOp::FillRect{x + 2, y + 2, 7, 7, 0, kBlue}, PaintOp::EffectPop{}};
    return std::vector<PaintOp>{PaintOp::transition(transition({TransitionMode::Crossfade{}}, 0.45f, std::move(inner),
                                                                std::move(layered), 48))};
  };
  SoftwareCanvas reused = painted_canvas();
  for (const auto& [x, y] : {std::pair{2.0f, 2.0f}, std::pair{30.0f, 18.0f}, std::pair{14.0f, 9.0f}}) {
    SCOPED_TRACE(::testing::Message() << "scenes at " << x << ", " << y);
    const std::vector<PaintOp> ops = frame(x, y);
    reused.pixels = painted_canvas().pixels;
    reused.draw_ops(ops);
    SoftwareCanvas fresh = painted_canvas();
    fresh.draw_ops(ops);
    EXPECT_EQ(reused.pixels, fresh.pixels);
    EXPECT_FALSE(reused.buffer_pool.empty());
    for (const std::vector<std::uint8_t>& buffer : reused.buffer_pool) EXPECT_TRUE(all_clear(buffer));
  }
}

TEST(Transitions, CrossfadeOfWholeRowsGivesThePixelsOfThePerPixelRule) {
  // Scenes with opaque, translucent and clear stretches, rounded corners (every edge alpha), and
  // runs that repeat; regions at odd and even widths, moved and cut by the canvas, over a painted
  // canvas, at several weights. Each pixel of the region against the rule: the two scenes' texels
  // (clear where the alpha is 0) through the one-pixel crossfade, written over what is below.
  const std::vector<PaintOp> first{PaintOp::FillRect{1, 1, 21, 13, 4, {0.2f, 0.8f, 0.4f, 0.7f}},
                                    PaintOp::FillRect{15, 6, 20, 15, 0, kBlue},
                                    PaintOp::FillRect{3, 18, 40, 9, 3, {0.9f, 0.3f, 0.2f, 0.25f}}};
  const std::vector<PaintOp> second{PaintOp::FillRect{0, 0, 48, 32, 0, {0.5f, 0.5f, 0.5f, 0.1f}},
                                    PaintOp::FillRect{9, 2, 13, 27, 6, kRed},
                                    PaintOp::FillRect{25, 10, 17, 5, 1, {0.1f, 0.2f, 0.9f, 0.55f}}};
  struct Case {
    float progress;
    float x, y, w, h;  // the region
  };
  const Case cases[] = {{0.4f, 0, 0, 48, 32}, {0.0f, 0, 0, 48, 32}, {1.0f, 3, 2, 41, 27},
                        {0.73f, 5, 4, 40, 24}, {0.5f, -6, 9, 25, 30}, {0.21f, 17, -3, 31, 40}};
  const auto scene = [](const std::vector<PaintOp>& ops) {
    SoftwareCanvas canvas = testing::transparent_canvas(48, 32);
    canvas.draw_ops(ops);
    return canvas.pixels;
  };
  const std::vector<std::uint8_t> scene_first = scene(first), scene_second = scene(second);
  for (const Case& c : cases) {
    for (const bool swapped : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "progress " << c.progress << " region " << c.x << ", " << c.y << " "
                                        << c.w << " x " << c.h << (swapped ? " swapped" : ""));
      vesk_ui::TransitionOp t = transition({TransitionMode::Crossfade{}}, c.progress, swapped ? second : first,
                                           swapped ? first : second);
      t.x = c.x, t.y = c.y, t.w = c.w, t.h = c.h;
      const TransitionParams params = TransitionParams::from_op(t);
      SoftwareCanvas canvas = painted_canvas();
      std::vector<std::uint8_t> expected = canvas.pixels;
      canvas.draw_ops({{PaintOp::transition(std::move(t))}});
      const std::vector<std::uint8_t>& out = swapped ? scene_second : scene_first;
      const std::vector<std::uint8_t>& in = swapped ? scene_first : scene_second;
      const auto word = [](const std::vector<std::uint8_t>& bytes, std::size_t at) {
        std::uint32_t w;
        std::memcpy(&w, bytes.data() + at, 4);
        return (w >> 24) == 0 ? 0u : w;
      };
      for (std::int32_t y = std::max(params.y0, 0); y < std::min(params.y1, 32); ++y) {
        for (std::int32_t x = std::max(params.x0, 0); x < std::min(params.x1, 48); ++x) {
          const std::size_t at = (static_cast<std::size_t>(y) * 48 + static_cast<std::size_t>(x)) * 4;
          const TransitionPixel pixel = crossfade_texel_pairs(params, {word(out, at), 0}, {word(in, at), 0}, false)[0];
          if (pixel.drawn) write_pixel(expected.data() + at, pixel.packed);
        }
      }
      EXPECT_EQ(canvas.pixels, expected);
    }
  }
}

}  // namespace
}  // namespace vesk_paint::software
