// Indirect draws, multi-draws and render bundles on the real device: each path draws the same
// small scene as plain indexed draws, and the pixels must agree exactly.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu/scripted_table.h"
#include "framework/gpu/tests/gpu_fixture.h"

namespace {

using namespace vesk_gpu;

// Quads moved one unit right per instance index, coloured by the instance row
// and scaled by a uniform read at a dynamic offset.
constexpr const char* draw_commands_shader = R"(
struct Tint { scale: vec4<f32> };
@group(0) @binding(0) var<uniform> tint: Tint;
struct Out {
  @builtin(position) position: vec4<f32>,
  @location(0) color: vec4<f32>,
};
@vertex
fn vertex_main(@location(0) position: vec2<f32>, @location(1) color: vec4<f32>,
               @builtin(instance_index) instance: u32) -> Out {
  var out: Out;
  out.position = vec4<f32>(position.x + f32(instance), position.y, 0.0, 1.0);
  out.color = color * tint.scale;
  return out;
}
@fragment
fn fragment_main(in: Out) -> @location(0) vec4<f32> { return in.color; }
)";

constexpr std::uint32_t draw_side = 8, draw_row_bytes = 256;
constexpr c::WGPUTextureFormat draw_format = c::WGPUTextureFormat::RGBA8Unorm;

// The scene's buffers and pipeline: quad 0 covers the left half, quad 1 the right half.
struct DrawCommandsRig {
  const Device& device;
  BufferHandle vertices, instances, indices, arguments, uniforms;
  BindGroupLayoutHandle group_layout;
  BindGroupHandle group;
  RenderPipelineHandle pipeline;

  explicit DrawCommandsRig(const Device& d) : device(d) {
    const std::array<float, 16> corners = {-1, -1, 0, -1, 0, 1, -1, 1,   // left quad
                                           0, -1, 1, -1, 1, 1, 0, 1};    // right quad
    const std::array<float, 8> colors = {1, 0, 0, 1, 0, 1, 0, 1};       // instance 0 red, 1 green
    const std::array<std::uint16_t, 12> quad_indices = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    // Both instances of quad 0 (the second lands on the right half), then quad 1 alone, then
    // quad 0 alone.
    const std::array<std::uint32_t, 15> records = {6, 2, 0, 0, 0, 6, 1, 6, 0, 0, 6, 1, 0, 0, 0};
    std::array<float, 128> slots{};
    for (int k = 0; k < 4; ++k) slots[k] = 1.0f;  // offset 0: no tint
    for (int k = 64; k < 67; ++k) slots[k] = 0.0f;  // offset 256: black, opaque
    slots[67] = 1.0f;
    vertices = upload(c::buffer_usage::Vertex, as_bytes(std::span(corners)));
    instances = upload(c::buffer_usage::Vertex, as_bytes(std::span(colors)));
    indices = upload(c::buffer_usage::Index, as_bytes(std::span(quad_indices)));
    arguments = upload(c::buffer_usage::Indirect, as_bytes(std::span(records)));
    uniforms = upload(c::buffer_usage::Uniform, as_bytes(std::span(slots)));
    group_layout = device.create_bind_group_layout(
        {"draw-commands", {{.binding = 0,
                            .visibility = c::shader_stage::Vertex,
                            .kind = BindingKind::uniform_buffer,
                            .has_dynamic_offset = true,
                            .min_binding_size = 16}}});
    group = device.create_bind_group({"draw-commands", group_layout, {{0, uniforms, 0, 16}}});
    auto module = device.create_shader_module({"draw-commands", draw_commands_shader});
    pipeline = device.create_render_pipeline(
        {.label = "draw-commands",
         .module = module,
         .vertex_entry_point = "vertex_main",
         .fragment_entry_point = "fragment_main",
         .target_format = draw_format,
         .layout = device.create_pipeline_layout({"draw-commands", {group_layout}}),
         .vertex_buffers = {{8, c::WGPUVertexStepMode::Vertex, {{c::WGPUVertexFormat::Float32x2, 0, 0}}},
                            {16, c::WGPUVertexStepMode::Instance, {{c::WGPUVertexFormat::Float32x4, 0, 1}}}}});
  }

