// The after-scene passes: the sprite, soft-particle and shaft rows and frame blocks (sheet frames,
// back-to-front order, the shaft cone's cap and refusals), the graph passes they add and the render
// passes those record (from a scripted Null device), and on lavapipe a particle and a light shaft
// drawn over a cleared scene colour and read back, hidden by a scene depth in front of them.
#include "framework/gpu/request.h"
#include "framework/gpu_render/frame_renderer/after_scene_passes.h"
#include "framework/gpu_render/debug_overlay/debug_line_vertices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "framework/gpu/scripted_table.h"
#include "framework/gpu_render/offscreen/offscreen_renderer.h"
#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/scene_draws/scene_draws_prepare.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/texel_io.h"

namespace after_scene_passes_test {

using namespace vesk_render;
namespace c = vesk_gpu::c;
using vesk_render_testing::Texel;

// The one texture lease the cases register, either in a `TextureHandleMap` or in the scene pass's
// `textures`. Sprites whose lease is not registered are skipped, so a case that expects sprites
// has to register it first.
constexpr AssetLease kSheet{7, 1};

// The four colour channels all differ, so a row that swaps two of them fails its comparison.
scene::ParticleSprite sprite_at(vesk_math::Vec3 centre, float size = 1.0f) {
  return {.color = {0.5f, 0.25f, 1.0f, 0.75f}, .centre = centre, .size = size, .rotation = 0.5f, .sheet_frame = 0};
}

// A spot pointing straight down. The inner cosine is at least 0.95 and never below the outer one,
// which keeps the inner cone inside the outer: an outer cosine of 0.8 gives 0.95, and 0.97 would
// give 0.97.
scene::ClusterLight spot(vesk_math::Vec3 position, float outer, float range = 4.0f) {
  return {.position = position,
          .color = {1.0f, 1.0f, 1.0f, 1.0f},
          .intensity = 40.0f,
          .kind = scene::kClusterSpotLight,
          .range = range,
          .inner_cone_cos = std::max(outer, 0.95f),
          .outer_cone_cos = outer,
          .direction = {0.0f, -1.0f, 0.0f}};
}

// Valid fog whatever the density, because its maximum distance is positive; cases that want
// refused fog set `max_distance` to 0 afterwards.
sky::FogSettings fog_of(float density) {
  sky::FogSettings fog;
  fog.albedo = {1.0f, 1.0f, 1.0f, 1.0f};
  fog.density = density;
  fog.max_distance = 50.0f;
  return fog;
}

// The matrix is column-major, so column 2 reads elements 8, 9 and 10. The length is the scale the
// matrix gives that axis, whatever way the axis is turned.
float column_length(const std::array<float, 16>& m, int column) {
  return std::hypot(m[column * 4], m[column * 4 + 1], m[column * 4 + 2]);
}

// Frames count along a row first and wrap at columns times rows. Frame 11 of 4 x 2 becomes 3, the
// last column of the top row; frame 2 of 2 x 2 is the first column of the second row. The largest
// case has 2^32 frames, a product that would wrap to 0 in 32 bits, and its frame is the very last
// cell.
TEST(AfterSceneRows, SheetFramesWrapOverTheGrid) {
  struct Case {
    std::uint32_t columns, rows, frame;
    std::array<float, 4> rect;
  };
  for (const Case& k : {Case{4, 2, 11, {0.75f, 0.0f, 1.0f, 0.5f}},  // frame 3 of 8
                        Case{0, 0, 5, {0.0f, 0.0f, 1.0f, 1.0f}},     // counts of 0 read as 1
                        Case{2, 2, 2, {0.0f, 0.5f, 0.5f, 1.0f}},
                        // 65536 x 65536 frames: the product needs 33 bits.
                        Case{65536, 65536, 4294967295u, {65535.0f / 65536, 65535.0f / 65536, 1.0f, 1.0f}}}) {
    SCOPED_TRACE(k.frame);
    // Exact equality holds because each expected edge is a fraction over a power of two, which a
    // float stores without rounding.
    EXPECT_EQ(sprite_sheet_rect(k.columns, k.rows, k.frame), k.rect);
  }
}

TEST(AfterSceneRows, SpritesGoFarToNearPerEffectAndUnknownTexturesAreSkipped) {
  scene::ParticleDraw unknown;
  // This lease is missing from `textures`, so the effect must leave neither a row nor a batch: the
  // total is 6 rows, not 7.
  unknown.texture = AssetLease{9, 9};
  unknown.sprites = {sprite_at({0, 0, 0})};
  scene::ParticleDraw effect;
  effect.texture = kSheet;
  effect.sheet_columns = 4;
  effect.sheet_rows = 2;
  // A negative soft distance is expected to come out as 0 in the row.
  effect.soft_distance = -1.0f;
  effect.blend = 1;
  // Eye at the origin: the first two lie at the same distance and keep their order after the
  // farthest.
  effect.sprites = {sprite_at({0, 0, -2}), sprite_at({2, 0, 0}), sprite_at({0, 0, -5})};
  effect.sprites[2].sheet_frame = 11;
  const TextureHandleMap textures{{kSheet, 3}};
  // The same effect stands twice to show that sorting stays within an effect and that batches of
  // equal blend are not merged.
  const std::vector<scene::ParticleDraw> effects{unknown, effect, effect};
  std::vector<SpriteRow> rows;
  std::vector<SpriteBatch> batches;
  build_sprite_rows(effects, textures, {0, 0, 0}, rows, batches);
  ASSERT_EQ(rows.size(), 6u);
  // A batch is the blend mode, the first row and the row after the last, so the second effect
  // covers rows 3 to 5.
  EXPECT_EQ(batches, (std::vector<SpriteBatch>{{1, 0, 3}, {1, 3, 6}}));
  // centre, size; colour as the list holds it (linear); frame 11 of 4 x 2; rotation, layer, soft.
  EXPECT_EQ(rows[0], (SpriteRow{{0, 0, -5, 1, 0.5f, 0.25f, 1.0f, 0.75f, 0.75f, 0, 1, 0.5f, 0.5f, 3, 0, 0}}));
  // Both sprites lie 2 from the eye, so only a stable sort keeps the one on the z axis first.
  EXPECT_EQ(rows[1].words[2], -2.0f);
  EXPECT_EQ(rows[2].words[0], 2.0f);
}

// Rows come from the list's instances, one per instance and farthest first, and only while
// `instances_as_soft_particles` is set. Each half of that condition is tried alone before both are
// met.
TEST(AfterSceneRows, InstancesBecomeSoftParticlesOnlyWhenTheListSaysSo) {
  scene::FrameDrawList list;
  std::vector<SoftParticleRow> rows;
  list.instances_as_soft_particles = 1;
  build_soft_particle_rows(list, {}, rows);
  EXPECT_TRUE(rows.empty()) << "the switch on with no instances";
  scene::Instance near, far;
  near.transform.translation = {0, 0, -1};
  far.transform.translation = {0, 0, -3};
  far.transform.scale = {2, 2, 2};
  far.tint = {0.1f, 0.2f, 0.3f, 0.4f};
  // The nearer instance is listed first, so the expected order cannot come from copying the list
  // as it stands.
  list.instances = {near, far};
  list.instances_as_soft_particles = 0;
  build_soft_particle_rows(list, {}, rows);
  EXPECT_TRUE(rows.empty()) << "the switch off";
  list.instances_as_soft_particles = 1;
  build_soft_particle_rows(list, {}, rows);
  ASSERT_EQ(rows.size(), 2u);
  // Words 0 to 15 are the model matrix, column by column: word 0 is the x scale here and word 14
  // the z translation. Words 16 to 19 are the tint.
  EXPECT_EQ(rows[0].words[0], 2.0f) << "the farther instance's model first";
  EXPECT_EQ(rows[0].words[14], -3.0f);
  EXPECT_EQ((std::array<float, 4>{rows[0].words[16], rows[0].words[17], rows[0].words[18], rows[0].words[19]}),
            (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(rows[1].words[14], -1.0f);
}

// The slope is the tangent of the outer half angle, sqrt(1 - c²) / c. For c = 0.8 that is 0.6 /
// 0.8 = 0.75, so a range of 4 gives a radius of 3; the capped slope gives about 14.93.
TEST(AfterSceneRows, ShaftConesScaleByRangeAndCappedSlope) {
  // Outer cosine 0.8: slope 0.75; 0.2 would be 4.899 and is capped.
  for (const auto& [outer, slope] : {std::pair{0.8f, 0.75f}, std::pair{0.2f, 3.732051f}}) {
    SCOPED_TRACE(outer);
    const auto row = light_shaft_row(spot({1, 2, 3}, outer, 4.0f), 5);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->light_index, 5u);
    // Columns 0 and 2 are the cone's cross axes, and both must have the same length or the cone
    // would be oval.
    EXPECT_NEAR(column_length(row->model, 0), 4.0f * slope, 1e-4f);
    EXPECT_NEAR(column_length(row->model, 2), 4.0f * slope, 1e-4f);
    // Pointing down: the cone's +Y axis becomes -Y, range long; the apex at the light.
    EXPECT_NEAR(row->model[4], 0.0f, 1e-6f);
    EXPECT_NEAR(row->model[5], -4.0f, 1e-5f);
    EXPECT_NEAR(row->model[6], 0.0f, 1e-6f);
    EXPECT_EQ((std::array<float, 4>{row->model[12], row->model[13], row->model[14], row->model[15]}),
              (std::array<float, 4>{1, 2, 3, 1}));
  }
  // A sideways spot: +Y turns onto +X.
  scene::ClusterLight side = spot({}, 0.8f);
  // The direction has length 3 on purpose: the expected axis length is the range of 4, not 12, so
  // the row must normalise it.
  side.direction = {3, 0, 0};
  const auto turned = light_shaft_row(side, 0);
  ASSERT_TRUE(turned);
  EXPECT_NEAR(turned->model[4], 4.0f, 1e-5f);
  EXPECT_NEAR(turned->model[5], 0.0f, 1e-5f);
}

// Each case spoils one field of a spot that otherwise gives a shaft, so the refusal can come only
// from that field. The second half checks the limit on the number of shafts and the density that
// switches them off.
TEST(AfterSceneRows, OnlyFiniteSpotsWithAnOpenConeGiveShafts) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    void (*change)(scene::ClusterLight&);
  };
  for (const Case& k : std::initializer_list<Case>{
           {"point light", [](scene::ClusterLight& l) { l.kind = scene::kClusterPointLight; }},
           {"range 0", [](scene::ClusterLight& l) { l.range = 0; }},
           {"infinite range", [](scene::ClusterLight& l) { l.range = inf; }},
           {"inner cone not finite", [](scene::ClusterLight& l) { l.inner_cone_cos = nan; }},
           {"position not finite", [](scene::ClusterLight& l) { l.position.y = inf; }},
           {"no direction", [](scene::ClusterLight& l) { l.direction = {0, 1e-5f, 0}; }},
           {"outer cosine 0", [](scene::ClusterLight& l) { l.outer_cone_cos = 0; }},
           {"outer cosine 1", [](scene::ClusterLight& l) { l.outer_cone_cos = 1; }},
       }) {
    scene::ClusterLight light = spot({}, 0.9f);
    // `spot` builds a fresh light for each turn, so changes do not pile up from case to case.
    k.change(light);
    EXPECT_FALSE(light_shaft_row(light, 0)) << k.name;
  }
  // 65 qualifying spots after a point light: 64 shafts, numbered by their place in the list.
  std::vector<scene::ClusterLight> lights{spot({}, 0.9f)};
  lights[0].kind = scene::kClusterPointLight;
  // The spots take places 1 to 65 behind the point light. The limit of 64 counts shafts and not
  // lights, so the last row refers to light 64 and the spot at 65 is dropped.
  for (int i = 0; i < 65; ++i) lights.push_back(spot({static_cast<float>(i), 0, 0}, 0.9f));
  std::vector<ShaftRow> rows;
  build_light_shaft_rows(lights, fog_of(0.2f), rows);
  ASSERT_EQ(rows.size(), 64u);
  EXPECT_EQ(rows.front().light_index, 1u);
  EXPECT_EQ(rows.back().light_index, 64u);
  // Emptied first, so that the check below sees only what the second call adds.
  rows.clear();
  build_light_shaft_rows(lights, fog_of(0.0f), rows);
  EXPECT_TRUE(rows.empty()) << "fog density 0";
}

