// The scene frame entry end to end on lavapipe: a scene's draw list through the prepass, the
// forward pass and the post stack into "off-color", read back; an empty scene's clear; the
// camera-layer refusal; the statistics it publishes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "framework/gpu_render/frame_renderer/encode.h"
#include "framework/gpu_render/frame_renderer/encode_stats.h"
#include "framework/gpu_render/frame_renderer/frame_encode.h"
#include "framework/gpu_render/offscreen/offscreen_renderer.h"
#include "framework/gpu_render/scene_pass/reserved_primitives.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/texel_io.h"
#include "framework/math/colour.h"

namespace scene_frame_encode_test {

using namespace vesk_render;
using vesk_render_testing::Texel;

TEST(SceneDrawListEmpty, OnlyGeometryTextSkyAndFogCount) {
  const auto with = [](auto change) {
    scene::FrameDrawList list;
    change(list);
    return draw_list_is_empty(list);
  };
  EXPECT_TRUE(with([](scene::FrameDrawList&) {}));
  EXPECT_FALSE(with([](scene::FrameDrawList& l) { l.fog = sky::FogSettings{}; }));
  EXPECT_TRUE(with([](scene::FrameDrawList& l) { l.texts.push_back({}); }));
  EXPECT_FALSE(with([](scene::FrameDrawList& l) { l.instances.push_back({}); }));
  EXPECT_FALSE(with([](scene::FrameDrawList& l) { l.debug_lines.push_back({}); }));
  // Lights alone draw nothing.
  EXPECT_TRUE(with([](scene::FrameDrawList& l) { l.cluster_lights.push_back({}); }));
}

TEST(SceneClearColour, TheLookFillsOnlyAnUntouchedBlack) {
  EXPECT_EQ(look_clear_color({0, 0, 0, 1}), (std::array<float, 4>{0.55f, 0.72f, 0.92f, 1.0f}));
  EXPECT_EQ(look_clear_color({0, 0, 0, 0.5f}), (std::array<float, 4>{0, 0, 0, 0.5f}));
  const vesk_gpu::ClearColor linear = scene_clear_linear({0.5f, 0.0f, 1.0f, 0.25f});
  EXPECT_NEAR(linear.r, 0.214, 0.001);
  EXPECT_EQ(linear.g, 0.0);
  EXPECT_NEAR(linear.b, 1.0, 1e-6);
  EXPECT_EQ(linear.a, 0.25);
}

TEST(SceneLookRules, TheTierCapsCascadesAndTheLookClearsSoftParticles) {
  struct Case {
    std::uint32_t submitted_cascades;
    std::uint8_t look;
    std::uint32_t cascades;
    bool pcss;
  };
  for (const Case& c : {Case{4, 1, 2, false}, Case{1, 1, 2, false}, Case{2, 2, 2, true}, Case{4, 0, 2, false}}) {
    SCOPED_TRACE(c.submitted_cascades * 10 + c.look);
    scene::FrameDrawList list;
    list.shadows.cascade_count = c.submitted_cascades;
    list.shadows.map_size = 4096;
    list.instances_as_soft_particles = 1;
    list.only_soft_particles = 1;
    PreparedScene view;
    view.look = c.look;
    apply_look_rules(list, view);
    EXPECT_EQ(list.shadows.cascade_count, c.cascades);
    EXPECT_EQ(list.shadows.map_size, 1024u);
    EXPECT_EQ(list.shadows.soft_radius, 1.5f);
    EXPECT_EQ(std::holds_alternative<shadow::Pcss>(list.shadows.filter), c.pcss);
    EXPECT_EQ(list.instances_as_soft_particles, c.look == 0 ? 0 : 1);
    EXPECT_EQ(list.only_soft_particles, c.look == 0 ? 0 : 1);
  }
  // Default post settings take the look's preset; any other record (exposure 1.5) stays, and
  // depth of field survives only where the view allows it.
  scene::FrameDrawList preset;
  PreparedScene msaa_off;
  msaa_off.msaa_level = 0;
  apply_look_rules(preset, msaa_off);
  EXPECT_EQ(preset.camera.view, look_post_preset(msaa_off));
  EXPECT_EQ(preset.camera.view.anti_aliasing, 1);
  EXPECT_EQ(preset.camera.view.tonemap_operator, 3);
  scene::FrameDrawList own;
  own.camera.view.manual_exposure = 1.5f;
  own.camera.view.dof_mode = 1;
  own.camera.view.focus_distance = 4.0f;
  const camera::PostSettings submitted = own.camera.view;
  apply_look_rules(own, PreparedScene{});
  EXPECT_EQ(own.camera.view, submitted);
  scene::FrameDrawList no_dof;
  no_dof.camera.view = submitted;
  PreparedScene dof_off;
  dof_off.depth_of_field = 2;
  apply_look_rules(no_dof, dof_off);
  EXPECT_EQ(no_dof.camera.view.dof_mode, 0u);
  EXPECT_EQ(no_dof.camera.view.manual_exposure, 1.5f);
  // An orthographic camera (kind 0) keeps what was submitted.
  scene::FrameDrawList ortho;
  ortho.camera.projection = camera::OrthographicProjection{};
  const scene::FrameDrawList before = ortho;
  apply_look_rules(ortho, PreparedScene{});
  EXPECT_EQ(ortho, before);
}

class SceneFrameEncode : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kSize = 64;

