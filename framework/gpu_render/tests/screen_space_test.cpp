/*
 * Checks the passes that build the depth pyramid and the scene colour mips by drawing single
 * levels and comparing them with results worked out on the CPU. Each pyramid texel holds two
 * floats, the nearest depth as a minimum and the farthest as a maximum. The helpers form one path:
 * create a texture, draw three vertices into it with a given pipeline and bind group, submit, then
 * read the texels back. The fixture builds the pyramid pipelines anew for each test on the shared
 * Vulkan context.
 */
#include "framework/gpu_render/screen_space/depth_pyramid.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "framework/gpu/request.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/screen_space/scene_color_mips.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/texel_io.h"

namespace {

using namespace vesk_render;
using vesk_render_testing::shared_context;
namespace c = vesk_gpu::c;

using PyramidTexel = std::array<float, 2>;

// Both copy usages are added here so that every texture can be uploaded to and read back; callers
// name just the usage their pass needs.
vesk_gpu::TextureHandle pyramid_test_texture(const GpuContext& gpu, std::uint32_t width, std::uint32_t height,
                                             c::WGPUFlags usage, const std::vector<PyramidTexel>& texels = {}) {
  const auto texture = gpu.device.create_texture({.label = "pyramid-test",
                                                  .usage = usage | c::texture_usage::CopySrc | c::texture_usage::CopyDst,
                                                  .width = width,
                                                  .height = height,
                                                  .format = c::WGPUTextureFormat::RG32Float});
  // A row is width * 8 bytes, two 4-byte floats per texel, with no padding between rows.
  if (!texels.empty()) gpu.device.write_texture(texture, std::as_bytes(std::span(texels)), width * 8, width, height);
  return texture;
}

std::vector<PyramidTexel> pyramid_test_read(const GpuContext& gpu, const vesk_gpu::TextureHandle& texture,
                                       std::uint32_t width, std::uint32_t height) {
  // Failures are reported with EXPECT and answered with an empty vector, since ASSERT cannot be
  // used in a function that returns a value. Callers therefore check the result before indexing
  // it.
  auto pending = gpu_readback_copy(gpu, {.texture = texture, .width = width, .height = height, .bytes_per_texel = 8});
  EXPECT_TRUE(pending);
  if (!pending) return {};
  auto bytes = vesk_render_testing::wait_for_readback(*pending);
  EXPECT_TRUE(bytes);
  if (!bytes) return {};
  std::vector<PyramidTexel> texels(bytes->size() / 8);
  std::memcpy(texels.data(), bytes->data(), texels.size() * 8);
  return texels;
}

void pyramid_test_draw(const GpuContext& gpu, const vesk_gpu::RenderPipelineHandle& pipeline,
                       const vesk_gpu::BindGroupHandle& group, const vesk_gpu::TextureHandle& target) {
  auto encoder = gpu.device.create_command_encoder("pyramid-test");
  {
    // The inner scope destroys the pass before finish is called; an encoder cannot be finished
    // while a pass is still open.
    auto pass = encoder.begin_render_pass("pyramid-test", vesk_gpu::create_view(target), {});
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, group);
    // No vertex buffer is bound: the vertex stage makes the full-screen triangle from the vertex
    // index.
    pass.draw(3);
  }
  gpu.device.submit_one(encoder.finish("pyramid-test"));
}

class DepthPyramidPasses : public ::testing::Test {
 protected:
  // A failed ASSERT here returns from SetUp with pyramid_ still empty, which is why the tests look
  // at pyramid_ before using it.
  void SetUp() override {
    const auto& made = shared_context(vesk_gpu::Backend::vulkan);
    VESK_END_TEST_WITHOUT(made);
    gpu_ = made->get();
    SceneShaderConfig config;
    // Requests the screen-space objects; the pyramid in the result is optional and is asserted
    // before it is moved out.
    config.screen_space = true;
    auto built = vesk_gpu::block_on(build_screen_space(device_pipeline_cache(*gpu_), gpu_->device, config));
    ASSERT_TRUE(built) << to_string(built.error());
    ASSERT_TRUE(built->pyramid);
    pyramid_ = *std::move(built->pyramid);
  }
  vesk_gpu::BindGroupHandle group(const vesk_gpu::TextureViewHandle& depth, const vesk_gpu::TextureViewHandle& source) {
    const vesk_gpu::BindEntry entries[] = {{0, depth}, {1, source}};
    return create_bind_group_from_entries(gpu_->device, "hiz-build", pyramid_->layout.handle, entries);
  }

  // Borrowed from the shared context, which owns it.
  const GpuContext* gpu_ = nullptr;
  std::optional<DepthPyramidObjects> pyramid_;
};

