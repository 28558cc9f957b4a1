/*
 * Tests the pass that lays a UI layer over a frame, from its pipeline requests to the pixels it
 * leaves. Two flags fixed at build time, premultiplied target and sRGB decode, shape four
 * pipelines, and the variant index picks among them by layer alpha and by blending or copying. The
 * requests are checked as plain data, the pixels on a Vulkan device by drawing handmade texels and
 * reading the target back, and the names, labels and draw counts on a Null device that records its
 * calls. The tests that draw first build a composite, then make their textures, submit, and only
 * then read back.
 */
#include "framework/gpu_render/ui_composite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "framework/gpu/scripted_table.h"
#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/texel_io.h"
#include "framework/gpu_render/ui_composite_pass.h"

namespace {

using namespace vesk_render;
using vesk_gpu::Backend;
namespace c = vesk_gpu::c;
using vesk_render_testing::expect_texel_near;
using vesk_render_testing::rgba16f;
using vesk_render_testing::rgba8;
using vesk_render_testing::shared_context;
using vesk_render_testing::Texel;
using vesk_render_testing::texels_of;
using vesk_render_testing::texture_of;

// Usage that a texture needs before a render pass may write to it; the sampled layers are made
// without it.
constexpr c::WGPUFlags kUiTargetUsage = c::texture_usage::RenderAttachment;

// Builds the composite and waits for it. A failed build is recorded as a test failure and gives an
// empty composite, so callers test its layout before they draw. EXPECT is used because the ASSERT
// macros can't return from a function that has a result.
UiComposite build_composite(const GpuContext& context, vesk_gpu::TextureFormat format, bool target_premultiplied,
                  bool decode_srgb) {
  auto made = vesk_gpu::block_on(
      ui_composite_new(device_pipeline_cache(context), context.device, format, target_premultiplied, decode_srgb));
  EXPECT_TRUE(made) << (made ? "" : to_string(made.error()));
  return made ? *std::move(made) : UiComposite{};
}

// The variant index is two bits: 2 and 3 take a premultiplied layer, 0 and 1 a straight one; even
// variants blend over the target, odd ones overwrite it.
TEST(UiCompositeVariants, DefinesAndBlendsFollowTheVariantTable) {
  using F = c::WGPUBlendFactor;
  // Straight colour still has to be weighted by its alpha, so the source factor is SrcAlpha;
  // premultiplied colour already carries that weight and uses One.
  const vesk_gpu::BlendComponent straight_over{F::SrcAlpha, F::OneMinusSrcAlpha};
  const vesk_gpu::BlendComponent premultiplied_over{F::One, F::OneMinusSrcAlpha};
  const vesk_gpu::BlendComponent copy{F::One, F::Zero};
  for (bool target_premultiplied : {false, true}) {
    for (bool decode : {false, true}) {
      for (std::uint32_t variant = 0; variant < 4; ++variant) {
        const std::string where = fmt::format("variant {}, target premultiplied {}, decode {}", variant,
                                              target_premultiplied, decode);
        const RenderPipelineRequest request = ui_composite_request(variant, rgba8, target_premultiplied, decode, {});
        const bool premultiplied = variant >= 2;
        ShaderDefs want;
        if (premultiplied) want = want.with("PREMULTIPLIED");
        // Decoding is asked for only with a premultiplied layer, so variants 0 and 1 have the same
        // defines whether decode is on or off.
        if (premultiplied && decode) want = want.with("DECODE_SRGB");
        if (target_premultiplied) want = want.with("TARGET_PREMULTIPLIED");
        EXPECT_EQ(request.key.defines, want) << where;
        EXPECT_EQ(request.key.variant, variant) << where;
        EXPECT_EQ(request.key.label, "ui-composite") << where;
        EXPECT_EQ(request.key.color_formats, std::vector{rgba8}) << where;
        EXPECT_EQ(request.vertex_entry, "vs_fullscreen") << where;
        EXPECT_FALSE(request.depth_stencil) << where;
        ASSERT_EQ(request.targets.size(), 1u);
        ASSERT_TRUE(request.targets[0] && request.targets[0]->blend) << where;
        const vesk_gpu::BlendState& blend = *request.targets[0]->blend;
        const bool over = variant % 2 == 0;
        EXPECT_EQ(blend.color, over ? (target_premultiplied ? premultiplied_over : straight_over) : copy) << where;
        // Alpha takes One as its source factor even for a straight target. With SrcAlpha it would
        // be multiplied by itself, and a layer alpha of 0.5 over an empty target would leave 0.25.
        EXPECT_EQ(blend.alpha, over ? premultiplied_over : copy) << where;
        EXPECT_EQ(request.targets[0]->write_mask, c::color_write_mask::All) << where;
      }
    }
  }
}

// Looks up each variant by a key computed afresh from its request. Finding the very same pipeline
// object shows that request and build agree on the key and that the composite shares its pipelines
// with the cache.
TEST(UiCompositeVariants, TheBuildStoresTheFourVariantsUnderTheirKeys) {
  const auto& made = shared_context(Backend::vulkan);
  VESK_END_TEST_WITHOUT(made);
  const GpuContext& context = **made;
  const UiComposite composite = build_composite(context, rgba16f, false, true);
  ASSERT_TRUE(composite.layout && composite.sampler);
  for (std::uint32_t variant = 0; variant < 4; ++variant) {
    const auto stored =
        device_pipeline_cache(context)->find(render_pipeline_key(ui_composite_request(variant, rgba16f, false, true, {})));
    ASSERT_TRUE(stored) << variant;
    EXPECT_EQ(stored->get(), composite.pipelines[variant].get()) << variant;
  }
}

// Draws `pipeline` once over the whole target, binding `layer`; the target keeps its content
// (loaded), so a copy variant shows what it overwrites.
void draw_over_loaded(const GpuContext& context, const UiComposite& composite, std::uint32_t variant,
                      const vesk_gpu::TextureHandle& layer, const vesk_gpu::TextureHandle& target) {
  // Binding 0 is the layer and binding 1 the sampler; the numbers have to match the composite's
  // bind group layout.
  const vesk_gpu::BindEntry entries[] = {{0, vesk_gpu::create_view(layer)}, {1, composite.sampler}};
  const auto group = create_bind_group_from_entries(context.device, "ui-composite", composite.layout, entries);
  vesk_gpu::CommandEncoder encoder = context.device.create_command_encoder("composite-test");
  {
    // An absent clear value means that the attachment is loaded. The inner block ends the pass's
    // scope before finish, since an encoder can't be finished while a pass is still open on it.
    const vesk_gpu::ColorAttachment colours[] = {{.view = vesk_gpu::create_view(target), .clear = std::nullopt}};
    vesk_gpu::RenderPass pass = begin_render_pass_labelled(encoder, "ui-composite", colours, std::nullopt);
    pass.set_pipeline(composite.pipelines[variant]);
    pass.set_bind_group(0, group);
    // Three vertices without a vertex buffer: one triangle that covers the target, so each of its
    // texels is shaded once.
    pass.draw(3);
  }
  context.device.submit_one(encoder.finish("composite-test"));
}

// One layer of handmade texels, composited by each variant into a linear target that holds
// `backdrop` in every texel.
TEST(UiCompositePixels, HandmadeLayerTexelsTable) {
  const auto& made = shared_context(Backend::vulkan);
  VESK_END_TEST_WITHOUT(made);
  const GpuContext& context = **made;
  const std::vector<Texel> layer_texels = {
      {0.5f, 0.5f, 0.5f, 0.0f},   // premultiplied, alpha 0
      {0.3f, 0.3f, 0.3f, -0.5f},  // premultiplied, negative alpha
      {0.9f, 0.4f, 0.2f, 0.5f},   // red above its alpha
      {0.5f, 0.5f, 0.5f, 1.0f},   // stored sRGB 0.5, opaque
  };
  // Three different channels show a swapped or skipped channel at once, and alpha 1 keeps the
  // result of blending over opaque.
  const Texel backdrop{0.25f, 0.5f, 0.75f, 1.0f};
  const float dec_half = 0.2140f;  // the sRGB decode of 0.5
  struct Case {
    bool target_premultiplied;
    bool decode;
    std::uint32_t variant;
    std::vector<Texel> written;
  };
  // The third texel in the first case: 0.9, 0.4 and 0.2 divided by alpha 0.5 give 1.8, 0.8 and
  // 0.4, and 1.8 is clamped to 1. With decode on, 0.8 becomes 0.6038 and 0.4 becomes 0.1329; a
  // premultiplied target then halves them. Blended over the backdrop, red is 1.0 * 0.5 + 0.25 *
  // 0.5 = 0.625. Alpha of 0 or below gives transparent black, so nothing is divided by it.
  const std::vector<Case> cases = {
      {false, false, 3, {{0, 0, 0, 0}, {0, 0, 0, 0}, {1.0f, 0.8f, 0.4f, 0.5f}, {0.5f, 0.5f, 0.5f, 1}}},
      {true, false, 3, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0.5f, 0.4f, 0.2f, 0.5f}, {0.5f, 0.5f, 0.5f, 1}}},
      {false, true, 3, {{0, 0, 0, 0}, {0, 0, 0, 0}, {1.0f, 0.6038f, 0.1329f, 0.5f}, {dec_half, dec_half, dec_half, 1}}},
      {true, true, 3, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0.5f, 0.3019f, 0.0665f, 0.5f}, {dec_half, dec_half, dec_half, 1}}},
      // Over: transparent texels keep the backdrop, the half-covered one mixes, the opaque one replaces.
      {false, false, 2, {backdrop, backdrop, {0.625f, 0.65f, 0.575f, 1.0f}, {0.5f, 0.5f, 0.5f, 1}}},
      {true, true, 2, {backdrop, backdrop, {0.625f, 0.5519f, 0.4415f, 1.0f}, {dec_half, dec_half, dec_half, 1}}},
      // Straight copies pass the texels through, never decoded, also into a premultiplied target
      // where the straight colour is multiplied by its alpha.
      {false, true, 1, layer_texels},
      {true, true, 1, {{0, 0, 0, 0}, {-0.15f, -0.15f, -0.15f, -0.5f}, {0.45f, 0.2f, 0.1f, 0.5f}, {0.5f, 0.5f, 0.5f, 1}}},
  };
  // One layer serves all cases, as drawing only samples it; half floats let it hold the negative
  // alpha, which an 8-bit unorm format would clamp to 0.
  const auto layer = texture_of(context, c::WGPUTextureFormat::RGBA16Float, 4, 1, layer_texels);
  for (const Case& test : cases) {
    const std::string where =
        fmt::format("variant {}, target premultiplied {}, decode {}", test.variant, test.target_premultiplied,
                    test.decode);
    // Both flags go into the shader defines and blend states, so each case builds its own
    // composite.
    const UiComposite composite = build_composite(context, rgba16f, test.target_premultiplied, test.decode);
    // The failed build has already been reported, so the remaining cases can still run.
    if (!composite.layout) continue;
    // A new target for each case, since the pass loads what is there and would otherwise blend
    // over the previous case's result.
    const auto target = texture_of(context, c::WGPUTextureFormat::RGBA16Float, 4, 1,
                                   std::vector<Texel>(4, backdrop), kUiTargetUsage);
    draw_over_loaded(context, composite, test.variant, layer, target);
    const std::vector<Texel> written = texels_of(context, target, c::WGPUTextureFormat::RGBA16Float, 4, 1);
    ASSERT_EQ(written.size(), 4u) << where;
    for (std::size_t i = 0; i < 4; ++i) {
      // The tolerance of 0.004 takes in half-float rounding and expected values written with four
      // digits.
      expect_texel_near(written[i], test.written[i], 4e-3f, fmt::format("{}, texel {}", where, i));
    }
  }
}

