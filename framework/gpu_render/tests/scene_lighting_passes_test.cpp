// The light-assign, shadow, atmosphere-table and layer-id passes, read from the recorded calls
// of a scripted Null device: which passes begin, their depth loads, the atlas tiles' viewports
// and the dispatch sizes.
#include "framework/gpu_render/scene_pass/scene_lighting_passes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/gpu/request.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace scene_lighting_passes_test_cases {

using namespace vesk_render;
namespace c = vesk_gpu::c;

// What the scripted entries saw, in order.
struct LightingPassLog {
  // The scripted entries are plain functions without an object to hold state, so the log is static
  // and outlives each test. Only passes with a depth attachment add a load here, so an index in
  // this list is not a pass number.
  static inline std::vector<c::WGPULoadOp> depth_loads;
  static inline std::vector<std::array<float, 4>> viewports;
  static inline std::vector<std::uint32_t> dispatches;

  // Notes the depth load, then forwards to the real entry, so the caller gets a working pass
  // encoder and later calls on it behave as usual.
  static c::WGPURenderPassEncoder begin(c::WGPUCommandEncoder encoder, const c::WGPURenderPassDescriptor* d) {
    if (d->depthStencilAttachment != nullptr) {
      depth_loads.push_back(static_cast<const c::WGPURenderPassDepthStencilAttachment*>(d->depthStencilAttachment)->depthLoadOp);
    }
    return vesk_gpu::ScriptedTable::active().real().command_encoder_begin_render_pass(encoder, d);
  }
  static void viewport(c::WGPURenderPassEncoder pass, float x, float y, float w, float h, float lo, float hi) {
    // The depth range is forwarded but not logged; the tests compare only the rectangle.
    viewports.push_back({x, y, w, h});
    vesk_gpu::ScriptedTable::active().real().render_pass_set_viewport(pass, x, y, w, h, lo, hi);
  }
  static void dispatch(c::WGPUComputePassEncoder pass, std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    // Only the x count is logged; y and z go through unrecorded.
    dispatches.push_back(x);
    vesk_gpu::ScriptedTable::active().real().compute_pass_dispatch_workgroups(pass, x, y, z);
  }
};

class LightingPasses : public vesk_render_testing::ScriptedNullContext {
 protected:
  // Empties the static log first, since entries from an earlier test would otherwise still be in
  // it, then replaces just the three entries the log listens to.
  void script_entries(vesk_gpu::EntryTable& scripted) override {
    LightingPassLog::depth_loads.clear();
    LightingPassLog::viewports.clear();
    LightingPassLog::dispatches.clear();
    scripted.command_encoder_begin_render_pass = LightingPassLog::begin;
    scripted.render_pass_set_viewport = LightingPassLog::viewport;
    scripted.compute_pass_dispatch_workgroups = LightingPassLog::dispatch;
  }
  // Collects the labels of render and compute passes in the order they began, ignoring other
  // calls. Passing the call count taken before recording as from keeps set-up work out of the
  // list.
  std::vector<std::string> passes_since(std::size_t from) const {
    std::vector<std::string> labels;
    const auto calls = script->calls();
    for (std::size_t i = from; i < calls.size(); ++i) {
      if (calls[i].entry == "wgpuCommandEncoderBeginRenderPass" || calls[i].entry == "wgpuCommandEncoderBeginComputePass") {
        labels.push_back(calls[i].label);
      }
    }
    return labels;
  }
  vesk_gpu::TextureViewHandle depth_view(std::uint32_t edge) {
    auto texture = context->device.create_texture(
        {"depth", c::texture_usage::RenderAttachment, edge, edge, c::WGPUTextureFormat::Depth32Float, 1, 1, 1});
    return vesk_gpu::create_view(texture);
  }
};

