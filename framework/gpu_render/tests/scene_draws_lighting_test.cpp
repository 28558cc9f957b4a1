// The lighting steps of the draw preparation over a scene pass built on the Null device, with
// every queue write seen: the shadow views reach the shadow-view buffer and the frame block, the
// cascade cache decides the re-renders, the clustered lights fill the rows, the sky its block,
// and each step's failure ends the frame with that step's own text.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <vector>

#include "framework/gpu_render/atmosphere/sky_prepare.h"
#include "framework/gpu_render/scene_draws/scene_draws_prepare.h"
#include "framework/gpu_render/scene_pass/scene_frame_layout.h"
#include "framework/gpu_render/scene_pass/scene_lighting_prepare.h"
#include "framework/gpu_render/scene_pass/scene_pass.h"
#include "framework/gpu_render/shadows/shadow_views.h"
#include "framework/gpu_render/tests/scene_prepare_rig.h"
#include "framework/render/camera/frame_camera.h"

namespace scene_draws_lighting_test {

using namespace vesk_render;
namespace c = vesk_gpu::c;

using LightingWrites = vesk_render_testing::QueueWrites;

// Copies through memcpy, so at need not be aligned for T, as with a Mat4 read at i x stride out of
// a byte buffer. T must be trivially copyable and default constructible. The range at to at +
// sizeof(T) is not checked here, so a caller has to know that the bytes reach that far.
template <typename T>
T read_at(const std::vector<std::byte>& bytes, std::size_t at) {
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof(T));
  return value;
}

// Fixture that adds the shadowed pass and the stock scene to the rig. Each test calls set_up first
// and returns early when it gives false, because the context used afterwards depends on it.
class SceneLightingPrepare : public vesk_render_testing::ScenePrepareRig {
 protected:
  // Hides the rig's function of the same name, hence the qualified call: unqualified, the name
  // would find this overload, which takes no argument. The 1024 comes back as the atlas edge in
  // the frame block's shadow_filter.
  std::unique_ptr<ScenePass> make_pass() const {
    return ScenePrepareRig::make_pass(vesk_render_testing::shadowed_clustered_config(1024));
  }
  // The same pass as a device without the culling objects builds it, so that its casters go
  // through the CPU caster lists, which some tests count.
  std::unique_ptr<ScenePass> make_cpu_caster_pass() const {
    auto pass = make_pass();
    // A failed build is passed on as null, so that the test's own ASSERT_TRUE reports it instead
    // of a crash here.
    if (pass) pass->culling.reset();
    return pass;
  }

  // A ground triangle in front of the camera, with shadows on and four cascades.
  static scene::FrameDrawList shadowed_scene(ScenePass& pass, const vesk_gpu::Device& device) {
    // The mesh is reached in two hops: the instance names the lease {3, 1}, mesh_keys maps that
    // lease to 40, and the triangle is inserted under 40. The three values have to agree. This
    // also changes the pass, so the returned list belongs with the pass it was made for.
    insert_triangle(pass, device, 40, {{{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}}});
    pass.mesh_keys[AssetLease{3, 1}] = 40;
    scene::FrameDrawList list;
    list.camera.eye = {0, 3, 6};
    list.camera.target = {0, 0, 0};
    scene::Instance instance;
    instance.mesh = AssetLease{3, 1};
    list.instances.push_back(instance);
    list.shadows.enabled = 1;
    list.shadows.cascade_count = 4;
    // near stays below far here, as the shadow validation requires; the failure test breaks
    // exactly this rule by raising near to 50.
    list.shadows.near = 0.5f;
    list.shadows.far = 40.0f;
    list.key_light.direction = vesk_math::normalize(vesk_math::Vec3{0.3f, 0.9f, 0.2f});
    return list;
  }

  static scene::ClusterLight spot_light() {
    scene::ClusterLight spot;
    spot.position = {0, 4, 0};
    spot.color = {1, 1, 1, 1};
    spot.intensity = 5.0f;
    spot.kind = scene::kClusterSpotLight;
    spot.range = 10.0f;
    // Cosines shrink as angles grow, so the inner cone has the larger value: 0.95 is about 18
    // degrees, 0.9 about 26.
    spot.inner_cone_cos = 0.95f;
    spot.outer_cone_cos = 0.9f;
    spot.direction = {0, -1, 0};
    // Only a request: the light gets a shadow slot when the list's own shadows are enabled too,
    // and its row keeps slot value 0 otherwise.
    spot.shadows = 1;
    return spot;
  }
};