// Only what follows the first 32 floats of each block is checked. The soft and shaft values are
// compared exactly because they are expected to pass through unchanged or to land on a fixed
// limit.
TEST(AfterSceneRows, FrameBlocksCarryTheCameraAxesPlanesAndClampedSoftValues) {
  camera::FrameCamera camera;
  camera.eye = {0, 0, 5};
  camera.target = {0, 0, 0};
  camera.near = 0.5f;
  camera.far = 80.0f;
  const auto sprite = sprite_frame_block(camera);
  // The camera looks down -z from (0, 0, 5), so its right axis is +x and its up axis +y. The near
  // plane fills the slot after the first axis, the far plane the slot after the second, and
  // element 40 is 0 for a perspective camera.
  const std::array<float, 12> tail{1, 0, 0, 0.5f, 0, 1, 0, 80, 0, 0, 0, 0};
  for (std::size_t i = 0; i < 12; ++i) EXPECT_NEAR(sprite[32 + i], tail[i], 1e-6f) << i;
  // A degenerate view (eye on the target) gives zero axes, not NaNs.
  camera::FrameCamera degenerate = camera;
  // With the eye on the target the view direction has length 0, and normalising it without a guard
  // would divide by 0.
  degenerate.target = degenerate.eye;
  degenerate.projection = camera::OrthographicProjection{};
  const auto flat = sprite_frame_block(degenerate);
  EXPECT_EQ((std::array<float, 3>{flat[32], flat[33], flat[34]}), (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(flat[40], 1.0f) << "orthographic";
  struct Soft {
    float fade, contrast, want_fade, want_contrast;
  };
  // A fade of 0 is raised to 0.0001 and a negative contrast to 0; NaN must land on the same lower
  // limits. The near and far planes stand between the two values in the block.
  for (const Soft& k : {Soft{0.35f, 2.0f, 0.35f, 2.0f}, Soft{0.0f, -1.0f, 0.0001f, 0.0f},
                        Soft{std::nanf(""), std::nanf(""), 0.0001f, 0.0f}}) {
    const auto block = particle_frame_block(camera, k.fade, k.contrast);
    EXPECT_EQ((std::array<float, 4>{block[32], block[33], block[34], block[35]}),
              (std::array<float, 4>{k.want_fade, 0.5f, 80.0f, k.want_contrast}));
  }
  sky::FogSettings fog = fog_of(0.3f);
  fog.height = 2;
  fog.height_falloff = 0.5f;
  fog.anisotropy = 0.25f;
  fog.albedo = {0.9f, 0.8f, 0.7f, 1.0f};
  const auto shaft = shaft_frame_block(camera, fog);
  EXPECT_EQ((std::vector<float>(shaft.begin() + 32, shaft.end())),
            (std::vector<float>{0.3f, 2, 0.5f, 0.25f, 0.9f, 0.8f, 0.7f, 50, 0.5f, 80, 0, 0.5f}));
}

// Mode 3 is the last valid index. Only the address of the returned reference is compared, so no
// pipeline has to exist; mode 4 must stop the program with the expected message, which the death
// test looks for in a child process.
TEST(AfterSceneRowsDeathTest, ABlendModeWithoutAPipelineStops) {
  const ParticlePipelines none;
  EXPECT_EQ(&sprite_pipeline_for(none, 3), &none.sprites[3]);
  EXPECT_DEATH(sprite_pipeline_for(none, 4), "index out of range");
}

// A frame renderer on a device of its own, with "scene-color" and "scene-depth" imported from
// textures the test holds: a "clear" pass clears both, then the after-scene passes.
struct AfterSceneRig {
  // Members are destroyed in reverse order, so this reference to the context is let go after the
  // renderer and the textures.
  std::shared_ptr<GpuContext> gpu;
  std::unique_ptr<OffscreenRenderer> renderer;
  TextureWithView color;
  TextureWithView depth;
  std::uint32_t size = 0;

  static std::expected<AfterSceneRig, std::string> make(std::shared_ptr<GpuContext> gpu, vesk_gpu::FormatKind hdr,
                                                        std::uint32_t size) {
    // Construction is asynchronous; blocking here lets the tests treat it as a plain call. The HDR
    // override decides what the renderer draws: with rgba8_unorm it has light-shaft state, with
    // rgba16_float it has none.
    std::expected<OffscreenRenderer, RenderError> built =
        vesk_gpu::block_on(offscreen_renderer_construct(
        gpu, {.width = size, .height = size, .hdr_override = vesk_gpu::TextureFormat{hdr}}));
    if (!built) return std::unexpected(to_string(built.error()));
    AfterSceneRig rig;
    rig.gpu = gpu;
    rig.size = size;
    rig.renderer = std::make_unique<OffscreenRenderer>(std::move(*built));
    // The colour texture needs CopySrc for the read-back in `texels`. The depth texture is never
    // read back and drops that flag below.
    const c::WGPUFlags usage =
        c::texture_usage::RenderAttachment | c::texture_usage::TextureBinding | c::texture_usage::CopySrc;
    // Formats other than rgba8_unorm become RGBA16Float, so a rig for a third format needs a new
    // case here or its texture would not match the override.
    const auto color_format = hdr == vesk_gpu::FormatKind::rgba8_unorm ? c::WGPUTextureFormat::RGBA8Unorm
                                                                       : c::WGPUTextureFormat::RGBA16Float;
    rig.color.texture = gpu->device.create_texture(
        {.label = "test-scene-color", .usage = usage, .width = size, .height = size, .format = color_format});
    rig.color.view = vesk_gpu::create_view(rig.color.texture);
    rig.depth.texture = gpu->device.create_texture({.label = "test-scene-depth",
                                                    .usage = usage & ~c::texture_usage::CopySrc,
                                                    .width = size,
                                                    .height = size,
                                                    .format = c::WGPUTextureFormat::Depth32Float});
    rig.depth.view = vesk_gpu::create_view(rig.depth.texture);
    return rig;
  }

  FrameRenderer& frame() { return *renderer->frame_renderer; }

  // The graph's pass names, and its run into one submitted encoder.
  std::vector<std::string> run(const AfterSceneFrame& state, float clear_depth = 1.0f) {
    RenderGraph graph;
    GraphHandle scene_color = graph.add_resource("scene-color", ImportedResource{});
    graph.bind(scene_color.resource, color.view);
    GraphHandle scene_depth = graph.add_resource("scene-depth", ImportedResource{});
    graph.bind(scene_depth.resource, depth.view);
    const std::uint32_t clear = graph.add_pass("clear");
    // `write` returns a new handle for the resource after the pass. The later passes are given
    // these new handles, which is what places them after the clear.
    scene_depth = graph.write(clear, scene_depth);
    scene_color = graph.write(clear, scene_color);
    // The body runs later, during execution, so it captures plain resource ids by value and looks
    // up their views only then.
    graph.set_body(clear, [color_id = scene_color.resource, depth_id = scene_depth.resource,
                           clear_depth](PassContext& ctx) {
      const vesk_gpu::ColorAttachment target{.view = graph_bound_resource(ctx.resources, color_id).view,
                                             .clear = vesk_gpu::ClearColor{0, 0, 0, 1}};
      vesk_gpu::RenderPass rp = ctx.encoder.begin_render_pass(
          "clear", std::span(&target, 1),
          vesk_gpu::DepthAttachment{.view = graph_bound_resource(ctx.resources, depth_id).view, .clear = clear_depth});
    });
    FrameRenderer& f = frame();
    // The particles take the cleared colour and the shafts take what the particles return, so
    // beams are drawn over the sprites. A kind without rows adds no pass, and the chain still
    // holds.
    scene_color = add_particle_passes(graph, f.particles, *f.scene_pass, state, scene_color, scene_depth);
    scene_color = add_light_shaft_pass(graph, f.light_shafts, *f.scene_pass, state, scene_color, scene_depth);
    std::vector<std::string> names;
    // The names have to be collected before the graph is moved into the execution below.
    for (const GraphPass& pass : graph.passes) names.push_back(pass.name);
    TransientPool pool;
    vesk_gpu::CommandEncoder encoder = gpu->device.create_command_encoder("after-scene-test");
    auto stats = render_graph_compile_execute(std::move(graph), gpu->device, encoder, pool);
    // An EXPECT, because the fatal ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(stats) << (stats ? "" : render_graph_error_text(stats.error()));
    gpu->device.submit_one(encoder.finish("after-scene-test"));
    return names;
  }

  // Reads the texture as RGBA8Unorm, so it fits only a rig made with rgba8_unorm.
  std::vector<Texel> texels() const {
    return vesk_render_testing::texels_of(*gpu, color.texture, c::WGPUTextureFormat::RGBA8Unorm, size, size);
  }
};

// The camera of every case: at (0, 0, 5) looking at the origin.
FrameEncodeContext context_of(const scene::FrameDrawList& list) {
  camera::FrameCamera camera;
  camera.eye = {0, 0, 5};
  camera.target = {0, 0, 0};
  // The 32 x 32 size matches `kSize` of the drawn cases; the cases on the Null device use smaller
  // targets and never look at pixels.
  return {.camera = camera, .aspect = 1.0f, .list = list, .render_width = 32, .render_height = 32};
}

class AfterScenePasses : public vesk_render_testing::ScriptedNullContext {
 protected:
  // These tests only read the recorded calls, so the fixture adds no scripted entries of its own.
  void script_entries(vesk_gpu::EntryTable&) override {}
  // Labels of the render passes begun from call `from` on, in the order they were recorded. The
  // rig's own "clear" is left out, so the result holds just what the after-scene passes recorded.
  std::vector<std::string> render_passes_since(std::size_t from) const {
    std::vector<std::string> labels;
    const auto calls = script->calls();
    for (std::size_t i = from; i < calls.size(); ++i) {
      if (calls[i].entry == "wgpuCommandEncoderBeginRenderPass" && calls[i].label != "clear")
        labels.push_back(calls[i].label);
    }
    return labels;
  }
};

// Checks two things per case: the graph passes added and the render passes those record. Sprites
// and soft particles share the one "particles" graph pass but have a render pass each, and a shaft
// needs both a spot and fog.
TEST_F(AfterScenePasses, EachKindWithRowsAddsItsPassAndRecordsOnlyItsRenderPasses) {
  if (!set_up()) return;
  auto rig = AfterSceneRig::make(context, vesk_gpu::FormatKind::rgba8_unorm, 16);
  ASSERT_TRUE(rig) << rig.error();
  ASSERT_TRUE(rig->frame().light_shafts) << "no float colour: the frame renderer draws shafts";
  // Without this entry the sprites would be skipped as having an unknown texture, and the sprite
  // cases would see no pass.
  rig->frame().scene_pass->textures[kSheet] = 0;
  scene::ParticleDraw effect;
  effect.texture = kSheet;
  effect.sprites = {sprite_at({0, 0, 0})};
  scene::Instance soft;
  struct Case {
    const char* name;
    bool sprites, soft, spot, fog;
    std::vector<std::string> graph;
    std::vector<std::string> recorded;
  };
  for (const Case& k : std::initializer_list<Case>{
           {"nothing", false, false, false, false, {"clear"}, {}},
           {"sprites only", true, false, false, false, {"clear", "particles"}, {"particle-sprites"}},
           {"soft only", false, true, false, false, {"clear", "particles"}, {"particles"}},
           {"spot without fog", false, false, true, false, {"clear"}, {}},
           {"fog without a spot", false, false, false, true, {"clear"}, {}},
           {"everything",
            true,
            true,
            true,
            true,
            {"clear", "particles", "light-shafts"},
            {"particle-sprites", "particles", "light-shafts"}},
       }) {
    SCOPED_TRACE(k.name);
    // The rig is shared by the cases, while the list and the state start new, so a pass cannot
    // appear because of rows from an earlier case.
    scene::FrameDrawList list;
    if (k.sprites) list.particles = {effect};
    if (k.soft) {
      list.instances = {soft};
      list.instances_as_soft_particles = 1;
    }
    if (k.spot) list.cluster_lights = {spot({0, 2, 0}, 0.9f)};
    if (k.fog) list.fog = fog_of(0.3f);
    AfterSceneFrame state;
    ASSERT_TRUE(prepare_after_scene(rig->frame(), state, *context, context_of(list)));
    // Taken after the preparation, so that calls made while preparing are not counted as part of
    // the run.
    const std::size_t from = script->calls().size();
    EXPECT_EQ(rig->run(state), k.graph);
    EXPECT_EQ(render_passes_since(from), k.recorded);
  }
}

// The same bad fog is given to two renderers. The one with shaft state must refuse it with a
// "prepare" error; the one with float colour has no use for it and must accept it.
TEST_F(AfterScenePasses, BadFogFailsThePreparationAndFloatColourDrawsNoShafts) {
  if (!set_up()) return;
  scene::FrameDrawList list;
  list.cluster_lights = {spot({0, 2, 0}, 0.9f)};
  list.fog = fog_of(0.3f);
  // A maximum distance of 0 is the only thing wrong with this fog.
  list.fog->max_distance = 0.0f;
  {
    auto rig = AfterSceneRig::make(context, vesk_gpu::FormatKind::rgba8_unorm, 8);
    ASSERT_TRUE(rig) << rig.error();
    AfterSceneFrame state;
    auto refused = prepare_after_scene(rig->frame(), state, *context, context_of(list));
    ASSERT_FALSE(refused);
    ASSERT_TRUE(std::holds_alternative<Backend>(refused.error()));
    EXPECT_EQ(std::get<Backend>(refused.error()).operation, "prepare");
    EXPECT_NE(to_string(refused.error()).find("max_distance must be positive"), std::string::npos);
  }
  // Rgba16Float renders the froxel volume instead: no shaft state, no fog check here, no pass.
  auto rig = AfterSceneRig::make(context, vesk_gpu::FormatKind::rgba16_float, 8);
  ASSERT_TRUE(rig) << rig.error();
  ASSERT_FALSE(rig->frame().light_shafts);
  AfterSceneFrame state;
  // The fog still has a maximum distance of 0 here, so success shows that it is not checked
  // without shaft state. The second call, with valid fog, shows that the missing shafts are not
  // due to the fog.
  ASSERT_TRUE(prepare_after_scene(rig->frame(), state, *context, context_of(list)));
  list.fog->max_distance = 50.0f;
  ASSERT_TRUE(prepare_after_scene(rig->frame(), state, *context, context_of(list)));
  EXPECT_EQ(state.shaft_count, 0u);
  EXPECT_EQ(rig->run(state), std::vector<std::string>{"clear"});
}

// Valid fog with density 0 is checked and lights nothing; the soft-particle switch without
// instances draws nothing.
TEST_F(AfterScenePasses, ThinFogAndTheSoftSwitchWithoutInstancesAddNoPass) {
  if (!set_up()) return;
  auto rig = AfterSceneRig::make(context, vesk_gpu::FormatKind::rgba8_unorm, 8);
  ASSERT_TRUE(rig) << rig.error();
  ASSERT_TRUE(rig->frame().light_shafts);
  struct Case {
    const char* name;
    float density;
    float max_distance;
    bool refused;
  };
  // Density is 0 in both cases, so only the maximum distance separates the accepted fog from the
  // refused one.
  for (const Case& k : {Case{"density 0", 0.0f, 50.0f, false}, Case{"density 0, bad fog", 0.0f, 0.0f, true}}) {
    SCOPED_TRACE(k.name);
    scene::FrameDrawList list;
    list.cluster_lights = {spot({0, 2, 0}, 0.9f)};
    list.fog = fog_of(k.density);
    list.fog->max_distance = k.max_distance;
    list.instances_as_soft_particles = 1;
    AfterSceneFrame state;
    // Stale counts are planted so that the zeros expected below prove that the preparation writes
    // them even when there is nothing to draw.
    state.soft_count = 7;
    state.shaft_count = 7;
    const auto prepared = prepare_after_scene(rig->frame(), state, *context, context_of(list));
    EXPECT_EQ(prepared.has_value(), !k.refused) << "the fog is checked even when it lights nothing";
    // After a refusal the state is not looked at and nothing is run.
    if (!prepared) continue;
    EXPECT_EQ(state.shaft_count, 0u);
    EXPECT_EQ(state.soft_count, 0u);
    EXPECT_TRUE(state.soft_rows.empty());
    EXPECT_EQ(rig->run(state), std::vector<std::string>{"clear"});
  }
}

TEST_F(AfterScenePasses, RowsPastTheBufferReplaceItWithTheNextPowerOfTwoOnce) {
  if (!set_up()) return;
  auto rig = AfterSceneRig::make(context, vesk_gpu::FormatKind::rgba8_unorm, 8);
  ASSERT_TRUE(rig) << rig.error();
  rig->frame().scene_pass->textures[kSheet] = 0;
  scene::FrameDrawList list;
  scene::ParticleDraw effect;
  effect.texture = kSheet;
  // 65 rows of 64 bytes are 4160 bytes, just over 4096, so the capacity rounds up to 8192.
  effect.sprites.assign(65, sprite_at({0, 0, 0}));
  list.particles = {effect};
  AfterSceneFrame state;
  // Counts over the whole call log, which includes the buffers made with the rig; only the
  // difference from `before` is meaningful.
  const auto made = [&] {
    std::size_t n = 0;
    for (const auto& call : script->calls()) {
      n += call.entry == "wgpuDeviceCreateBuffer" && call.label == "particle-sprite-instances" ? 1 : 0;
    }
    return n;
  };
  const std::size_t before = made();
  const c::WGPUBuffer original = rig->frame().particles.sprite_instances.get();
  ASSERT_TRUE(prepare_after_scene(rig->frame(), state, *context, context_of(list)));
  EXPECT_EQ(state.sprite_capacity, 8192u) << "65 rows of 64 bytes";
  EXPECT_NE(rig->frame().particles.sprite_instances.get(), original);
  // Prepares again with the same state and list. The buffer now fits, so none may be made, and the
  // rows must again number 65 and not 130.
  ASSERT_TRUE(prepare_after_scene(rig->frame(), state, *context, context_of(list)));
  EXPECT_EQ(made() - before, 1u) << "the grown buffer is kept";
  EXPECT_EQ(state.sprite_rows.size(), 65u) << "rows rebuilt, not appended";
}

// Draws on a real Vulkan device and reads pixels back. The context is shared between tests, while
// each test gets its own rig and so its own textures and renderer.
class AfterSceneDrawn : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& made = vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan);
    if (!made) {
      // A machine without a usable device skips these tests, but under CI that is a failure;
      // otherwise the whole group could go unrun unnoticed.
      if (std::getenv("CI") != nullptr) FAIL() << made.error();
      GTEST_SKIP() << made.error();
    }
    auto built = AfterSceneRig::make(*made, vesk_gpu::FormatKind::rgba8_unorm, kSize);
    ASSERT_TRUE(built) << built.error();
    rig = std::make_unique<AfterSceneRig>(std::move(*built));
  }

  static constexpr std::uint32_t kSize = 32;
  // Held by pointer because the rig can be made only in `SetUp`, once the context is known to
  // exist.
  std::unique_ptr<AfterSceneRig> rig;
};

