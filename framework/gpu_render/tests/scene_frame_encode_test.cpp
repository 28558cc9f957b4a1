// The scene frame entry end to end on lavapipe: a scene's draw list through the prepass, the
// forward pass and the post stack into "off-color", read back; an empty scene's clear; the
// camera-layer refusal; the statistics it publishes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/gpu/request.h"
#include "framework/gpu_render/frame_renderer/encode.h"
#include "framework/gpu_render/frame_renderer/camera_layer_passes.h"
#include "framework/gpu_render/frame_renderer/encode_stats.h"
#include "framework/gpu_render/frame_renderer/frame_encode.h"
#include "framework/gpu_render/frame_renderer/scene_color_passes.h"
#include "framework/gpu_render/offscreen/offscreen_renderer.h"
#include "framework/gpu_render/offscreen/offscreen_scene_port.h"
#include "framework/gpu_render/readback.h"
#include "framework/gpu_render/scene_pass/reserved_primitives.h"
#include "framework/gpu_render/tests/offscreen_fixtures.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/texel_io.h"
#include "framework/gpu_render/vector_layer.h"
#include "framework/math/colour.h"
#include "framework/render/sky/sky_validation.h"
#include "framework/vector/path_builder.h"
#include "framework/render/material/material.h"

namespace scene_frame_encode_test {

using namespace vesk_render;
using vesk_render_testing::Texel;

TEST(SceneDrawListEmpty, OnlyGeometryTextSkyAndFogCount) {
  // Applies one change to a fresh draw list, so each expectation below tests that change alone.
  const auto with = [](auto change) {
    scene::FrameDrawList list;
    change(list);
    return draw_list_is_empty(list);
  };
  EXPECT_TRUE(with([](scene::FrameDrawList&) {}));
  EXPECT_FALSE(with([](scene::FrameDrawList& l) { l.fog = sky::FogSettings{}; }));
  // A text entry in its default state still counts as empty, whereas a default instance or debug
  // line below does not.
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

// Submits shadow settings and soft-particle flags, applies the look rules and checks what
// survives. In these rows the cascade count ends at 2 whether 1, 2 or 4 were submitted, and the
// map size at 1024 instead of 4096. Look 2 is the row that gets PCSS, and look 0 the row that
// loses both soft-particle flags. The blocks after the loop cover the post settings and the
// orthographic camera.
TEST(SceneLookRules, TheTierCapsCascadesAndTheLookClearsSoftParticles) {
  struct Case {
    std::uint32_t submitted_cascades;
    std::uint8_t look;
    std::uint32_t cascades;
    bool pcss;
  };
  for (const Case& c : {Case{4, 1, 2, false}, Case{1, 1, 2, false}, Case{2, 2, 2, true}, Case{4, 0, 2, false}}) {
    // The case as a two-digit number: 4 cascades at look 1 show as 41.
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
  // A changed exposure is enough to make the record count as the scene's own, which keeps the
  // preset away from its other fields.
  own.camera.view.manual_exposure = 1.5f;
  own.camera.view.dof_mode = 1;
  own.camera.view.focus_distance = 4.0f;
  const camera::PostSettings submitted = own.camera.view;
  apply_look_rules(own, PreparedScene{});
  EXPECT_EQ(own.camera.view, submitted);
  scene::FrameDrawList no_dof;
  no_dof.camera.view = submitted;
  PreparedScene dof_off;
  // This value disallows depth of field: dof_mode is cleared while the submitted exposure stays.
  dof_off.depth_of_field = 2;
  apply_look_rules(no_dof, dof_off);
  EXPECT_EQ(no_dof.camera.view.dof_mode, 0u);
  EXPECT_EQ(no_dof.camera.view.manual_exposure, 1.5f);
  // An orthographic camera (kind 0) keeps what was submitted.
  scene::FrameDrawList ortho;
  ortho.camera.projection = camera::OrthographicProjection{};
  // Copied first, so the whole list can be compared rather than a few fields.
  const scene::FrameDrawList before = ortho;
  apply_look_rules(ortho, PreparedScene{});
  EXPECT_EQ(ortho, before);
}

// Shadows turn on by themselves when sun_flag is 1 and the key light's intensity is above 0; a
// flag of 2 does not count. Shadows that were submitted as enabled stay on without a sun. A tier
// with no cascades overrides both and turns them off.
TEST(SceneLookRules, AShiningSunTurnsShadowsOnWhereTheTierHasCascades) {
  struct Case {
    std::uint8_t enabled;
    std::uint8_t sun_flag;
    float intensity;
    std::uint32_t max_cascades;
    std::uint8_t result;
  };
  for (const Case& c : {Case{0, 1, 1.0f, 2, 1}, Case{0, 1, 0.0f, 2, 0}, Case{0, 0, 1.0f, 2, 0},
                        Case{0, 2, 1.0f, 2, 0}, Case{1, 0, 0.0f, 2, 1}, Case{1, 1, 1.0f, 0, 0},
                        Case{0, 1, 1.0f, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << int{c.enabled} << int{c.sun_flag} << c.intensity << c.max_cascades);
    scene::FrameDrawList list;
    list.shadows.enabled = c.enabled;
    list.sun_flag = c.sun_flag;
    list.key_light.intensity = c.intensity;
    PreparedScene view;
    view.max_cascades = c.max_cascades;
    apply_look_rules(list, view);
    EXPECT_EQ(list.shadows.enabled, c.result);
  }
}

// The count is 1 + floor(log2 of the longer side), with a side of 0 treated as 1 and the result
// held at 8. A side of 127 gives 7, 128 gives 8, and 4096 would give 13 but stays at 8.
TEST(SceneColorCopy, TheMipChainStopsAtEightLevels) {
  struct Case {
    std::uint32_t width, height, mips;
  };
  for (const Case& c : {Case{1, 1, 1}, Case{0, 0, 1}, Case{2, 1, 2}, Case{64, 64, 7}, Case{1, 127, 7},
                        Case{128, 1, 8}, Case{4096, 2160, 8}}) {
    EXPECT_EQ(scene_color_copy_mip_count(c.width, c.height), c.mips) << c.width << " x " << c.height;
  }
}

// Each row starts from empty frame lists and asks whether the colour pass must be split. A
// transmissive draw is enough wherever it sits: in the main lists, in a layer, or in the
// GPU-culled table as a candidate or a batch. Translucent draws keep the single pass, since they
// blend over the colour without sampling it.
TEST(SceneColorSplit, OnlyWhatSamplesTheOpaqueColourSplitsThePasses) {
  const SortedDrawRange range{.tag = 0, .mesh = 1, .features = 0x40, .first = 0, .count = 1};
  struct Case {
    const char* name;
    void (*change)(SceneFrameLists&, const SortedDrawRange&);
    bool split;
  };
  const Case cases[] = {
      {"nothing", [](SceneFrameLists&, const SortedDrawRange&) {}, false},
      {"translucent only", [](SceneFrameLists& l, const SortedDrawRange& r) { l.main.translucent.push_back(r); },
       false},
      {"main transmissive", [](SceneFrameLists& l, const SortedDrawRange& r) { l.main.transmissive.push_back(r); },
       true},
      {"layer transmissive",
       [](SceneFrameLists& l, const SortedDrawRange& r) {
         // The second of two layers, so a check of the first layer alone would miss it.
         l.layers.resize(2);
         l.layers[1].transmissive.push_back(r);
       },
       true},
      {"culled transmissive entry",
       [](SceneFrameLists& l, const SortedDrawRange&) {
         l.gpu_culling = true;
         // Set 0 stands for the transmissive candidates and set 1, in the last row, for the
         // translucent ones.
         l.gpu_table.sets[0].candidates.push_back({});
       },
       true},
      {"culled transmissive batch",
       [](SceneFrameLists& l, const SortedDrawRange&) {
         l.gpu_culling = true;
         l.gpu_table.batches.push_back({.kind = static_cast<std::uint8_t>(BatchKind::transmissive)});
       },
       true},
      {"culled translucent only",
       [](SceneFrameLists& l, const SortedDrawRange&) {
         l.gpu_culling = true;
         l.gpu_table.sets[1].candidates.push_back({});
       },
       false},
  };
  for (const Case& c : cases) {
    SceneFrameLists lists;
    c.change(lists, range);
    EXPECT_EQ(scene_passes_split(lists), c.split) << c.name;
  }
}

// The split must lose no step and change no order: the opaque list followed by the transparent one
// is the single pass with the transmissive step inserted after the outlines. Opaque surfaces, sky
// and outlines are therefore in the colour before anything refracts it.
TEST(SceneColorSteps, ForwardDrawsEverythingInOrderAndTheSplitDividesItAfterTheOutlines) {
  using S = SceneColorStep;
  const auto steps = [](SceneColorPassKind kind) {
    // Copied into vectors, which the test macros can compare and print.
    const auto span = scene_color_steps(kind);
    return std::vector<S>(span.begin(), span.end());
  };
  EXPECT_EQ(steps(SceneColorPassKind::forward),
            (std::vector<S>{S::opaque, S::sky, S::outlines, S::translucent, S::text}));
  EXPECT_EQ(steps(SceneColorPassKind::opaque), (std::vector<S>{S::opaque, S::sky, S::outlines}));
  // The transparent pass adds the refracting set before what the single pass draws after the
  // outlines.
  EXPECT_EQ(steps(SceneColorPassKind::transparent), (std::vector<S>{S::transmissive, S::translucent, S::text}));
  EXPECT_EQ(scene_color_pass_label(SceneColorPassKind::opaque), "opaque");
}

// Drives the renderer at 64 x 64 by two routes. draw goes through scene_frame_encode, which copies
// the submitted scene into prepared and applies the look rules there; encode calls frame_encode
// with a context the test has built, so its list must already have had the rules applied. graph_of
// stops at the plan, for checks on pass order, resources and writes. prepared persists between
// calls, so two draws in one test share its pool, leases and settings.
class SceneFrameEncode : public vesk_render_testing::OffscreenRendererTest<64> {
 protected:
  // One frame encoded and submitted; the outcome and "off-color" read back.
  std::pair<std::expected<void, RenderError>, std::vector<Texel>> draw(const scene::SceneFrame& frame,
                                                                       bool retained = false) {
    vesk_gpu::CommandEncoder encoder = gpu->device.create_command_encoder("scene-frame-test");
    auto outcome = scene_frame_encode(prepared, *renderer, frame, retained, encoder);
    // Submitted even when the encode failed, so the readback below runs in both cases.
    gpu->device.submit_one(encoder.finish("scene-frame-test"));
    return {outcome, vesk_render_testing::texels_of(*gpu, renderer->color_target.texture,
                                                    vesk_gpu::c::WGPUTextureFormat::RGBA8UnormSrgb, kSize, kSize)};
  }

  // A primitive placed by the test under the lease `lease` (the presenter's upload does this for
  // uploaded meshes).
  AssetLease primitive(std::uint32_t id, std::uint32_t lease_index) {
    ScenePass& pass = *renderer->frame_renderer->scene_pass;
    const AssetLease lease{lease_index, 1};
    // Points the lease at a built-in mesh the scene pass already holds, so the test uploads
    // nothing.
    pass.mesh_keys[lease] = pass.meshes->primitives.at(id);
    return lease;
  }

  // The look's defaults over a list, then the frame's context at the given render size.
  static FrameEncodeContext context_of(const scene::FrameDrawList& list, std::uint32_t width = kSize,
                                       std::uint32_t height = kSize, bool capture = false) {
    // The context refers to the caller's list instead of copying it, so the list must outlive the
    // context. The light-assignment test below changes its list after building a context and sees
    // the change.
    return FrameEncodeContext{.camera = list.camera,
                              .list = list,
                              .render_width = width,
                              .render_height = height,
                              .target_width = width,
                              .target_height = height,
                              .capture = capture};
  }

  std::expected<FrameGraphPlan, RenderError> graph_of(const FrameEncodeContext& context) {
    // Takes no encoder, yet planning writes to the frame renderer: the layers' lists and the
    // debug-line vertex count that later checks use come from this call.
    return frame_encode_graph(*renderer->frame_renderer, *gpu, context, renderer->color_target.view);
  }

  // frame_encode into "off-color", submitted and read back.
  std::pair<std::expected<RenderGraphStats, RenderError>, std::vector<Texel>> encode(const FrameEncodeContext& context) {
    // Every pass's pipeline must fit its attachments: a refused command fails the test.
    gpu->device.push_error_scope(vesk_gpu::ErrorFilter::validation);
    vesk_gpu::CommandEncoder encoder = gpu->device.create_command_encoder("frame-encode-test");
    auto outcome =
        frame_encode(*renderer->frame_renderer, *gpu, encoder, context, renderer->color_target.view, prepared.pool);
    // The error scope is checked after the submission, so errors raised by finishing or submitting
    // are caught as well.
    gpu->device.submit_one(encoder.finish("frame-encode-test"));
    vesk_render_testing::expect_no_validation_error(gpu->device);
    return {outcome, vesk_render_testing::texels_of(*gpu, renderer->color_target.texture,
                                                    vesk_gpu::c::WGPUTextureFormat::RGBA8UnormSrgb, kSize, kSize)};
  }

  // A unit cube in front of the camera (with `material` when given), under the look's defaults.
  scene::FrameDrawList cube_list(std::optional<AssetLease> material = std::nullopt) {
    scene::FrameDrawList list;
    list.camera.eye = {0.0f, 1.5f, 3.0f};
    // Black with alpha 0.5 is not the untouched default, so the look leaves this clear colour
    // alone.
    list.camera_extra = {0.0f, 0.0f, 0.0f, 0.5f};
    scene::Instance cube;
    cube.mesh = primitive(1, 100);
    list.instances.push_back(cube);
    if (material) {
      cube.material = *material;
      // A second cube in the same place; the opaque one stays in the list and must still be
      // visible after the refracting pass.
      list.instances.push_back(cube);
    }
    // Look 0 adds no default sky, so the corners show the clear colour.
    prepared.look = 0;
    // frame_encode takes the list as it is, so the rules run here, after look is set.
    apply_look_rules(list, prepared);
    return list;
  }

  // A refracting material in the scene pass's table.
  AssetLease transmissive_material() {
    ScenePass& pass = *renderer->frame_renderer->scene_pass;
    material::Material glass;
    // A transmission block with its defaults is enough to make the material's draws count as
    // transmissive.
    glass.transmission.emplace();
    const AssetLease id{40, 1};
    auto placed = pass.materials->upsert(pass.material_rows, pass.textures, gpu->device, id, glass);
    // EXPECT, because ASSERT needs a function that returns nothing.
    EXPECT_TRUE(placed) << to_string(placed.error());
    return id;
  }

  static std::vector<std::string> pass_names(const RenderGraph& graph) {
    std::vector<std::string> names;
    for (const GraphPass& pass : graph.passes) names.push_back(pass.name);
    return names;
  }
  // Gives the first resource of that name, or null. The pointer goes into the graph's own list, so
  // it is valid no longer than the graph.
  static const GraphResource* resource_named(const RenderGraph& graph, std::string_view name) {
    for (const GraphResource& resource : graph.resources) {
      if (resource.name == name) return &resource;
    }
    return nullptr;
  }
  // For transients only: std::get throws on an imported resource.
  static const GraphTextureDesc& desc_of(const GraphResource& resource) {
    return std::get<TransientResource>(resource.descriptor).desc;
  }
  // Several passes may share a name, such as the layer composites, so the search goes on past one
  // that does not write the resource.
  static bool pass_writes(const RenderGraph& graph, std::string_view pass, std::string_view resource) {
    for (const GraphPass& p : graph.passes) {
      if (p.name != pass) continue;
      for (const GraphHandle& h : p.writes) {
        if (graph.resources[h.resource].name == resource) return true;
      }
    }
    return false;
  }

  PreparedScene prepared;
};

// An empty scene is cleared without going through the graph, yet the frame succeeds and publishes
// statistics. The same scene is drawn again as retained, where the look rules do not run.
TEST_F(SceneFrameEncode, AnEmptySceneClearsToTheLooksSkyOrToTheRetainedColour) {
  scene::SceneFrame frame;
  frame.stats = std::make_shared<scene::SceneStatsCell>();
  // A count from an earlier frame, so the zeroed report below must come from this draw.
  frame.stats->store_report({.triangles = 5});
  auto [outcome, texels] = draw(frame);
  ASSERT_TRUE(outcome) << to_string(outcome.error());
  // The target stores sRGB: the linear clear reads back as the look's sRGB colour.
  vesk_render_testing::expect_texel_near(texels[0], {0.55f, 0.72f, 0.92f, 1.0f}, 0.01f, "copied");
  EXPECT_EQ(frame.stats->read().report, scene::SceneDrawStats{});
  // Look 1 gave the copy the default sky; the submitted scene was empty, so the frame cleared.
  ASSERT_TRUE(prepared.list.sky.has_value());
  EXPECT_EQ(prepared.list.sky->stylised, default_stylised_sky());
  // Retained: no look rules, so the default (0, 0, 0, 1) clears to black.
  auto [kept, black] = draw(frame, true);
  ASSERT_TRUE(kept);
  vesk_render_testing::expect_texel_near(black[kSize * kSize / 2], {0, 0, 0, 1}, 0.01f, "retained");
  // The submitted record keeps its own colour.
  EXPECT_EQ(frame.draws.camera_extra, (std::array<float, 4>{0, 0, 0, 1}));
}

// Uses an otherwise empty scene, so the layer count alone decides the outcome. Seven layers are
// accepted; the error for eight carries the number submitted.
TEST_F(SceneFrameEncode, SevenCameraLayersPassAndEightFailBeforeAnythingIsRecorded) {
  scene::SceneFrame frame;
  frame.draws.camera_layers.resize(7);
  EXPECT_TRUE(draw(frame).first);
  frame.draws.camera_layers.resize(8);
  auto [outcome, texels] = draw(frame);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), RenderError(CameraLayers{camera_layer_error::TooMany{8}}));
}

// Gives the environment a texture lease that nothing has uploaded. The fog is there to make the
// scene non-empty, and its distance is set because a default fog fails validation, which would end
// the frame with a different error. The triangle count of 5 from before must survive, since a
// failed frame publishes nothing.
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

// Takes the whole route through scene_frame_encode, then repeats the frame and compares all texels
// exactly. A difference would mean that state left by the first frame had reached the second.
TEST_F(SceneFrameEncode, ACubeUnderTheKeyLightIsDrawnThroughTheGraphTheSameTwice) {
  prepared.look = 0;  // no default sky: the corner shows the clear
  scene::SceneFrame frame;
  frame.stats = std::make_shared<scene::SceneStatsCell>();
  frame.draws.camera.eye = {0.0f, 1.5f, 3.0f};
  frame.draws.camera_extra = {0.0f, 0.0f, 0.0f, 0.5f};  // a clear the look leaves alone
  scene::Instance cube;
  cube.mesh = primitive(1, 100);
  frame.draws.instances.push_back(cube);
  // The triangle count is the CPU lists' (GPU-culled draws are counted by their readback).
  frame.draws.gpu_culling = 0;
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

// The fixture's renderer has clustered lights: their assignment runs before the prepass.
TEST_F(SceneFrameEncode, TheGraphRunsTheLightAssignmentThenThePrepassThenForwardThenThePostStack) {
  scene::FrameDrawList list;
  // Only a fog setting: not empty, so it goes through the graph.
  list.fog = sky::FogSettings{};
  // Built while the fog is still invalid. The same context is used again after the fog is
  // repaired, which works because it refers to list.
  const FrameEncodeContext context{.camera = list.camera, .list = list, .render_width = 1, .render_height = 1};
  // A fog that fails validation ends the frame before any graph is built.
  auto refused = frame_encode_graph(*renderer->frame_renderer, *gpu, context, renderer->color_target.view);
  ASSERT_FALSE(refused);
  ASSERT_TRUE(std::holds_alternative<vesk_render::Backend>(refused.error()));
  EXPECT_EQ(std::get<vesk_render::Backend>(refused.error()).operation, "prepare");
  list.fog->max_distance = 10.0f;
  auto plan = frame_encode_graph(*renderer->frame_renderer, *gpu, context, renderer->color_target.view);
  ASSERT_TRUE(plan) << to_string(plan.error());
  ASSERT_GE(plan->graph.passes.size(), 4u);
  // The lights must be assigned before the colour pass reads their records, and the prepass depth
  // must exist before forward reads it.
  EXPECT_EQ(plan->graph.passes[0].name, "light-assign");
  EXPECT_EQ(plan->graph.passes[1].name, "prepass");
  EXPECT_EQ(plan->graph.passes[2].name, "forward");
  // Every always-present resource is made at 1 x 1.
  for (const GraphResource& resource : plan->graph.resources) {
    if (resource.name != "scene-color" && resource.name != "scene-depth") continue;
    const auto& desc = std::get<TransientResource>(resource.descriptor).desc;
    EXPECT_EQ(desc.width, 1u) << resource.name;
    EXPECT_EQ(desc.height, 1u) << resource.name;
  }
  // Resource 0 is the frame's output; the capture test compares final_color with this index.
  EXPECT_EQ(plan->graph.resources[0].name, "target");
}

// The default sky is added only at a look above 0 and only when the scene has none; a submitted
// sky is kept as it is. The second half checks the default itself: it must pass the same
// validation as a submitted sky and resolve at time 0 with the default key light.
TEST(SceneLookRules, ALookAboveZeroGivesASkylessSceneTheDefaultSky) {
  sky::FrameSky own;
  own.stylised = default_stylised_sky();
  own.stylised->cloud_count = 2;
  own.time = 3.0f;
  struct Case {
    std::uint8_t look;
    std::optional<sky::FrameSky> submitted;
    std::optional<sky::FrameSky> kept;
  };
  const sky::FrameSky fallback{.stylised = default_stylised_sky(), .time = 0.0f};
  for (const Case& c : {Case{0, std::nullopt, std::nullopt}, Case{1, std::nullopt, fallback},
                        Case{3, std::nullopt, fallback}, Case{1, own, own}}) {
    SCOPED_TRACE(static_cast<int>(c.look));
    scene::FrameDrawList list;
    list.sky = c.submitted;
    PreparedScene view;
    view.look = c.look;
    apply_look_rules(list, view);
    EXPECT_EQ(list.sky, c.kept);
  }
  // The default passes the sky's own validation and resolves with its seven clouds and the sun.
  const sky::StylisedSky sky = default_stylised_sky();
  EXPECT_TRUE(sky::validate_stylised_sky(sky, 0.0f));
  ASSERT_EQ(sky.keys.size(), 1u);
  EXPECT_EQ(sky.keys[0].zenith, (vesk_math::LinearRgba{0.048f, 0.198f, 0.672f, 1.0f}));
  EXPECT_EQ(sky.keys[0].disc, (vesk_math::LinearRgba{1.0f, 0.95f, 0.82f, 1.0f}));
  const auto resolved = sky::StylisedSky::resolve(sky, 0.0f, scene::kDefaultKeyLight.direction);
  ASSERT_TRUE(resolved.has_value());
  EXPECT_EQ(resolved->clouds.size(), 7u);
  EXPECT_TRUE(resolved->disc_visible);
}

// The first row meets all the conditions: an upscaler, one sample, no camera layers and an output
// size that differs from the render size. Each further row breaks one of them and must give the
// render size.
TEST(SceneFrameTargetSize, OnlyAnUpscaledFrameMakesTheTargetAtTheOutputSize) {
  const TargetSize output{1280, 720};
  const TargetSize render{640, 360};
  struct Case {
    const char* name;
    SceneTargetFacts facts;
    TargetSize made;
  };
  const Case cases[] = {
      {"upscaled", {.output = output, .render = render, .upscaler = true}, output},
      {"no upscaler", {.output = output, .render = render}, render},
      {"multisampled", {.output = output, .render = render, .upscaler = true, .samples = 4}, render},
      {"camera layers", {.output = output, .render = render, .upscaler = true, .camera_layers = true}, render},
      {"same size", {.output = render, .render = render, .upscaler = true}, render},
  };
  for (const Case& c : cases) EXPECT_EQ(scene_frame_target_size(c.facts), c.made) << c.name;
}

// A scene view's sizes: a frame rendered at 640 x 360 and upscaled into 1280 x 720 makes
// "off-color" at the output size.
TEST_F(SceneFrameEncode, AnUpscaledViewMakesItsTargetAtTheOutputSize) {
  ASSERT_TRUE(renderer->frame_renderer->post_stack->objects.upscaler.has_value()) << "an Rgba16Float scene";
  // A multisampled frame would keep the target at the render size, so the count is set to 1.
  renderer->frame_renderer->scene_pass->pipelines->set_sample_count(1);
  // Takes the renderer out of the fixture; from here on it is reached through view.renderer().
  OffscreenSceneRenderer view(std::move(*renderer));
  // Output 1280 x 720, then render 640 x 360. This only notes the sizes: the target is still 64 x
  // 64 on the next line and is remade during encode.
  scene_target_set_size(view, 1280, 720, 640, 360);
  EXPECT_EQ(view.sizes.allocated, (TargetSize{kSize, kSize})) << "the encode decides the size";
  auto frame = std::make_shared<scene::SceneFrame>();
  // The fog keeps the scene from being empty, so the frame goes through the graph.
  frame->draws.fog = sky::FogSettings{};
  frame->draws.fog->max_distance = 10.0f;
  vesk_gpu::CommandEncoder encoder = gpu->device.create_command_encoder("scene-frame-test");
  auto outcome = view.encode(SceneFrame{frame}, encoder);
  ASSERT_TRUE(outcome) << to_string(outcome.error());
  gpu->device.submit_one(encoder.finish("scene-frame-test"));
  EXPECT_EQ(view.sizes.allocated, (TargetSize{1280, 720}));
  EXPECT_EQ(vesk_gpu::texture_size(view.renderer().color_target.texture).width, 1280u);
  EXPECT_EQ(vesk_gpu::texture_size(view.renderer().color_target.texture).height, 720u);
}

// Walks one layer through its states: no request, filled, unchanged, resized and dropped. The
// resources are remade when the size changes and filled when the layer is dirty or newly made;
// otherwise the existing ones are handed on. A missing request is a success with a null pointer,
// not an error.
TEST_F(SceneFrameEncode, TheVectorLayerFollowsTheTargetSizeAndIsFilledOnlyWhenAskedAgain) {
  const FrameRenderer& frame = *renderer->frame_renderer;
  ASSERT_TRUE(frame.vector.has_value());
  vesk_vector::VectorItems items;
  vesk_vector::push_draw_item(items, {vesk_vector::rect_path(0, 0, 8, 8),
                                      {vesk_vector::PathStyle::Fill{vesk_vector::FillRule::NonZero}},
                                      {vesk_vector::PathPaint::Solid{{1, 0, 0, 1}}},
                                      {}});
  SceneVectorLayer& layer = prepared.vector;
  auto none = scene_vector_layer_prepare(layer, *gpu, frame, {16, 16});
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, nullptr) << "no request, no layer";

  // Marks the layer dirty, so the next prepare fills it.
  set_vector_request(prepared, items);
  auto made = scene_vector_layer_prepare(layer, *gpu, frame, {0, 16});
  ASSERT_TRUE(made) << to_string(made.error());
  ASSERT_NE(*made, nullptr);
  EXPECT_EQ((*made)->width, 1u) << "each side at least 1";
  EXPECT_EQ((*made)->records.size(), 1u);
  EXPECT_FALSE(layer.dirty);
  // Clean and the same size: passed on as it is, even when the request's contents moved on.
  layer.request->clear();
  // Clearing the request directly does not mark the layer dirty, and 1 x 16 is what 0 x 16 was
  // raised to, so nothing is remade.
  auto kept = scene_vector_layer_prepare(layer, *gpu, frame, {1, 16});
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, *made);
  EXPECT_EQ((*kept)->records.size(), 1u);
  // A new size remakes the resources and fills them from the request as it now is.
  auto resized = scene_vector_layer_prepare(layer, *gpu, frame, {32, 16});
  ASSERT_TRUE(resized);
  EXPECT_EQ((*resized)->width, 32u);
  EXPECT_TRUE((*resized)->records.empty());
  // Without a request, prepare releases the resources as well as returning null.
  set_vector_request(prepared, std::nullopt);
  auto dropped = scene_vector_layer_prepare(layer, *gpu, frame, {32, 16});
  ASSERT_TRUE(dropped);
  EXPECT_EQ(*dropped, nullptr);
  EXPECT_FALSE(layer.resources.has_value());
}

// drawn_leases names what a successful frame used. The frame that fails on the missing environment
// texture must leave it empty; the same scene without that texture succeeds and takes over
// frame_leases.
TEST_F(SceneFrameEncode, OnlyASuccessfulFrameMovesItsLeasesToTheDrawnSet) {
  prepared.frame_leases = {AssetLease{4, 1}, AssetLease{5, 2}};
  scene::SceneFrame frame;
  frame.draws.fog = sky::FogSettings{};
  frame.draws.fog->max_distance = 10.0f;
  frame.draws.environment.cube = {.tag = 1, .id = {3, 2}};
  ASSERT_FALSE(draw(frame).first);
  EXPECT_TRUE(prepared.drawn_leases.empty());
  frame.draws.environment.cube = {};
  auto [outcome, texels] = draw(frame);
  ASSERT_TRUE(outcome) << to_string(outcome.error());
  EXPECT_EQ(prepared.drawn_leases, prepared.frame_leases);
}

// Plans the same list with one and with four samples. Temporal anti-aliasing needs the motion
// vectors that the prepass writes, and at four samples the plan drops both them and the taa pass.
// The forward pass then draws into the multisampled pair and resolves into scene-color.
TEST_F(SceneFrameEncode, FourSamplesTurnTemporalAntiAliasingOffAndForwardResolvesIntoTheSceneColour) {
  scene::FrameDrawList list = cube_list();
  list.camera.view.anti_aliasing = 2;
  ScenePipelines& pipelines = *renderer->frame_renderer->scene_pass->pipelines;
  // Single-sampled, TAA asks the prepass for motion vectors.
  auto single = graph_of(context_of(list));
  ASSERT_TRUE(single) << to_string(single.error());
  ASSERT_NE(resource_named(single->graph, "motion"), nullptr);
  EXPECT_TRUE(pass_writes(single->graph, "prepass", "motion"));
  EXPECT_EQ(resource_named(single->graph, "msaa-color"), nullptr);
  pipelines.set_sample_count(4);
  auto multi = graph_of(context_of(list));
  // Put back before the first assertion on the plan, so a failure there cannot leave the pipelines
  // at four samples.
  pipelines.set_sample_count(1);
  ASSERT_TRUE(multi) << to_string(multi.error());
  const RenderGraph& graph = multi->graph;
  EXPECT_EQ(resource_named(graph, "motion"), nullptr) << "anti-aliasing 0 for this frame: no temporal resolve";
  const auto names = pass_names(graph);
  EXPECT_EQ(std::count(names.begin(), names.end(), "taa"), 0);
  for (const char* name : {"msaa-color", "msaa-depth"}) {
    const GraphResource* msaa = resource_named(graph, name);
    ASSERT_NE(msaa, nullptr) << name;
    EXPECT_EQ(desc_of(*msaa).sample_count, 4u) << name;
    EXPECT_TRUE(pass_writes(graph, "forward", name)) << name;
  }
  EXPECT_TRUE(pass_writes(graph, "forward", "scene-color")) << "the resolve target";
  EXPECT_FALSE(pass_writes(graph, "forward", "scene-depth")) << "the prepass depth is only read";
  // Run single-sampled: the prepass writes motion vectors and the cube still shows through TAA.
  auto [outcome, texels] = encode(context_of(list));
  ASSERT_TRUE(outcome) << to_string(outcome.error());
  const Texel centre = texels[(kSize / 2) * kSize + kSize / 2];
  EXPECT_GT(centre[0] + centre[1] + centre[2], 0.1f);
}

// Compares plans for an opaque scene and one with an added glass cube. The refracting pass samples
// the colour behind it, and a texture cannot be sampled while it is being drawn into, so the
// opaque result is copied first and a separate pass goes on from there.
TEST_F(SceneFrameEncode, ATransmissiveDrawSplitsTheColourPassesAroundACopyOfUpToEightMips) {
  const scene::FrameDrawList plain = cube_list();
  auto single = graph_of(context_of(plain));
  ASSERT_TRUE(single) << to_string(single.error());
  EXPECT_FALSE(single->split);
  auto names = pass_names(single->graph);
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ((std::vector<std::string>(names.begin(), names.begin() + 3)),
            (std::vector<std::string>{"light-assign", "prepass", "forward"}));
  EXPECT_EQ(resource_named(single->graph, "scene-color-copy"), nullptr);

  const scene::FrameDrawList glass = cube_list(transmissive_material());
  struct Case {
    std::uint32_t width, height, mips;
  };
  // kSize is 64, whose chain has 7 levels; 4096 would have 13 and is held at 8. These sizes are
  // only planned; the encode after the loop runs at kSize.
  for (const Case& c : {Case{1, 1, 1}, Case{kSize, kSize, 7}, Case{4096, 2160, 8}}) {
    SCOPED_TRACE(c.width);
    auto split = graph_of(context_of(glass, c.width, c.height));
    ASSERT_TRUE(split) << to_string(split.error());
    EXPECT_TRUE(split->split);
    names = pass_names(split->graph);
    ASSERT_GE(names.size(), 5u);
    EXPECT_EQ((std::vector<std::string>(names.begin(), names.begin() + 5)),
              (std::vector<std::string>{"light-assign", "prepass", "opaque", "scene-color-copy", "transparent"}));
    EXPECT_EQ(std::count(names.begin(), names.end(), "forward"), 0);
    const GraphResource* copy = resource_named(split->graph, "scene-color-copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(desc_of(*copy).mip_level_count, c.mips);
    // Every always-present resource takes the render size, down to 1 x 1.
    for (const char* name : {"scene-color", "scene-depth", "scene-color-copy"}) {
      const GraphTextureDesc& desc = desc_of(*resource_named(split->graph, name));
      EXPECT_EQ(desc.width, c.width) << name;
      EXPECT_EQ(desc.height, c.height) << name;
    }
    // The transparent pass reads the copy (and the light records) and draws over the opaque colour.
    const GraphPass& transparent = split->graph.passes[4];
    std::vector<std::string> read;
    for (const GraphHandle& h : transparent.reads) read.push_back(split->graph.resources[h.resource].name);
    EXPECT_EQ(read, (std::vector<std::string>{"scene-color-copy", "cluster-records"}));
    EXPECT_TRUE(pass_writes(split->graph, "transparent", "scene-color"));
  }
  // Run: the opaque cube drawn before the copy is still there after the transparent pass.
  auto [outcome, texels] = encode(context_of(glass));
  ASSERT_TRUE(outcome) << to_string(outcome.error());
  const Texel centre = texels[(kSize / 2) * kSize + kSize / 2];
  // Fails if the transparent pass cleared the colour instead of loading it.
  EXPECT_GT(centre[0] + centre[1] + centre[2], 0.1f);
  EXPECT_LT(texels[0][0] + texels[0][1] + texels[0][2], 0.05f);
  ASSERT_TRUE(renderer->frame_renderer->last_graph_stats);
  EXPECT_EQ(*renderer->frame_renderer->last_graph_stats, *outcome);
}

// Plans the list with and without the capture flag. The normal plan must contain a tonemap pass,
// so its absence from the capture plan means something. A capture ends with a single pass that
// copies the linear scene colour to the target.
TEST_F(SceneFrameEncode, TheCaptureFlagCopiesTheSceneColourIntoTheTargetWithoutPostPasses) {
  const scene::FrameDrawList list = cube_list();
  auto posted = graph_of(context_of(list));
  ASSERT_TRUE(posted) << to_string(posted.error());
  const auto posted_names = pass_names(posted->graph);
  EXPECT_GE(std::count(posted_names.begin(), posted_names.end(), "tonemap"), 1);
  auto plan = graph_of(context_of(list, kSize, kSize, true));
  ASSERT_TRUE(plan) << to_string(plan.error());
  const auto names = pass_names(plan->graph);
  // The full list is compared, so an added post pass would fail here.
  EXPECT_EQ(names, (std::vector<std::string>{"light-assign", "prepass", "forward", "capture"}));
  EXPECT_TRUE(pass_writes(plan->graph, "capture", "target"));
  // The capture pass writes the output itself: resource 0 is target.
  EXPECT_EQ(plan->final_color.resource, 0u);
  // Run: the HDR scene colour lands in the sRGB target (a copy in the target's format).
  auto [outcome, texels] = encode(context_of(list, kSize, kSize, true));
  ASSERT_TRUE(outcome) << to_string(outcome.error());
  const Texel centre = texels[(kSize / 2) * kSize + kSize / 2];
  EXPECT_GT(centre[0] + centre[1] + centre[2], 0.1f) << "the cube covers the centre";
  EXPECT_LT(texels[0][0] + texels[0][1] + texels[0][2], 0.05f) << "the corner shows the clear";
}

// Runs a hand-made graph in which a pass reads a transient that no pass has written. The graph
// refuses it, and frame_graph_execute must wrap the graph's text in a backend error for the render
// step while leaving last_graph_stats alone.
TEST_F(SceneFrameEncode, AGraphErrorIsARenderBackendErrorAndKeepsTheLastStatistics) {
  FrameRenderer& frame = *renderer->frame_renderer;
  // The graph below has a single pass, so a count of 9 cannot come from it and an overwrite is
  // noticed.
  frame.last_graph_stats = RenderGraphStats{.passes_run = 9};
  RenderGraph graph;
  const GraphHandle target = graph.add_resource("target", ImportedResource{});
  // The target is given a view, so the unwritten orphan is the error that gets reported.
  graph.bind(target.resource, renderer->color_target.view);
  const GraphHandle orphan = graph.add_resource(
      "orphan", TransientResource{GraphTextureDesc{.format = vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba8_unorm},
                                                   .usage = vesk_gpu::c::texture_usage::TextureBinding}});
  const std::uint32_t reader = graph.add_pass("reader");
  graph.read(reader, orphan);
  graph.write(reader, target);
  vesk_gpu::CommandEncoder encoder = gpu->device.create_command_encoder("frame-encode-test");
  auto outcome = frame_graph_execute(frame, *gpu, encoder, std::move(graph), prepared.pool);
  ASSERT_FALSE(outcome);
  const std::string graph_text = render_graph_error_text(ReadBeforeWrite{"reader", "orphan"});
  EXPECT_EQ(outcome.error(), RenderError(vesk_render::Backend{"render", graph_text}));
  EXPECT_EQ(to_string(outcome.error()), "render backend: " + graph_text);
  EXPECT_EQ(frame.last_graph_stats->passes_run, 9u);
}

// Timing is switched on, one frame is run, and the first slot must name the leading passes in the
// order they were planned. Devices without timestamp queries get no timer, so the test is skipped
// for them.
TEST_F(SceneFrameEncode, APassTimerMarksEveryPassAndResolvesTheFrame) {
  FrameRenderer& frame = *renderer->frame_renderer;
  set_gpu_pass_timing(*gpu, frame, true);
  if (!frame.pass_timer) GTEST_SKIP() << "the device has no timestamp queries";
  auto [outcome, texels] = encode(context_of(cube_list()));
  ASSERT_TRUE(outcome) << to_string(outcome.error());
  const std::vector<std::string>& labels = frame.pass_timer->slot_labels(0);
  ASSERT_GE(labels.size(), 3u);
  EXPECT_EQ(labels[0], "light-assign");
  EXPECT_EQ(labels[1], "prepass");
  EXPECT_EQ(labels[2], "forward");
  EXPECT_NE(frame.pass_timer->slot_state(0), 0u) << "resolved for reading back";
  set_gpu_pass_timing(*gpu, frame, false);
}

// Adds a vector layer and a full-size green overlay to a cube scene. The order is the point:
// tonemap writes the target first, the vector layer comes next and the overlay lands last, so
// green covers the centre and the corner alike.
TEST_F(SceneFrameEncode, TheVectorLayerAndThenTheUiOverlayDrawOverThePostOutput) {
  FrameRenderer& frame = *renderer->frame_renderer;
  ASSERT_TRUE(frame.vector && frame.ui_composite);
  auto layer = vector_layer_resources(*gpu, *frame.vector, kSize, kSize);
  ASSERT_TRUE(layer) << to_string(layer.error());
  // An opaque green overlay in straight alpha covers whatever the post stack left.
  const std::vector<Texel> green(kSize * kSize, Texel{0.0f, 1.0f, 0.0f, 1.0f});
  const vesk_gpu::TextureViewHandle overlay = vesk_gpu::create_view(
      vesk_render_testing::texture_of(*gpu, vesk_gpu::c::WGPUTextureFormat::RGBA8Unorm, kSize, kSize, green));
  const scene::FrameDrawList list = cube_list();
  FrameEncodeContext context = context_of(list);
  // The context holds a pointer, so layer must stay alive until the encode is done.
  context.vector_layer = &*layer;
  context.ui_overlay = overlay;
  context.ui_overlay_premultiplied = false;
  auto plan = graph_of(context);
  ASSERT_TRUE(plan) << to_string(plan.error());
  const auto names = pass_names(plan->graph);
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ((std::vector<std::string>(names.end() - 3, names.end())),
            (std::vector<std::string>{"tonemap", "vector", "ui-composite"}));
  EXPECT_TRUE(pass_writes(plan->graph, "vector", "target"));
  EXPECT_TRUE(pass_writes(plan->graph, "ui-composite", "target"));
  auto [outcome, texels] = encode(context);
  ASSERT_TRUE(outcome) << to_string(outcome.error());
  vesk_render_testing::expect_texel_near(texels[(kSize / 2) * kSize + kSize / 2], {0, 1, 0, 1}, 0.01f, "centre");
  vesk_render_testing::expect_texel_near(texels[0], {0, 1, 0, 1}, 0.01f, "corner");
  // A capture draws neither.
  context.capture = true;
  auto captured = graph_of(context);
  ASSERT_TRUE(captured) << to_string(captured.error());
  EXPECT_EQ(pass_names(captured->graph).back(), "capture");
}

// Checks the overlay lines in the plan, in the pixels and then for a capture. One line gives two
// vertices, and planning a capture sets the count back to 0, so vertices from an earlier frame do
// not linger.
TEST_F(SceneFrameEncode, DebugLinesDrawOverThePostOutputAndACaptureHasNone) {
  scene::FrameDrawList list = cube_list();
  // A green line down through the cube's centre: the overlay draws over it, depth untested.
  list.debug_lines.push_back({.color = {0.0f, 1.0f, 0.0f, 1.0f}, .start = {0, -5, 0}, .end = {0, 5, 0}});
  FrameEncodeContext context = context_of(list);
  auto plan = graph_of(context);
  ASSERT_TRUE(plan) << to_string(plan.error());
  EXPECT_EQ(pass_names(plan->graph).back(), "debug-lines");
  EXPECT_TRUE(pass_writes(plan->graph, "debug-lines", "target"));
  EXPECT_EQ(renderer->frame_renderer->debug_lines.vertex_count, 2u);
  auto [outcome, texels] = encode(context);
  ASSERT_TRUE(outcome) << to_string(outcome.error());
  // The line falls on the boundary of the two middle columns: one of them holds it.
  const std::size_t row = (kSize / 2) * kSize;
  // Columns 31 and 32 meet at the projected x = 0; the greener one is taken.
  const Texel& left = texels[row + kSize / 2 - 1];
  const Texel& right = texels[row + kSize / 2];
  const Texel& line = left[1] > right[1] ? left : right;
  vesk_render_testing::expect_texel_near(line, {0, 1, 0, 1}, 0.01f, "the line");
  // Column 4 of the same row, far from the line and beside the cube.
  EXPECT_LT(texels[row + 4][1], 0.05f) << "away from the line the clear shows";
  // A capture copies the scene colour: no overlay, no vertices.
  context.capture = true;
  auto captured = graph_of(context);
  ASSERT_TRUE(captured) << to_string(captured.error());
  EXPECT_EQ(pass_names(captured->graph).back(), "capture");
  EXPECT_EQ(renderer->frame_renderer->debug_lines.vertex_count, 0u);
}

// The viewport's fractions are corners, not an origin and a size. On a 1000 x 500 render the third
// row starts at 100.1, which is rounded down to 100, and ends past the right edge, held at 1000,
// giving a width of 900. Its bottom at 0.55 is rounded up to 1.
TEST(CameraLayerRect, TheViewportCoversWholeRenderPixels) {
  struct Case {
    std::optional<camera::LayerViewport> viewport;
    LayerPixelRect rect;
  };
  const Case cases[] = {
      {camera::LayerViewport{0.25f, 0.25f, 0.5f, 0.5f}, {250, 125, 250, 125}},
      {std::nullopt, {0, 0, 1000, 500}},
      // Partial pixels widen outwards; edges past the render are held at it.
      {camera::LayerViewport{0.1001f, 0.0f, 1.5f, 0.0011f}, {100, 0, 900, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(layer_pixel_rect(c.viewport, 1000, 500), c.rect);
}

// A layer keeping the frame's depth loads "msaa-depth" after the scene's colour passes, so the
// last of them must store it; a layer with its own depth, or a single-sampled frame, needs nothing.
TEST(CameraLayerDepth, OnlyALayerKeepingTheFramesDepthInAMultisampledFrameNeedsTheStoredDepth) {
  // Default layer settings: a depth of its own, so nothing is loaded from the scene.
  camera::CameraLayer own;
  camera::CameraLayer shared;
  // A depth range is the setting that shares the frame's depth.
  shared.depth = camera::layer_depth::Range{0.1f, 10.0f};
  shared.post = true;
  struct Case {
    std::vector<camera::CameraLayer> layers;
    std::uint32_t samples;
    bool stored;
  };
  // Two layers need the stored depth as soon as one of them does; a single-sampled frame has no
  // multisampled depth to store.
  const Case cases[] = {{{}, 4, false}, {{own}, 4, false}, {{own, shared}, 4, true}, {{shared}, 1, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(layers_read_scene_msaa_depth(c.layers, c.samples), c.stored) << c.layers.size() << " " << c.samples;
  }
}

// Plans three set-ups of the same camera. A layer whose mask meets no instance adds no pass or
// resource. A layer in post writes straight into the scene colour after a prepass into its own
// depth. Layers outside post draw into a colour of their own, and each is composited over the
// finished target.
TEST_F(SceneFrameEncode, CameraLayersDrawIntoTheSceneInPostAndOverThePostOutputOutsideIt) {
  scene::FrameDrawList list = cube_list();
  camera::CameraLayer layer;
  layer.camera = list.camera;
  // Mask 2 meets no instance: no resource, no pass.
  layer.mask = 2;
  list.camera_layers = {layer};
  auto empty = graph_of(context_of(list));
  ASSERT_TRUE(empty) << to_string(empty.error());
  // Searches for the word inside each name, so any kind of layer pass would be caught.
  for (const GraphPass& pass : empty->graph.passes) EXPECT_EQ(pass.name.find("layer"), std::string::npos) << pass.name;
  EXPECT_EQ(resource_named(empty->graph, "layer-depth"), nullptr);
  EXPECT_EQ(resource_named(empty->graph, "layer-color"), nullptr);

  // In post with its own depth: its depth, its prepass and the layer into the scene colour.
  layer.mask = 1;
  layer.post = true;
  list.camera_layers = {layer};
  auto in_post = graph_of(context_of(list));
  ASSERT_TRUE(in_post) << to_string(in_post.error());
  const auto names = pass_names(in_post->graph);
  const auto at = std::find(names.begin(), names.end(), "layer-prepass");
  ASSERT_NE(at, names.end());
  // The layer draws right after its prepass, whose depth it uses.
  EXPECT_EQ(*(at + 1), "layer");
  EXPECT_NE(resource_named(in_post->graph, "layer-depth"), nullptr);
  EXPECT_EQ(resource_named(in_post->graph, "layer-color"), nullptr);
  EXPECT_TRUE(pass_writes(in_post->graph, "layer-prepass", "layer-depth"));
  EXPECT_TRUE(pass_writes(in_post->graph, "layer", "scene-color"));
  // Nothing to composite: the layer already drew into the scene colour.
  EXPECT_EQ(std::count(names.begin(), names.end(), "layer-composite"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "layer-composite-output"), 0);
  EXPECT_TRUE(encode(context_of(list)).first);

  // Outside post, two layers (the second in the top-left quarter): each composited over the
  // post output after "target" was written, in layer order.
  layer.post = false;
  camera::CameraLayer corner = layer;
  corner.viewport = camera::LayerViewport{0.0f, 0.0f, 0.5f, 0.5f};
  list.camera_layers = {layer, corner};
  auto after = graph_of(context_of(list));
  ASSERT_TRUE(after) << to_string(after.error());
  const auto after_names = pass_names(after->graph);
  ASSERT_GE(after_names.size(), 3u);
  EXPECT_EQ((std::vector<std::string>(after_names.end() - 3, after_names.end())),
            (std::vector<std::string>{"tonemap", "layer-composite-output", "layer-composite-output"}));
  EXPECT_TRUE(pass_writes(after->graph, "layer", "layer-color"));
  EXPECT_TRUE(pass_writes(after->graph, "layer-composite-output", "target"));
  // The two composites read the two layers' colours, first the first.
  std::vector<std::uint32_t> read;
  // Resources are added in layer order, so the smaller index is the first layer's colour. Reading
  // them the other way round would put the first layer on top.
  for (const GraphPass& pass : after->graph.passes) {
    if (pass.name == "layer-composite-output") read.push_back(pass.reads.at(0).resource);
  }
  ASSERT_EQ(read.size(), 2u);
  EXPECT_LT(read[0], read[1]);
  auto [outcome, texels] = encode(context_of(list));
  ASSERT_TRUE(outcome) << to_string(outcome.error());
  const Texel centre = texels[(kSize / 2) * kSize + kSize / 2];
  EXPECT_GT(centre[0] + centre[1] + centre[2], 0.1f) << "the cube, under its layers";
}

// With four samples the layer does not draw straight into the single-sampled scene colour. It
// draws into a multisampled pair, resolves into its own layer-color and is then composited into
// the scene colour, still ahead of tonemap so that the post stack treats it like the rest.
TEST_F(SceneFrameEncode, AMultisampledLayerInPostResolvesIntoItsColourAndIsCompositedBeforeThePostStack) {
  scene::FrameDrawList list = cube_list();
  camera::CameraLayer layer;
  layer.camera = list.camera;
  layer.post = true;
  list.camera_layers = {layer};
  ScenePipelines& pipelines = *renderer->frame_renderer->scene_pass->pipelines;
  pipelines.set_sample_count(4);
  auto plan = graph_of(context_of(list));
  pipelines.set_sample_count(1);
  ASSERT_TRUE(plan) << to_string(plan.error());
  const RenderGraph& graph = plan->graph;
  const auto names = pass_names(graph);
  // No prepass at four samples: the layer pass writes its own multisampled depth instead.
  EXPECT_EQ(std::count(names.begin(), names.end(), "layer-prepass"), 0);
  for (const char* name : {"layer-msaa-color", "layer-msaa-depth"}) {
    const GraphResource* resource = resource_named(graph, name);
    ASSERT_NE(resource, nullptr) << name;
    EXPECT_EQ(desc_of(*resource).sample_count, 4u) << name;
    EXPECT_TRUE(pass_writes(graph, "layer", name)) << name;
  }
  ASSERT_NE(resource_named(graph, "layer-color"), nullptr);
  EXPECT_EQ(desc_of(*resource_named(graph, "layer-color")).sample_count, 1u);
  EXPECT_TRUE(pass_writes(graph, "layer", "layer-color")) << "the resolve target";
  EXPECT_TRUE(pass_writes(graph, "layer-composite", "scene-color"));
  const auto layer_at = std::find(names.begin(), names.end(), "layer");
  const auto composite_at = std::find(names.begin(), names.end(), "layer-composite");
  const auto tonemap_at = std::find(names.begin(), names.end(), "tonemap");
  ASSERT_NE(composite_at, names.end());
  EXPECT_EQ(composite_at, layer_at + 1);
  EXPECT_LT(composite_at, tonemap_at) << "composited before the post stack";
  EXPECT_EQ(std::count(names.begin(), names.end(), "layer-composite-output"), 0);
}

// A graph resource the test reads back after the frame: made here with copying allowed and bound
// in place of the pool's transient.
vesk_gpu::TextureHandle import_for_readback(const GpuContext& gpu, RenderGraph& graph, std::string_view name,
                                            vesk_gpu::c::WGPUTextureFormat format, std::uint32_t size) {
  namespace c = vesk_gpu::c;
  // Must run before the graph is executed, and format and size must match what the passes were
  // planned with, since their pipelines expect them. The descriptor is changed to an imported one
  // and the view is bound at the same index, so the handles held by the passes stay valid.
  for (std::uint32_t i = 0; i < graph.resources.size(); ++i) {
    if (graph.resources[i].name != name) continue;
    vesk_gpu::TextureHandle texture = gpu.device.create_texture(
        {.label = std::string(name),
         .usage = c::texture_usage::RenderAttachment | c::texture_usage::TextureBinding | c::texture_usage::CopySrc,
         .width = size,
         .height = size,
         .format = format});
    graph.resources[i].descriptor = ImportedResource{};
    graph.bind(i, vesk_gpu::create_view(texture));
    return texture;
  }
  ADD_FAILURE() << "the graph has no " << name;
  return {};
}

std::vector<std::byte> bytes_of(const GpuContext& gpu, const vesk_gpu::TextureHandle& texture, std::uint32_t size,
                                std::uint32_t texel_bytes) {
  auto pending = gpu_readback_copy(gpu, {.texture = texture, .width = size, .height = size, .bytes_per_texel = texel_bytes});
  EXPECT_TRUE(pending);
  // An empty vector stands for a failed copy, and the callers' size checks then stop the test. A
  // full result is size * size * texel_bytes long, with no row padding.
  if (!pending) return {};
  auto bytes = vesk_render_testing::wait_for_readback(*pending);
  EXPECT_TRUE(bytes);
  return bytes ? *bytes : std::vector<std::byte>{};
}

// Two camera layers over a cube, each drawing a cube of its own colour in its corner of the
// target: one inside the post chain (into the scene colour, writing its layer id and motion), one
// outside it (composited over the output). Drawn a second time with the main camera moved, so
// the main cube has motion that the layer's prepass must keep.
TEST_F(SceneFrameEncode, TwoCameraLayersDrawTheirCubesInTheirCornersAndTheFirstMarksItsPixels) {
  scene::FrameDrawList list = cube_list();
  list.camera.view.anti_aliasing = 2;  // temporal: motion vectors and layer ids
  // The same cube three times, told apart by layer bits: the original for the main camera, 2 for
  // the red layer, 4 for the blue. The main camera must not show the coloured ones.
  scene::Instance red = list.instances.at(0);
  red.tint = {1.0f, 0.0f, 0.0f, 1.0f};
  red.layers = 2;
  scene::Instance blue = red;
  blue.tint = {0.0f, 0.0f, 1.0f, 1.0f};
  blue.layers = 4;
  list.instances.push_back(red);
  list.instances.push_back(blue);
  camera::CameraLayer in_post;
  in_post.camera = list.camera;
  in_post.mask = 2;
  in_post.post = true;
  in_post.viewport = camera::LayerViewport{0.0f, 0.0f, 0.5f, 0.5f};
  camera::CameraLayer after = in_post;
  after.mask = 4;
  after.post = false;
  after.viewport = camera::LayerViewport{0.5f, 0.5f, 1.0f, 1.0f};
  list.camera_layers = {in_post, after};
  // The first frame leaves the view that the second one measures motion against.
  ASSERT_TRUE(encode(context_of(list)).first);

  // Only the main camera moves; the layers keep the cameras copied from it earlier.
  list.camera.eye.x += 0.3f;
  const FrameEncodeContext context = context_of(list);
  auto plan = graph_of(context);
  ASSERT_TRUE(plan) << to_string(plan.error());
  RenderGraph& graph = plan->graph;
  // Counts the layer prepasses that write motion; a prepass must write motion and layer ids
  // together or neither.
  std::size_t marking = 0;
  for (const GraphPass& pass : graph.passes) {
    if (pass.name != "layer-prepass") continue;
    const bool motion = std::any_of(pass.writes.begin(), pass.writes.end(),
                                    [&](const GraphHandle& h) { return graph.resources[h.resource].name == "motion"; });
    const bool ids = std::any_of(pass.writes.begin(), pass.writes.end(),
                                 [&](const GraphHandle& h) { return graph.resources[h.resource].name == "layer-id"; });
    EXPECT_EQ(motion, ids);
    marking += motion ? 1 : 0;
  }
  EXPECT_EQ(marking, 1u) << "only the layer drawn into the scene colour writes motion and layer ids";
  namespace c = vesk_gpu::c;
  const vesk_gpu::TextureHandle ids = import_for_readback(*gpu, graph, "layer-id", c::WGPUTextureFormat::R8Uint, kSize);
  const vesk_gpu::TextureHandle motion =
      import_for_readback(*gpu, graph, "motion", c::WGPUTextureFormat::RG16Float, kSize);
  gpu->device.push_error_scope(vesk_gpu::ErrorFilter::validation);
  vesk_gpu::CommandEncoder encoder = gpu->device.create_command_encoder("two-layers");
  // The altered graph is run directly, as frame_encode would plan a new one without the imported
  // textures. The graph is moved away here, so the two handles above are what the readback uses.
  auto ran = frame_graph_execute(*renderer->frame_renderer, *gpu, encoder, std::move(graph), prepared.pool);
  gpu->device.submit_one(encoder.finish("two-layers"));
  auto popped = vesk_gpu::block_on(gpu->device.pop_error_scope());
  ASSERT_TRUE(popped) << popped.error();
  EXPECT_FALSE(*popped) << (*popped)->message;
  ASSERT_TRUE(ran) << to_string(ran.error());

  const std::vector<Texel> texels = vesk_render_testing::texels_of(
      *gpu, renderer->color_target.texture, c::WGPUTextureFormat::RGBA8UnormSrgb, kSize, kSize);
  ASSERT_EQ(texels.size(), std::size_t{kSize} * kSize);
  const auto at = [&](std::uint32_t x, std::uint32_t y) { return texels[y * kSize + x]; };
  // The middles of the top-left and bottom-right quarters, where the layers' views are centred.
  const Texel first = at(16, 16);
  const Texel second = at(48, 48);
  EXPECT_GT(first[0], first[1] + first[2]) << "the red cube in the top-left quarter";
  EXPECT_GT(second[2], second[0] + second[1]) << "the blue cube in the bottom-right quarter";
  // Right of the first layer's viewport and above the second's, yet still on the main cube.
  const Texel main = at(36, 24);
  EXPECT_GT(main[0] + main[1] + main[2], 0.1f) << "the main cube between them";
  EXPECT_LT(std::abs(main[0] - main[2]), 0.1f) << "and of neither layer's colour";
  for (const auto& [x, y] : {std::pair{2u, 2u}, std::pair{61u, 61u}}) {
    const Texel corner = at(x, y);
    EXPECT_LT(corner[0] + corner[1] + corner[2], 0.05f) << "the clear at " << x << ", " << y;
  }

  const std::vector<std::byte> id_bytes = bytes_of(*gpu, ids, kSize, 1);
  ASSERT_EQ(id_bytes.size(), std::size_t{kSize} * kSize);
  const auto id_at = [&](std::uint32_t x, std::uint32_t y) { return std::to_integer<int>(id_bytes[y * kSize + x]); };
  EXPECT_EQ(id_at(16, 16), 1) << "the first layer's cube carries its id (index + 1)";
  EXPECT_EQ(id_at(2, 2), 0) << "its viewport beside the cube";
  EXPECT_EQ(id_at(36, 24), 0) << "the main cube";
  EXPECT_EQ(id_at(48, 48), 0) << "a layer outside the post chain marks nothing";
  const std::vector<std::byte> motion_bytes = bytes_of(*gpu, motion, kSize, 4);
  ASSERT_EQ(motion_bytes.size(), std::size_t{kSize} * kSize * 4);
  std::uint16_t half = 0;
  // Pixel (36, 24) starts at byte (24 * 64 + 36) * 4 = 6288; the two bytes read there are the
  // horizontal part of the motion.
  std::memcpy(&half, motion_bytes.data() + (24 * kSize + 36) * 4, 2);
  // The camera moved sideways by 0.3, so a value near 0 would mean the layer's prepass had cleared
  // the motion.
  EXPECT_GT(std::abs(vesk_render_testing::binary16_value(half)), 0.002f)
      << "the main cube's motion survives the layer's prepass";
}

// Where the device takes transient attachments, the multisampled layer pair is made with them.
TEST_F(SceneFrameEncode, AMultisampledLayerPairIsTransientWhereTheDeviceOffersIt) {
  scene::FrameDrawList list = cube_list();
  camera::CameraLayer layer;
  layer.camera = list.camera;
  list.camera_layers = {layer};
  ScenePipelines& pipelines = *renderer->frame_renderer->scene_pass->pipelines;
  pipelines.set_sample_count(4);
  auto plan = graph_of(context_of(list));  // prepares the layer's lists
  ASSERT_TRUE(plan) << to_string(plan.error());
  namespace c = vesk_gpu::c;
  // Planned twice with only the flag changed. These graphs are never run, so the scene's own
  // resources are imported without views.
  for (const bool offered : {false, true}) {
    RenderGraph graph;
    CameraLayerGraph io{.layers = list.camera_layers,
                        .capture = false,
                        .width = kSize,
                        .height = kSize,
                        .scene_color = graph.add_resource("scene-color", ImportedResource{}),
                        .scene_depth = graph.add_resource("scene-depth", ImportedResource{}),
                        .msaa_depth = graph.add_resource("msaa-depth", ImportedResource{}),
                        .motion = std::nullopt,
                        .layer_id = std::nullopt,
                        .transient_attachments = offered};
    // io carries no sample count; the four samples come from the pipelines, which must stay set
    // until the loop ends.
    add_camera_layer_passes(graph, *renderer->frame_renderer, io);
    // TextureBinding is absent in both cases: the multisampled pair is resolved and not sampled,
    // as a transient attachment requires.
    const c::WGPUFlags want =
        c::texture_usage::RenderAttachment | (offered ? c::texture_usage::TransientAttachment : 0u);
    for (const char* name : {"layer-msaa-color", "layer-msaa-depth"}) {
      const GraphResource* resource = resource_named(graph, name);
      ASSERT_NE(resource, nullptr) << name;
      EXPECT_EQ(desc_of(*resource).usage, want) << name << " offered " << offered;
    }
    EXPECT_EQ(desc_of(*resource_named(graph, "layer-color")).usage,
              c::texture_usage::RenderAttachment | c::texture_usage::TextureBinding)
        << "the resolve target is sampled by its composite";
  }
  pipelines.set_sample_count(1);
}

}  // namespace scene_frame_encode_test
