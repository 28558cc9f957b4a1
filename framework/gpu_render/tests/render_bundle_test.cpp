// The bundle cache and the two sinks behind it: signatures that change with every draw argument,
// the recorder's command list, the cache's frame-by-frame choice between drawing directly,
// building and replaying (on the Null backend, whose passes validate like any other), and on
// lavapipe a replayed bundle whose pixels equal the direct draw's exactly, and a bind group made
// again drawn in place of the bundle that names the old one.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/gpu/scripted_table.h"
#include "framework/gpu_render/mesh_store/mesh_store.h"
#include "framework/gpu_render/readback.h"
#include "framework/gpu_render/render_bundle/bundle_cache.h"
#include "framework/gpu_render/render_bundle/draw_recorder.h"
#include "framework/gpu_render/render_bundle/draw_signature.h"
#include "framework/gpu_render/render_bundle/draw_sink.h"
#include "framework/gpu_render/scene_pass/arena_binding.h"
#include "framework/gpu_render/tests/draw_sink_fake.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
using namespace vesk_render_testing;
namespace c = vesk_gpu::c;
using vesk_gpu::Backend;

constexpr std::uint32_t bundle_side = 8;
constexpr vesk_gpu::TextureFormat bundle_color{vesk_gpu::FormatKind::rgba8_unorm};
constexpr vesk_gpu::TextureFormat bundle_depth{vesk_gpu::FormatKind::depth24_plus};

// Quads moved right by their instance index, coloured by the instance row, depth from the vertex,
// scaled by a uniform read at a dynamic offset (256 bytes per slot).
constexpr const char* bundle_scene_shader = R"(
struct Tint { scale: vec4<f32> };
@group(0) @binding(0) var<uniform> tint: Tint;
struct Out {
  @builtin(position) position: vec4<f32>,
  @location(0) color: vec4<f32>,
};
@vertex
fn vertex_main(@location(0) position: vec3<f32>, @location(1) color: vec4<f32>,
               @builtin(instance_index) instance: u32) -> Out {
  var out: Out;
  out.position = vec4<f32>(position.x + 0.5 * f32(instance), position.y, position.z, 1.0);
  out.color = color * tint.scale;
  return out;
}
@fragment
fn fragment_main(in: Out) -> @location(0) vec4<f32> { return in.color; }
)";

// What one frame's stream draws: the tint slot and the instance count of the first draw.
struct BundleStream {
  std::uint32_t tint_offset = 0;
  std::uint32_t instances = 2;
};

struct BundleRig {
  const GpuContext& gpu;
  vesk_gpu::BufferHandle vertices, instances, indices, arguments, uniforms;
  vesk_gpu::BindGroupLayoutHandle layout;
  vesk_gpu::BindGroupHandle group;
  vesk_gpu::RenderPipelineHandle pipeline;

