/*
 * Compares the GPU composite of two transition layers with the software painter's result for the
 * same inputs, pixel by pixel, allowing one 8-bit step of difference. Small generated images feed
 * both sides: the fixture uploads them as textures, while cpu_composite samples the bytes
 * directly. The mask's place in its atlas and the clip page's offset are written out separately on
 * each side and have to agree. Two further tests need no pixels: one checks how the parameters are
 * packed for the shader, the other counts the passes and draws recorded on the Null backend.
 */
#include "framework/gpu_render/layer_composite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "framework/gpu/scripted_table.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/texel_io.h"
#include "framework/paint/software/blend_ops.h"
#include "framework/paint/software/software_canvas.h"

namespace {

using namespace vesk_render;
using vesk_gpu::Backend;
namespace c = vesk_gpu::c;
using vesk_paint::software::CanvasImage;
using vesk_paint::software::TransitionParams;
using vesk_render_testing::rgba8;
using vesk_render_testing::shared_context;
using vesk_render_testing::Texel;
using vesk_render_testing::texels_of;
using vesk_render_testing::texture_of;

constexpr std::uint32_t width = 16;
constexpr std::uint32_t height = 12;

// Straight RGBA8 scene layers over the whole target, content also outside the transition's
// bounds (which the composite must never read), with transparent and half-covered parts.
std::vector<std::uint8_t> scene(std::uint32_t seed) {
  std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = rgba.data() + (std::size_t{y} * width + x) * 4;
      p[0] = static_cast<std::uint8_t>((x * 16 + seed * 40) % 256);
      p[1] = static_cast<std::uint8_t>((y * 21 + seed * 90) % 256);
      p[2] = static_cast<std::uint8_t>(seed == 0 ? 200 : 40);
      // Seed 0 gives alpha 0 at (0, 0), 255 at (1, 0) and 128 at (4, 0); seed 1 shifts the
      // pattern, so the layers differ in coverage as well as colour. Texels with alpha 0 keep a
      // non-zero colour, which must not show up in the result.
      p[3] = ((x + y + seed) % 5 == 0) ? 0 : ((x * 3 + seed) % 4 == 0 ? 128 : 255);
    }
  }
  return rgba;
}

std::vector<Texel> premultiplied(const std::vector<std::uint8_t>& rgba) {
  std::vector<Texel> texels;
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    // The painter's own conversion is used, so that both composites start from the same
    // premultiplied values.
    const vesk_math::LinearRgba p = vesk_paint::software::premultiplied_unit(rgba.data() + i);
    texels.push_back({p.r, p.g, p.b, p.a});
  }
  return texels;
}

// A 5 × 4 grey mask, and the atlas that holds it at texel (2, 1).
CanvasImage mask_image() {
  CanvasImage mask{.pixels = {}, .width = 5, .height = 4};
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 5; ++x) {
      const auto v = static_cast<std::uint8_t>((x * 50 + y * 37) % 256);
      // The three colour channels differ, for instance 50, 205 and 25 at (1, 0), so a key taken
      // from the wrong channel doesn't go unnoticed.
      mask.pixels.insert(mask.pixels.end(), {v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(v / 2), 255});
    }
  }
  return mask;
}

std::vector<Texel> mask_atlas(const CanvasImage& mask) {
  // The atlas is 9 × 7 and white wherever the mask isn't. The mask has such texels on all four
  // sides, so a sample that strays outside its rectangle picks up 1 and changes the key.
  std::vector<Texel> texels(9 * 7, Texel{1, 1, 1, 1});
  for (std::uint32_t y = 0; y < mask.height; ++y) {
    for (std::uint32_t x = 0; x < mask.width; ++x) {
      const std::uint8_t* p = mask.pixels.data() + (std::size_t{y} * mask.width + x) * 4;
      texels[(y + 1) * 9 + x + 2] = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
    }
  }
  return texels;
}

