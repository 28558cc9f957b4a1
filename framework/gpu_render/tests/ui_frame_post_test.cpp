// A UI frame through the scene post stack: the settings it runs (bloom needs an emissive texture,
// a LUT id the stack does not know is no LUT), the passes that draw into "ui-hdr" and how each
// loads it, and the clear value for sRGB and float targets. The stack is built on the Null
// backend; the render passes are read from the scripted table.
#include "framework/gpu_render/ui_post/ui_frame_post.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/gpu_render/clear_color.h"
#include "framework/gpu_render/scene_viewport.h"
#include "framework/gpu_render/tests/post_stack_rig.h"
#include "framework/gpu_render/tests/render_pass_log.h"

namespace vesk_render_testing {
namespace {

using vesk_render::ColorLutTables;
using vesk_render::GraphHandle;
using vesk_render::PostSettings;
using vesk_render::RenderGraph;
using vesk_render::UiPostFrame;
namespace c = vesk_gpu::c;

// Each row goes through ui_post_settings and is compared field by field. Bloom mode 1 survives
// only when the emissive flag is set, and a LUT request survives only when its id is a key in the
// map, in which case the id is replaced by the slot stored there.
TEST(UiPostSettings, BloomNeedsAnEmissiveTextureAndLutIdsGoThroughTheStacksMap) {
  ColorLutTables known;
  // Key and slot differ on purpose: id 7 has to come back as 3, so a result that merely passed the
  // id through would fail.
  known.frame_luts[7].slot = 3;
  struct Case {
    const char* what;
    std::uint32_t bloom_mode;
    bool emissive;
    std::uint32_t color_lut, lut_id;
    // Points at one of the two local maps, which outlive the loop that dereferences it.
    const ColorLutTables* luts;
    std::uint32_t want_bloom, want_lut, want_lut_id;
  };
  const ColorLutTables none;
  const Case cases[] = {
      {"bloom, no emissive texture", 1, false, 0, 0, &known, 0, 0, 0},
      {"bloom with an emissive texture", 1, true, 0, 0, &known, 1, 0, 0},
      {"no bloom asked, emissive texture", 0, true, 0, 0, &known, 0, 0, 0},
      {"a known LUT id: its slot", 0, false, 1, 7, &known, 0, 1, 3},
      {"an unknown LUT id: no LUT", 0, false, 1, 8, &known, 0, 0, 0},
      {"an empty map: no LUT", 0, false, 1, 7, &none, 0, 0, 0},
  };
  for (const Case& test : cases) {
    PostSettings settings;
    settings.bloom_mode = test.bloom_mode;
    settings.bloom_intensity = 0.5f;
    settings.color_lut = test.color_lut;
    settings.color_lut_id = test.lut_id;
    settings.manual_exposure = 1.5f;
    const PostSettings got = vesk_render::ui_post_settings(settings, test.emissive, *test.luts);
    EXPECT_EQ(got.bloom_mode, test.want_bloom) << test.what;
    EXPECT_EQ(got.color_lut, test.want_lut) << test.what;
    // A dropped LUT also resets its id to 0, so the unknown id 8 does not leak through beside a
    // cleared color_lut.
    EXPECT_EQ(got.color_lut_id, test.want_lut_id) << test.what;
    EXPECT_EQ(got.manual_exposure, 1.5f) << test.what;  // the rest as the host gave it
    // The intensity stays 0.5 even in rows where bloom is switched off: the mode alone is the
    // switch.
    EXPECT_EQ(got.bloom_intensity, 0.5f) << test.what;
  }
}

// Pins the camera's exact values: the field of view is pi/3 radians (60 degrees) and the aspect is
// 16/9. Its view has to equal default-constructed PostSettings, so a changed default on either
// side shows up here.
TEST(UiPostCamera, TheStandInCameraIsTheDefaultPerspective) {
  const vesk_render::FrameCamera camera = vesk_render::ui_post_camera();
  ASSERT_TRUE(std::holds_alternative<vesk_render::camera::PerspectiveProjection>(camera.projection));
  EXPECT_FLOAT_EQ(std::get<vesk_render::camera::PerspectiveProjection>(camera.projection).fov_y, 1.0471976f);
  EXPECT_EQ(camera.near, 0.1f);
  EXPECT_EQ(camera.far, 500.0f);
  EXPECT_EQ(camera.eye, (vesk_math::Vec3{0, 8, 14}));
  EXPECT_EQ(camera.aspect, 1.7777778f);
  EXPECT_EQ(camera.view, PostSettings{});
}

// The sRGB curve gives ((0.5 + 0.055) / 1.055)^2.4, about 0.214. A negative channel is mirrored,
// so -0.5 becomes -0.214 and not zero or NaN. 1.0 maps to itself, and alpha stays 0.25 because it
// is not colour encoded.
TEST(SrgbClearColor, LinearisesForSrgbTargetsOnly) {
  const vesk_math::Srgba colour{0.5f, -0.5f, 1.0f, 0.25f};
  const vesk_gpu::ClearColor srgb =
      vesk_render::srgb_clear_color(colour, vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba8_unorm_srgb});
  EXPECT_NEAR(srgb.r, 0.214, 1e-3);
  EXPECT_NEAR(srgb.g, -0.214, 1e-3);
  EXPECT_EQ(srgb.b, 1.0);
  EXPECT_EQ(srgb.a, 0.25);
  // A float target gets the same four numbers unconverted, the negative one included, so nothing
  // is clamped on this path.
  const vesk_gpu::ClearColor flat =
      vesk_render::srgb_clear_color(colour, vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba16_float});
  EXPECT_EQ(flat.r, 0.5);
  EXPECT_EQ(flat.g, -0.5);
  EXPECT_EQ(flat.b, 1.0);
  EXPECT_EQ(flat.a, 0.25);
}