  explicit BundleRig(const GpuContext& context) : gpu(context) {
    const auto& device = gpu.device;
    // Quad 0 at depth 0.25 over the left half, quad 1 at depth 0.75 over the middle.
    const std::array<float, 24> corners = {-1, -1, 0.25f, 0, -1, 0.25f, 0, 1, 0.25f, -1, 1, 0.25f,
                                           -0.5f, -0.5f, 0.75f, 0.5f, -0.5f, 0.75f, 0.5f, 0.5f, 0.75f, -0.5f, 0.5f, 0.75f};
    const std::array<float, 12> colors = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1};
    const std::array<std::uint16_t, 12> quad_indices = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    // Quad 1 once; quad 1 and quad 0 once each (a multi-draw of two records).
    const std::array<std::uint32_t, 15> records = {6, 1, 6, 0, 0, 6, 1, 6, 0, 0, 6, 1, 0, 0, 0};
    std::array<float, 192> slots{};
    for (int k = 0; k < 4; ++k) slots[k] = 1.0f;
    for (int k = 64; k < 68; ++k) slots[k] = 0.5f;
    for (int k = 128; k < 132; ++k) slots[k] = 0.25f;
    vertices = upload(c::buffer_usage::Vertex, std::as_bytes(std::span(corners)));
    instances = upload(c::buffer_usage::Vertex, std::as_bytes(std::span(colors)));
    indices = upload(c::buffer_usage::Index, std::as_bytes(std::span(quad_indices)));
    arguments = upload(c::buffer_usage::Indirect, std::as_bytes(std::span(records)));
    uniforms = upload(c::buffer_usage::Uniform, std::as_bytes(std::span(slots)));
    layout = device.create_bind_group_layout({"bundle-scene", {{.binding = 0,
                                                                           .visibility = c::shader_stage::Vertex,
                                                                           .kind = vesk_gpu::BindingKind::uniform_buffer,
                                                                           .has_dynamic_offset = true,
                                                                           .min_binding_size = 16}}});
    group = device.create_bind_group({"bundle-scene", layout, {{0, uniforms, 0, 16}}});
    const auto module = device.create_shader_module({"bundle-scene", bundle_scene_shader});
    pipeline = device.create_render_pipeline(
        {.label = "bundle-scene",
         .module = module,
         .vertex_entry_point = "vertex_main",
         .fragment_entry_point = "fragment_main",
         .target_format = c::WGPUTextureFormat::RGBA8Unorm,
         .layout = device.create_pipeline_layout({"bundle-scene", {layout}}),
         .vertex_buffers = {{12, c::WGPUVertexStepMode::Vertex, {{c::WGPUVertexFormat::Float32x3, 0, 0}}},
                            {16, c::WGPUVertexStepMode::Instance, {{c::WGPUVertexFormat::Float32x4, 0, 1}}}},
         .depth_stencil = vesk_gpu::DepthStencilState{.format = bundle_depth,
                                                      .depth_write_enabled = true,
                                                      .depth_compare = c::WGPUCompareFunction::Less}});
  }

  vesk_gpu::BufferHandle upload(c::WGPUFlags usage, std::span<const std::byte> bytes) const {
    auto buffer = gpu.device.create_buffer({"bundle-scene", usage | c::buffer_usage::CopyDst, bytes.size()});
    EXPECT_TRUE(buffer) << buffer.error();
    if (!buffer) return {};
    gpu.device.write_buffer(*buffer, 0, bytes);
    return *buffer;
  }

  // The scene's stream through any sink: a direct draw, one indirect draw and a multi-draw.
  void record(DrawSink& sink, const BundleStream& stream) const {
    sink.set_pipeline(pipeline);
    const std::uint32_t offsets[] = {stream.tint_offset};
    sink.set_bind_group(0, group, offsets);
    sink.set_vertex_buffer(0, vertices, 0, c::WGPU_WHOLE_SIZE);
    sink.set_vertex_buffer(1, instances, 0, c::WGPU_WHOLE_SIZE);
    sink.set_index_buffer(indices, c::WGPUIndexFormat::Uint16, 0, c::WGPU_WHOLE_SIZE);
    sink.draw_indexed({0, 6}, 0, {0, stream.instances});
    sink.draw_indexed_indirect(arguments, 0);
    sink.multi_draw_indexed_indirect(arguments, vesk_gpu::indexed_indirect_record_bytes, 2);
  }

  PassAttachments attachments() const { return {.colors = {bundle_color}, .depth = bundle_depth, .sample_count = 1}; }

  // One frame: a cleared colour and depth target, `draw` into its pass, submitted; the colour
  // bytes when `read` is set. Validation errors fail the test.
  template <class Draw>
  std::vector<std::byte> frame(Draw draw, bool read = false) const {
    const auto& device = gpu.device;
    device.push_error_scope(vesk_gpu::ErrorFilter::validation);
    const auto target = device.create_texture(
        {"bundle-target", c::texture_usage::RenderAttachment | c::texture_usage::CopySrc, bundle_side, bundle_side});
    const auto depth = device.create_texture({"bundle-depth", c::texture_usage::RenderAttachment, bundle_side,
                                              bundle_side, c::WGPUTextureFormat::Depth24Plus});
    auto encoder = device.create_command_encoder("bundle-frame");
    {
      const vesk_gpu::ColorAttachment color{.view = vesk_gpu::create_view(target), .clear = vesk_gpu::ClearColor{0, 0, 0, 1}};
      vesk_gpu::RenderPass pass = encoder.begin_render_pass(
          "bundle-frame", std::span(&color, 1), vesk_gpu::DepthAttachment{.view = vesk_gpu::create_view(depth), .clear = 1.0f});
      draw(pass);
    }
    device.submit_one(encoder.finish("bundle-frame"));
    auto popped = vesk_gpu::block_on(device.pop_error_scope());
    EXPECT_TRUE(popped && !popped->has_value()) << (popped && popped->has_value() ? (*popped)->message : "");
    if (!read) return {};
    auto pending = gpu_readback_copy(gpu, target);
    EXPECT_TRUE(pending);
    if (!pending) return {};
    auto bytes = wait_for_readback(*pending);
    EXPECT_TRUE(bytes);
    return bytes ? *bytes : std::vector<std::byte>{};
  }
};