// The clip page: 20 × 16, coverage in alpha, read at the target pixel plus (3, 2).
std::vector<Texel> clip_page() {
  std::vector<Texel> texels;
  for (std::uint32_t y = 0; y < 16; ++y) {
    // Coverage runs from 0 to 1 in eighths. The page is large enough for the offset: target pixel
    // (15, 11) reads (18, 13), still inside 20 × 16.
    for (std::uint32_t x = 0; x < 20; ++x) texels.push_back({0, 0, 0, static_cast<float>((x * 7 + y * 3) % 9) / 8.0f});
  }
  return texels;
}

struct CpuInputs {
  std::vector<std::uint8_t> outgoing = scene(0), incoming = scene(1);
  CanvasImage mask = mask_image();
  std::vector<Texel> clip = clip_page();
};

// The software painter's composite, premultiplied, with the clip's coverage applied; transparent
// outside the bounds.
std::vector<Texel> cpu_composite(const TransitionParams& params, const CpuInputs& in, bool clipped) {
  std::vector<Texel> out(std::size_t{width} * height, Texel{0, 0, 0, 0});
  // The bounds may reach past the target, so they are cut to it before they serve as indices.
  for (std::int32_t y = std::max(params.y0, 0); y < std::min<std::int32_t>(params.y1, height); ++y) {
    for (std::int32_t x = std::max(params.x0, 0); x < std::min<std::int32_t>(params.x1, width); ++x) {
      // Sampling happens at pixel centres, as a fragment shader does by default.
      const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
      const auto o = params.placed_sample(in.outgoing, width, height, params.outgoing, cx, cy);
      const auto n = params.placed_sample(in.incoming, width, height, params.incoming, cx, cy);
      const auto v = params.composite(o, n, params.key(cx, cy, &in.mask));
      // The 3 and 2 must match the offset given to ClipPage in layers(). The colour is
      // premultiplied, so coverage scales all four channels and not alpha alone.
      const float k = clipped ? in.clip[std::size_t(y + 2) * 20 + std::size_t(x + 3)][3] : 1.0f;
      out[std::size_t(y) * width + std::size_t(x)] = {v.r * k, v.g * k, v.b * k, v.a * k};
    }
  }
  return out;
}

// The largest difference in 8-bit steps, values clamped as the Rgba8Unorm target stores them.
float largest_difference(const std::vector<Texel>& gpu, const std::vector<Texel>& cpu) {
  EXPECT_EQ(gpu.size(), cpu.size());
  float worst = 0;
  // The size check above doesn't stop the function, so the loop runs only to the shorter length
  // and stays in range.
  for (std::size_t i = 0; i < std::min(gpu.size(), cpu.size()); ++i) {
    for (std::size_t k = 0; k < 4; ++k) {
      // Only the software value needs clamping, since the GPU value comes from a target that
      // already holds 0 to 1.
      worst = std::max(worst, std::abs(gpu[i][k] - std::clamp(cpu[i][k], 0.0f, 1.0f)) * 255.0f);
    }
  }
  return worst;
}

