// GPU shadow culling end to end on lavapipe: a shadowed scene drawn through the frame's graph with
// its casters culled on the GPU, then again with the CPU caster lists (the pass as a device
// without the culling objects builds it), gives the same cascade depth and the same lit image;
// the culled path drops the caster outside the cascade. A skinned caster uploaded through the
// scene view's own update takes the skinned rows through the same comparison.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "framework/gpu/request.h"
#include "framework/gpu_render/frame_renderer/frame_encode.h"
#include "framework/gpu_render/gpu_culling/cull_records.h"
#include "framework/gpu_render/offscreen/offscreen_renderer.h"
#include "framework/gpu_render/offscreen/offscreen_scene_port.h"
#include "framework/gpu_render/scene_pass/reserved_primitives.h"
#include "framework/gpu_render/tests/cascade_depth_readback.h"
#include "framework/gpu_render/tests/kernel_buffers.h"
#include "framework/gpu_render/tests/offscreen_fixtures.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/texel_io.h"

namespace shadow_culling_frame_test {

using namespace vesk_render;
using vesk_render_testing::Texel;

class ShadowCullingFrame : public vesk_render_testing::OffscreenRendererTest<64> {
 protected:
  // A slab for the ground, a cube and a sphere standing on it, and a cube far to the side, outside
  // every shadow view; two cascades and a shadowed spot light, so that views past the first (and
  // the atlas) are culled too. Occlusion culling stays off, so only the casters' path differs.
  scene::FrameDrawList shadowed_scene() {
    scene::FrameDrawList list;
    list.camera.eye = {0.0f, 2.0f, 4.0f};
    list.camera.target = {0.0f, 0.0f, 0.0f};
    list.camera_extra = {0.0f, 0.0f, 0.0f, 0.5f};
    list.gpu_culling = 0;
    const AssetLease cube{7, 1};
    const AssetLease sphere{8, 1};
    pass().mesh_keys[cube] = pass().meshes->primitives.at(1);
    pass().mesh_keys[sphere] = pass().meshes->primitives.at(2);
    scene::Instance ground;
    ground.mesh = cube;
    ground.transform.translation = {0.0f, -0.1f, 0.0f};
    ground.transform.scale = {8.0f, 0.1f, 8.0f};
    scene::Instance block;
    block.mesh = cube;
    scene::Instance ball;
    ball.mesh = sphere;
    ball.transform.translation = {1.2f, 0.5f, 0.0f};
    scene::Instance far_away = block;
    far_away.transform.translation = {60.0f, 0.0f, 0.0f};
    list.instances = {ground, block, ball, far_away};
    list.shadows.enabled = 1;
    list.shadows.cascade_count = 2;
    list.shadows.near = 0.1f;
    list.shadows.far = 8.0f;
    list.key_light.direction = vesk_math::normalize(vesk_math::Vec3{0.5f, 0.8f, 0.3f});
    scene::ClusterLight spot;
    spot.position = {0.5f, 4.0f, 0.5f};
    spot.color = {1, 1, 1, 1};
    spot.intensity = 8.0f;
    spot.kind = scene::kClusterSpotLight;
    spot.range = 10.0f;
    spot.inner_cone_cos = 0.95f;
    spot.outer_cone_cos = 0.85f;
    spot.direction = {0, -1, 0};
    spot.shadows = 1;
    list.cluster_lights.push_back(spot);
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
    vesk_render_testing::expect_no_validation_error(gpu->device);
    return vesk_render_testing::texels_of(*gpu, renderer->color_target.texture,
                                          vesk_gpu::c::WGPUTextureFormat::RGBA8UnormSrgb, kSize, kSize);
  }

  std::vector<float> depths(std::uint32_t layer) {
    return vesk_render_testing::cascade_depths(*gpu, *pass().shadows.cascades, kSize, layer);
  }