// The frame target 12 × 10 in red; the layer's left half transparent, its right half opaque grey.
class UiCompositePassOnLavapipe : public ::testing::Test {
 protected:
  // Leaves context null when no Vulkan context is to be had, which is why each test on this
  // fixture checks it before drawing.
  void SetUp() override {
    const auto& made = shared_context(Backend::vulkan);
    VESK_END_TEST_WITHOUT(made);
    context = made->get();
    composite = build_composite(*context, rgba8, false, false);
    std::vector<Texel> layer_texels;
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) {
        // The split at half the width shows both where the layer lands and whether it is
        // stretched: 0.5 is stored as 128 of 255 in 8 bits.
        layer_texels.push_back(x < width / 2 ? Texel{0, 0, 0, 0} : Texel{0.5f, 0.5f, 0.5f, 1.0f});
      }
    }
    layer = texture_of(*context, c::WGPUTextureFormat::RGBA8Unorm, width, height, layer_texels);
  }
  // One pass onto a fresh red frame; the frame's texels after it.
  std::vector<Texel> run(bool premultiplied, bool clear, const UiCompositePlacement& placement) {
    const vesk_gpu::TextureHandle frame = texture_of(*context, c::WGPUTextureFormat::RGBA8Unorm, width, height,
                                                     std::vector<Texel>(width * height, red), kUiTargetUsage);
    RenderGraph graph;
    const GraphHandle target = graph.import_frame_target(vesk_gpu::create_view(frame));
    const GraphHandle written =
        add_ui_composite_pass(composite, graph, vesk_gpu::create_view(layer), premultiplied, target, clear, placement);
    // Writing gives a new handle to the same resource at version 1. Later passes must use that
    // handle to be ordered after this one.
    EXPECT_EQ(written, (GraphHandle{target.resource, 1}));
    vesk_gpu::CommandEncoder encoder = context->device.create_command_encoder("frame");
    TransientPool pool;
    const auto stats = render_graph_compile_execute(std::move(graph), context->device, encoder, pool);
    // Exactly one pass must run; a graph that dropped it would leave the frame red, which part of
    // the tests expects anyway.
    EXPECT_TRUE(stats && stats->passes_run == 1);
    context->device.submit_one(encoder.finish("frame"));
    return texels_of(*context, frame, c::WGPUTextureFormat::RGBA8Unorm, width, height);
  }

  static constexpr std::uint32_t width = 12;
  static constexpr std::uint32_t height = 10;
  static constexpr Texel red{1, 0, 0, 1};
  const GpuContext* context = nullptr;
  UiComposite composite;
  vesk_gpu::TextureHandle layer;
};