// Uploads the shared inputs once per test and offers expect_twins, which runs both composites on
// the same parameters.
class LayerCompositeOnLavapipe : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& made = shared_context(Backend::vulkan);
    VESK_END_TEST_WITHOUT(made);
    context = made->get();
    auto built = vesk_gpu::block_on(layer_composite_new(device_pipeline_cache(*context), context->device, rgba8, false));
    ASSERT_TRUE(built) << to_string(built.error());
    composite = *std::move(built);
    // Half floats keep the premultiplied layers finer than 8 bits; rounding them on upload would
    // use up part of the one-step tolerance.
    const auto f16 = c::WGPUTextureFormat::RGBA16Float;
    outgoing = texture_of(*context, f16, width, height, premultiplied(inputs.outgoing));
    incoming = texture_of(*context, f16, width, height, premultiplied(inputs.incoming));
    mask = texture_of(*context, c::WGPUTextureFormat::RGBA8Unorm, 9, 7, mask_atlas(inputs.mask));
    clip = texture_of(*context, c::WGPUTextureFormat::RGBA8Unorm, 20, 16, clip_page());
  }

  LayerSet layers(bool clipped) const {
    // The rectangle is the mask's position and size in the atlas, and has to follow mask_atlas:
    // origin (2, 1), 5 × 4 texels.
    LayerSet set{vesk_gpu::create_view(outgoing), vesk_gpu::create_view(incoming), vesk_gpu::create_view(mask),
                 {2, 1, 5, 4}, std::nullopt};
    if (clipped) set.clip = ClipPage{vesk_gpu::create_view(clip), 3, 2};
    return set;
  }

  // The composite over a transparent Rgba8Unorm target within the transition's bounds.
  std::vector<Texel> gpu_composite(const TransitionParams& params, bool clipped) const {
    const auto target = texture_of(*context, c::WGPUTextureFormat::RGBA8Unorm, width, height, {},
                                   c::texture_usage::RenderAttachment);
    vesk_gpu::CommandEncoder encoder = context->device.create_command_encoder("composite-test");
    // The only rectangle drawn is the transition's bounds. The rest of the target stays
    // transparent, as does the rest of cpu_composite's output.
    const PixelRect rects[] = {{params.x0, params.y0, params.x1, params.y1}};
    layer_composite_pass(composite, context->device, encoder, vesk_gpu::create_view(target), params, layers(clipped),
                         rects);
    context->device.submit_one(encoder.finish("composite-test"));
    return texels_of(*context, target, c::WGPUTextureFormat::RGBA8Unorm, width, height);
  }

  void expect_twins(const TransitionParams& params, bool clipped, const std::string& where) const {
    const float worst = largest_difference(gpu_composite(params, clipped), cpu_composite(params, inputs, clipped));
    EXPECT_LE(worst, 1.0f) << where;
  }

  CpuInputs inputs;
  // Stays null when SetUp ends early for lack of a Vulkan context, which is why the test bodies
  // check it first.
  const GpuContext* context = nullptr;
  LayerComposite composite;
  vesk_gpu::TextureHandle outgoing, incoming, mask, clip;
};

vesk_ui::TransitionOp transition_op(vesk_ui::TransitionMode mode, float progress) {
  vesk_ui::TransitionOp op;
  op.mode = std::move(mode);
  // Covers pixels 2 to 13 across and 1 to 10 down, which leaves a margin on every side of the 16 ×
  // 12 target.
  op.x = 2, op.y = 1, op.w = 12, op.h = 10;
  op.progress = progress;
  return op;
}

TEST_F(LayerCompositeOnLavapipe, EqualsTheSoftwareCompositeForEveryKindProgressAndSoftness) {
  if (context == nullptr) return;
  using M = vesk_ui::TransitionMode;
  // Softness 0 asks for a hard edge. Only wipe, iris and mask wipe take the value; the other three
  // kinds run the same in both rounds.
  for (const float softness : {0.0f, 0.2f}) {
    const std::vector<std::pair<std::string, M>> kinds = {
        {"crossfade", M{M::Crossfade{}}},
        {"wipe", M{M::Wipe{softness, 2}}},
        {"iris", M{M::Iris{{0.3f, 0.6f}, softness}}},
        {"mask wipe", M{M::MaskWipe{"mask", softness}}},
        {"push", M{M::Push{0.6f, 1}}},  // the outgoing layer scales and dims, the incoming one moves
        {"pop", M{M::Pop{0.8f, 3}}},
    };
    for (const auto& [name, mode] : kinds) {
      for (const float progress : {0.0f, 0.25f, 0.5f, 1.0f}) {
        const TransitionParams params = TransitionParams::from_op(transition_op(mode, progress));
        expect_twins(params, false, fmt::format("{}, progress {}, softness {}", name, progress, softness));
      }
    }
  }
}