  TransientPool pool;
};

TEST_F(ShadowCullingFrame, CulledCastersDrawTheSameCascadesAndLitImageAsTheCpuCasterLists) {
  ASSERT_TRUE(pass().culling) << "lavapipe gets the culling objects";
  ASSERT_TRUE(pass().shadows.cascades);
  const scene::FrameDrawList list = shadowed_scene();
  const auto both_cascades = [&] { return std::array{depths(0), depths(1)}; };

  const std::vector<Texel> culled_image = encode(list);
  ASSERT_TRUE(pass().frame_lists.gpu_shadow_culling);
  EXPECT_TRUE(pass().shadow_casters.static_batches.empty()) << "no CPU caster lists beside the culled ones";
  ASSERT_EQ(pass().cascade_cache.rerender, (std::vector<std::uint8_t>{1, 1}));
  ASSERT_EQ(pass().shadow_views.local.shadows.size(), 1u) << "the spot gets a tile";
  const ShadowCullState& state = pass().culling_frame.shadows;
  EXPECT_EQ(state.candidate_count, 4u);
  EXPECT_EQ(state.view_count, 3u);
  ASSERT_EQ(state.batches.size(), 2u) << "a shadow batch per mesh";
  // The records the last view (the spot's) left: the far cube was culled.
  const auto args = vesk_render_testing::read_records<IndirectDrawArgs>(*gpu, state.arguments, 2);
  ASSERT_EQ(args.size(), 2u);
  std::array<std::uint32_t, 2> counts{args[0].instance_count, args[1].instance_count};
  std::ranges::sort(counts);
  EXPECT_EQ(counts, (std::array<std::uint32_t, 2>{1, 2}));
  const auto culled_depths = both_cascades();

  // As a device without a first instance draws it: every batch binds its rows at its first row.
  GpuCullingObjects& objects = *pass().culling;
  if (objects.first_instance) {
    objects.first_instance = false;
    EXPECT_EQ(encode(list), culled_image) << "rows bound at each batch's first row";
    EXPECT_EQ(both_cascades(), culled_depths);
    objects.first_instance = true;
  }

  // The same frame with the CPU caster lists.
  std::optional<GpuCullingObjects> kept = std::exchange(pass().culling, std::nullopt);
  const std::vector<Texel> listed_image = encode(list);
  EXPECT_FALSE(pass().frame_lists.gpu_shadow_culling);
  EXPECT_FALSE(pass().shadow_casters.static_batches.empty());
  const auto listed_depths = both_cascades();
  pass().culling = std::move(kept);

  for (std::size_t layer = 0; layer < 2; ++layer) {
    SCOPED_TRACE(layer);
    ASSERT_EQ(culled_depths[layer].size(), std::size_t{kSize} * kSize);
    EXPECT_LT(std::ranges::min(culled_depths[layer]), 1.0f) << "the casters reached the cascade";
    EXPECT_EQ(culled_depths[layer], listed_depths[layer]);
  }
  ASSERT_EQ(culled_image.size(), std::size_t{kSize} * kSize);
  EXPECT_EQ(culled_image, listed_image);

  // Without shadows the image changes: the two above agree on shadows that are there.
  scene::FrameDrawList unshadowed = list;
  unshadowed.shadows.enabled = 0;
  unshadowed.cluster_lights[0].shadows = 0;
  EXPECT_NE(encode(unshadowed), culled_image);
}

// The scene view as the compositor drives it: its update uploads the frame's meshes (the skinned
// one with its pipelines), its encode draws the frame under the view's look.
class ShadowCullingSceneView : public vesk_render_testing::OffscreenSceneViewTest<64> {
 protected:
  std::array<std::vector<float>, 2> cascades() {
    const ShadowCascades& maps = *pass().shadows.cascades;
    return {vesk_render_testing::cascade_depths(*gpu, maps, kSize, 0),
            vesk_render_testing::cascade_depths(*gpu, maps, kSize, 1)};
  }