// Which sink a recorder was handed.
std::string bundle_sink_kind(DrawSink& sink) {
  if (dynamic_cast<RenderPassSink*>(&sink) != nullptr) return "pass";
  if (dynamic_cast<DrawSignature*>(&sink) != nullptr) return "signature";
  if (dynamic_cast<DrawRecorder*>(&sink) != nullptr) return "recorder";
  return "other";
}

std::uint64_t signature_of(const BundleRig& rig, const BundleStream& stream, const PassAttachments& attachments) {
  DrawSignature signature;
  signature.write_attachments(attachments);
  rig.record(signature, stream);
  return signature.finish();
}

#define VESK_NULL_CONTEXT_OR_END(gpu) VESK_CONTEXT_OR_END(gpu, shared_context(Backend::null))

TEST(DrawSignature, EveryArgumentAndTheAttachmentsChangeTheSignature) {
  VESK_NULL_CONTEXT_OR_END(gpu);
  const BundleRig rig(gpu);
  const PassAttachments base = rig.attachments();
  const std::uint64_t reference = signature_of(rig, {}, base);
  EXPECT_EQ(signature_of(rig, {}, base), reference) << "the same stream";
  struct Case {
    const char* what;
    BundleStream stream;
    PassAttachments attachments;
  };
  PassAttachments srgb = base, no_depth = base, multisampled = base, two_targets = base, astc_a = base, astc_b = base;
  srgb.colors = {vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba8_unorm_srgb}};
  no_depth.depth.reset();
  multisampled.sample_count = 4;
  two_targets.colors.push_back(std::nullopt);
  astc_a.colors = {vesk_gpu::TextureFormat::astc_format(vesk_gpu::AstcBlock::b4x4, vesk_gpu::AstcChannel::unorm)};
  astc_b.colors = {vesk_gpu::TextureFormat::astc_format(vesk_gpu::AstcBlock::b6x6, vesk_gpu::AstcChannel::unorm)};
  const Case cases[] = {
      {"a dynamic offset", {.tint_offset = 256}, base},
      {"an instance count", {.instances = 1}, base},
      {"the colour format", {}, srgb},
      {"no depth", {}, no_depth},
      {"the sample count", {}, multisampled},
      {"an empty second target", {}, two_targets},
      {"an ASTC block", {}, astc_a},
  };
  for (const Case& test : cases) {
    EXPECT_NE(signature_of(rig, test.stream, test.attachments), reference) << test.what;
  }
  EXPECT_NE(signature_of(rig, {}, astc_a), signature_of(rig, {}, astc_b));
}

