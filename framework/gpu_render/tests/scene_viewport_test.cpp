/*
 * Checks the pass that draws finished scene views into rectangles of a frame, along with the clear
 * colour conversion it relies on. A view is looked up by name, scene_viewport_bind_group turns it
 * and a rectangle into a clipped draw, and add_scene_viewports_pass puts the draws into a render
 * graph, where the caller must declare the write to the target before executing. Pixel tests run
 * this path on Vulkan and compare stored bytes. The fixture tests use a scripted null device
 * instead and compare the recorded calls, labels and pass commands.
 */
#include "framework/gpu_render/scene_viewport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "framework/gpu/scripted_table.h"
#include "framework/gpu_render/clear_color.h"
#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/render_pass_log.h"
#include "framework/gpu_render/tests/texel_io.h"

namespace {

using namespace vesk_render;
using vesk_gpu::Backend;
using vesk_gpu::FormatKind;
namespace c = vesk_gpu::c;
using vesk_render_testing::expect_texel_near;
using vesk_render_testing::shared_context;
using vesk_render_testing::Texel;
using vesk_render_testing::texels_of;
using vesk_render_testing::texture_of;

constexpr c::WGPUFlags kSceneTargetUsage = c::texture_usage::RenderAttachment;

// Waits for the asynchronous build and hands back its error unasserted, because one test expects
// the build to fail. encode_srgb selects whether the shader does the sRGB encoding.
std::expected<SceneViewportPass, RenderError> build(const GpuContext& context, vesk_gpu::TextureFormat format,
                                                    bool encode_srgb) {
  return vesk_gpu::block_on(scene_viewport_pass_new(context.device, device_pipeline_cache(context), format, encode_srgb));
}

// Prepared views by name, each a texture the test made.
class StubViews : public PreparedSceneViews {
 public:
  // Keeps the view and not the texture handle. Some callers pass a temporary handle, so the
  // texture has to live on through its view. Adding a name again replaces its view.
  void add(std::string name, const vesk_gpu::TextureHandle& texture) {
    views_[std::move(name)] = vesk_gpu::create_view(texture);
  }
  // Returns null for an unknown name. The pointer aims into a map node, so it stays valid when
  // other names are added. The key is copied to a std::string because this map's default
  // comparator cannot search by string_view.
  const vesk_gpu::TextureViewHandle* resolved_color_view(std::string_view name) const override {
    const auto it = views_.find(std::string(name));
    return it == views_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, vesk_gpu::TextureViewHandle> views_;
};

// Runs one "scene-viewports" pass into `frame`.
void run_viewports(const GpuContext& context, const SceneViewportPass& composite,
                   std::vector<SceneViewportDraw> draws, vesk_gpu::ClearColor clear,
                   const vesk_gpu::TextureHandle& frame) {
  RenderGraph graph;
  const GraphHandle target = graph.import_frame_target(vesk_gpu::create_view(frame));
  const std::uint32_t pass = add_scene_viewports_pass(graph, {.pipeline = composite.pipeline,
                                                              .viewports = std::move(draws),
                                                              .target = target,
                                                              .target_ops = {.clear = clear, .store = true}});
  // The write has to be declared while the graph is still here, as execution below consumes it. It
  // yields a new handle to the same resource whose second field is 1.
  EXPECT_EQ(graph.write(pass, target), (GraphHandle{target.resource, 1}));
  // A failed ASSERT leaves this helper but not the test that called it, so the caller goes on to
  // read the frame.
  ASSERT_EQ(graph.passes.size(), 1u);
  EXPECT_EQ(graph.passes[0].name, "scene-viewports");
  // The scene views reach the pass inside ready-made bind groups, not as graph resources, so there
  // are no reads to order against.
  EXPECT_TRUE(graph.passes[0].reads.empty());
  vesk_gpu::CommandEncoder encoder = context.device.create_command_encoder("frame");
  TransientPool pool;
  const auto stats = render_graph_compile_execute(std::move(graph), context.device, encoder, pool);
  // A count of 1 shows that the graph kept the pass instead of dropping it as unused.
  EXPECT_TRUE(stats && stats->passes_run == 1);
  context.device.submit_one(encoder.finish("frame"));
}

TEST(ClearColorForTarget, DecodesForSrgbFormatsOnly) {
  // Decoding 0.5 gives ((0.5 + 0.055) / 1.055)^2.4, about 0.21404. The negative green mirrors that
  // curve instead of clamping to 0, 1 maps to itself, and alpha is linear already, so 0.25 must
  // come through unchanged.
  const vesk_math::Srgba colour{0.5f, -0.5f, 1.0f, 0.25f};
  // The block-compressed formats cannot be render targets; they are listed because the choice
  // depends on the format's sRGB property alone.
  const vesk_gpu::TextureFormat srgb_formats[] = {
      {FormatKind::rgba8_unorm_srgb}, {FormatKind::bgra8_unorm_srgb}, {FormatKind::bc7_rgba_unorm_srgb},
      vesk_gpu::TextureFormat::astc_format(vesk_gpu::AstcBlock::b6x6, vesk_gpu::AstcChannel::unorm_srgb)};
  for (const vesk_gpu::TextureFormat format : srgb_formats) {
    const vesk_gpu::ClearColor clear = clear_color_for_target(colour, format);
    EXPECT_NEAR(clear.r, 0.21404, 1e-5);
    EXPECT_NEAR(clear.g, -0.21404, 1e-5);
    EXPECT_EQ(clear.b, 1.0);
    EXPECT_EQ(clear.a, 0.25);
  }
  // Without sRGB the components pass through exactly, and even the unorm formats keep the negative
  // green.
  const vesk_gpu::TextureFormat plain_formats[] = {
      {FormatKind::rgba16_float}, {FormatKind::rgba8_unorm},
      vesk_gpu::TextureFormat::astc_format(vesk_gpu::AstcBlock::b6x6, vesk_gpu::AstcChannel::unorm)};
  for (const vesk_gpu::TextureFormat format : plain_formats) {
    const vesk_gpu::ClearColor clear = clear_color_for_target(colour, format);
    EXPECT_EQ(clear.r, 0.5);
    EXPECT_EQ(clear.g, -0.5);
    EXPECT_EQ(clear.b, 1.0);
    EXPECT_EQ(clear.a, 0.25);
  }
}

// Scene texels in linear light, drawn over a whole 3 × 1 target: encoded by the shader into
// Rgba8Unorm, or by the target's own encoding into Rgba8UnormSrgb. Either way opaque.
TEST(SceneViewportPixels, EncodingClampingAndOpacity) {
  const auto& made = shared_context(Backend::vulkan);
  // This check has to precede the double dereference below, which unwraps first the result and
  // then the pointer it holds.
  VESK_END_TEST_WITHOUT(made);
  const GpuContext& context = **made;
  const std::vector<Texel> scene_texels = {
      {0.5f, 0.5f, 0.5f, 1.0f},
      {0.5f, 0.0f, 1.0f, 0.0f},    // alpha 0: drawn opaque with its colour
      {2.0f, -1.0f, 0.25f, 0.5f},  // clamped to 1 and 0 before encoding
  };
  // Linear 0.5 encodes to about 0.7354, or 187.5 of 255, stored as 188. Linear 0.25 encodes to
  // about 0.5371, stored as 137.
  const Texel want_bytes[] = {{188, 188, 188, 255}, {188, 0, 255, 255}, {255, 0, 137, 255}};
  // A half-float source holds 2.0 and -1.0 as given, so the clamping under test happens in the
  // draw and not during upload.
  const auto scene = texture_of(context, c::WGPUTextureFormat::RGBA16Float, 3, 1, scene_texels);
  StubViews views;
  views.add("main", scene);
  struct Case {
    vesk_gpu::TextureFormat format;
    c::WGPUTextureFormat c_format;
    bool encode;
  };
  // Exactly one side encodes in each case. Both together would apply the curve twice, and neither
  // would leave linear values in the bytes.
  const Case cases[] = {{{FormatKind::rgba8_unorm}, c::WGPUTextureFormat::RGBA8Unorm, true},
                        {{FormatKind::rgba8_unorm_srgb}, c::WGPUTextureFormat::RGBA8UnormSrgb, false}};
  for (const Case& test : cases) {
    const auto composite = build(context, test.format, test.encode);
    ASSERT_TRUE(composite) << to_string(composite.error());
    // Source, rectangle and target are all 3 × 1, so each pixel centre falls on a texel centre and
    // filtering cannot mix neighbours.
    auto draw = scene_viewport_bind_group(context.device, *composite, views, "main", {0, 0, 3, 1}, 3, 1);
    ASSERT_TRUE(draw);
    const auto frame = texture_of(context, test.c_format, 3, 1, {}, kSceneTargetUsage);
    // The frame is cleared to transparent black, so an alpha of 255 can come from the draw alone.
    run_viewports(context, *composite, {*draw}, {0, 0, 0, 0}, frame);
    // Raw bytes of either format (texels_of reads an sRGB texture's stored values).
    const std::vector<Texel> texels = texels_of(context, frame, test.c_format, 3, 1);
    ASSERT_EQ(texels.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      Texel want = want_bytes[i];
      for (float& channel : want) channel /= 255.0f;
      // One 8-bit step is allowed, with a little slack for float error: 187.5 lies right at a
      // rounding edge, so 187 and 188 are both acceptable.
      expect_texel_near(texels[i], want, 1.01f / 255, fmt::format("encode {}, texel {}", test.encode, i));
    }
  }
}

TEST(SceneViewportPixels, ThePassClearsAndDrawsEachViewportOnlyInsideItsRectangle) {
  const auto& made = shared_context(Backend::vulkan);
  VESK_END_TEST_WITHOUT(made);
  const GpuContext& context = **made;
  const vesk_math::Srgba clear_colour{0.5f, 0.25f, 1.0f, 1.0f};
  // 0.5 × 255 is 127.5, stored as 128, and 0.25 × 255 is 63.75, stored as 64.
  const Texel cleared{128 / 255.0f, 64 / 255.0f, 1.0f, 1.0f};
  // No viewports: the clear colour, converted for each target, stores the same bytes.
  struct Target {
    vesk_gpu::TextureFormat format;
    c::WGPUTextureFormat c_format;
  };
  const Target targets[] = {{{FormatKind::rgba8_unorm}, c::WGPUTextureFormat::RGBA8Unorm},
                            {{FormatKind::rgba8_unorm_srgb}, c::WGPUTextureFormat::RGBA8UnormSrgb}};
  for (const Target& target : targets) {
    const auto composite = build(context, target.format, !vesk_gpu::is_srgb(target.format));
    ASSERT_TRUE(composite) << to_string(composite.error());
    const auto frame = texture_of(context, target.c_format, 2, 2, {}, kSceneTargetUsage);
    // For the sRGB target 0.5 is first decoded to about 0.214, and the target's own encoding
    // brings it back to 0.5 on store. The plain target takes 0.5 directly.
    run_viewports(context, *composite, {}, clear_color_for_target(clear_colour, target.format), frame);
    for (const Texel& texel : texels_of(context, frame, target.c_format, 2, 2)) {
      expect_texel_near(texel, cleared, 1.01f / 255, "clear");
    }
  }

  // Two viewports on an 8 × 4 frame, the second given partly outside it.
  const auto composite = build(context, {FormatKind::rgba8_unorm}, false);
  ASSERT_TRUE(composite);
  StubViews views;
  // Solid colours make the result independent of filtering when a small texture is stretched. The
  // right one has alpha 0 and must still come out opaque.
  views.add("left", texture_of(context, c::WGPUTextureFormat::RGBA8Unorm, 2, 2, std::vector<Texel>(4, {1, 0, 0, 1})));
  views.add("right", texture_of(context, c::WGPUTextureFormat::RGBA8Unorm, 1, 1, {{0, 1, 0, 0}}));
  auto left = scene_viewport_bind_group(context.device, *composite, views, "left", {0, 0, 3, 2}, 8, 4);
  auto right = scene_viewport_bind_group(context.device, *composite, views, "right", {5, 1, 20, 9}, 8, 4);
  ASSERT_TRUE(left && right);
  // A PixelRect holds two corners, the second one exclusive. Clipping to the 8 × 4 output cuts 20
  // to 8 and 9 to 4 and leaves the first corner alone.
  EXPECT_EQ(right->rect, (PixelRect{5, 1, 8, 4}));
  const auto frame = texture_of(context, c::WGPUTextureFormat::RGBA8Unorm, 8, 4, {}, kSceneTargetUsage);
  run_viewports(context, *composite, {*left, *right}, {0, 0, 1, 1}, frame);
  const std::vector<Texel> texels = texels_of(context, frame, c::WGPUTextureFormat::RGBA8Unorm, 8, 4);
  ASSERT_EQ(texels.size(), 32u);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Left covers 3 × 2 = 6 pixels and right covers 3 × 3 = 9, so the remaining 17 of 32 must
      // show the blue clear colour.
      const Texel want = (x < 3 && y < 2) ? Texel{1, 0, 0, 1} : (x >= 5 && y >= 1) ? Texel{0, 1, 0, 1} : Texel{0, 0, 1, 1};
      // Each expected channel is 0 or 1, which 8 bits store exactly, so the tolerance stays below
      // a single step.
      expect_texel_near(texels[y * 8 + x], want, 0.5f / 255, fmt::format("{}, {}", x, y));
    }
  }
}