TEST_F(LightingPasses, CascadesByFlagAndLocalViewsInTheirTiles) {
  if (!set_up()) return;
  const std::vector<vesk_gpu::TextureViewHandle> layers = {depth_view(64), depth_view(64)};
  // Runs parallel to layers: cascade 0 is to be rendered, cascade 1 is skipped.
  const std::vector<std::uint8_t> flags = {1, 0};
  std::vector<LocalShadow> locals(2);
  // The two numbers are a tile's origin in the atlas. With 32-pixel tiles in a 64-pixel atlas, the
  // three views take three of the four tiles.
  locals[0].views = {{{}, 0, 0}, {{}, 32, 0}};
  locals[1].views = {{{}, 0, 32}};
  std::atomic<std::uint32_t> counter = 0;
  ShadowPassTargets targets{layers, flags, depth_view(64), true, 32, locals, &counter};
  std::vector<std::uint32_t> culled, drawn;
  // Starts false so that the last expectation proves the recording set it.
  bool rendered = false;
  const std::size_t from = script->calls().size();
  auto encoder = context->device.create_command_encoder("shadows");
  record_shadow_passes(
      encoder, targets, [&](vesk_gpu::CommandEncoder&, std::uint32_t view) { culled.push_back(view); },
      [&](vesk_gpu::RenderPass&, std::uint32_t view) { drawn.push_back(view); }, rendered);
  context->device.submit_one(encoder.finish("shadows"));
  EXPECT_EQ(passes_since(from), (std::vector<std::string>{"scene-shadow-cascade", "scene-shadow-local",
                                                          "scene-shadow-local", "scene-shadow-local"}));
  // A clear covers the whole attachment whatever the viewport is. The local views share one atlas,
  // so a clear by the second or third would wipe the tiles drawn before it; the cascade has a
  // layer of its own.
  EXPECT_EQ(LightingPassLog::depth_loads,
            (std::vector<c::WGPULoadOp>{c::WGPULoadOp::Clear, c::WGPULoadOp::Clear, c::WGPULoadOp::Load,
                                        c::WGPULoadOp::Load}))
      << "the cascade and the first local view clear";
  // Three rectangles for four passes: the cascade sets no viewport, and each local view sets its
  // tile's.
  EXPECT_EQ(LightingPassLog::viewports,
            (std::vector<std::array<float, 4>>{{0, 0, 32, 32}, {32, 0, 32, 32}, {0, 32, 32, 32}}));
  EXPECT_EQ(script->count("wgpuRenderPassEncoderSetScissorRect"), 3u);
  // Local views are numbered after all cascade layers, including skipped ones. Cascade 1 therefore
  // leaves a gap at 1, and the first local view is 2 + 0 = 2.
  EXPECT_EQ(drawn, (std::vector<std::uint32_t>{0, 2, 3, 4})) << "local view e draws view 2 + e";
  // Culling runs for the same views in the same order, so none is spent on the skipped cascade.
  EXPECT_EQ(culled, drawn);
  // One cascade plus three local views.
  EXPECT_EQ(counter.load(), 4u);
  EXPECT_TRUE(rendered);
}