TEST(DrawSignature, AMultiDrawHashesAsItsIndirectDraws) {
  VESK_NULL_CONTEXT_OR_END(gpu);
  const BundleRig rig(gpu);
  DrawSignature multi, expanded, fewer;
  multi.multi_draw_indexed_indirect(rig.arguments, 20, 3);
  for (std::uint64_t i = 0; i < 3; ++i) expanded.draw_indexed_indirect(rig.arguments, 20 + 20 * i);
  fewer.multi_draw_indexed_indirect(rig.arguments, 20, 2);
  EXPECT_EQ(multi.finish(), expanded.finish());
  EXPECT_NE(multi.finish(), fewer.finish());
  // The same object in another operation hashes apart: the kind tag leads.
  DrawSignature as_vertex, as_index;
  as_vertex.set_vertex_buffer(0, rig.vertices, 0, 16);
  as_index.set_index_buffer(rig.vertices, c::WGPUIndexFormat::Uint16, 0, 16);
  EXPECT_NE(as_vertex.finish(), as_index.finish());
}

TEST(DrawRecorder, KeepsEveryCommandAndExpandsMultiDraws) {
  VESK_NULL_CONTEXT_OR_END(gpu);
  const BundleRig rig(gpu);
  DrawRecorder recorder;
  rig.record(recorder, {.tint_offset = 256, .instances = 2});
  const auto& commands = recorder.commands();
  ASSERT_EQ(commands.size(), 9u);  // five state calls, a draw, an indirect draw, two expanded
  const auto& group = std::get<draw_command::SetBindGroup>(commands[1]);
  EXPECT_EQ(group.group.get(), rig.group.get());
  EXPECT_EQ(group.dynamic_offsets, std::vector<std::uint32_t>{256});
  const auto& draw = std::get<draw_command::DrawIndexed>(commands[5]);
  EXPECT_EQ(draw.indices, (IndexRange{0, 6}));
  EXPECT_EQ(draw.instances, (IndexRange{0, 2}));
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& indirect = std::get<draw_command::DrawIndexedIndirect>(commands[7 + i]);
    EXPECT_EQ(indirect.arguments.get(), rig.arguments.get());
    EXPECT_EQ(indirect.offset, 20u + 20u * i);
  }
}

// The mesh arena binds through the draw interface as it does through a pass: both vertex
// streams of the group whole, and the index arena only when its format changes.
TEST(DrawSink, TheArenaBindsThroughTheDrawInterface) {
  VESK_NULL_CONTEXT_OR_END(gpu);
  auto store = MeshStore::create(gpu.device, false);
  ASSERT_TRUE(store) << store.error();
  RecordingSink recording;
  DrawSink& sink = recording;
  bind_arena_vertex_buffers(*store, sink, true);
  std::uint8_t bound = arena_index_format::none;
  bind_arena_index_buffer(*store, sink, arena_index_format::u32, bound);
  bind_arena_index_buffer(*store, sink, arena_index_format::u32, bound);
  bind_arena_index_buffer(*store, sink, arena_index_format::u16, bound);
  const std::vector<SinkCall> want = {
      {.kind = SinkCall::set_vertex_buffer,
       .object = store->skinned_group().vertices.buffer().get(),
       .index = 0,
       .size = c::WGPU_WHOLE_SIZE},
      {.kind = SinkCall::set_vertex_buffer,
       .object = store->skinned_group().colors.buffer().get(),
       .index = 3,
       .size = c::WGPU_WHOLE_SIZE},
      {.kind = SinkCall::set_index_buffer,
       .object = store->indices_u32().buffer().get(),
       .size = c::WGPU_WHOLE_SIZE,
       .format = c::WGPUIndexFormat::Uint32},
      {.kind = SinkCall::set_index_buffer,
       .object = store->indices_u16().buffer().get(),
       .size = c::WGPU_WHOLE_SIZE,
       .format = c::WGPUIndexFormat::Uint16},
  };
  EXPECT_EQ(recording.calls, want);
  EXPECT_EQ(bound, arena_index_format::u16);
}

// The sinks a recorder saw in each frame, and the frame's counters.
struct BundleFrame {
  std::vector<std::string> sinks;
  std::uint32_t built = 0;
  std::uint32_t executed = 0;
  bool operator==(const BundleFrame&) const = default;
};

