/*
 * Builds bind group and pipeline layouts explicitly and checks that they arrive at the device as
 * declared. The drawing test runs a sampler and a texture through a whole render pass and compares
 * the pixels read back with predicted texels. The Null backend test looks at recorded calls and
 * provokes a mismatch, and the compute test swaps single entries of a larger layout. In each, a
 * validation scope is pushed before the layouts are created and popped before the outcome is
 * judged.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu/scripted_table.h"
#include "framework/gpu/tests/gpu_fixture.h"

namespace {

using namespace vesk_gpu;

// Samples a 2x2 texture over a 4x4 target with texture coordinates running to 2.0, so the
// sampler's address mode decides which texel the outer pixels get.
constexpr const char* sampling_shader = R"(
@group(0) @binding(0) var picker: sampler;
@group(0) @binding(1) var source: texture_2d<f32>;
@vertex
fn vertex_main(@builtin(vertex_index) index: u32) -> @builtin(position) vec4<f32> {
  var corners = array<vec2<f32>, 3>(vec2<f32>(-1.0, -1.0), vec2<f32>(3.0, -1.0), vec2<f32>(-1.0, 3.0));
  return vec4<f32>(corners[index], 0.0, 1.0);
}
@fragment
fn fragment_main(@builtin(position) position: vec4<f32>) -> @location(0) vec4<f32> {
  return textureSample(source, picker, position.xy / 2.0);
}
)";

// Stored row by row, so texel (x, y) is at index y * 2 + x. The four differ in red, green and blue
// alike, so a wrong texel shows in each of those channels.
constexpr std::array<std::array<std::uint8_t, 4>, 4> texels = {{
    {200, 10, 20, 255}, {30, 180, 40, 255},  // row 0
    {50, 60, 170, 255}, {90, 100, 110, 255},  // row 1
}};

// Pairs a mode with the expected mapping from a target coordinate 0 to 3 to a source coordinate 0
// or 1. One function serves both axes because the sampler gets the same mode on each. It is a
// plain function pointer, so the lambdas given to it cannot capture.
struct AddressCase {
  AddressMode mode;
  // The texel a target pixel gets along one axis.
  std::uint32_t (*texel_of)(std::uint32_t);
};

TEST(GpuLayouts, AnExplicitLayoutWithASamplerDrawsTheSampledTexels) {
  const auto& shared = vesk_gpu_testing::shared_gpu(vesk_gpu_testing::first_backend());
  VESK_END_TEST_WITHOUT(shared);
  const Device& device = shared->device;
  // WebGPU wants the row pitch of a texture to buffer copy to be a multiple of 256. A target row
  // holds only 4 * 4 = 16 bytes of pixels, and the rest is padding.
  constexpr std::uint32_t side = 4, bytes_per_row = 256;

  // Pixel centres lie at x + 0.5, and the shader halves them. Pixel 2 samples at 2.5 / 2 = 1.25:
  // repeat wraps that to 0.25, the centre of texel 0, while clamping keeps it at the edge, texel
  // 1. Pixels 0 and 1 land on 0.25 and 0.75, texels 0 and 1, in both modes.
  const AddressCase cases[] = {
      {AddressMode::repeat, [](std::uint32_t x) { return x % 2; }},
      {AddressMode::clamp_to_edge, [](std::uint32_t x) { return x < 2 ? x : 1u; }},
  };
  for (const AddressCase& address : cases) {
    SCOPED_TRACE(address.mode == AddressMode::repeat ? "repeat" : "clamp to edge");
    device.push_error_scope(ErrorFilter::validation);
    auto source = device.create_texture(
        {"sampled source", c::texture_usage::TextureBinding | c::texture_usage::CopyDst, 2, 2});
    std::vector<std::byte> upload(bytes_per_row * 2);
    for (std::uint32_t i = 0; i < 4; ++i) {
      // Spreads the packed texels over padded rows: texel 3 is row 1, column 1, so its bytes start
      // at 256 + 4 = 260.
      for (std::uint32_t k = 0; k < 4; ++k) upload[(i / 2) * bytes_per_row + (i % 2) * 4 + k] = std::byte{texels[i][k]};
    }
    device.write_texture(source, upload, bytes_per_row, 2, 2);
    auto target = device.create_texture(
        {"sampled target", c::texture_usage::RenderAttachment | c::texture_usage::CopySrc, side, side});
    // WebGPU lets MapRead be combined only with CopyDst, so the pixels reach the CPU through a
    // copy into this buffer.
    auto readback = device.create_buffer(
        {"sampled readback", c::buffer_usage::MapRead | c::buffer_usage::CopyDst, bytes_per_row * side});
    ASSERT_TRUE(readback);

    auto sampler = device.create_sampler(
        {.label = "picker", .address_u = address.mode, .address_v = address.mode, .address_w = address.mode});
    // The binding numbers and kinds must agree with group 0 of the shader: 0 is the sampler, 1 the
    // f32 texture. Fragment visibility is enough because only fragment_main uses them.
    auto group_layout = device.create_bind_group_layout(
        {"sampling", {{0, c::shader_stage::Fragment, BindingKind::filtering_sampler},
                      {1, c::shader_stage::Fragment, BindingKind::float_texture}}});
    auto pipeline_layout = device.create_pipeline_layout({"sampling", {group_layout}});
    auto group = device.create_bind_group({.label = "sampling",
                                           .layout = group_layout,
                                           .buffers = {},
                                           .samplers = {{0, sampler}},
                                           .textures = {{1, create_view(source)}}});
    auto module = device.create_shader_module({"sampling", sampling_shader});
    auto pipeline = device.create_render_pipeline({.label = "sampling",
                                                   .module = module,
                                                   .vertex_entry_point = "vertex_main",
                                                   .fragment_entry_point = "fragment_main",
                                                   .target_format = c::WGPUTextureFormat::RGBA8Unorm,
                                                   .layout = pipeline_layout});
    ASSERT_TRUE(sampler && group_layout && pipeline_layout && group && pipeline);
    auto encoder = device.create_command_encoder("sampling");
    {
      // The inner block destroys the pass before the encoder is used again, since an encoder
      // cannot record a copy while a pass is open.
      RenderPass pass = encoder.begin_render_pass("sampling", create_view(target), {});
      pass.set_pipeline(pipeline);
      pass.set_bind_group(0, group);
      // The three corners (-1,-1), (3,-1) and (-1,3) form one triangle that covers the whole
      // target, so every pixel is shaded and no vertex buffer is needed.
      pass.draw(3);
    }
    encoder.copy_texture_to_buffer(target, *readback, bytes_per_row, side, side);
    device.submit_one(encoder.finish("sampling"));
    // Popped only after the submit, so the scope spans creation, recording and submission.
    // Checking it before the readback reports a validation error by its text instead of as wrong
    // pixels.
    ASSERT_EQ(vesk_gpu_testing::popped_error(device), "");

    auto range = vesk_gpu_testing::read_buffer(device, *readback, bytes_per_row * side);
    ASSERT_TRUE(range) << range.error();
    for (std::uint32_t y = 0; y < side; ++y) {
      for (std::uint32_t x = 0; x < side; ++x) {
        // For pixel (2, 1), repeat gives index 1 * 2 + 0 = 2, red 50, and clamping gives 1 * 2 + 1
        // = 3, red 90.
        const auto& texel = texels[address.texel_of(y) * 2 + address.texel_of(x)];
        for (std::uint32_t k = 0; k < 4; ++k) {
          EXPECT_EQ(static_cast<int>((*range)[y * bytes_per_row + x * 4 + k]), texel[k])
              << "pixel " << x << "," << y << " channel " << k;
        }
      }
    }
  }
}

// Through the recording table on Null: each creation reaches its entry with its label, and a
// layout whose texture kind does not match the shader fails the pipeline's validation.
TEST(GpuLayouts, LayoutsReachTheirEntriesAndAMismatchIsAValidationError) {
  auto real = Library::open(default_library_path());
  VESK_END_TEST_WITHOUT(real);
  // Declared before gpu, so it is destroyed after it and the table outlives the connection made
  // through it.
  ScriptedTable script(*real);
  auto gpu = connect(script.library(), Backend::null, {.label = "layouts", .features = {}});
  ASSERT_TRUE(gpu) << gpu.error();
  const Device& device = gpu->device;

  device.push_error_scope(ErrorFilter::validation);
  auto sampler = device.create_sampler({.label = "picker"});
  // This layout is valid in itself. It only conflicts with the shader, which declares binding 1 as
  // texture_2d<f32>, so the error belongs to the second scope.
  auto group_layout = device.create_bind_group_layout(
      {"unsigned", {{0, c::shader_stage::Fragment, BindingKind::filtering_sampler},
                    {1, c::shader_stage::Fragment, BindingKind::uint_texture}}});
  auto pipeline_layout = device.create_pipeline_layout({"unsigned pipeline", {group_layout}});
  EXPECT_EQ(vesk_gpu_testing::popped_error(device), "");

  device.push_error_scope(ErrorFilter::validation);
  auto module = device.create_shader_module({"sampling", sampling_shader});
  auto pipeline = device.create_render_pipeline({.label = "mismatch",
                                                 .module = module,
                                                 .vertex_entry_point = "vertex_main",
                                                 .fragment_entry_point = "fragment_main",
                                                 .target_format = c::WGPUTextureFormat::RGBA8Unorm,
                                                 .layout = pipeline_layout});
  // rfind from position 0 tests for a prefix. An empty string, meaning no error was caught, gives
  // npos and fails too.
  EXPECT_EQ(vesk_gpu_testing::popped_error(device).rfind("GPUValidationError: ", 0), 0u);

  const std::pair<const char*, const char*> expected[] = {
      {"wgpuDeviceCreateSampler", "picker"},
      {"wgpuDeviceCreateBindGroupLayout", "unsigned"},
      {"wgpuDeviceCreatePipelineLayout", "unsigned pipeline"},
  };
  for (const auto& [entry, label] : expected) {
    std::size_t found = 0;
    for (const RecordedCall& call : script.calls()) found += call.entry == entry && call.label == label;
    // Exactly one match is wanted, so a lost label and a doubled creation both fail.
    EXPECT_EQ(found, 1u) << entry;
  }
}

// Every binding form a layout entry can describe, each statically used by a compute program, so
// the pipeline only validates when each entry reaches the device as declared.
constexpr const char* binding_forms_shader = R"(
@group(0) @binding(0) var written: texture_storage_2d<r32float, write>;
@group(0) @binding(1) var samples: texture_multisampled_2d<f32>;
@group(0) @binding(2) var sky: texture_cube<f32>;
@group(0) @binding(3) var volume: texture_3d<f32>;
@group(0) @binding(4) var compare: sampler_comparison;
@group(0) @binding(5) var shadow: texture_depth_2d_array;
@group(0) @binding(6) var<uniform> block: vec4<f32>;
@compute @workgroup_size(1)
fn main() {
  let a = textureLoad(samples, vec2<i32>(0, 0), 0).x;
  let b = f32(textureNumLevels(sky)) + f32(textureDimensions(volume).x);
  let d = textureSampleCompareLevel(shadow, compare, vec2<f32>(0.5, 0.5), 0, 0.5);
  textureStore(written, vec2<i32>(0, 0), vec4<f32>(a + b + d + block.x, 0.0, 0.0, 1.0));
}
)";

TEST(GpuLayouts, EntriesCarryDimensionsSamplingStorageAndDynamicOffsets) {
  const auto& shared = vesk_gpu_testing::shared_gpu(vesk_gpu_testing::first_backend());
  VESK_END_TEST_WITHOUT(shared);
  const Device& device = shared->device;
  constexpr c::WGPUFlags compute = c::shader_stage::Compute;
  // Entry i has binding i, which lets a case below pick its entry by binding number. Binding 1 is
  // unfilterable because WebGPU does not allow a multisampled texture to be declared filterable
  // float. Binding 6 needs 16 bytes, the size of the shader's vec4<f32>.
  const std::vector<BindGroupLayoutEntry> entries = {
      {.binding = 0,
       .visibility = compute,
       .kind = BindingKind::storage_texture,
       .storage_format = c::WGPUTextureFormat::R32Float,
       .storage_access = c::WGPUStorageTextureAccess::WriteOnly},
      {.binding = 1, .visibility = compute, .kind = BindingKind::unfilterable_float_texture, .multisampled = true},
      {.binding = 2, .visibility = compute, .kind = BindingKind::float_texture, .view_dimension = ViewDimension::cube},
      {.binding = 3, .visibility = compute, .kind = BindingKind::float_texture, .view_dimension = ViewDimension::d3},
      {.binding = 4, .visibility = compute, .kind = BindingKind::comparison_sampler},
      {.binding = 5, .visibility = compute, .kind = BindingKind::depth_texture, .view_dimension = ViewDimension::d2_array},
      {.binding = 6,
       .visibility = compute,
       .kind = BindingKind::uniform_buffer,
       .has_dynamic_offset = true,
       .min_binding_size = 16},
  };
  const auto module = device.create_shader_module({"binding forms", binding_forms_shader});
  struct Case {
    const char* what;
    std::size_t changed;  // the entry altered, or past the end for none
    BindGroupLayoutEntry altered;
    bool valid;
  };
  // An altered entry replaces the whole struct, so fields it leaves out take their defaults; the
  // cube case works by omitting view_dimension. The uniform case offers 8 bytes where the shader
  // needs 16.
  const Case cases[] = {
      {"as declared", entries.size(), {}, true},
      {"a cube declared 2D", 2, {.binding = 2, .visibility = compute, .kind = BindingKind::float_texture}, false},
      {"a comparison sampler declared filtering", 4,
       {.binding = 4, .visibility = compute, .kind = BindingKind::filtering_sampler}, false},
      {"a uniform block below its size", 6,
       {.binding = 6, .visibility = compute, .kind = BindingKind::uniform_buffer, .min_binding_size = 8}, false},
  };
  for (const Case& test : cases) {
    // A fresh copy per case, so one alteration does not carry over into the next.
    std::vector<BindGroupLayoutEntry> used = entries;
    if (test.changed < used.size()) used[test.changed] = test.altered;
    device.push_error_scope(ErrorFilter::validation);
    const auto group = device.create_bind_group_layout({"binding forms", used});
    const auto layout = device.create_pipeline_layout({"binding forms", {group}});
    (void)device.create_compute_pipeline({"binding forms", module, "main", layout});
    // Popped directly rather than with popped_error, which would turn a failed pop into text that
    // looks like the expected refusal.
    auto popped = block_on(device.pop_error_scope());
    ASSERT_TRUE(popped) << popped.error();
    EXPECT_EQ(!popped->has_value(), test.valid) << test.what << (popped->has_value() ? ": " + (*popped)->message : "");
  }
}

}  // namespace