  BufferHandle upload(c::WGPUFlags usage, std::span<const std::byte> bytes) const {
    auto buffer = device.create_buffer({"draw-commands", usage | c::buffer_usage::CopyDst, bytes.size()});
    EXPECT_TRUE(buffer) << buffer.error();
    if (!buffer) return {};
    device.write_buffer(*buffer, 0, bytes);
    return *buffer;
  }

  // The state every draw needs, into a pass or a bundle encoder alike.
  template <class Target>
  void bind(Target& target, std::uint32_t uniform_offset = 0) const {
    target.set_pipeline(pipeline);
    const std::uint32_t offsets[] = {uniform_offset};
    target.set_bind_group(0, group, offsets);
    target.set_vertex_buffer(0, vertices);
    target.set_vertex_buffer(1, instances);
    target.set_index_buffer(indices, c::WGPUIndexFormat::Uint16);
  }

  // Clears a fresh target, lets `record` draw into the pass, and reads the pixels back; empty
  // when the device reported an error (which the test then names).
  template <class Record>
  std::vector<std::byte> pixels(Record record, std::string* error) const {
    device.push_error_scope(ErrorFilter::validation);
    auto target = device.create_texture({"draw-commands target",
                                         c::texture_usage::RenderAttachment | c::texture_usage::CopySrc, draw_side,
                                         draw_side, draw_format});
    auto readback = device.create_buffer(
        {"draw-commands readback", c::buffer_usage::MapRead | c::buffer_usage::CopyDst, draw_row_bytes * draw_side});
    EXPECT_TRUE(readback);
    if (!readback) return {};
    auto encoder = device.create_command_encoder("draw-commands");
    {
      RenderPass pass = encoder.begin_render_pass("draw-commands", create_view(target), {0, 0, 1, 1});
      record(pass);
    }
    encoder.copy_texture_to_buffer(target, *readback, draw_row_bytes, draw_side, draw_side);
    device.submit_one(encoder.finish("draw-commands"));
    *error = vesk_gpu_testing::popped_error(device);
    if (!error->empty()) return {};
    auto bytes = vesk_gpu_testing::read_buffer(device, *readback, draw_row_bytes * draw_side);
    EXPECT_TRUE(bytes) << bytes.error();
    return bytes ? *bytes : std::vector<std::byte>{};
  }
};

// The RGBA bytes of pixel (x, y).
std::array<int, 4> pixel_at(const std::vector<std::byte>& bytes, std::uint32_t x, std::uint32_t y) {
  std::array<int, 4> rgba{};
  for (std::uint32_t k = 0; k < 4; ++k) rgba[k] = static_cast<int>(bytes[y * draw_row_bytes + x * 4 + k]);
  return rgba;
}

constexpr std::array<int, 4> red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};

