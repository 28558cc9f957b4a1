/*
 * Runs the GPU wrapper against real backends: adapter identity, compute, rendering, error
 * reporting, device loss, timestamps and texture copies. The tests that check results share one
 * path: open a validation scope, create resources, record commands, submit, check that the scope
 * caught nothing, then map a readback buffer and compare bytes. Tests that leave a device lost,
 * count its uncaptured errors or need an extra feature make their own; the others borrow a shared
 * one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu/tests/gpu_fixture.h"

namespace {

using namespace vesk_gpu;
using vesk_gpu_testing::GpuSetup;

// Evaluates `make` once and keeps the result in a local, so that `name` can refer to the setup
// inside it for the rest of the enclosing block. It expands to several statements, so it needs a
// braced block, not a bare `if` branch.
#define VESK_GPU_OR_END(name, make) \
  auto name##_made = (make);        \
  VESK_END_TEST_WITHOUT(name##_made) \
  GpuSetup& name = *name##_made;

// The span only views the vector, which must outlive the call that takes it.
std::span<const std::byte> bytes_of(const std::vector<std::uint32_t>& values) {
  return std::as_bytes(std::span(values));
}

TEST(GpuAdapter, VulkanIsLavapipeOnTheCpu) {
  const auto& gpu = vesk_gpu_testing::shared_gpu(Backend::vulkan);
  VESK_END_TEST_WITHOUT(gpu);
  auto info = gpu->adapter.info();
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info->backend, Backend::vulkan);
  EXPECT_EQ(info->device_type, DeviceType::cpu);
  // Name and description are searched as one string, so it does not matter which of the two
  // mentions the driver.
  EXPECT_NE((info->name + " " + info->description).find("llvmpipe"), std::string::npos) << info->name;
}

TEST(GpuAdapter, NullBackendGivesADevice) {
  VESK_GPU_OR_END(gpu, vesk_gpu_testing::make_gpu(Backend::null));
  auto info = gpu.adapter.info();
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info->backend, Backend::null);
}

constexpr const char* doubling_kernel = R"(
@group(0) @binding(0) var<storage, read_write> values: array<u32>;
@compute @workgroup_size(64)
fn main(@builtin(global_invocation_id) id: vec3<u32>) {
  if (id.x < arrayLength(&values)) { values[id.x] = values[id.x] * 2u; }
}
)";

// Uploads values, doubles them in place with the kernel and compares the readback. The ASSERT
// macros return from this helper only, so a caller goes on to its next statement after a fatal
// failure here.
void expect_doubled_values(const Device& device) {
  constexpr std::uint32_t count = 1u << 20;
  std::vector<std::uint32_t> input(count);
  // No input is zero, so a buffer left zeroed cannot pass. The largest, 1048575 * 3 + 1 = 3145726,
  // still fits a u32 once doubled.
  for (std::uint32_t i = 0; i < count; ++i) input[i] = i * 3u + 1u;
  const std::uint64_t size = count * sizeof(std::uint32_t);

  // CopyDst is for the upload and CopySrc for the copy to `readback`. WebGPU lets MapRead combine
  // with CopyDst alone, so the storage buffer cannot be mapped itself.
  auto storage = device.create_buffer({"values", c::buffer_usage::Storage | c::buffer_usage::CopySrc |
                                                     c::buffer_usage::CopyDst, size});
  auto readback = device.create_buffer({"readback", c::buffer_usage::MapRead | c::buffer_usage::CopyDst, size});
  ASSERT_TRUE(storage && readback);
  device.write_buffer(*storage, 0, bytes_of(input));

  // The scope stays open until after the submit, so an error in any step between shows up in the
  // one check below.
  device.push_error_scope(ErrorFilter::validation);
  auto module = device.create_shader_module({"doubling", doubling_kernel});
  auto pipeline = device.create_compute_pipeline({"doubling", module, "main"});
  // The layout comes from the pipeline, which derived it from the shader, so the binding number
  // here must match the kernel's.
  auto group = device.create_bind_group({"values", bind_group_layout(pipeline, 0), {{0, *storage, 0, size}}});
  auto encoder = device.create_command_encoder("doubling");
  {
    // The block ends the pass before the copy is recorded; the encoder takes no other commands
    // while a pass is open.
    ComputePass pass = encoder.begin_compute_pass("doubling");
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, group);
    // 1048576 / 64 = 16384 workgroups, one invocation per value and below WebGPU's default limit
    // of 65535 per dimension.
    pass.dispatch(count / 64);
  }
  encoder.copy_buffer_to_buffer(*storage, 0, *readback, 0, size);
  device.submit_one(encoder.finish("doubling"));
  ASSERT_EQ(vesk_gpu_testing::popped_error(device), "");

  auto bytes = vesk_gpu_testing::read_buffer(device, *readback, size);
  ASSERT_TRUE(bytes) << bytes.error();
  std::vector<std::uint32_t> output(count);
  std::memcpy(output.data(), bytes->data(), size);
  std::size_t wrong = 0;
  // Mismatches are counted and checked once, so a broken run prints one failure instead of a
  // million.
  for (std::uint32_t i = 0; i < count; ++i) wrong += output[i] != input[i] * 2u;
  EXPECT_EQ(wrong, 0u);
}

TEST(GpuCompute, DoublesAMillionValuesReadBackExactly) {
  const auto& shared = vesk_gpu_testing::shared_gpu(vesk_gpu_testing::first_backend());
  VESK_END_TEST_WITHOUT(shared);
  expect_doubled_values(shared->device);
}

constexpr const char* triangle_shader = R"(
@vertex
fn vertex_main(@builtin(vertex_index) index: u32) -> @builtin(position) vec4<f32> {
  // One triangle that covers the whole target.
  var corners = array<vec2<f32>, 3>(vec2<f32>(-1.0, -1.0), vec2<f32>(3.0, -1.0), vec2<f32>(-1.0, 3.0));
  return vec4<f32>(corners[index], 0.0, 1.0);
}
@fragment
fn fragment_main() -> @location(0) vec4<f32> { return vec4<f32>(0.5, 0.25, 1.0, 1.0); }
)";

// A full-screen triangle into an sRGB target; the stored bytes are the sRGB encoding of the
// linear colour.
void expect_srgb_triangle(const Device& device) {
  // 64 * 4 = 256 bytes per row, exactly the row alignment WebGPU demands for texture-to-buffer
  // copies, so the readback has no padding.
  constexpr std::uint32_t side = 64, bytes_per_row = side * 4;
  device.push_error_scope(ErrorFilter::validation);
  auto target = device.create_texture({"triangle target",
                                       c::texture_usage::RenderAttachment | c::texture_usage::CopySrc, side, side,
                                       c::WGPUTextureFormat::RGBA8UnormSrgb});
  auto readback = device.create_buffer(
      {"triangle readback", c::buffer_usage::MapRead | c::buffer_usage::CopyDst, bytes_per_row * side});
  ASSERT_TRUE(readback);
  auto module = device.create_shader_module({"triangle", triangle_shader});
  auto pipeline = device.create_render_pipeline(
      {"triangle", module, "vertex_main", "fragment_main", c::WGPUTextureFormat::RGBA8UnormSrgb});
  auto encoder = device.create_command_encoder("triangle");
  {
    // The clear colour is zero in every channel, far from the expected bytes, so a pixel the
    // triangle misses is counted as off.
    RenderPass pass = encoder.begin_render_pass("triangle", create_view(target), {0, 0, 0, 0});
    pass.set_pipeline(pipeline);
    pass.draw(3);
  }
  encoder.copy_texture_to_buffer(target, *readback, bytes_per_row, side, side);
  device.submit_one(encoder.finish("triangle"));
  ASSERT_EQ(vesk_gpu_testing::popped_error(device), "");

  auto range = vesk_gpu_testing::read_buffer(device, *readback, bytes_per_row * side);
  ASSERT_TRUE(range) << range.error();
  // The shader's 0.5 encodes to about 0.735, times 255 gives 188; 0.25 encodes to about 0.537,
  // giving 137. Blue is 1.0 and stays 255, and alpha is stored without sRGB encoding.
  const int expected[4] = {188, 137, 255, 255};
  std::size_t off = 0;
  for (std::size_t i = 0; i < range->size(); ++i) {
    // One step of difference per channel is allowed for rounding. With no row padding, `i % 4` is
    // the channel.
    off += std::abs(static_cast<int>((*range)[i]) - expected[i % 4]) > 1;
  }
  EXPECT_EQ(off, 0u) << "first pixel " << int((*range)[0]) << "," << int((*range)[1]) << "," << int((*range)[2]);
}

TEST(GpuRender, AFullScreenTriangleReadsBackInSrgb) {
  const auto& shared = vesk_gpu_testing::shared_gpu(vesk_gpu_testing::first_backend());
  VESK_END_TEST_WITHOUT(shared);
  expect_srgb_triangle(shared->device);
}

// The second choice of backend, once: OpenGL ES on Mesa's surfaceless EGL platform.
TEST(GpuGles, ComputeAndRenderPass) {
  const auto& shared = vesk_gpu_testing::shared_gpu(Backend::gles);
  VESK_END_TEST_WITHOUT(shared);
  auto info = shared->adapter.info();
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info->backend, Backend::gles);
  expect_doubled_values(shared->device);
  expect_srgb_triangle(shared->device);
}

// The broken module must leave its error in the enclosing scope, not in the uncaptured handler.
void expect_one_wgsl_error(const Device& device) {
  device.push_error_scope(ErrorFilter::validation);
  auto module = device.create_shader_module({"broken", "fn main( {"});
  auto popped = block_on(device.pop_error_scope());
  ASSERT_TRUE(popped) << popped.error();
  // Two layers are checked: the pop itself must succeed, and only then may the optional error
  // inside it be read.
  ASSERT_TRUE(popped->has_value());
  EXPECT_EQ((*popped)->error_class, "GPUValidationError");
  EXPECT_NE((*popped)->message.find("error"), std::string::npos) << (*popped)->message;
  // Nothing else was caught: an empty scope pops no error.
  device.push_error_scope(ErrorFilter::validation);
  auto empty = block_on(device.pop_error_scope());
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_FALSE(empty->has_value());
}

TEST(GpuErrors, InvalidWgslPopsOneValidationErrorOnNullAndVulkan) {
  for (Backend backend : {Backend::null, Backend::vulkan}) {
    SCOPED_TRACE(backend == Backend::null ? "null" : "vulkan");
    const auto& gpu = vesk_gpu_testing::shared_gpu(backend);
    VESK_END_TEST_WITHOUT(gpu);
    expect_one_wgsl_error(gpu->device);
  }
}

TEST(GpuErrors, AnInvalidBufferOutsideAScopeReachesTheUncapturedHandler) {
  // A device of its own, so the count of uncaptured errors below includes nothing from other
  // tests.
  VESK_GPU_OR_END(gpu, vesk_gpu_testing::make_gpu(Backend::null));
  // Map-read buffers may only be copy targets.
  auto buffer = gpu.device.create_buffer({"bad usage", c::buffer_usage::MapRead | c::buffer_usage::Storage, 64});
  // Gives pending callbacks a chance to run before the recorded errors are read.
  gpu.device.process_events();
  const auto errors = gpu.device.uncaptured_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].error_class, "GPUValidationError");
}

TEST(GpuErrors, AnInjectedOutOfMemoryErrorPopsFromItsScope) {
  VESK_GPU_OR_END(gpu, vesk_gpu_testing::make_gpu(Backend::null));
  // The scope's filter must match the injected kind; a validation scope would let an out-of-memory
  // error through.
  gpu.device.push_error_scope(ErrorFilter::out_of_memory);
  gpu.device.inject_error(ErrorFilter::out_of_memory, "no room");
  auto popped = block_on(gpu.device.pop_error_scope());
  ASSERT_TRUE(popped) << popped.error();
  ASSERT_TRUE(popped->has_value());
  EXPECT_EQ((*popped)->error_class, "GPUOutOfMemoryError");
  EXPECT_NE((*popped)->message.find("no room"), std::string::npos);
}

TEST(GpuLoss, DestroyAndForcedLossEachCallTheLostCallbackOnce) {
  struct Case {
    bool destroy;
    LostReason reason;
  };
  for (const Case& c : {Case{true, LostReason::destroyed}, Case{false, LostReason::unknown}}) {
    // Each case makes a new device, because a lost one cannot be used again.
    VESK_GPU_OR_END(gpu, vesk_gpu_testing::make_gpu(Backend::null));
    if (c.destroy) gpu.device.destroy();
    else gpu.device.force_loss("forced for a test");
    gpu.device.process_events();
    const auto losses = gpu.device.losses();
    // Exactly one record: an empty list means the callback never ran, two that it ran again.
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_EQ(losses[0].reason, c.reason);
  }
}

}  // namespace

namespace {

using namespace vesk_gpu;

// A compute pass writes its beginning-of-pass timestamp; resolved and read back it is a time in
// nanoseconds, after the first pass's.
TEST(GpuTimestamps, ComputePassesWriteResolvableTimestamps) {
  const auto& shared = vesk_gpu_testing::shared_gpu(vesk_gpu_testing::first_backend());
  VESK_END_TEST_WITHOUT(shared);
  ASSERT_TRUE(shared->adapter.has_feature(c::WGPUFeatureName::TimestampQuery));
  // Features are fixed when a device is created, so the shared device serves only to ask the
  // adapter, and a second one is made with the feature on.
  auto gpu = vesk_gpu_testing::make_gpu(vesk_gpu_testing::first_backend(), {c::WGPUFeatureName::TimestampQuery});
  ASSERT_TRUE(gpu) << gpu.error();
  const Device& device = gpu->device;
  device.push_error_scope(ErrorFilter::validation);
  auto queries = device.create_timestamp_query_set("pass-timers", 2);
  // Each timestamp is a 64-bit value, so two need 16 bytes. QueryResolve cannot be combined with
  // MapRead, hence the second buffer.
  auto resolved = device.create_buffer({"pass-timers-resolve", c::buffer_usage::QueryResolve | c::buffer_usage::CopySrc, 16});
  auto readback = device.create_buffer({"pass-timers-readback", c::buffer_usage::MapRead | c::buffer_usage::CopyDst, 16});
  ASSERT_TRUE(resolved && readback);
  auto encoder = device.create_command_encoder("timed");
  for (std::uint32_t i = 0; i < 2; ++i) {
    const PassTimestamp at{queries, i};
    // The pass records no commands; opening it with `at` is enough to write query `i`. It ends
    // with each iteration, before the next pass or the resolve is recorded.
    ComputePass pass = encoder.begin_compute_pass("timed", &at);
  }
  encoder.resolve_query_set(queries, 0, 2, *resolved, 0);
  encoder.copy_buffer_to_buffer(*resolved, 0, *readback, 0, 16);
  device.submit_one(encoder.finish("timed"));
  ASSERT_EQ(vesk_gpu_testing::popped_error(device), "");
  auto bytes = vesk_gpu_testing::read_buffer(device, *readback, 16);
  ASSERT_TRUE(bytes) << bytes.error();
  std::uint64_t times[2];
  std::memcpy(times, bytes->data(), 16);
  EXPECT_GT(times[0], 0u);
  // Equal times are accepted, since two empty passes may begin within the same clock step.
  EXPECT_GE(times[1], times[0]);
}

// Texels written through the queue, copied texture to texture, and read back unchanged; the
// render-pass state calls (viewport, scissor, stencil reference, vertex and index buffers,
// indexed draw) validate on the same device.
TEST(GpuCopies, QueueWriteAndTextureCopyKeepTheTexels) {
  const auto& shared = vesk_gpu_testing::shared_gpu(vesk_gpu_testing::first_backend());
  VESK_END_TEST_WITHOUT(shared);
  const Device& device = shared->device;
  // A row holds 8 * 4 = 32 bytes of texels, but texture-to-buffer copies need rows aligned to 256,
  // so 224 bytes of each row are padding.
  constexpr std::uint32_t side = 8, bytes_per_row = 256;
  std::vector<std::byte> texels(bytes_per_row * side);
  // The bytes run 3, 10, 17, 24 and so on, wrapping at 256; the 32 in a row all differ, so texels
  // shifted sideways would show.
  for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<std::byte>(i * 7 + 3);
  device.push_error_scope(ErrorFilter::validation);
  // One usage set serves all three textures: the first is written and copied from, the second
  // copied into and read back, the scratch one rendered to.
  const auto usage = c::texture_usage::CopySrc | c::texture_usage::CopyDst | c::texture_usage::RenderAttachment;
  auto first = device.create_texture({"copy-source", usage, side, side});
  auto second = device.create_texture({"copy-target", usage, side, side});
  auto readback = device.create_buffer({"copy-readback", c::buffer_usage::MapRead | c::buffer_usage::CopyDst,
                                        bytes_per_row * side});
  auto indices = device.create_buffer({"copy-indices", c::buffer_usage::Index | c::buffer_usage::CopyDst, 16});
  ASSERT_TRUE(readback && indices);
  // The draw uses three indices, but those are 6 bytes and a queue write must be a multiple of 4,
  // so the array is padded to 16.
  const std::uint16_t index_values[8] = {0, 1, 2, 0, 0, 0, 0, 0};
  device.write_buffer(*indices, 0, std::as_bytes(std::span(index_values)));
  device.write_texture(first, texels, bytes_per_row, side, side);
  auto module = device.create_shader_module({"triangle", triangle_shader});
  // Neither the pipeline nor the textures name a format here, so the defaults of the two
  // descriptors must agree for the pass to validate.
  auto pipeline = device.create_render_pipeline({"triangle", module, "vertex_main", "fragment_main"});
  auto encoder = device.create_command_encoder("copies");
  encoder.copy_texture_to_texture(first, second, side, side);
  {
    // Into a scratch target, so that the copied texels stay as written.
    auto scratch = device.create_texture({"copy-scratch", usage, side, side});
    RenderPass pass = encoder.begin_render_pass("state", create_view(scratch), {});
    pass.set_pipeline(pipeline);
    pass.set_viewport(0, 0, side, side);
    // The scissor is the 4 by 4 corner of the 8 by 8 target; a rectangle reaching past the
    // attachment would be a validation error.
    pass.set_scissor(0, 0, side / 2, side / 2);
    pass.set_stencil_reference(1);
    pass.set_index_buffer(*indices, c::WGPUIndexFormat::Uint16);
    pass.draw_indexed(3);
  }
  // Reads `second`, not `first`, so the bytes have been through both the queue write and the
  // texture copy.
  encoder.copy_texture_to_buffer(second, *readback, bytes_per_row, side, side);
  device.submit_one(encoder.finish("copies"));
  ASSERT_EQ(vesk_gpu_testing::popped_error(device), "");
  auto range = vesk_gpu_testing::read_buffer(device, *readback, bytes_per_row * side);
  ASSERT_TRUE(range) << range.error();
  std::size_t differing = 0;
  for (std::uint32_t row = 0; row < side; ++row) {
    // Only the 32 texel bytes of each row are compared; the copy does not carry the padding of
    // `texels` over.
    for (std::uint32_t b = 0; b < side * 4; ++b) {
      differing += (*range)[row * bytes_per_row + b] != texels[row * bytes_per_row + b];
    }
  }
  EXPECT_EQ(differing, 0u);
}

}  // namespace