TEST_F(SceneLightingPrepare, AShadowedKeyLightFillsTheViewsTheCastersAndTheFrameBlock) {
  if (!set_up()) return;
  auto pass = make_cpu_caster_pass();
  ASSERT_TRUE(pass);
  scene::FrameDrawList list = shadowed_scene(*pass, context->device);
  list.cluster_lights.push_back(spot_light());
  // Drops what was recorded while the scene was set up, so the write counts below cover this one
  // prepare call.
  LightingWrites::clear();
  {
    const auto prepared = prepare(*pass, list);
    ASSERT_TRUE(prepared) << to_string(prepared.error());
  }

  const ShadowViews& views = pass->shadow_views;
  // Fatal on purpose, since the loop further down indexes cascades 0 to 3.
  ASSERT_EQ(views.rendered_cascades, 4u);
  ASSERT_EQ(views.local.shadows.size(), 1u) << "the spot light gets a tile";
  ASSERT_EQ(views.views.size(), 5u) << "four cascades, then the spot's view";
  EXPECT_EQ(pass->shadow_casters.static_views.size(), 5u) << "a caster list per view";
  EXPECT_GT(pass->frame_lists.counters.casters_tested, 0u);
  EXPECT_GT(pass->frame_lists.counters.shadow_draws, 0u) << "the ground casts into the cascades it meets";

  // The shadow-view buffer holds view i at i x stride.
  const std::uint64_t stride = pass->frame->shadow_view_slot;
  const auto view_writes = LightingWrites::to(pass->frame->shadow_views.buffer());
  ASSERT_FALSE(view_writes.empty());
  const auto& view_bytes = view_writes.back().bytes;
  // The last view starts at 4 x stride, so five whole slots cover every read in the loop.
  ASSERT_GE(view_bytes.size(), 5 * stride);
  for (std::size_t i = 0; i < views.views.size(); ++i) {
    EXPECT_EQ(read_at<vesk_math::Mat4>(view_bytes, i * stride), views.views[i]) << "view " << i;
  }
  EXPECT_TRUE(pass->frame->shadow_view_group);

  // The frame block's shadow fields describe the same cascades and maps.
  const auto blocks = LightingWrites::to(pass->frame->uniforms);
  // A single write means blocks[0] is the whole frame block, and the field offsets of frame_layout
  // can be used on it directly.
  ASSERT_EQ(blocks.size(), 1u);
  const auto& block = blocks[0].bytes;
  for (std::size_t k = 0; k < 4; ++k) {
    // A matrix is 16 floats, 64 bytes, so cascade 2 sits 128 bytes after the field's start.
    EXPECT_EQ(read_at<vesk_math::Mat4>(block, frame_layout::light_view_proj_cascade + 64 * k),
              views.cascades[k].view_proj)
        << "cascade " << k;
  }
  const auto params = read_at<std::array<float, 4>>(block, frame_layout::shadow_params);
  EXPECT_EQ(params[0], 1.0f) << "a cascade is rendered";
  const auto cascade = read_at<std::array<float, 4>>(block, frame_layout::shadow_cascade);
  EXPECT_EQ(cascade[0], 4.0f);
  EXPECT_EQ(cascade[2], 0.1f) << "the blend band of several cascades";
  EXPECT_EQ(cascade[3], 256.0f) << "the cascaded map's edge";
  const auto filter = read_at<std::array<float, 4>>(block, frame_layout::shadow_filter);
  EXPECT_EQ(filter[2], 1024.0f) << "the atlas edge";

  // The spot's row names its local shadow slot (slot + 1).
  const auto& staged = pass->cluster_lighting.staged_rows;
  ASSERT_GE(staged.size(), sizeof(scene::ClusterLightGpu));
  // The spot is the only clustered light, so it has row 0, and its local slot 0 is stored as 1.
  // The offset by one leaves 0 free to mean no shadow.
  EXPECT_EQ(read_at<scene::ClusterLightGpu>(staged, 0).outer_kind[2], 1.0f);

  const SceneShadowReport& report = pass->frame_lists.shadow_report;
  EXPECT_EQ(report.cascade_count, 4u);
  EXPECT_EQ(report.cascades_rerendered, 4u) << "nothing is cached before the maps were drawn";
  EXPECT_EQ(report.local_shadow_views, 1u);
  EXPECT_EQ(report.skipped_local_lights, 0u);
}