TEST_F(UiCompositePassOnLavapipe, ClearingCopiesTheLayerAndDrawingOverKeepsTheFrame) {
  if (context == nullptr) return;
  const Texel grey{128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1};
  for (bool clear : {true, false}) {
    // The empty placement stands for the whole frame.
    const std::vector<Texel> texels = run(true, clear, {});
    ASSERT_EQ(texels.size(), std::size_t{width} * height);
    for (std::uint32_t i = 0; i < width * height; ++i) {
      const bool left = i % width < width / 2;
      // The transparent half tells the two modes apart: clearing leaves transparent black there,
      // drawing over leaves the red frame. The opaque half is grey either way.
      const Texel want = left ? (clear ? Texel{0, 0, 0, 0} : red) : grey;
      // Half of one 8-bit step, so a texel that is off by a single step fails.
      expect_texel_near(texels[i], want, 0.5f / 255, fmt::format("clear {}, texel {}", clear, i));
    }
  }
}

TEST_F(UiCompositePassOnLavapipe, TheOverlayDrawsTheWholeLayerIntoItsRectangle) {
  if (context == nullptr) return;
  const UiCompositePlacement placement = overlay_placement(width, height);
  ASSERT_EQ(placement, (UiCompositePlacement{1, 8, 8, 12, 10}));
  // Straight alpha, drawn over: the layer squeezed into 4 × 2 pixels, its left half transparent.
  const std::vector<Texel> texels = run(false, false, placement);
  ASSERT_EQ(texels.size(), std::size_t{width} * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // The rectangle spans columns 8 to 11 and rows 8 and 9. The layer's 12 columns shrink to 4,
      // so its transparent half takes columns 8 and 9 and the grey starts at 10.
      const bool grey = y >= 8 && x >= 10;
      const Texel want = grey ? Texel{128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1} : red;
      expect_texel_near(texels[y * width + x], want, 0.5f / 255, fmt::format("{}, {}", x, y));
    }
  }
}