class SceneViewportRecorded : public vesk_render_testing::ScriptedNullContext {
 protected:
  // No entry is replaced here; the test works from the calls that the script records.
  void script_entries(vesk_gpu::EntryTable&) override {}
};

TEST_F(SceneViewportRecorded, LabelsClippingAndTheValidationOutcome) {
  if (!set_up()) return;
  const auto composite = build(*context, {FormatKind::rgba8_unorm}, true);
  ASSERT_TRUE(composite) << to_string(composite.error());
  // Comparing with a one-element list checks two things at once: each kind of object is created
  // exactly once, and it carries the label. This has to run before the second build further down,
  // which adds calls to the same record.
  for (const char* entry : {"wgpuDeviceCreateRenderPipeline", "wgpuDeviceCreateBindGroupLayout",
                            "wgpuDeviceCreatePipelineLayout", "wgpuDeviceCreateSampler"}) {
    std::vector<std::string> labels;
    for (const vesk_gpu::RecordedCall& call : script->calls()) {
      if (call.entry == entry) labels.push_back(call.label);
    }
    EXPECT_EQ(labels, std::vector<std::string>{"scene-viewport"}) << entry;
  }

  StubViews views;
  views.add("main", context->device.create_texture(
                        {.label = "scene", .usage = c::texture_usage::TextureBinding, .width = 4, .height = 4}));
  struct Case {
    std::string name;
    PixelRect rect;
    std::optional<PixelRect> clipped;
  };
  // The output is 8 × 4. In the first case the corner (-2, -3) rises to (0, 0) and 100 drops to 8,
  // while 2 is already inside. A rectangle starting at x = 10 has nothing left after clipping.
  const Case cases[] = {
      {"main", {-2, -3, 100, 2}, PixelRect{0, 0, 8, 2}},
      {"main", {1, 1, 3, 3}, PixelRect{1, 1, 3, 3}},
      {"missing", {0, 0, 8, 4}, std::nullopt},
      {"main", {10, 0, 12, 4}, std::nullopt},  // right of the output
      {"main", {3, 3, 3, 4}, std::nullopt},    // no width
      {"Main", {0, 0, 8, 4}, std::nullopt},    // names compare exactly
  };
  for (const Case& test : cases) {
    const auto draw = scene_viewport_bind_group(context->device, *composite, views, test.name, test.rect, 8, 4);
    // Stops the test on a mismatch, so that test.clipped is known to hold a value wherever it is
    // dereferenced below.
    ASSERT_EQ(draw.has_value(), test.clipped.has_value()) << test.name << " " << test.rect.x0;
    if (draw) {
      EXPECT_EQ(draw->rect, *test.clipped);
    }
  }
  // Two of the six cases give a draw. The other four must be turned down before a bind group is
  // created.
  EXPECT_EQ(script->count("wgpuDeviceCreateBindGroup"), 2u);

  // A depth format cannot be a colour target: the build fails as a validation fault.
  const auto broken = build(*context, {FormatKind::depth24_plus}, false);
  ASSERT_FALSE(broken);
  // The error is a variant inside a variant, and std::get throws on the wrong alternative, so the
  // outer kind is asserted before the inner one is examined.
  ASSERT_TRUE(std::holds_alternative<GpuFault>(broken.error())) << to_string(broken.error());
  EXPECT_TRUE(std::holds_alternative<Validation>(std::get<GpuFault>(broken.error()))) << to_string(broken.error());
}