TEST_F(LayerCompositeOnLavapipe, AClipPageWithAnOffsetScalesByItsCoverage) {
  if (context == nullptr) return;
  using M = vesk_ui::TransitionMode;
  // Clipping is tried on a plain wipe, on one that also reads the mask atlas, and on one that
  // places its layers.
  for (const M& mode : {M{M::Wipe{0.2f, 0}}, M{M::MaskWipe{"mask", 0.2f}}, M{M::Pop{0.5f, 0}}}) {
    const TransitionParams params = TransitionParams::from_op(transition_op(mode, 0.5f));
    expect_twins(params, true, fmt::format("kind {}", params.mode));
  }
}

TEST_F(LayerCompositeOnLavapipe, EdgeCases) {
  if (context == nullptr) return;
  // Filled in directly, not through from_op, so that the cases can set values such as a zero
  // radius or mode 9. The bounds equal those of transition_op.
  TransitionParams base;
  base.x0 = 2, base.y0 = 1, base.x1 = 14, base.y1 = 11;
  base.progress = 0.5f;
  base.softness = 0.2f;
  {
    SCOPED_TRACE("a placement scale of 0 magnifies around the centre");
    TransitionParams params = base;
    params.mode = 4;
    // Dividing by this scale would give no finite sample position, so both composites must handle
    // 0 in the same way.
    params.incoming.scale = 0.0f;
    params.outgoing.scale = 0.0f;
    expect_twins(params, false, "scale 0");
  }
  {
    SCOPED_TRACE("an iris radius of 0 acts as 1 pixel");
    TransitionParams params = base;
    params.mode = 2;
    // The iris centre lies exactly on a pixel centre, so one pixel has distance 0, and a ratio to
    // a radius of 0 would be undefined there.
    params.iris_x = 7.5f, params.iris_y = 5.5f, params.iris_radius = 0.0f;
    params.progress = 2.0f;  // the soft edge lands two pixels out, where a radius of 0 would give none
    expect_twins(params, false, "radius 0");
  }
  {
    SCOPED_TRACE("layer pixels outside the bounds read as transparent, also through the filter");
    TransitionParams params = base;
    params.mode = 0;
    params.progress = 0.0f;
    params.outgoing.offset_x = 0.5f;  // every sample mixes two texels, at x0 one outside the bounds
    const std::vector<Texel> gpu = gpu_composite(params, false);
    expect_twins(params, false, "offset 0.5");
    for (std::uint32_t y = 1; y < 11; ++y) {
      const std::uint8_t* left = inputs.outgoing.data() + (std::size_t{y} * width + 2) * 4;
      // Column 2 is the first inside the bounds; half of its sample comes from column 1, which
      // counts as transparent. In row 1 both texels have alpha 255, so the result is 0.5, where
      // reading column 1 would give 1.
      EXPECT_NEAR(gpu[y * width + 2][3], left[3] / 255.0f * 0.5f, 1.0f / 255) << "row " << y;
    }
  }
  {
    SCOPED_TRACE("a mode of 9 composites as mode 5");
    TransitionParams params = base;
    params.mode = 9;
    params.outgoing.offset_x = 3.0f;
    // The software side gets mode 5 explicitly, so the expected image doesn't depend on how the
    // painter treats 9. The offset given to both makes the layer's placement visible.
    TransitionParams pop = params;
    pop.mode = 5;
    EXPECT_EQ(layer_composite_params(params, layers(false)).mode, 5u);
    // Calls the two composites separately, because expect_twins would pass the same parameters to
    // both.
    EXPECT_LE(largest_difference(gpu_composite(params, false), cpu_composite(pop, inputs, false)), 1.0f);
  }
}