// The stack and a scene-viewport pipeline for its HDR format on a scripted Null device.
class UiHdrFrameGraph : public ScriptedNullContext {
 protected:
  void script_entries(vesk_gpu::EntryTable& scripted) override { RenderPassLog::install(scripted); }
  // The log is static and outlives the fixture, so it is emptied here to keep one test's passes
  // out of the next.
  void TearDown() override { RenderPassLog::reset(); }
  // Returns a bool because ASSERT macros cannot be used in a function that returns a value. A
  // caller has to stop on false, since the stack, the viewport pass or the frame may then be
  // unset.
  bool build() {
    if (!set_up()) return false;
    const vesk_gpu::TextureFormat hdr{vesk_gpu::FormatKind::rgba16_float};
    auto built = build_post_stack(post_inputs(context, hdr, vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba8_unorm},
                                              false, false));
    EXPECT_TRUE(built) << vesk_render::to_string(built.error());
    if (!built) return false;
    stack = std::move(*built);
    // The pipeline is built for the same rgba16_float format as "ui-hdr", since a pipeline's
    // colour format has to match the attachment it draws into.
    auto viewport = vesk_gpu::block_on(
        vesk_render::scene_viewport_pass_new(context->device, vesk_render::device_pipeline_cache(*context), hdr, false));
    EXPECT_TRUE(viewport) << vesk_render::to_string(viewport.error());
    if (!viewport) return false;
    viewport_pass = std::move(*viewport);
    frame = context->device.create_texture(
        {.label = "frame", .usage = c::texture_usage::RenderAttachment, .width = 8, .height = 4});
    return true;
  }
  // Creates a new texture on every call, so a root layer and an emissive layer in one frame are
  // different textures.
  vesk_gpu::TextureViewHandle layer_view() {
    return vesk_gpu::create_view(context->device.create_texture(
        {.label = "layer", .usage = c::texture_usage::TextureBinding, .width = 8, .height = 4}));
  }
  // One frame's graph, compiled and run; the graph's pass names in order.
  std::vector<std::string> run(RenderGraph graph) {
    std::vector<std::string> names;
    // The names are copied out first because the graph is moved into the compile call below.
    for (const auto& pass : graph.passes) names.push_back(pass.name);
    // Drops what earlier cases recorded, so begun() afterwards lists this frame's passes only.
    RenderPassLog::commands.clear();
    vesk_gpu::CommandEncoder encoder = context->device.create_command_encoder("frame");
    vesk_render::TransientPool pool;
    const auto ran = vesk_render::render_graph_compile_execute(std::move(graph), context->device, encoder, pool);
    EXPECT_TRUE(ran) << (ran ? "" : vesk_render::render_graph_error_text(ran.error()));
    context->device.submit_one(encoder.finish("frame"));
    return names;
  }
  // Returns a copy of the first resource with that name, which stays valid after the graph is
  // moved into run().
  static std::optional<vesk_render::GraphResource> resource_named(const RenderGraph& graph, std::string_view name) {
    for (const auto& resource : graph.resources) {
      if (resource.name == name) return resource;
    }
    return std::nullopt;
  }

  std::unique_ptr<vesk_render::ScenePostStack> stack;
  vesk_render::SceneViewportPass viewport_pass;
  vesk_gpu::TextureHandle frame;
};