// Alpha is left out: the clear writes alpha 1, and an untouched black pixel has to count as 0.
float brightness(const Texel& t) { return t[0] + t[1] + t[2]; }

TEST_F(AfterSceneDrawn, ASpriteAndASoftParticleTintTheirPixelsOverTheClearedColour) {
  rig->frame().scene_pass->textures[kSheet] = 0;  // the white layer
  scene::FrameDrawList list;
  scene::ParticleDraw effect;
  effect.texture = kSheet;
  scene::ParticleSprite red = sprite_at({0.8f, 0, 0}, 1.0f);
  // Pure red here and pure green for the instance below tell the two apart, and their places on
  // either side of the centre keep them from overlapping.
  red.color = {1, 0, 0, 1};
  effect.sprites = {red};
  list.particles = {effect};
  scene::Instance green;
  green.transform.translation = {-0.8f, 0, 0};
  green.tint = {0, 1, 0, 1};
  list.instances = {green};
  list.instances_as_soft_particles = 1;
  // A very short fade distance keeps the soft particle at nearly full strength in front of the far
  // cleared depth, so its pixel can be compared with plain green.
  list.soft_fade_distance = 0.001f;
  AfterSceneFrame state;
  ASSERT_TRUE(prepare_after_scene(rig->frame(), state, *rig->gpu, context_of(list)));
  EXPECT_EQ(rig->run(state), (std::vector<std::string>{"clear", "particles"}));
  const auto texels = rig->texels();
  ASSERT_EQ(texels.size(), std::size_t{kSize} * kSize);
  // x = ±0.8 at distance 5 under a 60 degree field of view lies 0.28 of the half width off centre.
  const std::uint32_t row = kSize / 2;
  // Half the view is 5 * tan 30° = 2.89 wide at this distance, so 0.8 is about 4.4 of 16 pixels:
  // 16 + 4.4 falls in column 20 and 16 - 4.4 in column 11.
  vesk_render_testing::expect_texel_near(texels[row * kSize + 20], {1, 0, 0, 1}, 0.02f, "the sprite");
  vesk_render_testing::expect_texel_near(texels[row * kSize + 11], {0, 1, 0, 1}, 0.05f, "the soft particle");
  vesk_render_testing::expect_texel_near(texels[0], {0, 0, 0, 1}, 0.0f, "the corner keeps the clear");
}