  void SetUp() override {
    const auto& made = vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan);
    VESK_END_TEST_WITHOUT(made);
    gpu = *made;
    OffscreenRendererBuild build = offscreen_renderer_construct(gpu, {.width = kSize, .height = kSize});
    std::optional<std::expected<OffscreenRenderer, RenderError>> done;
    while (!done) done = build.poll(vesk::Waker());
    ASSERT_TRUE(*done) << to_string(done->error());
    renderer = std::make_unique<OffscreenRenderer>(std::move(**done));
  }

  // One frame encoded and submitted; the outcome and "off-color" read back.
  std::pair<std::expected<void, RenderError>, std::vector<Texel>> draw(const scene::SceneFrame& frame,
                                                                       bool retained = false) {
    vesk_gpu::CommandEncoder encoder = gpu->device.create_command_encoder("scene-frame-test");
    auto outcome = scene_frame_encode(prepared, *renderer, frame, retained, encoder);
    gpu->device.submit_one(encoder.finish("scene-frame-test"));
    return {outcome, vesk_render_testing::texels_of(*gpu, renderer->color_target.texture,
                                                    vesk_gpu::c::WGPUTextureFormat::RGBA8UnormSrgb, kSize, kSize)};
  }

  // A primitive placed by the test under the lease `lease` (the presenter's upload does this for
  // uploaded meshes).
  AssetLease primitive(std::uint32_t id, std::uint32_t lease_index) {
    ScenePass& pass = *renderer->frame_renderer->scene_pass;
    const AssetLease lease{lease_index, 1};
    pass.mesh_keys[lease] = pass.meshes->primitives.at(id);
    return lease;
  }

  std::shared_ptr<GpuContext> gpu;
  std::unique_ptr<OffscreenRenderer> renderer;
  PreparedScene prepared;
};

TEST_F(SceneFrameEncode, AnEmptySceneClearsToTheLooksSkyOrToTheRetainedColour) {
  scene::SceneFrame frame;
  frame.stats = std::make_shared<scene::SceneStatsCell>();
  frame.stats->store_report({.triangles = 5});
  auto [outcome, texels] = draw(frame);
  ASSERT_TRUE(outcome) << to_string(outcome.error());
  // The target stores sRGB: the linear clear reads back as the look's sRGB colour.
  vesk_render_testing::expect_texel_near(texels[0], {0.55f, 0.72f, 0.92f, 1.0f}, 0.01f, "copied");
  EXPECT_EQ(frame.stats->read().report, scene::SceneDrawStats{});
  // Retained: no look rules, so the default (0, 0, 0, 1) clears to black.
  auto [kept, black] = draw(frame, true);
  ASSERT_TRUE(kept);
  vesk_render_testing::expect_texel_near(black[kSize * kSize / 2], {0, 0, 0, 1}, 0.01f, "retained");
  // The submitted record keeps its own colour.
  EXPECT_EQ(frame.draws.camera_extra, (std::array<float, 4>{0, 0, 0, 1}));
}