TEST(LayerCompositeParamsLayout, FieldsReorderedAndClipWord) {
  TransitionParams params;
  params.mode = 3;
  params.progress = 0.25f, params.softness = 0.5f;
  params.ramp_a = 1, params.ramp_b = 2, params.ramp_c = 3;
  params.iris_x = 4, params.iris_y = 5, params.iris_radius = 6;
  params.x0 = -1, params.y0 = 2, params.x1 = 30, params.y1 = 40;
  // Every field gets its own value, so a swapped pair shows up. Packing moves the scale to the
  // front: offsets 7 and 8, scale 0.5 and dim 0.75 become {0.5, 7, 8, 0.75}.
  params.outgoing = {.offset_x = 7, .offset_y = 8, .scale = 0.5f, .dim = 0.75f};
  params.incoming = {.offset_x = -7, .offset_y = -8, .scale = 2.0f, .dim = 1.0f};
  LayerSet set;
  set.mask_rect = {1, 2, 3, 4};
  LayerCompositeParams want;
  want.mode = 3;
  want.progress = 0.25f, want.softness = 0.5f;
  want.ramp = {1, 2, 3, 0};
  want.iris = {4, 5, 6, 0};
  want.bounds = {-1, 2, 30, 40};
  want.outgoing = {0.5f, 7, 8, 0.75f};
  want.incoming = {2.0f, -7, -8, 1.0f};
  want.mask_rect = {1, 2, 3, 4};
  // Without a clip page the clip word must keep its default value.
  EXPECT_EQ(layer_composite_params(params, set), want);
  set.clip = ClipPage{{}, 5, -6};
  // The first number marks the page as present, and the offset follows with its sign kept.
  want.clip = {1, 5, -6, 0};
  EXPECT_EQ(layer_composite_params(params, set), want);
  EXPECT_TRUE(layer_composite_request(rgba8, true, {}).key.defines.contains("ENCODE_SRGB"));
  EXPECT_FALSE(layer_composite_request(rgba8, false, {}).key.defines.contains("ENCODE_SRGB"));
}

// Render passes counted through the scripting layer, on the Null backend.
class LayerCompositeRecording : public vesk_render_testing::ScriptedNullContext {
 protected:
  // Nothing is overridden, since the test needs only the call counts that the script keeps.
  void script_entries(vesk_gpu::EntryTable&) override {}
};

TEST_F(LayerCompositeRecording, OnlyNonEmptyRectanglesAreDrawnAndNoneRecordsNoPass) {
  if (!set_up()) return;
  auto built = vesk_gpu::block_on(layer_composite_new(device_pipeline_cache(*context), context->device, rgba8, false));
  ASSERT_TRUE(built) << to_string(built.error());
  const auto texture = texture_of(*context, c::WGPUTextureFormat::RGBA8Unorm, 8, 8, {}, c::texture_usage::RenderAttachment);
  const auto view = vesk_gpu::create_view(texture);
  // One view stands in for all the layers and the target, as the test counts calls and looks at no
  // pixels.
  const LayerSet set{view, view, view, {0, 0, 8, 8}, std::nullopt};
  TransitionParams params;
  params.x1 = 8, params.y1 = 8;
  const auto record = [&](std::vector<PixelRect> rects) {
    // The script's counts add up over the whole test, so each recording is measured as the
    // difference from its start.
    const std::size_t passes = script->count("wgpuCommandEncoderBeginRenderPass");
    const std::size_t draws = script->count("wgpuRenderPassEncoderDraw");
    vesk_gpu::CommandEncoder encoder = context->device.create_command_encoder("composite-test");
    layer_composite_pass(*built, context->device, encoder, view, params, set, rects);
    (void)encoder.finish("composite-test");
    return std::pair{script->count("wgpuCommandEncoderBeginRenderPass") - passes,
                     script->count("wgpuRenderPassEncoderDraw") - draws};
  };
  // These are empty in three ways: zero width, a right edge left of the left edge, and zero
  // height. Not even an empty pass may be begun for them.
  EXPECT_EQ(record({{0, 0, 0, 4}, {3, 3, 2, 5}, {1, 1, 4, 1}}), (std::pair<std::size_t, std::size_t>{0, 0}));
  EXPECT_EQ(record({}), (std::pair<std::size_t, std::size_t>{0, 0}));
  // The rectangles share one pass with a draw for each; the empty one in the middle is skipped
  // without ending the pass, hence one pass and two draws.
  EXPECT_EQ(record({{0, 0, 4, 4}, {2, 2, 2, 2}, {4, 4, 8, 8}}), (std::pair<std::size_t, std::size_t>{1, 2}));
}

}  // namespace