// The beam is drawn from lights that `scene_draws_prepare` has uploaded, because a shaft row
// refers to its light by index. That call therefore comes before the run, besides the after-scene
// preparation.
TEST_F(AfterSceneDrawn, ASpotInFogLightsItsBeamAndNothingElse) {
  ASSERT_TRUE(rig->frame().light_shafts);
  scene::FrameDrawList list;
  list.cluster_lights = {spot({0, 2, 0}, 0.9f)};
  list.fog = fog_of(0.5f);
  FrameEncodeContext context = context_of(list);
  // The scene's lights and frame block, as the frame's draw preparation writes them.
  camera::FrameCamera camera = context.camera;
  camera.aspect = 1.0f;
  ASSERT_TRUE(scene_draws_prepare(*rig->frame().scene_pass, rig->gpu->device, rig->gpu->queue,
                                  {.camera = camera, .list = list, .width = kSize, .height = kSize}));
  AfterSceneFrame state;
  ASSERT_TRUE(prepare_after_scene(rig->frame(), state, *rig->gpu, context));
  EXPECT_EQ(state.shaft_count, 1u);
  EXPECT_EQ(rig->run(state), (std::vector<std::string>{"clear", "light-shafts"}));
  const auto texels = rig->texels();
  ASSERT_EQ(texels.size(), std::size_t{kSize} * kSize);
  // Below the light on the beam's axis: lit; beside the cone on the same row and in the corners:
  // the clear.
  const float beam = brightness(texels[12 * kSize + kSize / 2]);
  EXPECT_GT(beam, 0.05f) << "the beam";
  // Row 12 crosses the plane of the light about 0.63 above the origin, 1.37 below the light. An
  // outer cosine of 0.9 has slope 0.48, so the cone is about 0.66 wide there, while column 4 lies
  // 2.08 to the left.
  EXPECT_EQ(brightness(texels[12 * kSize + 4]), 0.0f) << "two units left of the axis";
  EXPECT_EQ(brightness(texels[0]), 0.0f);
  EXPECT_EQ(brightness(texels[kSize * kSize - 1]), 0.0f);
}