// The rectangle starts at (8, 8) and measures 240k x 162k, cut to the frame. k is the frame height
// divided by 540, rounded down and kept within 1 to 4: at 1080 rows k is 2, so it ends at 8 + 480
// = 488 and 8 + 324 = 332.
TEST(UiCompositePlacementRule, OverlayRectangles) {
  struct Case {
    std::uint32_t width, height;
    UiCompositePlacement placement;
  };
  const Case cases[] = {
      {1920, 1080, {1, 8, 8, 488, 332}},  // k = 2
      {3000, 2400, {1, 8, 8, 968, 656}},  // k = 4 (2400 / 540 = 4)
      {8000, 6000, {1, 8, 8, 968, 656}},  // k capped at 4
      {200, 100, {1, 8, 8, 200, 100}},    // k = 1, cut to the frame
      {1000, 539, {1, 8, 8, 248, 170}},   // just below 540 rows: k = 1
  };
  for (const Case& test : cases) {
    EXPECT_EQ(overlay_placement(test.width, test.height), test.placement) << test.width << " x " << test.height;
  }
}

// What the pass hands the library, on the Null device through the scripted table.
class UiCompositePassRecorded : public vesk_render_testing::ScriptedNullContext {
 protected:
  // Nothing is overridden, so the table only records the calls.
  void script_entries(vesk_gpu::EntryTable&) override {}
};

