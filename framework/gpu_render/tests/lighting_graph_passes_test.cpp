// The lighting passes of the scene frame graph: which join, in which order and with which
// resources, by the scene pass's state (clusters, shadow maps and the frame's shadows, the
// atmosphere's froxel bit), over scene passes built on the Null device; and on lavapipe, a fogged
// frame whose lighting passes run without a validation error, the "shadows" pass drawing a cube
// under the key light into the cascade map.
#include "framework/gpu/request.h"
#include "framework/gpu_render/frame_renderer/lighting_graph_passes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/gpu_render/offscreen/offscreen_renderer.h"
#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/scene_draws/scene_draws_prepare.h"
#include "framework/gpu_render/scene_pass/scene_lighting_passes.h"
#include "framework/gpu_render/tests/cascade_depth_readback.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace lighting_graph_passes_test {

using namespace vesk_render;
namespace c = vesk_gpu::c;

// Names come out in the order the passes were added, so one comparison checks both which passes
// joined and their sequence.
std::vector<std::string> lighting_pass_names(const RenderGraph& graph) {
  std::vector<std::string> names;
  for (const GraphPass& pass : graph.passes) names.push_back(pass.name);
  return names;
}

// Builds scene passes on the Null backend with no scripted entries of its own, as these tests look
// at the graph that is put together and never execute it.
class LightingGraph : public vesk_render_testing::ScriptedNullContext {
 protected:
  void script_entries(vesk_gpu::EntryTable&) override {}
  // Waits for the construction to finish. A failure is recorded without ending the test and gives
  // back null, so a caller has to check the pointer before using it.
  std::unique_ptr<ScenePass> make_pass(const SceneShaderConfig& config) const {
    vesk_gpu::Limits limits = context->limits.device;
    // Only this local copy of the limits changes; the context keeps its own.
    limits.min_uniform_buffer_offset_alignment = 256;
    auto built = vesk_gpu::block_on(
        scene_pass_construct(shared_pipeline_store(*context), context->device, context->queue, limits, config));
    EXPECT_TRUE(built) << to_string(built.error());
    return built ? std::move(*built) : nullptr;
  }
};