// A sprite and a beam over a scene depth: a surface in front of both hides them, one behind them
// leaves them drawn.
TEST_F(AfterSceneDrawn, ASurfaceInFrontOfTheSpriteAndTheBeamHidesThem) {
  rig->frame().scene_pass->textures[kSheet] = 0;
  scene::FrameDrawList list;
  scene::ParticleDraw effect;
  effect.texture = kSheet;
  scene::ParticleSprite red = sprite_at({0.8f, 0, 0}, 1.0f);
  red.color = {1, 0, 0, 1};
  effect.sprites = {red};
  list.particles = {effect};
  list.cluster_lights = {spot({0, 2, 0}, 0.9f)};
  list.fog = fog_of(0.5f);
  FrameEncodeContext context = context_of(list);
  camera::FrameCamera camera = context.camera;
  camera.aspect = 1.0f;
  ASSERT_TRUE(scene_draws_prepare(*rig->frame().scene_pass, rig->gpu->device, rig->gpu->queue,
                                  {.camera = camera, .list = list, .width = kSize, .height = kSize}));
  // One preparation serves both cases: `run` takes the state as const, and only the depth it
  // clears to changes.
  AfterSceneFrame state;
  ASSERT_TRUE(prepare_after_scene(rig->frame(), state, *rig->gpu, context));
  // The depth of the plane z = `z` facing the camera, as the scene's prepass would leave it.
  const auto plane_depth = [&](float z) {
    // The camera looks along z, so all points of such a plane share one depth and the point on the
    // axis is enough. Clearing to that depth stands in for drawing the surface.
    const std::array<float, 4> clip = debug_line_clip(camera::camera_view_proj(camera), {0, 0, z});
    return clip[2] / clip[3];
  };
  struct Case {
    const char* name;
    float plane_z;
    bool drawn;
  };
  // The eye is at z = 5 and the sprite at z = 0. The beam reaches at most 4 * 0.48 = 1.94 from its
  // axis, so the plane at 3 is in front of all of it and the one at -3 behind.
  for (const Case& k : {Case{"a surface behind both", -3.0f, true}, Case{"a surface in front of both", 3.0f, false}}) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(rig->run(state, plane_depth(k.plane_z)),
              (std::vector<std::string>{"clear", "particles", "light-shafts"}));
    const auto texels = rig->texels();
    ASSERT_EQ(texels.size(), std::size_t{kSize} * kSize);
    // The same two pixels as in the tests above: column 20 of the middle row for the sprite, the
    // beam's axis in row 12.
    const Texel sprite = texels[(kSize / 2) * kSize + 20];
    const float beam = brightness(texels[12 * kSize + kSize / 2]);
    if (k.drawn) {
      EXPECT_GT(sprite[0], 0.5f) << "the sprite";
      EXPECT_GT(beam, 0.05f) << "the beam";
    } else {
      // Exactly 0, because a hidden fragment must leave the black clear untouched.
      EXPECT_EQ(brightness(sprite), 0.0f) << "the sprite";
      EXPECT_EQ(beam, 0.0f) << "the beam";
    }
  }
}

}  // namespace after_scene_passes_test