TEST_F(DepthPyramidPasses, AReductionFoldsAnOddLevelsLastRowAndColumnIntoTheLastTexels) {
  if (!pyramid_) return;
  struct Case {
    std::uint32_t source;  // square
    std::uint32_t destination;
    // The source texels each destination column (and row) covers, first and last.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> footprints;
  };
  // Level sizes halve and round down, so 5 becomes 2 and one source row and column would be left
  // over. The last destination texel takes them in by covering 2 to 4, three texels, instead of
  // two.
  const Case cases[] = {
      {5, 2, {{0, 1}, {2, 4}}},
      {4, 2, {{0, 1}, {2, 3}}},
      {1, 1, {{0, 0}}},  // the four reads clamp onto texel (0, 0)
  };
  for (const Case& test : cases) {
    SCOPED_TRACE("source " + std::to_string(test.source));
    const std::uint32_t n = test.source;
    std::vector<PyramidTexel> texels(std::size_t{n} * n);
    for (std::uint32_t y = 0; y < n; ++y) {
      for (std::uint32_t x = 0; x < n; ++x) {
        // The nearest values run from 0.1 to 0.4 and the farthest stay at or below 0.64, so the
        // extremes planted below win wherever they are covered.
        const float nearest = 0.1f + 0.03f * static_cast<float>((x * 7 + y * 3) % 11);
        texels[y * n + x] = {nearest, nearest + 0.02f * static_cast<float>((x * 5 + y * 11) % 13)};
      }
    }
    // Extremes in the last row and column, which only the folding reaches on an odd level.
    texels[(n - 1) * n + (n - 1)][0] = 0.01f;
    // For a 5 × 5 source this is the top right corner, which must reach destination (1, 0), while
    // the next line marks the bottom left for (0, 1). For a 1 × 1 source all three writes hit the
    // same texel, which ends as 0.01 and 0.98.
    texels[n - 1][1] = 0.97f;
    texels[(n - 1) * n][1] = 0.98f;
    const auto source = pyramid_test_texture(*gpu_, n, n, c::texture_usage::TextureBinding, texels);
    const std::uint32_t m = test.destination;
    const auto target = pyramid_test_texture(*gpu_, m, m, c::texture_usage::RenderAttachment);
    pyramid_test_draw(*gpu_, pyramid_->reduce, group(pyramid_->depth_stand_in_view, vesk_gpu::create_view(source)),
                      target);
    const auto got = pyramid_test_read(*gpu_, target, m, m);
    ASSERT_EQ(got.size(), std::size_t{m} * m);
    for (std::uint32_t dy = 0; dy < m; ++dy) {
      for (std::uint32_t dx = 0; dx < m; ++dx) {
        // The starting values are neutral for depths between 0 and 1: any minimum is at most 1 and
        // any maximum at least 0.
        PyramidTexel want{1.0f, 0.0f};
        for (std::uint32_t y = test.footprints[dy].first; y <= test.footprints[dy].second; ++y) {
          for (std::uint32_t x = test.footprints[dx].first; x <= test.footprints[dx].second; ++x) {
            want[0] = std::min(want[0], texels[y * n + x][0]);
            want[1] = std::max(want[1], texels[y * n + x][1]);
          }
        }
        // Exact comparison works because a minimum or maximum picks one of the stored floats, and
        // the 32-bit target does not round it.
        EXPECT_EQ(got[dy * m + dx], want) << "destination texel " << dx << ", " << dy;
      }
    }
  }
}

TEST_F(DepthPyramidPasses, TheFirstLevelCopiesTheDepthIntoBothChannels) {
  if (!pyramid_) return;
  const auto depth = gpu_->device.create_texture({.label = "pyramid-test-depth",
                                                  .usage = c::texture_usage::RenderAttachment |
                                                           c::texture_usage::TextureBinding,
                                                  .width = 3,
                                                  .height = 2,
                                                  .format = c::WGPUTextureFormat::Depth32Float});
  const auto depth_view = vesk_gpu::create_view(depth);
  {
    auto encoder = gpu_->device.create_command_encoder("pyramid-test-clear");
    (void)begin_render_pass_labelled(encoder, "pyramid-test-clear", {}, vesk_gpu::DepthAttachment{depth_view, 0.25f});
    // The clear is submitted ahead of the draw below, which samples this depth. 0.25 is exact in
    // binary, so it can be compared without a tolerance.
    gpu_->device.submit_one(encoder.finish("pyramid-test-clear"));
  }
  const auto target = pyramid_test_texture(*gpu_, 3, 2, c::texture_usage::RenderAttachment);
  pyramid_test_draw(*gpu_, pyramid_->init, group(depth_view, pyramid_->pyramid_stand_in), target);
  const auto got = pyramid_test_read(*gpu_, target, 3, 2);
  ASSERT_EQ(got.size(), 6u);
  for (const PyramidTexel& texel : got) EXPECT_EQ(texel, (PyramidTexel{0.25f, 0.25f}));
}

