/*
 * Checks how render target sizes are chosen: first a plain size calculation that needs no device,
 * then textures created on the null backend and measured by the extent they report. The effect
 * texture test carries one object through a series of requests, so what a step expects depends on
 * the steps before it.
 */
#include "framework/gpu_render/compositor_targets.h"

#include <gtest/gtest.h>

#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
using vesk_gpu::FormatKind;
using vesk_gpu::TextureFormat;
namespace c = vesk_gpu::c;
using vesk_render_testing::shared_context;

TargetSize size_of(const vesk_gpu::TextureHandle& texture) {
  const c::WGPUExtent3D extent = vesk_gpu::texture_size(texture);
  return {extent.width, extent.height};
}

TEST(HostFrameSize, RaisesZeroAndScalesTheLongerSideToTheLimit) {
  struct Case {
    std::uint32_t width, height, limit;
    TargetSize expected;
  };
  // The longer side becomes the limit and the other keeps the ratio: 10000 x 5000 at 8192 gives
  // 5000 * 8192 / 10000 = 4096. Sizes within the limit pass through unchanged.
  const Case cases[] = {
      {10000, 5000, 8192, {8192, 4096}},
      {5000, 10000, 8192, {4096, 8192}},
      {0, 0, 8192, {1, 1}},
      {800, 600, 8192, {800, 600}},
      {8192, 8192, 8192, {8192, 8192}},
      {1, 100000, 8192, {1, 8192}},  // the short side never rounds down to 0
      {4'000'000'000u, 3'000'000'000u, 16384, {16384, 12288}},  // 32-bit products would wrap
      {3, 2, 0, {1, 1}},  // a zero limit counts as 1
  };
  for (const Case& test : cases) {
    EXPECT_EQ(host_frame_size(test.width, test.height, test.limit), test.expected)
        << test.width << " x " << test.height << " at " << test.limit;
  }
}

TEST(CompositorTargets, HostFrameAndSampledTexturesRaiseZeroToOne) {
  VESK_CONTEXT_OR_END(context, shared_context(vesk_gpu::Backend::null));
  const TextureFormat srgb{FormatKind::rgba8_unorm_srgb};
  const TextureWithView host = create_host_frame_target(context.device, 8, 4, srgb);
  EXPECT_EQ(size_of(host.texture), (TargetSize{8, 4}));
  EXPECT_TRUE(host.view);

  const TextureWithView sampled = create_sampled_texture(context.device, "page", 0, 5, TextureFormat{FormatKind::r8_unorm});
  EXPECT_EQ(size_of(sampled.texture), (TargetSize{1, 5}));
}

TEST(CompositorTargets, EffectTexturesGrowPerAxisAndNeverShrink) {
  VESK_CONTEXT_OR_END(context, shared_context(vesk_gpu::Backend::null));
  EffectTextures effects{.format = ui_effect_format(context)};
  struct Step {
    std::uint32_t width, height;
    TargetSize allocated;
    bool remade;
  };
  // Each axis keeps its own maximum: 1024 x 400 after 800 x 600 widens to 1024 but holds the
  // height at 600. The last two requests already fit.
  const Step steps[] = {
      {800, 600, {800, 600}, true},
      {1024, 400, {1024, 600}, true},
      {100, 100, {1024, 600}, false},
      {1024, 600, {1024, 600}, false},
  };
  c::WGPUTexture previous_texture = nullptr;
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << step.width << " x " << step.height);
    ensure_effect_textures(context.device, effects, step.width, step.height);
    ASSERT_TRUE(effects.pair);
    EXPECT_EQ(effects.allocated, step.allocated);
    EXPECT_EQ(size_of(effects.pair->first.texture), step.allocated);
    EXPECT_EQ(size_of(effects.pair->second.texture), step.allocated);
    // The handle, not the size, tells whether the texture was remade; starting from null makes the
    // first creation count as a remake.
    EXPECT_EQ(effects.pair->first.texture.get() != previous_texture, step.remade);
    previous_texture = effects.pair->first.texture.get();
  }
  // A fresh object is needed here, because `effects` already holds 1024 x 600 and would hide the
  // raise to 1 x 1.
  EffectTextures empty{.format = effects.format};
  ensure_effect_textures(context.device, empty, 0, 0);
  EXPECT_EQ(size_of(empty.pair->first.texture), (TargetSize{1, 1}));
}

}  // namespace