void PrintTo(const BundleFrame& frame, std::ostream* out) {
  *out << "{";
  for (const auto& sink : frame.sinks) *out << sink << " ";
  *out << "built " << frame.built << " executed " << frame.executed << "}";
}

// Runs `streams` as consecutive frames under `key`, the counters reset before each.
std::vector<BundleFrame> run_frames(const BundleRig& rig, BundleCache& cache, const std::vector<BundleStream>& streams,
                                    const char* key = "opaque") {
  std::vector<BundleFrame> frames;
  for (const BundleStream& stream : streams) {
    BundleFrame frame;
    cache.reset_counters();
    rig.frame([&](vesk_gpu::RenderPass& pass) {
      cache.draw(key, rig.gpu.device, rig.attachments(), pass, [&](DrawSink& sink) {
        frame.sinks.push_back(bundle_sink_kind(sink));
        rig.record(sink, stream);
      });
    });
    frame.built = cache.built;
    frame.executed = cache.executed;
    frames.push_back(frame);
  }
  return frames;
}

const BundleFrame direct_frame{{"signature", "pass"}, 0, 0};
const BundleFrame building_frame{{"signature", "recorder"}, 1, 1};
const BundleFrame replaying_frame{{"signature"}, 0, 1};

TEST(BundleCache, DisabledDrawsEveryFrameDirectly) {
  VESK_NULL_CONTEXT_OR_END(gpu);
  const BundleRig rig(gpu);
  BundleCache cache;
  cache.enabled = false;
  const BundleFrame plain{{"pass"}, 0, 0};
  EXPECT_EQ(run_frames(rig, cache, {{}, {}, {}}), (std::vector<BundleFrame>{plain, plain, plain}));
  EXPECT_EQ(cache.entry_count(), 0u);
}

TEST(BundleCache, TheSameStreamDrawsDirectlyThenBuildsThenOnlyReplays) {
  VESK_NULL_CONTEXT_OR_END(gpu);
  const BundleRig rig(gpu);
  BundleCache cache;
  EXPECT_EQ(run_frames(rig, cache, {{}, {}, {}, {}}),
            (std::vector<BundleFrame>{direct_frame, building_frame, replaying_frame, replaying_frame}));
  ASSERT_NE(cache.entry("opaque"), nullptr);
  EXPECT_TRUE(cache.entry("opaque")->bundle);
  EXPECT_EQ(cache.entry("opaque")->stable_frames, 4u);
}

TEST(BundleCache, AStreamAlternatingBetweenTwoStatesNeverBuilds) {
  VESK_NULL_CONTEXT_OR_END(gpu);
  const BundleRig rig(gpu);
  BundleCache cache;
  const BundleStream a{}, b{.tint_offset = 256};
  EXPECT_EQ(run_frames(rig, cache, {a, b, a, b, a, b}), std::vector<BundleFrame>(6, direct_frame));
}

TEST(BundleCache, AChangedOffsetOrInstanceCountResetsTheEntry) {
  VESK_NULL_CONTEXT_OR_END(gpu);
  const BundleRig rig(gpu);
  for (const BundleStream changed : {BundleStream{.tint_offset = 512}, BundleStream{.instances = 1}}) {
    BundleCache cache;
    ASSERT_EQ(run_frames(rig, cache, {{}, {}, {}}).back(), replaying_frame);
    // The change draws directly for two frames (stable 0, then 1) and builds on the third.
    EXPECT_EQ(run_frames(rig, cache, {changed}), std::vector<BundleFrame>{direct_frame});
    EXPECT_FALSE(cache.entry("opaque")->bundle);
    EXPECT_EQ(cache.entry("opaque")->stable_frames, 0u);
    EXPECT_EQ(run_frames(rig, cache, {changed, changed, changed}),
              (std::vector<BundleFrame>{direct_frame, building_frame, replaying_frame}));
  }
}