  std::vector<Texel> encode(const std::shared_ptr<const scene::SceneFrame>& frame) {
    gpu->device.push_error_scope(vesk_gpu::ErrorFilter::validation);
    vesk_gpu::CommandEncoder encoder = gpu->device.create_command_encoder("shadow-culling-view-test");
    auto encoded = renderer->encode(SceneFrame{frame}, encoder);
    EXPECT_TRUE(encoded) << to_string(encoded.error());
    gpu->device.submit_one(encoder.finish("shadow-culling-view-test"));
    vesk_render_testing::expect_no_validation_error(gpu->device);
    return vesk_render_testing::texels_of(*gpu, renderer->renderer().color_target.texture,
                                          vesk_gpu::c::WGPUTextureFormat::RGBA8UnormSrgb, kSize, kSize);
  }
};

TEST_F(ShadowCullingSceneView, ASkinnedCasterCulledOnTheGpuDrawsAsTheCpuCasterListsDrawIt) {
  const AssetLease ground_mesh{5, 1};
  const AssetLease skinned_mesh{6, 1};
  auto frame = std::make_shared<scene::SceneFrame>();
  frame->meshes.push_back({ground_mesh, std::make_shared<mesh::MeshGpuData>(reserved_primitive_geometry(1))});
  auto skin = std::make_shared<skinned_mesh::SkinnedMeshGpuData>();
  skin->mesh = reserved_primitive_geometry(1);
  skin->joints.assign(skin->mesh.vertices.size(), {0, 0, 0, 0});
  skin->weights.assign(skin->mesh.vertices.size(), {1, 0, 0, 0});
  frame->skinned_meshes.push_back({skinned_mesh, skin});
  scene::FrameDrawList& list = frame->draws;
  list.camera.eye = {0.0f, 2.0f, 4.0f};
  list.camera.target = {0.0f, 0.0f, 0.0f};
  list.camera_extra = {0.0f, 0.0f, 0.0f, 0.5f};
  list.gpu_culling = 0;
  scene::Instance ground;
  ground.mesh = ground_mesh;
  ground.transform.translation = {0.0f, -0.1f, 0.0f};
  ground.transform.scale = {8.0f, 0.1f, 8.0f};
  list.instances.push_back(ground);
  scene::SkinnedDraw figure;
  figure.instance.mesh = skinned_mesh;
  figure.instance.transform.translation = {-0.5f, 0.0f, 0.0f};
  const vesk_math::Mat4 joints[] = {vesk_math::Mat4::identity()};
  list.push_skinned(figure, joints);
  list.shadows.enabled = 1;
  list.shadows.near = 0.1f;
  list.shadows.far = 8.0f;
  list.key_light.direction = vesk_math::normalize(vesk_math::Vec3{0.5f, 0.8f, 0.3f});
  ASSERT_TRUE(update(frame));
  ASSERT_TRUE(pass().culling) << "lavapipe gets the culling objects";

  const std::vector<Texel> culled_image = encode(frame);
  ASSERT_TRUE(pass().frame_lists.gpu_shadow_culling);
  const ShadowCullState& state = pass().culling_frame.shadows;
  EXPECT_EQ(state.candidate_count, 2u);
  ASSERT_TRUE(std::ranges::any_of(state.batches, [](const ShadowCullBatch& batch) { return batch.skinned; }));
  ASSERT_EQ(pass().shadow_views.rendered_cascades, 2u) << "the look's two cascades";
  const auto culled_depths = cascades();

  std::optional<GpuCullingObjects> kept = std::exchange(pass().culling, std::nullopt);
  const std::vector<Texel> listed_image = encode(frame);
  EXPECT_FALSE(pass().frame_lists.gpu_shadow_culling);
  EXPECT_FALSE(pass().shadow_casters.skinned_batches.empty()) << "the figure is a CPU caster now";
  const auto listed_depths = cascades();
  pass().culling = std::move(kept);

  ASSERT_EQ(culled_depths[1].size(), std::size_t{kSize} * kSize);
  EXPECT_EQ(culled_depths, listed_depths);
  ASSERT_EQ(culled_image.size(), std::size_t{kSize} * kSize);
  EXPECT_EQ(culled_image, listed_image);

  // The figure's own shadow is in both: without it as a caster the map changes.
  auto still = std::make_shared<scene::SceneFrame>(*frame);
  still->draws.skinned.clear();
  still->draws.palette.clear();
  encode(still);
  EXPECT_NE(cascades(), culled_depths);
}


}  // namespace shadow_culling_frame_test