TEST(GpuDrawCommands, AnIndirectDrawMatchesTheDirectDrawPixelForPixel) {
  const auto& shared = vesk_gpu_testing::shared_gpu(vesk_gpu_testing::first_backend());
  VESK_END_TEST_WITHOUT(shared);
  const DrawCommandsRig rig(shared->device);
  std::string error;
  const auto direct = rig.pixels(
      [&](RenderPass& pass) {
        rig.bind(pass);
        pass.draw_indexed(6, 2);
      },
      &error);
  ASSERT_EQ(error, "");
  const auto indirect = rig.pixels(
      [&](RenderPass& pass) {
        rig.bind(pass);
        pass.draw_indexed_indirect(rig.arguments, 0);
      },
      &error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(pixel_at(direct, 1, 4), red);
  EXPECT_EQ(pixel_at(direct, 6, 4), green);
  EXPECT_EQ(indirect, direct);
  // The third record draws quad 0 alone: the right half keeps the clear colour.
  const auto third = rig.pixels(
      [&](RenderPass& pass) {
        rig.bind(pass);
        pass.draw_indexed_indirect(rig.arguments, 2 * indexed_indirect_record_bytes);
      },
      &error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(pixel_at(third, 1, 4), red);
  EXPECT_EQ(pixel_at(third, 6, 4), blue);
}

// Without the feature the pass refuses and records nothing (the pass still validates).
TEST(GpuDrawCommands, AMultiDrawOnADeviceWithoutTheFeatureIsRefused) {
  const auto& shared = vesk_gpu_testing::shared_gpu(vesk_gpu_testing::first_backend());
  VESK_END_TEST_WITHOUT(shared);
  {
    const DrawCommandsRig rig(shared->device);
    std::optional<std::expected<void, std::string>> refused;
    std::string error;
    const auto pixels = rig.pixels(
        [&](RenderPass& pass) {
          EXPECT_FALSE(pass.multi_draw_indirect());
          rig.bind(pass);
          refused = pass.multi_draw_indexed_indirect(rig.arguments, indexed_indirect_record_bytes, 2);
        },
        &error);
    ASSERT_EQ(error, "");
    ASSERT_TRUE(refused && !*refused);
    EXPECT_EQ(refused->error(),
              "gpu: this device was made without multi-draw-indirect; issue the indirect draws one by one");
    EXPECT_EQ(pixel_at(pixels, 1, 4), blue);
  }
}

// Dawn offers the feature only where unsafe APIs are allowed (it is experimental there), so on
// the test adapter this usually skips.
TEST(GpuDrawCommands, AMultiDrawDrawsEveryRecord) {
  const auto& shared = vesk_gpu_testing::shared_gpu(vesk_gpu_testing::first_backend());
  VESK_END_TEST_WITHOUT(shared);
  if (!shared->adapter.has_feature(c::WGPUFeatureName::MultiDrawIndirect)) {
    GTEST_SKIP() << "this adapter offers no multi-draw-indirect";
  }
  auto gpu = vesk_gpu_testing::make_gpu(vesk_gpu_testing::first_backend(), {c::WGPUFeatureName::MultiDrawIndirect});
  ASSERT_TRUE(gpu) << gpu.error();
  ASSERT_TRUE(gpu->device.has_feature(c::WGPUFeatureName::MultiDrawIndirect));
  const DrawCommandsRig rig(gpu->device);
  std::string error;
  // Records 1 and 2: quad 1, then quad 0, both instance 0 (red).
  const auto pixels = rig.pixels(
      [&](RenderPass& pass) {
        EXPECT_TRUE(pass.multi_draw_indirect());
        rig.bind(pass);
        EXPECT_TRUE(pass.multi_draw_indexed_indirect(rig.arguments, indexed_indirect_record_bytes, 2));
      },
      &error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(pixel_at(pixels, 1, 4), red);
  EXPECT_EQ(pixel_at(pixels, 6, 4), red);
}

TEST(GpuDrawCommands, AReplayedBundleDrawsWhatTheDirectCallsDraw) {
  const auto& shared = vesk_gpu_testing::shared_gpu(vesk_gpu_testing::first_backend());
  VESK_END_TEST_WITHOUT(shared);
  const Device& device = shared->device;
  const DrawCommandsRig rig(device);
  std::string error;
  const auto direct = rig.pixels(
      [&](RenderPass& pass) {
        rig.bind(pass);
        pass.draw_indexed(6, 1);
        pass.draw_indexed_indirect(rig.arguments, indexed_indirect_record_bytes);
      },
      &error);
  ASSERT_EQ(error, "");

  device.push_error_scope(ErrorFilter::validation);
  RenderBundleEncoder encoder = device.create_render_bundle_encoder(
      {.label = "draw-commands bundle", .color_formats = {TextureFormat{FormatKind::rgba8_unorm}}});
  rig.bind(encoder);
  encoder.draw_indexed(6, 1);
  encoder.draw_indexed_indirect(rig.arguments, indexed_indirect_record_bytes);
  const RenderBundleHandle bundle = encoder.finish("draw-commands bundle");
  ASSERT_EQ(vesk_gpu_testing::popped_error(device), "");
  ASSERT_TRUE(bundle);
  // Replayed twice over, in two passes: the same pixels each time.
  for (int pass_number = 0; pass_number < 2; ++pass_number) {
    const auto replayed = rig.pixels([&](RenderPass& pass) { pass.execute_bundles(std::span(&bundle, 1)); }, &error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(replayed, direct) << "pass " << pass_number;
  }
  EXPECT_EQ(pixel_at(direct, 1, 4), red);
  EXPECT_EQ(pixel_at(direct, 6, 4), red);
}

// The descriptor reaches the device: a bundle for another colour format may not run in the pass,
// and the dynamic offset recorded into the bundle is the one it replays.
TEST(GpuDrawCommands, ABundleKeepsItsFormatsAndDynamicOffsets) {
  const auto& shared = vesk_gpu_testing::shared_gpu(vesk_gpu_testing::first_backend());
  VESK_END_TEST_WITHOUT(shared);
  const Device& device = shared->device;
  const DrawCommandsRig rig(device);
  const auto record = [&](TextureFormat format, std::uint32_t offset) {
    RenderBundleEncoder encoder =
        device.create_render_bundle_encoder({.label = "draw-commands bundle", .color_formats = {format}});
    rig.bind(encoder, offset);
    encoder.draw_indexed(6, 2);
    return encoder.finish("draw-commands bundle");
  };
  std::string error;
  const RenderBundleHandle dark = record(TextureFormat{FormatKind::rgba8_unorm}, 256);
  const auto pixels = rig.pixels([&](RenderPass& pass) { pass.execute_bundles(std::span(&dark, 1)); }, &error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(pixel_at(pixels, 1, 4), (std::array<int, 4>{0, 0, 0, 255}));

  device.push_error_scope(ErrorFilter::validation);
  const RenderBundleHandle other = record(TextureFormat{FormatKind::bgra8_unorm}, 0);
  ASSERT_EQ(vesk_gpu_testing::popped_error(device).rfind("GPUValidationError: ", 0), 0u)
      << "the pipeline's target is RGBA8, so recording it into a BGRA8 bundle fails";
  (void)rig.pixels([&](RenderPass& pass) { pass.execute_bundles(std::span(&other, 1)); }, &error);
  EXPECT_EQ(error.rfind("GPUValidationError: ", 0), 0u) << error;
}

// Through the recording table: the bundle calls reach their entries, the encoder's label kept.
TEST(GpuDrawCommands, BundleCallsReachTheirEntries) {
  auto real = Library::open(default_library_path());
  VESK_END_TEST_WITHOUT(real);
  ScriptedTable script(*real);
  auto gpu = connect(script.library(), Backend::null, {.label = "bundles", .features = {}});
  ASSERT_TRUE(gpu) << gpu.error();
  {
    const DrawCommandsRig rig(gpu->device);
    RenderBundleEncoder encoder = gpu->device.create_render_bundle_encoder(
        {.label = "scripted bundle", .color_formats = {TextureFormat{FormatKind::rgba8_unorm}}});
    rig.bind(encoder);
    encoder.draw_indexed(6, 2);
    encoder.draw_indexed_indirect(rig.arguments, 0);
    (void)encoder.finish("scripted bundle");
  }
  std::size_t labelled = 0;
  for (const RecordedCall& call : script.calls()) {
    labelled += call.entry == "wgpuDeviceCreateRenderBundleEncoder" && call.label == "scripted bundle";
  }
  EXPECT_EQ(labelled, 1u);
  for (const char* entry :
       {"wgpuRenderBundleEncoderSetPipeline", "wgpuRenderBundleEncoderSetBindGroup",
        "wgpuRenderBundleEncoderSetIndexBuffer", "wgpuRenderBundleEncoderDrawIndexed",
        "wgpuRenderBundleEncoderDrawIndexedIndirect", "wgpuRenderBundleEncoderFinish"}) {
    EXPECT_EQ(script.count(entry), 1u) << entry;
  }
  EXPECT_EQ(script.count("wgpuRenderBundleEncoderSetVertexBuffer"), 2u);
}

}  // namespace