TEST_F(LightingPasses, LightAssignAtmosphereTablesAndLayerIdClear) {
  if (!set_up()) return;
  SceneShaderConfig config;
  config.clustered = true;
  auto lights = vesk_gpu::block_on(
      build_scene_lights(device_pipeline_cache(*context), context->device, context->limits.device, config));
  ASSERT_TRUE(lights) << to_string(lights.error());
  auto luts = vesk_gpu::block_on(build_atmosphere_luts(device_pipeline_cache(*context), context->device, config));
  ASSERT_TRUE(luts) << to_string(luts.error());
  auto layer_id = context->device.create_texture(
      {"layer-id", c::texture_usage::RenderAttachment, 8, 8, c::WGPUTextureFormat::R8Unorm, 1, 1, 1});

  const std::size_t from = script->calls().size();
  auto encoder = context->device.create_command_encoder("lighting");
  // The last argument switches the pass off. The call must then begin no pass, which the single
  // cluster-assign label below confirms.
  EXPECT_FALSE(record_light_assign(encoder, *lights, true)) << "switched off";
  EXPECT_TRUE(record_light_assign(encoder, *lights, false));
  // The return value is the number of tables drawn: three with both switches, one with the first
  // alone, none for a froxel switch. Together they make the four atmosphere-lut passes below.
  EXPECT_EQ(record_atmosphere_luts(encoder, atmosphere_switch_luts | atmosphere_switch_all_luts, *luts), 3u);
  EXPECT_EQ(record_atmosphere_luts(encoder, atmosphere_switch_luts, *luts), 1u);
  EXPECT_EQ(record_atmosphere_luts(encoder, atmosphere_switch_froxels, *luts), 0u);
  record_layer_id_clear(encoder, vesk_gpu::create_view(layer_id));
  context->device.submit_one(encoder.finish("lighting"));
  EXPECT_EQ(passes_since(from), (std::vector<std::string>{"cluster-assign", "atmosphere-lut", "atmosphere-lut",
                                                          "atmosphere-lut", "atmosphere-lut", "layer-id-clear"}));
  // 54 × 64 is 3456, the number of froxels in the grid. A single entry also shows that the
  // switched-off call dispatched nothing.
  EXPECT_EQ(LightingPassLog::dispatches, (std::vector<std::uint32_t>{54}));
  // One draw for each of the four table passes; the layer-id pass does its work through its clear
  // and draws nothing.
  EXPECT_EQ(script->count("wgpuRenderPassEncoderDraw"), 4u);
}

TEST_F(LightingPasses, FroxelSlicesCopyEachButTheLastForward) {
  if (!set_up()) return;
  constexpr std::uint32_t slices = 3;
  // Each slice is rendered into and then copied from, so the volume needs both usages; previous is
  // only ever a copy destination here.
  auto volume = context->device.create_texture({"volume", c::texture_usage::RenderAttachment | c::texture_usage::CopySrc,
                                                8, 4, c::WGPUTextureFormat::RGBA8Unorm, 1, 1, slices});
  auto previous = context->device.create_texture(
      {"previous", c::texture_usage::CopyDst, 8, 4, c::WGPUTextureFormat::RGBA8Unorm, 1, 1, 1});
  std::vector<vesk_gpu::TextureViewHandle> views;
  for (std::uint32_t i = 0; i < slices; ++i) {
    // Each view exposes a single layer as a 2D image, so a pass on views[i] writes slice i and no
    // other.
    views.push_back(vesk_gpu::create_view(volume, {.dimension = vesk_gpu::ViewDimension::d2, .base_array_layer = i,
                                                   .array_layer_count = 1}));
  }
  std::vector<std::uint32_t> drawn;
  const std::size_t from = script->calls().size();
  auto encoder = context->device.create_command_encoder("froxels");
  record_froxel_slices(encoder, {views, volume, previous, 8, 4},
                       [&](vesk_gpu::RenderPass&, std::uint32_t slice) { drawn.push_back(slice); });
  context->device.submit_one(encoder.finish("froxels"));
  EXPECT_EQ(passes_since(from), std::vector<std::string>(slices, "froxel-slice"));
  EXPECT_EQ(drawn, (std::vector<std::uint32_t>{0, 1, 2}));
  // Slice 0 is copied for slice 1 and slice 1 for slice 2. The last has no successor, so three
  // slices need two copies.
  EXPECT_EQ(script->count("wgpuCommandEncoderCopyTextureToTexture"), slices - 1);
  vesk_gpu::BindGroupHandle no_albedo;
  // The statement runs in a child process, so this test's device is unaffected by the abort. The
  // null albedo group must end the process with a message containing bind_albedo.
  EXPECT_DEATH(
      {
        auto death = context->device.create_command_encoder("froxels");
        vesk_gpu::RenderPass pass = death.begin_render_pass("froxel-slice", views[0], {});
        draw_froxel_slice(pass, {}, &no_albedo, 0, {}, {});
      },
      "bind_albedo");
}

}  // namespace scene_lighting_passes_test_cases