TEST_F(SceneFrameEncode, SevenCameraLayersPassAndEightFailBeforeAnythingIsRecorded) {
  scene::SceneFrame frame;
  frame.draws.camera_layers.resize(7);
  EXPECT_TRUE(draw(frame).first);
  frame.draws.camera_layers.resize(8);
  auto [outcome, texels] = draw(frame);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), RenderError(CameraLayers{camera_layer_error::TooMany{8}}));
}

TEST_F(SceneFrameEncode, AMissingEnvironmentTextureFailsTheFrameWithoutStatistics) {
  scene::SceneFrame frame;
  frame.stats = std::make_shared<scene::SceneStatsCell>();
  frame.stats->store_report({.triangles = 5});
  frame.draws.fog = sky::FogSettings{};
  frame.draws.fog->max_distance = 10.0f;
  frame.draws.environment.cube = {.tag = 1, .id = {3, 2}};
  auto [outcome, texels] = draw(frame);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), RenderError(TextureNotUploaded{AssetLease{3, 2}}));
  EXPECT_NE(to_string(outcome.error()).find("is not uploaded"), std::string::npos);
  EXPECT_EQ(frame.stats->read().report.triangles, 5u);
}

TEST_F(SceneFrameEncode, ACubeUnderTheKeyLightIsDrawnThroughTheGraphTheSameTwice) {
  scene::SceneFrame frame;
  frame.stats = std::make_shared<scene::SceneStatsCell>();
  frame.draws.camera.eye = {0.0f, 1.5f, 3.0f};
  frame.draws.camera_extra = {0.0f, 0.0f, 0.0f, 0.5f};  // a clear the look leaves alone
  scene::Instance cube;
  cube.mesh = primitive(1, 100);
  frame.draws.instances.push_back(cube);
  auto [outcome, texels] = draw(frame);
  ASSERT_TRUE(outcome) << to_string(outcome.error());
  const Texel centre = texels[(kSize / 2) * kSize + kSize / 2];
  const Texel corner = texels[0];
  EXPECT_LT(corner[0] + corner[1] + corner[2], 0.05f) << "the corner shows the clear";
  EXPECT_GT(centre[0] + centre[1] + centre[2], 0.1f) << "the cube covers the centre";
  // The unit cube: 12 triangles, one instance.
  EXPECT_EQ(frame.stats->read().report.triangles, 12u);
  auto [again, second] = draw(frame);
  ASSERT_TRUE(again);
  EXPECT_EQ(texels, second);
}

TEST_F(SceneFrameEncode, TheGraphRunsThePrepassFirstThenForwardThenThePostStack) {
  scene::FrameDrawList list;
  // Only a fog setting: not empty, so it goes through the graph.
  list.fog = sky::FogSettings{};
  const FrameEncodeContext context{.camera = list.camera, .list = list, .render_width = 1, .render_height = 1};
  // A fog that fails validation ends the frame before any graph is built.
  auto refused = frame_encode_graph(*renderer->frame_renderer, *gpu, context, renderer->color_target.view);
  ASSERT_FALSE(refused);
  ASSERT_TRUE(std::holds_alternative<vesk_render::Backend>(refused.error()));
  EXPECT_EQ(std::get<vesk_render::Backend>(refused.error()).operation, "prepare");
  list.fog->max_distance = 10.0f;
  auto plan = frame_encode_graph(*renderer->frame_renderer, *gpu, context, renderer->color_target.view);
  ASSERT_TRUE(plan) << to_string(plan.error());
  ASSERT_GE(plan->graph.passes.size(), 3u);
  EXPECT_EQ(plan->graph.passes[0].name, "prepass");
  EXPECT_EQ(plan->graph.passes[1].name, "forward");
  // Every always-present resource is made at 1 x 1.
  for (const GraphResource& resource : plan->graph.resources) {
    if (resource.name != "scene-color" && resource.name != "scene-depth") continue;
    const auto& desc = std::get<TransientResource>(resource.descriptor).desc;
    EXPECT_EQ(desc.width, 1u) << resource.name;
    EXPECT_EQ(desc.height, 1u) << resource.name;
  }
  EXPECT_EQ(plan->graph.resources[0].name, "target");
}

}  // namespace scene_frame_encode_test