TEST_F(DepthPyramidPasses, TheStandInsHoldTheirTexels) {
  if (!pyramid_) return;
  // The pyramid stand-in reduces to itself: nearest and farthest at the far plane.
  const auto target = pyramid_test_texture(*gpu_, 1, 1, c::texture_usage::RenderAttachment);
  pyramid_test_draw(*gpu_, pyramid_->reduce, group(pyramid_->depth_stand_in_view, pyramid_->pyramid_stand_in), target);
  EXPECT_EQ(pyramid_test_read(*gpu_, target, 1, 1), (std::vector<PyramidTexel>{{1.0f, 1.0f}}));
  // The unoccluded and indirect stand-ins drawn through the colour mip pass: 1 and 0.
  auto mip = vesk_gpu::block_on(build_scene_color_mip(device_pipeline_cache(*gpu_), gpu_->device, {}));
  ASSERT_TRUE(mip) << to_string(mip.error());
  const ScreenSpaceInputs inputs = create_screen_space_inputs(gpu_->device);
  const auto sampler = create_sampler_labeled(gpu_->device, "scene-color");
  const std::pair<vesk_gpu::TextureViewHandle, vesk_render_testing::Texel> stand_ins[] = {
      {inputs.unoccluded, {1, 0, 0, 1}}, {pyramid_->indirect_stand_in, {0, 0, 0, 1}}};
  for (const auto& [view, want] : stand_ins) {
    const auto colour = gpu_->device.create_texture({.label = "stand-in-test",
                                                     .usage = c::texture_usage::RenderAttachment | c::texture_usage::CopySrc,
                                                     .format = c::WGPUTextureFormat::RGBA16Float});
    const vesk_gpu::BindEntry entries[] = {{0, view}, {1, sampler}};
    // Averaging a constant view returns the constant, which makes the mip pass a way to read
    // textures that the test cannot copy from directly.
    pyramid_test_draw(*gpu_, mip->pipeline,
                      create_bind_group_from_entries(gpu_->device, "scene-color-mip", mip->layout, entries), colour);
    const auto got = vesk_render_testing::texels_of(*gpu_, colour, c::WGPUTextureFormat::RGBA16Float, 1, 1);
    ASSERT_EQ(got.size(), 1u);
    vesk_render_testing::expect_texel_near(got[0], want, 1e-3f, "stand-in");
  }
}

TEST(SceneColorMip, ALevelIsTheBoxOfTheOneAboveWithAlphaOne) {
  VESK_CONTEXT_OR_END(gpu, shared_context(vesk_gpu::Backend::vulkan));
  const SceneShaderConfig config;  // neither screen-space effects nor clusters
  ASSERT_FALSE(config.screen_space || config.clustered);
  auto mip = vesk_gpu::block_on(build_scene_color_mip(device_pipeline_cache(gpu), gpu.device, config));
  ASSERT_TRUE(mip) << to_string(mip.error());
  std::vector<vesk_render_testing::Texel> texels(16);
  for (std::size_t i = 0; i < texels.size(); ++i) {
    // The three channels follow different ramps, so swapped channels show up, and a source alpha
    // of 0.25 proves that the 1 in the result is written by the pass.
    const float v = static_cast<float>(i) / 16.0f;
    texels[i] = {v, 1.0f - v, 0.5f * v, 0.25f};
  }
  const auto source = vesk_render_testing::texture_of(gpu, c::WGPUTextureFormat::RGBA16Float, 4, 4, texels);
  const auto target = gpu.device.create_texture({.label = "color-mip-test",
                                                 .usage = c::texture_usage::RenderAttachment | c::texture_usage::CopySrc,
                                                 .width = 2,
                                                 .height = 2,
                                                 .format = c::WGPUTextureFormat::RGBA16Float});
  const vesk_gpu::BindEntry entries[] = {{0, vesk_gpu::create_view(source)},
                                         {1, create_sampler_labeled(gpu.device, "scene-color")}};
  pyramid_test_draw(gpu, mip->pipeline, create_bind_group_from_entries(gpu.device, "scene-color-mip", mip->layout, entries),
                    target);
  const auto got = vesk_render_testing::texels_of(gpu, target, c::WGPUTextureFormat::RGBA16Float, 2, 2);
  ASSERT_EQ(got.size(), 4u);
  for (std::uint32_t dy = 0; dy < 2; ++dy) {
    for (std::uint32_t dx = 0; dx < 2; ++dx) {
      vesk_render_testing::Texel want{0, 0, 0, 1};
      // Destination (0, 0) averages source texels 0, 1, 4 and 5. Their red values sum to 10/16,
      // which gives 0.15625; green is 0.84375 and blue 0.078125. Alpha is left out of the sum and
      // stays 1.
      for (std::uint32_t y = 2 * dy; y < 2 * dy + 2; ++y) {
        for (std::uint32_t x = 2 * dx; x < 2 * dx + 2; ++x) {
          for (std::size_t k = 0; k < 3; ++k) want[k] += texels[y * 4 + x][k] / 4.0f;
        }
      }
      // The tolerance leaves room for half-float storage and for the precision of the filtering
      // hardware.
      vesk_render_testing::expect_texel_near(got[dy * 2 + dx], want, 2e-3f,
                                             "texel " + std::to_string(dx) + ", " + std::to_string(dy));
    }
  }
}

}  // namespace