TEST(BundleCache, TwoKeysKeepSeparateEntriesWithinAFrame) {
  VESK_NULL_CONTEXT_OR_END(gpu);
  const BundleRig rig(gpu);
  BundleCache cache;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> counters;  // (built, executed) per frame
  for (int frame = 0; frame < 3; ++frame) {
    cache.reset_counters();
    rig.frame([&](vesk_gpu::RenderPass& pass) {
      cache.draw("prepass", rig.gpu.device, rig.attachments(), pass, [&](DrawSink& sink) { rig.record(sink, {}); });
      // The late phase changes every frame, so it never builds.
      const BundleStream late{.tint_offset = frame % 2 == 0 ? 0u : 256u};
      cache.draw("prepass-late", rig.gpu.device, rig.attachments(), pass,
                 [&](DrawSink& sink) { rig.record(sink, late); });
    });
    counters.emplace_back(cache.built, cache.executed);
  }
  EXPECT_EQ(counters, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 0}, {1, 1}, {0, 1}}));
  EXPECT_EQ(cache.entry_count(), 2u);
  EXPECT_TRUE(cache.entry("prepass")->bundle);
  EXPECT_FALSE(cache.entry("prepass-late")->bundle);
}

// The encoder and the finished bundle carry the label "scene-bundle".
class BundleCacheScripted : public ScriptedNullContext {
 protected:
  void script_entries(vesk_gpu::EntryTable&) override {}
};

TEST_F(BundleCacheScripted, TheBundleIsLabelledSceneBundle) {
  ASSERT_TRUE(set_up());
  const BundleRig rig(*context);
  BundleCache cache;
  ASSERT_EQ(run_frames(rig, cache, {{}, {}}).back(), building_frame);
  std::size_t encoders = 0, finished = 0;
  for (const vesk_gpu::RecordedCall& call : script->calls()) {
    encoders += call.entry == "wgpuDeviceCreateRenderBundleEncoder" && call.label == "scene-bundle";
    finished += call.entry == "wgpuRenderBundleEncoderFinish" && call.label == "scene-bundle";
  }
  EXPECT_EQ(encoders, 1u);
  EXPECT_EQ(finished, 1u);
}

// Without the multi-draw feature the pass sink issues one indirect draw per record, 20 bytes apart.
TEST_F(BundleCacheScripted, APassWithoutMultiDrawsIssuesEachRecord) {
  ASSERT_TRUE(set_up());
  const BundleRig rig(*context);
  rig.frame([&](vesk_gpu::RenderPass& pass) {
    ASSERT_FALSE(pass.multi_draw_indirect());
    RenderPassSink sink(pass);
    sink.set_pipeline(rig.pipeline);
    const std::uint32_t offsets[] = {0};
    sink.set_bind_group(0, rig.group, offsets);
    sink.set_vertex_buffer(0, rig.vertices, 0, c::WGPU_WHOLE_SIZE);
    sink.set_vertex_buffer(1, rig.instances, 0, c::WGPU_WHOLE_SIZE);
    sink.set_index_buffer(rig.indices, c::WGPUIndexFormat::Uint16, 0, c::WGPU_WHOLE_SIZE);
    sink.multi_draw_indexed_indirect(rig.arguments, vesk_gpu::indexed_indirect_record_bytes, 2);
  });
  EXPECT_EQ(script->count("wgpuRenderPassEncoderDrawIndexedIndirect"), 2u);
  EXPECT_EQ(script->count("wgpuRenderPassEncoderMultiDrawIndexedIndirect"), 0u);
}

TEST(BundleCacheDeathTest, ANestedDrawStops) {
  VESK_NULL_CONTEXT_OR_END(gpu);
  BundleCache cache;
  // The nested call comes while the signature runs, before the pass is used: an empty pass does.
  vesk_gpu::RenderPass pass{vesk_gpu::RenderPassHandle{}};
  EXPECT_DEATH(cache.draw("opaque", gpu.device, {}, pass,
                          [&](DrawSink&) {
                            cache.draw("prepass", gpu.device, {}, pass, [](DrawSink&) {});
                          }),
               "BundleCache: the bundle cache is already borrowed");
}