TEST_F(UiCompositePassRecorded, PassNamesLabelsAndDeclaredAccess) {
  if (!set_up()) return;
  const UiComposite composite = build_composite(*context, rgba8, false, false);
  ASSERT_TRUE(composite.layout);
  // Counted before any frame is drawn, so only the build's own pipelines are in the record.
  std::size_t pipelines = 0;
  for (const vesk_gpu::RecordedCall& call : script->calls()) {
    if (call.entry == "wgpuDeviceCreateRenderPipeline") {
      ++pipelines;
      EXPECT_EQ(call.label, "ui-composite");
    }
  }
  EXPECT_EQ(pipelines, 4u);

  // A frame of 4 × 4 pixels: the overlay's rectangle starts at (8, 8) and is empty.
  const auto frame = context->device.create_texture(
      {.label = "frame", .usage = kUiTargetUsage | c::texture_usage::CopySrc, .width = 4, .height = 4});
  const auto layer = context->device.create_texture(
      {.label = "layer", .usage = c::texture_usage::TextureBinding, .width = 4, .height = 4});
  RenderGraph graph;
  const GraphHandle target = graph.import_frame_target(vesk_gpu::create_view(frame));
  const GraphHandle whole = add_ui_composite_pass(composite, graph, vesk_gpu::create_view(layer), true, target, true);
  const UiCompositePlacement overlay = overlay_placement(4, 4);
  // The end (4, 4) lies before the start (8, 8), so the pass has to notice the empty rectangle
  // itself.
  EXPECT_EQ(overlay, (UiCompositePlacement{1, 8, 8, 4, 4}));
  // The second pass writes the version the first returned, which chains them in that order.
  add_ui_composite_pass(composite, graph, vesk_gpu::create_view(layer), false, whole, false, overlay);
  ASSERT_EQ(graph.passes.size(), 2u);
  EXPECT_EQ(graph.passes[0].name, "ui-composite");
  EXPECT_EQ(graph.passes[1].name, "overlay");
  for (const GraphPass& pass : graph.passes) {
    // The layer comes in as a plain view, not as a graph handle, so the graph sees no read; its
    // contents have to be ready before the graph runs.
    EXPECT_TRUE(pass.reads.empty()) << pass.name;
    EXPECT_EQ(pass.writes.size(), 1u) << pass.name;
  }

  // The scope is opened before encoding and closed after the submit, so validation errors from
  // either are caught.
  context->device.push_error_scope(vesk_gpu::ErrorFilter::validation);
  vesk_gpu::CommandEncoder encoder = context->device.create_command_encoder("frame");
  TransientPool pool;
  const auto stats = render_graph_compile_execute(std::move(graph), context->device, encoder, pool);
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->passes_run, 2u);
  context->device.submit_one(encoder.finish("frame"));
  const auto error = vesk_gpu::block_on(pop_error_scope_boxed(context->device));
  EXPECT_FALSE(error) << error->message;

  std::vector<std::string> passes;
  std::size_t draws = 0;
  for (const vesk_gpu::RecordedCall& call : script->calls()) {
    if (call.entry == "wgpuCommandEncoderBeginRenderPass") passes.push_back(call.label);
    if (call.entry == "wgpuRenderPassEncoderDraw") ++draws;
  }
  // The pass names in the graph differ, but both passes carry the same label on the device. The
  // overlay's pass is still begun even though it draws nothing.
  EXPECT_EQ(passes, (std::vector<std::string>{"ui-composite", "ui-composite"}));
  EXPECT_EQ(draws, 1u);  // the empty overlay rectangle draws nothing
}

}  // namespace