// Prepares the same unchanged list twice and compares the two frames. The scene has no local
// light, so the drop in draws can come from the cascades alone.
TEST_F(SceneLightingPrepare, AStillStaticFrameRedrawsOnlyTheNearCascade) {
  if (!set_up()) return;
  auto pass = make_cpu_caster_pass();
  ASSERT_TRUE(pass);
  const scene::FrameDrawList list = shadowed_scene(*pass, context->device);
  {
    const auto prepared = prepare(*pass, list);
    ASSERT_TRUE(prepared) << to_string(prepared.error());
  }
  // Copied by value because the next prepare replaces the counter; the comparison below relies on
  // it describing one frame and not a running sum.
  const std::uint32_t all_draws = pass->frame_lists.counters.shadow_draws;
  // No cascade pass runs in this test, so the flag is set by hand. While it is unset the cache
  // treats every cascade as not yet drawn and the second frame would redraw all four.
  pass->cascade_cache.maps_rendered = true;  // what the cascade pass marks once it drew them
  {
    const auto prepared = prepare(*pass, list);
    ASSERT_TRUE(prepared) << to_string(prepared.error());
  }
  // One byte per cascade, nearest first.
  EXPECT_EQ(pass->cascade_cache.rerender, (std::vector<std::uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(pass->frame_lists.shadow_report.cascades_rerendered, 1u);
  EXPECT_LT(pass->frame_lists.counters.shadow_draws, all_draws) << "cached cascades draw nothing";
}

// With the culling objects the casters are one candidate list for every view, never a CPU list:
// each view's block holds its planes and the candidate count, and the cascade cache still
// redraws only the near cascade of a still frame.
TEST_F(SceneLightingPrepare, WithTheCullingObjectsEveryShadowViewCullsOneCandidateList) {
  if (!set_up()) return;
  auto pass = make_pass();
  ASSERT_TRUE(pass);
  ASSERT_TRUE(pass->culling) << "clusters and enough storage buffers give the culling objects";
  scene::FrameDrawList list = shadowed_scene(*pass, context->device);
  list.cluster_lights.push_back(spot_light());
  LightingWrites::clear();
  {
    const auto prepared = prepare(*pass, list);
    ASSERT_TRUE(prepared) << to_string(prepared.error());
  }
  ASSERT_TRUE(pass->frame_lists.gpu_shadow_culling);
  EXPECT_TRUE(pass->shadow_casters.static_views.empty());
  EXPECT_EQ(pass->frame_lists.counters.casters_tested, 0u);
  EXPECT_EQ(pass->frame_lists.counters.shadow_draws, 0u);
  // Rows count candidates and not candidate and view pairs: five views still share one row.
  EXPECT_EQ(pass->frame_lists.counters.gpu_shadow_rows, 1u) << "the ground triangle";

  const ShadowViews& views = pass->shadow_views;
  ASSERT_EQ(views.planes.size(), 5u) << "four cascades, then the spot's view";
  const ShadowCullState& state = pass->culling_frame.shadows;
  EXPECT_EQ(state.candidate_count, 1u);
  EXPECT_EQ(state.view_count, 5u);
  ASSERT_EQ(state.batches.size(), 1u);
  EXPECT_TRUE(state.views_group);

  // The views buffer as the queue writes left it.
  std::vector<std::byte> blocks;
  // Replays the recorded writes in order onto one byte image, so a block written in pieces, or
  // written twice, ends up as the buffer would hold it. The image grows to the furthest end seen
  // and does not shrink: a write of 112 bytes at offset 256 makes it at least 368 long.
  for (const auto& write : LightingWrites::to(pass->culling->shadow.views.buffer())) {
    blocks.resize(std::max<std::size_t>(blocks.size(), write.offset + write.bytes.size()));
    std::memcpy(blocks.data() + write.offset, write.bytes.data(), write.bytes.size());
  }
  using Floats = std::array<float, 4>;
  using Words = std::array<std::uint32_t, 4>;
  const std::uint64_t stride = state.view_stride;
  // A view's block is read up to byte 112: six planes of 16 bytes make 96, then four 32-bit words
  // make 16 more. The fifth block starts at 4 x stride.
  ASSERT_GE(blocks.size(), 4 * stride + 112);
  for (std::size_t k = 0; k < views.planes.size(); ++k) {
    for (std::size_t p = 0; p < 6; ++p) {
      const vesk_math::Plane& plane = views.planes[k][p];
      EXPECT_EQ(read_at<Floats>(blocks, k * stride + 16 * p), (Floats{plane.a, plane.b, plane.c, plane.d}))
          << "view " << k << " plane " << p;
    }
    // The first word after the planes is the candidate count, 1 for the lone triangle.
    EXPECT_EQ(read_at<Words>(blocks, k * stride + 96), (Words{1, 0, 0, 0})) << "view " << k;
  }

  pass->cascade_cache.maps_rendered = true;
  {
    const auto prepared = prepare(*pass, list);
    ASSERT_TRUE(prepared) << to_string(prepared.error());
  }
  EXPECT_EQ(pass->cascade_cache.rerender, (std::vector<std::uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(pass->culling_frame.shadows.candidate_count, 1u) << "the near cascade still culls its casters";
}

TEST_F(SceneLightingPrepare, ClusteredLightsAndDecalsFillTheRows) {
  if (!set_up()) return;
  auto pass = make_pass();
  ASSERT_TRUE(pass);
  scene::FrameDrawList list;
  scene::ClusterLight point;
  point.position = {1, 2, 3};
  point.color = {1, 0.5f, 0.25f, 1};
  point.intensity = 2.0f;
  point.range = 6.0f;
  // The order fixes the rows checked below: the point light is row 0, the spot row 1 at byte 64.
  list.cluster_lights = {point, spot_light()};
  scene::Decal decal;
  decal.texture = AssetLease{5, 1};
  pass->textures[decal.texture] = 7;
  list.decals.push_back(decal);
  {
    const auto prepared = prepare(*pass, list);
    ASSERT_TRUE(prepared) << to_string(prepared.error());
  }
  const auto& staged = pass->cluster_lighting.staged_rows;
  // 2 lights + 2 x 1 decal = 4 rows.
  ASSERT_EQ(staged.size(), 4 * sizeof(scene::ClusterLightGpu)) << "two lights, two rows per decal";
  // The whole row is compared with the converter's own result, so the check follows any change of
  // the row layout.
  EXPECT_EQ(read_at<scene::ClusterLightGpu>(staged, 0), *scene::cluster_light_to_gpu(point, 0));
  // The spot still asks for a shadow, but this list leaves its shadow settings at their defaults.
  EXPECT_EQ(read_at<scene::ClusterLightGpu>(staged, 64).outer_kind[2], 0.0f)
      << "shadows are off: the spot has no local shadow slot";
  ASSERT_TRUE(pass->cluster_lighting.grid);
  EXPECT_EQ(pass->cluster_lighting.grid->boxes.size(),
            std::size_t{cluster_grid_columns} * cluster_grid_rows * cluster_grid_slices);
}

TEST_F(SceneLightingPrepare, AStylisedSkyWithFogFillsTheSkyBlockAndTheVolume) {
  if (!set_up()) return;
  auto pass = make_pass();
  ASSERT_TRUE(pass);
  // All three are dereferenced below, so a pass built without them has to stop the test here.
  ASSERT_TRUE(pass->atmosphere && pass->sky_bindings && pass->froxels);
  sky::StylisedSky stylised;
  stylised.period = 10.0f;
  stylised.haze_height = 0.2f;
  stylised.cloud_size = {0.05f, 0.1f};
  stylised.disc_radius = 0.02f;
  sky::StylisedSkyKey key;
  key.zenith = {0.1f, 0.2f, 0.8f, 1.0f};
  key.horizon = {0.9f, 0.6f, 0.3f, 1.0f};
  stylised.keys.push_back(key);
  scene::FrameDrawList list;
  list.sky = sky::FrameSky{.stylised = stylised, .time = 2.0f};
  sky::FogSettings fog;
  fog.density = 0.05f;
  fog.max_distance = 80.0f;
  list.fog = fog;
  LightingWrites::clear();
  {
    const auto prepared = prepare(*pass, list);
    ASSERT_TRUE(prepared) << to_string(prepared.error());
  }
  const auto sky_writes = LightingWrites::to(pass->sky_bindings->stylised);
  ASSERT_EQ(sky_writes.size(), 1u);
  // The expected bytes are resolved from the same sky, time 2.0 and light direction that the list
  // carries. The check is therefore on what reaches the buffer, not on the sky's formulas.
  const auto expected = stylised_sky_block(sky::StylisedSky::resolve(stylised, 2.0f, list.key_light.direction));
  // The form with four iterators also compares lengths, so a write that is too short or too long
  // fails.
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), sky_writes[0].bytes.begin(), sky_writes[0].bytes.end()));
  EXPECT_EQ(LightingWrites::to(pass->froxels->uniform).size(), 1u) << "fog writes the volume blocks";
  EXPECT_EQ(pass->sky_state.flags, (SkyFlags{true, false, true, false}));
  const auto blocks = LightingWrites::to(pass->frame->uniforms);
  ASSERT_EQ(blocks.size(), 1u);
  const auto volume = read_at<std::array<float, 4>>(blocks[0].bytes, frame_layout::volume);
  // The third value is the fog's max_distance, 80.
  EXPECT_EQ(volume, (std::array<float, 4>{1.0f, sky_volume_near, 80.0f, 64.0f}));
}

// Each case has one defect and takes its expected text from calling the responsible check
// directly, so rewording a message needs no change here. The cases share one pass, so a refused
// frame must leave it fit for the next prepare.
TEST_F(SceneLightingPrepare, AFailingLightingStepEndsTheFrameWithItsText) {
  if (!set_up()) return;
  auto pass = make_pass();
  ASSERT_TRUE(pass);
  struct Case {
    const char* what;
    scene::FrameDrawList list;
    std::string expected;
  };
  std::vector<Case> cases;
  {
    scene::FrameDrawList list = shadowed_scene(*pass, context->device);
    list.shadows.near = 50.0f;  // beyond far
    // Validated after near was changed, so that error() is read from a refused result.
    cases.push_back({"shadow settings", list, to_string(validate_shadow_settings(list.shadows).error())});
  }
  {
    scene::FrameDrawList list;
    scene::Decal decal;
    decal.transform = vesk_math::Mat4{};  // zero scale
    list.decals.push_back(decal);
    cases.push_back({"a decal", list, to_string(build_cluster_rows({}, list.decals, {}, {}).error())});
  }
  {
    scene::FrameDrawList list;
    sky::StylisedSky stylised;
    stylised.period = 10.0f;
    sky::StylisedSkyKey key;
    // Key times must lie below the period, so 10 of 10 is already out of range.
    key.time = 10.0f;  // at the period
    stylised.keys.push_back(key);
    list.sky = sky::FrameSky{.stylised = stylised};
    SkyFrameSettings settings;
    settings.sky = stylised;
    cases.push_back({"the sky", list, to_string(validate_sky_settings(settings).error())});
  }
  {
    scene::FrameDrawList list;
    // The expected text comes from looking up the same id in an empty table.
    list.reflection_probes = {3};  // no probe 3 in the table
    cases.push_back({"a probe", list, to_string(gather_probe_placements({}, list.reflection_probes).error())});
  }
  for (const Case& test : cases) {
    const auto refused = prepare(*pass, test.list);
    ASSERT_FALSE(refused) << test.what;
    EXPECT_EQ(to_string(refused.error()), test.expected) << test.what;
    // Without this, two empty texts would compare equal and the case would prove nothing.
    EXPECT_FALSE(test.expected.empty()) << test.what;
  }
}

}  // namespace scene_draws_lighting_test