TEST(BundleCacheDeathTest, MoreThanEightColourTargetsStopWhenTheBundleIsBuilt) {
  VESK_NULL_CONTEXT_OR_END(gpu);
  BundleCache cache;
  vesk_gpu::RenderPass pass{vesk_gpu::RenderPassHandle{}};
  PassAttachments nine{
      .colors = std::vector<std::optional<vesk_gpu::TextureFormat>>(9, bundle_color), .depth = {}, .sample_count = 1};
  // An empty stream: the first frame draws nothing directly, the second builds.
  cache.draw("opaque", gpu.device, nine, pass, [](DrawSink&) {});
  EXPECT_DEATH(cache.draw("opaque", gpu.device, nine, pass, [](DrawSink&) {}),
               "BundleCache: a render bundle takes at most 8 colour targets");
}

TEST(BundleCache, AReplayedBundleDrawsTheDirectImageExactly) {
  VESK_CONTEXT_OR_END(gpu, shared_context(Backend::vulkan));
  const BundleRig rig(gpu);
  const BundleStream stream{.tint_offset = 256, .instances = 2};
  const auto direct = rig.frame(
      [&](vesk_gpu::RenderPass& pass) {
        RenderPassSink sink(pass);
        rig.record(sink, stream);
      },
      true);
  ASSERT_EQ(direct.size(), bundle_side * bundle_side * 4u);
  // Something was drawn: the middle pixel is quad 0's second instance (green) in front of quad 1.
  EXPECT_NE(direct[(4 * bundle_side + 4) * 4 + 1], std::byte{0});
  BundleCache cache;
  for (int frame = 0; frame < 3; ++frame) {
    cache.reset_counters();
    const auto pixels = rig.frame(
        [&](vesk_gpu::RenderPass& pass) {
          cache.draw("opaque", gpu.device, rig.attachments(), pass, [&](DrawSink& sink) { rig.record(sink, stream); });
        },
        true);
    EXPECT_EQ(cache.executed, frame == 0 ? 0u : 1u) << "frame " << frame;
    EXPECT_TRUE(pixels == direct) << "frame " << frame;
  }
}

// A bind group made again (as the scene pass makes group 0 and the lights group again when a
// table, an array or a buffer they name is replaced) is a new object even once the old one is
// released and only the stored bundle still holds it: the next frame draws the new group directly
// instead of replaying the bundle that names the old one.
TEST(BundleCache, ABindGroupMadeAgainIsDrawnInsteadOfTheStoredBundle) {
  VESK_CONTEXT_OR_END(gpu, shared_context(Backend::vulkan));
  BundleRig rig(gpu);
  const auto direct = [&](const BundleStream& stream) {
    return rig.frame(
        [&](vesk_gpu::RenderPass& pass) {
          RenderPassSink sink(pass);
          rig.record(sink, stream);
        },
        true);
  };
  // The new group binds the uniforms from slot 1 on: at offset 0 it draws what the old group
  // draws at offset 256 (half the scale).
  const auto before = direct({});
  const auto after = direct({.tint_offset = 256});
  ASSERT_NE(before, after);
  BundleCache cache;
  const auto through_cache = [&] {
    cache.reset_counters();
    return rig.frame(
        [&](vesk_gpu::RenderPass& pass) {
          cache.draw("opaque", gpu.device, rig.attachments(), pass, [&](DrawSink& sink) { rig.record(sink, {}); });
        },
        true);
  };
  for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(through_cache() == before) << "frame " << frame;
  ASSERT_TRUE(cache.entry("opaque")->bundle);
  rig.group = gpu.device.create_bind_group({"bundle-scene-again", rig.layout, {{0, rig.uniforms, 256, 16}}});
  const auto pixels = through_cache();
  EXPECT_EQ(cache.executed, 0u);
  EXPECT_EQ(cache.entry("opaque")->stable_frames, 0u);
  EXPECT_TRUE(pixels == after);
}

}  // namespace