TEST_F(LightingGraph, EachPassJoinsBeforeThePrepassOnlyWithItsState) {
  if (!set_up()) return;
  auto lit = make_pass({.cascades = 1,
                        .cascade_size = 256,
                        .local_shadows = 1,
                        .local_atlas_size = 1024,
                        .clustered = true});
  auto plain = make_pass({});
  // Both pointers are dereferenced from here on, so a failed construction has to end the test now.
  ASSERT_TRUE(lit && plain);
  ASSERT_TRUE(lit->atmosphere && lit->froxels) << "the atmosphere state is part of every scene pass";

  // One row sets the state of a scene pass and lists the names the graph must then hold, in order,
  // including the closing prepass.
  struct Case {
    const char* name;
    ScenePass* pass;
    bool shadows;
    SkyFlags sky;
    std::vector<std::string> passes;
    bool clusters_off;
  };
  // Only the froxel bit is set, which shows that it alone brings in the atmosphere pass. The "no
  // froxel bit" row is the reverse: the atmosphere flag is on, yet no atmosphere pass joins.
  const SkyFlags volume{.sky_prepared = false, .atmosphere = false, .volume_written = true, .luts_dirty = false};
  const std::vector<Case> cases = {
      {"everything", lit.get(), true, volume, {"light-assign", "shadows", "atmosphere", "prepass"}, false},
      {"frame without shadows", lit.get(), false, volume, {"light-assign", "atmosphere", "prepass"}, false},
      {"no froxel bit", lit.get(), true, SkyFlags{.atmosphere = true}, {"light-assign", "shadows", "prepass"}, false},
      {"clusters switched off", lit.get(), true, volume, {"shadows", "atmosphere", "prepass"}, true},
      {"no clusters, no maps", plain.get(), true, SkyFlags{}, {"prepass"}, false},
      {"no clusters, froxels", plain.get(), true, volume, {"atmosphere", "prepass"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows share the two scene passes, so each one writes all three inputs again. Otherwise the
    // disabled shadows of the second row would carry over into the third, which expects a
    // "shadows" pass.
    c.pass->shadow_views.enabled = c.shadows;
    c.pass->clustered_lights_disabled = c.clusters_off;
    c.pass->sky_state.flags = c.sky;
    RenderGraph graph;
    const LightingGraphHandles handles = add_lighting_passes(graph, *c.pass);
    graph.add_pass("prepass");
    EXPECT_EQ(lighting_pass_names(graph), c.passes);
    // A handle must be present exactly when the row names its pass, so the expected names also
    // decide the three handle checks.
    const auto has = [&](const char* pass) { return std::ranges::count(c.passes, std::string(pass)) == 1; };
    EXPECT_EQ(handles.cluster_records.has_value(), has("light-assign"));
    EXPECT_EQ(handles.shadow_cascades.has_value(), has("shadows"));
    EXPECT_EQ(handles.froxel_volume.has_value(), has("atmosphere"));
    // Every pass writes its imported resource; the atmosphere reads what the two before it wrote.
    for (const std::optional<GraphHandle>& handle :
         {handles.cluster_records, handles.shadow_cascades, handles.froxel_volume}) {
      if (!handle) continue;
      // Version 1 belongs to the handle that the pass's write returned; a handle still at the
      // import would carry a lower one.
      EXPECT_EQ(handle->version, 1u);
      EXPECT_TRUE(std::holds_alternative<ImportedResource>(graph.resources[handle->resource].descriptor));
    }
    if (handles.froxel_volume) {
      std::vector<GraphHandle> expected_reads;
      if (handles.cluster_records) expected_reads.push_back(*handles.cluster_records);
      if (handles.shadow_cascades) expected_reads.push_back(*handles.shadow_cascades);
      // The prepass is last, so the atmosphere pass sits at size minus 2: index 2 of the four
      // passes in "everything", index 0 of the two in "no clusters, froxels". The order of the
      // reads counts too, cluster records before shadow cascades; with neither present the list
      // must be empty.
      EXPECT_EQ(graph.passes[graph.passes.size() - 2].reads, expected_reads);
    }
    // An error made while adding a pass is stored on that pass, so it has to be looked for here,
    // as the graph is not compiled in this test.
    for (const GraphPass& pass : graph.passes) EXPECT_FALSE(pass.error) << pass.name;
  }
}

// The froxel switch depends on volume_written alone, while luts_dirty only widens the work of an
// active atmosphere. Dirty tables without the atmosphere therefore give 0, as the last row shows.
TEST(LightingGraphWords, TheSwitchWordFollowsTheSkyFlags) {
  struct Case {
    SkyFlags flags;
    std::uint32_t word;
  };
  for (const Case& c : {
           Case{SkyFlags{}, 0},
           Case{SkyFlags{.atmosphere = true}, atmosphere_switch_luts},
           Case{SkyFlags{.atmosphere = true, .luts_dirty = true}, atmosphere_switch_luts | atmosphere_switch_all_luts},
           Case{SkyFlags{.atmosphere = true, .volume_written = true, .luts_dirty = true},
                atmosphere_switch_luts | atmosphere_switch_all_luts | atmosphere_switch_froxels},
           Case{SkyFlags{.volume_written = true}, atmosphere_switch_froxels},  // fog alone
           Case{SkyFlags{.luts_dirty = true}, 0},
       }) {
    EXPECT_EQ(atmosphere_switch_word(c.flags), c.word);
  }
}

TEST(LightingGraphLayerId, AClearedR8UintTargetOfAtLeastOneTexel) {
  RenderGraph graph;
  // The width of 0 must be raised to 1, while the height of 7 passes through unchanged.
  const GraphHandle cleared = add_layer_id_clear(graph, 0, 7);
  ASSERT_EQ(lighting_pass_names(graph), std::vector<std::string>{"layer-id-clear"});
  EXPECT_EQ(cleared.version, 1u);
  const GraphResource& resource = graph.resources[cleared.resource];
  EXPECT_EQ(resource.name, "layer-id");
  // std::get throws for another alternative, so this line also checks that the target is transient
  // and not imported.
  const GraphTextureDesc& desc = std::get<TransientResource>(resource.descriptor).desc;
  EXPECT_EQ(desc.width, 1u);
  EXPECT_EQ(desc.height, 7u);
  EXPECT_EQ(desc.format, (vesk_gpu::TextureFormat{vesk_gpu::FormatKind::r8_uint}));
  EXPECT_EQ(graph.passes[0].writes, std::vector<GraphHandle>{cleared});
}

TEST(LightingGraphOnLavapipe, TheGraphRunsCleanAndTheShadowsPassDrawsTheCubeIntoTheCascadeMap) {
  const auto& made = vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan);
  if (!made) {
    // With CI set in the environment, even to an empty value, a missing Vulkan context is a
    // failure; elsewhere the test is skipped.
    if (std::getenv("CI") != nullptr) FAIL() << made.error();
    GTEST_SKIP() << made.error();
  }
  const std::shared_ptr<GpuContext> gpu = *made;
  std::expected<OffscreenRenderer, RenderError> built =
      vesk_gpu::block_on(offscreen_renderer_construct(gpu, {.width = 64, .height = 64}));
  ASSERT_TRUE(built) << to_string(built.error());
  OffscreenRenderer renderer = std::move(*built);
  ScenePass& pass = *renderer.frame_renderer->scene_pass;
  ASSERT_TRUE(pass.shadows.cascades);
  // The casters counted here are the CPU lists: the pass goes on as a device without the culling
  // objects would build it. The culled casters' twin is ShadowCullingFrame's.
  pass.culling.reset();

  scene::FrameDrawList list;
  list.camera.eye = {0.0f, 2.0f, 4.0f};
  list.camera.target = {0.0f, 0.0f, 0.0f};
  // The lease is tied by hand to one of the pass's own primitives, so no mesh has to be loaded.
  // The instance must carry this same lease to find it.
  const AssetLease cube{7, 1};
  pass.mesh_keys[cube] = pass.meshes->primitives.at(1);
  scene::Instance instance;
  instance.mesh = cube;
  list.instances.push_back(instance);
  list.shadows.enabled = 1;
  // The single cascade explains the counts below: one rerender flag and one shadow pass.
  list.shadows.cascade_count = 1;
  list.shadows.near = 0.1f;
  // The camera looks at the origin from sqrt(4 + 16), about 4.47 units away, which lies between
  // the near 0.1 and the far 6.
  list.shadows.far = 6.0f;
  list.key_light.direction = vesk_math::normalize(vesk_math::Vec3{0.3f, 0.9f, 0.2f});
  // An active fog fills the froxel volume, so the atmosphere pass runs its slices as well.
  list.fog = sky::FogSettings{};
  list.fog->density = 0.05f;
  list.fog->max_distance = 10.0f;
  // The main view's row comes first only on the CPU lists; GPU culling keeps it in its own table.
  list.gpu_culling = 0;
  const SceneFrameContext frame{.camera = list.camera, .list = list, .width = 64, .height = 64};
  auto prepared = scene_draws_prepare(pass, gpu->device, gpu->queue, frame);
  ASSERT_TRUE(prepared) << to_string(prepared.error());
  ASSERT_EQ(pass.cascade_cache.rerender, std::vector<std::uint8_t>{1});
  // This has to stop the test on failure, because the first batch is indexed next.
  ASSERT_EQ(pass.shadow_casters.static_batches.size(), 1u) << "the cube casts";
  // The caster's row is uploaded with the frame's rows, after the main view's one row.
  EXPECT_EQ(pass.shadow_casters.static_batches[0].first, 1u);
  // One row for the main view and one for the caster make two, and the previous models keep the
  // same length as the instances.
  EXPECT_EQ(pass.frame_lists.rows.instances.size(), 2u);
  EXPECT_EQ(pass.frame_lists.rows.previous_models.size(), 2u);
  EXPECT_FALSE(pass.cascade_cache.maps_rendered) << "cleared by the preparation";

  RenderGraph graph;
  const LightingGraphHandles handles = add_lighting_passes(graph, pass);
  ASSERT_TRUE(handles.shadow_cascades);
  EXPECT_TRUE(handles.froxel_volume) << "the fog's volume";
  EXPECT_EQ(handles.cluster_records.has_value(), pass.lights->clustered());
  // The counter is read before execution and compared as a difference, so passes counted earlier
  // do not matter.
  const std::uint32_t before = pass.shadow_passes.load();
  TransientPool pool;
  // The scope opens before the encoder is created and is popped after the submit, so it covers
  // recording as well as submission.
  gpu->device.push_error_scope(vesk_gpu::ErrorFilter::validation);
  vesk_gpu::CommandEncoder encoder = gpu->device.create_command_encoder("lighting-graph-test");
  // The graph is moved from here, so the handles had to be checked earlier.
  auto stats = render_graph_compile_execute(std::move(graph), gpu->device, encoder, pool);
  ASSERT_TRUE(stats) << render_graph_error_text(stats.error());
  gpu->device.submit_one(encoder.finish("lighting-graph-test"));
  // Two results are nested here: the outer one says whether the pop worked, the inner optional
  // holds a validation error if one was caught.
  auto popped = vesk_gpu::block_on(gpu->device.pop_error_scope());
  ASSERT_TRUE(popped);
  EXPECT_FALSE(popped->has_value()) << (popped->has_value() ? (*popped)->message : "");
  // No prepass was added and nothing here reads the froxel volume, yet no pass may be dropped,
  // since each writes an imported resource.
  EXPECT_EQ(stats->passes_culled, 0u);
  EXPECT_EQ(pass.shadow_passes.load() - before, 1u) << "one cascade, no local view";
  // Preparation left this false; executing the graph has to set it.
  EXPECT_TRUE(pass.cascade_cache.maps_rendered);

  const std::vector<float> depths = vesk_render_testing::cascade_depths(*gpu, *pass.shadows.cascades, 64);
  // 64 by 64 texels give 4096 values. The size must be certain before minmax, which is undefined
  // on an empty range.
  ASSERT_EQ(depths.size(), 4096u);
  const auto [nearest, farthest] = std::ranges::minmax(depths);
  // The map is cleared to 1.0, so a smaller depth can only come from drawn geometry, and a
  // farthest value of exactly 1.0 shows that the cube did not cover the whole map.
  EXPECT_LT(nearest, 1.0f) << "the cube's depth reached the map";
  EXPECT_EQ(farthest, 1.0f) << "around it the clear stays";
}

}  // namespace lighting_graph_passes_test