// The pass's commands on the Null device (render_pass_log.h).
class SceneViewportsCommands : public vesk_render_testing::ScriptedNullContext {
 protected:
  void script_entries(vesk_gpu::EntryTable& scripted) override { vesk_render_testing::RenderPassLog::install(scripted); }
  // The log is static and outlives the fixture, so it is emptied here to keep commands and group
  // names out of the next test.
  void TearDown() override { vesk_render_testing::RenderPassLog::reset(); }
};

TEST_F(SceneViewportsCommands, OneRecordPerViewInOrderWithTheCallersOperations) {
  if (!set_up()) return;
  using Log = vesk_render_testing::RenderPassLog;
  const auto composite = build(*context, {FormatKind::rgba8_unorm}, true);
  ASSERT_TRUE(composite) << to_string(composite.error());
  StubViews views;
  for (const char* name : {"left", "right"}) {
    views.add(name, context->device.create_texture(
                        {.label = "scene", .usage = c::texture_usage::TextureBinding, .width = 4, .height = 4}));
  }
  // Binds a named view and registers the raw bind group handle under that name, which lets the log
  // print "group 0 left" in place of a pointer.
  const auto bound = [&](const char* name, PixelRect rect) {
    std::optional<SceneViewportDraw> draw =
        scene_viewport_bind_group(context->device, *composite, views, name, rect, 400, 300);
    EXPECT_TRUE(draw) << name;
    // ASSERT macros return void and cannot be used in a lambda with a result, so a failure is
    // noted above and an empty draw is returned.
    if (!draw) return SceneViewportDraw{};
    Log::group_names[draw->bind_group.get()] = name;
    return *draw;
  };
  struct Case {
    std::string what;
    std::vector<std::pair<const char*, PixelRect>> views;
    SceneViewportsTargetOps ops;
    std::vector<std::string> commands;
  };
  // The corners (100, 50) and (300, 250) become an origin and a size, "100 50 200 200", followed
  // by the depth range 0 to 1. Each view is one instance of three vertices. An empty clear means
  // the target is loaded, so earlier contents survive.
  const Case cases[] = {
      {"one record",
       {{"left", {100, 50, 300, 250}}},
       {.clear = vesk_gpu::ClearColor{0, 0, 0, 1}, .store = true},
       {"begin scene-viewports clear(0, 0, 0, 1) store", "viewport 100 50 200 200 0 1", "group 0 left",
        "draw 3 1", "end"}},
      {"two views, in the order given",
       {{"right", {200, 0, 400, 300}}, {"left", {0, 0, 200, 300}}},
       {.clear = std::nullopt, .store = true},
       {"begin scene-viewports load store", "viewport 200 0 200 300 0 1", "group 0 right", "draw 3 1",
        "viewport 0 0 200 300 0 1", "group 0 left", "draw 3 1", "end"}},
      {"no views: the target is still loaded and stored",
       {},
       {.clear = std::nullopt, .store = true},
       {"begin scene-viewports load store", "end"}},
  };
  // The size matches the 400 × 300 output that bound clips against, which keeps the viewports
  // inside the attachment.
  const auto frame = context->device.create_texture(
      {.label = "frame", .usage = c::texture_usage::RenderAttachment, .width = 400, .height = 300});
  for (const Case& test : cases) {
    std::vector<SceneViewportDraw> draws;
    for (const auto& [name, rect] : test.views) draws.push_back(bound(name, rect));
    RenderGraph graph;
    const GraphHandle target = graph.import_frame_target(vesk_gpu::create_view(frame));
    const std::uint32_t pass = add_scene_viewports_pass(
        graph, {.pipeline = composite->pipeline, .viewports = std::move(draws), .target = target, .target_ops = test.ops});
    EXPECT_EQ(graph.passes.at(pass).name, "scene-viewports") << test.what;
    // The pass declares nothing itself: the caller's write is what keeps it in the graph.
    EXPECT_TRUE(graph.passes.at(pass).writes.empty()) << test.what;
    EXPECT_EQ(graph.write(pass, target), (GraphHandle{target.resource, 1})) << test.what;
    // Commands pile up across cases, so they are cleared just before this case is encoded.
    Log::commands.clear();
    vesk_gpu::CommandEncoder encoder = context->device.create_command_encoder("frame");
    TransientPool pool;
    const auto ran = render_graph_compile_execute(std::move(graph), context->device, encoder, pool);
    ASSERT_TRUE(ran) << test.what;
    EXPECT_EQ(ran->passes_run, 1u) << test.what;
    context->device.submit_one(encoder.finish("frame"));
    EXPECT_EQ(Log::commands, test.commands) << test.what;
  }
}

}  // namespace