// What draws into "ui-hdr" before the resolve, and how each pass loads it. The clear colour is
// (0.5, 0, 1, 1) in sRGB: the viewports pass clears to it linearised.
TEST_F(UiHdrFrameGraph, TheViewportsGoUnderTheLayerAndSomethingAlwaysWritesTheTarget) {
  if (!build()) return;
  // One prepare serves all four cases: settings, size and the missing emissive texture are the
  // same in each, and only the graph inputs vary.
  vesk_render::ui_post_prepare(*stack, *context, PostSettings{}, false, 8, 4);
  struct Case {
    const char* what;
    bool viewports;
    bool layer;
    std::vector<std::string> begun;  // the passes before the tone map
  };
  // The rows cover all four combinations of the two flags. The clear colour's red of 0.5 appears
  // as 0.214 in the log. The composite loads when viewports have already drawn, and clears to
  // transparent when it is the first writer.
  const Case cases[] = {
      {"no viewports, no layer: cleared, then resolved", false, false, {"begin ui-hdr-clear clear(0.214, 0, 1, 1) store"}},
      {"viewports under the layer: the composite loads",
       true,
       true,
       {"begin scene-viewports clear(0.214, 0, 1, 1) store", "begin ui-composite load store"}},
      {"the layer alone clears", false, true, {"begin ui-composite clear(0, 0, 0, 0) store"}},
      {"viewports alone", true, false, {"begin scene-viewports clear(0.214, 0, 1, 1) store"}},
  };
  for (const Case& test : cases) {
    RenderGraph graph;
    const GraphHandle target = graph.import_frame_target(vesk_gpu::create_view(frame));
    UiPostFrame inputs{.clear_color = {0.5f, 0.0f, 1.0f, 1.0f}, .viewport_pipeline = viewport_pass.pipeline};
    // An engaged but empty set of draws is enough to get the scene-viewports pass; no actual
    // viewport is needed.
    if (test.viewports) inputs.viewport_draws.emplace();
    if (test.layer) inputs.root_view = layer_view();
    const GraphHandle last = vesk_render::ui_hdr_frame_graph(*stack, graph, inputs, target.resource, 8, 4);
    // The handle returned last has to refer to the imported frame, meaning the chain ends in the
    // caller's target and not in a transient.
    EXPECT_EQ(last.resource, target.resource) << test.what;
    const auto hdr = resource_named(graph, "ui-hdr");
    ASSERT_TRUE(hdr) << test.what;
    // std::get throws if "ui-hdr" is not a transient, so this line also checks that the graph owns
    // the texture.
    const auto& desc = std::get<vesk_render::TransientResource>(hdr->descriptor).desc;
    EXPECT_EQ(desc.format, (vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba16_float})) << test.what;
    EXPECT_EQ(desc.width, 8u) << test.what;
    EXPECT_EQ(desc.height, 4u) << test.what;
    EXPECT_FALSE(resource_named(graph, "ui-emissive")) << test.what;
    const std::vector<std::string> names = run(std::move(graph));
    EXPECT_EQ(names.back(), "tonemap") << test.what;
    std::vector<std::string> begun = RenderPassLog::begun();
    // Checked before the resize below, which would otherwise pad a short log with empty strings.
    // Only the leading passes are compared; later ones such as the tone map are cut off.
    ASSERT_GE(begun.size(), test.begun.size()) << test.what;
    begun.resize(test.begun.size());
    EXPECT_EQ(begun, test.begun) << test.what;
  }
}

// Bloom reads "ui-emissive" only when the frame has an emissive texture; without one it is off
// whatever the settings say, and an unknown LUT id renders without a LUT.
TEST_F(UiHdrFrameGraph, TheEmissiveTextureIsBloomsSource) {
  if (!build()) return;
  PostSettings settings;
  settings.bloom_mode = 1;
  settings.bloom_intensity = 1.0f;
  settings.color_lut = 1;
  settings.color_lut_id = 42;
  for (const bool emissive : {false, true}) {
    // Prepared anew each round, before the graph is built, because the emissive flag decides
    // whether there are bloom mips. The LUT lookup result is read from the stack's own state.
    const vesk_render::PostFrame prepared = vesk_render::ui_post_prepare(*stack, *context, settings, emissive, 64, 64);
    EXPECT_EQ(prepared.bloom_mips > 0, emissive);
    EXPECT_FALSE(stack->state.lut.found);
    RenderGraph graph;
    const GraphHandle target = graph.import_frame_target(vesk_gpu::create_view(frame));
    UiPostFrame inputs{.root_view = layer_view()};
    if (emissive) inputs.emissive_view = layer_view();
    vesk_render::ui_hdr_frame_graph(*stack, graph, inputs, target.resource, 64, 64);
    const auto source = resource_named(graph, "ui-emissive");
    EXPECT_EQ(source.has_value(), emissive);
    bool bloom_reads_emissive = false, bloom = false;
    for (const auto& pass : graph.passes) {
      if (pass.name != "bloom") continue;
      bloom = true;
      for (const GraphHandle& read : pass.reads) {
        // A read holds an index into graph.resources, so the name is looked up through it. One
        // matching read among several is enough.
        bloom_reads_emissive |= graph.resources[read.resource].name == "ui-emissive";
      }
    }
    EXPECT_EQ(bloom, emissive);
    EXPECT_EQ(bloom_reads_emissive, emissive);
  }
}

}  // namespace
}  // namespace vesk_render_testing
