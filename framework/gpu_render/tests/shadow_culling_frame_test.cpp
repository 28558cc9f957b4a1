// GPU shadow culling end to end on lavapipe: a shadowed scene drawn through the frame's graph with
// its casters culled on the GPU, then again with the CPU caster lists (the pass as a device
// without the culling objects builds it), gives the same cascade depth and the same lit image;
// the culled path drops the caster outside the cascade.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "framework/gpu/request.h"
#include "framework/gpu_render/frame_renderer/frame_encode.h"
#include "framework/gpu_render/gpu_culling/cull_records.h"
#include "framework/gpu_render/offscreen/offscreen_renderer.h"
#include "framework/gpu_render/tests/cascade_depth_readback.h"
#include "framework/gpu_render/tests/kernel_buffers.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/texel_io.h"

namespace shadow_culling_frame_test {

using namespace vesk_render;
using vesk_render_testing::Texel;

class ShadowCullingFrame : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kSize = 64;

  void SetUp() override {
    const auto& made = vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan);
    VESK_END_TEST_WITHOUT(made);
    gpu = *made;
    std::expected<OffscreenRenderer, RenderError> built =
        vesk_gpu::block_on(offscreen_renderer_construct(gpu, {.width = kSize, .height = kSize}));
    ASSERT_TRUE(built) << to_string(built.error());
    renderer = std::make_unique<OffscreenRenderer>(std::move(*built));
  }

  ScenePass& pass() { return *renderer->frame_renderer->scene_pass; }

  // A slab for the ground, a cube standing on it under the key light, and a cube far to the side,
  // outside the one cascade. Occlusion culling stays off, so only the casters' path differs.
  scene::FrameDrawList shadowed_scene() {
    scene::FrameDrawList list;
    list.camera.eye = {0.0f, 2.0f, 4.0f};
    list.camera.target = {0.0f, 0.0f, 0.0f};
    list.camera_extra = {0.0f, 0.0f, 0.0f, 0.5f};
    list.gpu_culling = 0;
    const AssetLease cube{7, 1};
    pass().mesh_keys[cube] = pass().meshes->primitives.at(1);
    scene::Instance ground;
    ground.mesh = cube;
    ground.transform.translation = {0.0f, -0.1f, 0.0f};
    ground.transform.scale = {8.0f, 0.1f, 8.0f};
    scene::Instance block;
    block.mesh = cube;
    scene::Instance far_away = block;
    far_away.transform.translation = {60.0f, 0.0f, 0.0f};
    list.instances = {ground, block, far_away};
    list.shadows.enabled = 1;
    list.shadows.cascade_count = 1;
    list.shadows.near = 0.1f;
    list.shadows.far = 8.0f;
    list.key_light.direction = vesk_math::normalize(vesk_math::Vec3{0.5f, 0.8f, 0.3f});
    return list;
  }

  // One frame through the graph, under a validation scope; "off-color" read back.
  std::vector<Texel> encode(const scene::FrameDrawList& list) {
    const FrameEncodeContext context{.camera = list.camera,
                                     .list = list,
                                     .render_width = kSize,
                                     .render_height = kSize,
                                     .target_width = kSize,
                                     .target_height = kSize};
    gpu->device.push_error_scope(vesk_gpu::ErrorFilter::validation);
    vesk_gpu::CommandEncoder encoder = gpu->device.create_command_encoder("shadow-culling-frame-test");
    auto outcome = frame_encode(*renderer->frame_renderer, *gpu, encoder, context, renderer->color_target.view, pool);
    EXPECT_TRUE(outcome) << to_string(outcome.error());
    gpu->device.submit_one(encoder.finish("shadow-culling-frame-test"));
    auto popped = vesk_gpu::block_on(gpu->device.pop_error_scope());
    EXPECT_TRUE(popped) << popped.error();
    if (popped && *popped) ADD_FAILURE() << "GPU validation error: " << (*popped)->message;
    return vesk_render_testing::texels_of(*gpu, renderer->color_target.texture,
                                          vesk_gpu::c::WGPUTextureFormat::RGBA8UnormSrgb, kSize, kSize);
  }

  std::vector<float> depths() { return vesk_render_testing::cascade_depths(*gpu, *pass().shadows.cascades, kSize); }

  std::shared_ptr<GpuContext> gpu;
  std::unique_ptr<OffscreenRenderer> renderer;
  TransientPool pool;
};

TEST_F(ShadowCullingFrame, CulledCastersDrawTheSameCascadeAndLitImageAsTheCpuCasterLists) {
  ASSERT_TRUE(pass().culling) << "lavapipe gets the culling objects";
  ASSERT_TRUE(pass().shadows.cascades);
  const scene::FrameDrawList list = shadowed_scene();

  const std::vector<Texel> culled_image = encode(list);
  ASSERT_TRUE(pass().frame_lists.gpu_shadow_culling);
  EXPECT_TRUE(pass().shadow_casters.static_batches.empty()) << "no CPU caster lists beside the culled ones";
  const ShadowCullState& state = pass().culling_frame.shadows;
  EXPECT_EQ(state.candidate_count, 3u);
  EXPECT_EQ(state.view_count, 1u);
  ASSERT_EQ(state.batches.size(), 1u) << "one mesh, one material: one shadow batch";
  // The one view's records after its dispatch: the far cube was culled.
  const auto args = vesk_render_testing::read_records<IndirectDrawArgs>(*gpu, state.arguments, 1);
  ASSERT_EQ(args.size(), 1u);
  EXPECT_EQ(args[0].instance_count, 2u);
  const std::vector<float> culled_depths = depths();

  // The same frame with the CPU caster lists.
  std::optional<GpuCullingObjects> objects = std::exchange(pass().culling, std::nullopt);
  const std::vector<Texel> listed_image = encode(list);
  EXPECT_FALSE(pass().frame_lists.gpu_shadow_culling);
  EXPECT_FALSE(pass().shadow_casters.static_batches.empty());
  const std::vector<float> listed_depths = depths();
  pass().culling = std::move(objects);

  ASSERT_EQ(culled_depths.size(), std::size_t{kSize} * kSize);
  EXPECT_LT(std::ranges::min(culled_depths), 1.0f) << "the casters reached the map";
  EXPECT_EQ(culled_depths, listed_depths);
  ASSERT_EQ(culled_image.size(), std::size_t{kSize} * kSize);
  EXPECT_EQ(culled_image, listed_image);

  // Without shadows the image changes: the two above agree on a shadow that is there.
  scene::FrameDrawList unshadowed = list;
  unshadowed.shadows.enabled = 0;
  EXPECT_NE(encode(unshadowed), culled_image);
}

}  // namespace shadow_culling_frame_test
