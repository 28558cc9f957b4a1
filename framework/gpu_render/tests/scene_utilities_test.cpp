/*
 * Checks the helpers that scene passes lean on: half-float packing, buffer creation from bytes,
 * placeholder textures, full-screen pipelines, and the shadow cascade and fallback textures. The
 * GPU tests make a resource through the helper, then bring its contents back to the CPU, either by
 * a buffer readback or by a small compute kernel that loads texels into vesk_test_out. The
 * pipeline test needs no pixels, so it runs on the null backend.
 */
#include "framework/gpu_render/scene_pass/scene_utilities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/gpu_render/shadows/shadow_maps.h"
#include "framework/gpu_render/tests/compute_kernel.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
namespace c = vesk_gpu::c;

// -0.5 clamps to 0 (0x0000), 2.0 clamps to 1 (0x3C00) and 0.5 is 0x3800. The low byte of each half
// comes first, so 1.0 is stored as 00 3C.
TEST(SceneUtilities, PushUnormHalfClampsAndAppendsLittleEndian) {
  std::vector<std::byte> bytes;
  for (float x : {-0.5f, 2.0f, 0.5f}) push_unorm_half(bytes, x);
  const std::vector<std::byte> want = {std::byte{0x00}, std::byte{0x00}, std::byte{0x00},
                                       std::byte{0x3C}, std::byte{0x00}, std::byte{0x38}};
  EXPECT_EQ(bytes, want);
}

// Whether a readback of `length` bytes from a buffer of `size` bytes passes validation.
bool readable(const GpuContext& gpu, const vesk_gpu::BufferHandle& buffer, std::uint64_t length,
              std::vector<std::byte>* out = nullptr) {
  // The scope has to be open before the copy is recorded, because validation errors go to the
  // scope rather than to the return value of the call.
  gpu.device.push_error_scope(vesk_gpu::ErrorFilter::validation);
  auto pending = gpu_readback_buffer(gpu, buffer, length, length);
  auto popped = vesk_gpu::block_on(gpu.device.pop_error_scope());
  // Three separate failures count as unreadable: no readback was started, the scope could not be
  // popped, or it popped with an error inside.
  if (!pending || !popped || popped->has_value()) return false;
  auto bytes = vesk_render_testing::wait_for_readback(*pending);
  if (!bytes) return false;
  if (out != nullptr) *out = std::move(*bytes);
  return true;
}

TEST(SceneUtilities, BuffersWithDataAreAtLeastSixteenBytesInWholeWords) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  struct Case {
    std::size_t length;
    std::uint64_t size;
  };
  // Empty data still gets the 16-byte minimum, 18 bytes round up to the next multiple of four, 20,
  // and 32 needs no change.
  for (const Case& c : {Case{0, 16}, Case{18, 20}, Case{32, 32}}) {
    std::vector<std::byte> data(c.length);
    // Starting at 1 keeps every source byte non-zero for these lengths, so data can be told apart
    // from zero padding.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::byte>(i + 1);
    // The loop variable hides the namespace alias c, but lookup of a name before :: ignores
    // variables, so c::buffer_usage still finds the namespace.
    auto buffer = create_buffer_with_data(gpu.device, "with-data", c::buffer_usage::CopySrc, data);
    ASSERT_TRUE(buffer) << buffer.error();
    std::vector<std::byte> read;
    ASSERT_TRUE(readable(gpu, *buffer, c.size, &read)) << c.length;
    // Together with the read above this pins the exact size. The step is 4 because WebGPU copies
    // whole words; one extra byte would be rejected whatever the buffer's size.
    EXPECT_FALSE(readable(gpu, *buffer, c.size + 4)) << c.length;
    data.resize(c.size);  // the tail stays zero
    EXPECT_EQ(read, data) << c.length;
  }
}

TEST(SceneUtilities, APlaceholderReadsBackItsTexel) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  const float texel[2] = {1.0f, 1.0f};
  std::array<std::byte, 8> bytes{};
  std::memcpy(bytes.data(), texel, 8);
  const vesk_gpu::TextureViewHandle view = create_placeholder_texture(gpu.device, c::WGPUTextureFormat::RG32Float, bytes);
  // textureLoad takes no sampler, so the stored floats come back unfiltered and can be compared
  // exactly.
  const std::string program = R"wgsl(
@group(0) @binding(0) var stand_in: texture_2d<f32>;
fn run(i: u32) { vesk_test_out[i] = textureLoad(stand_in, vec2<i32>(0, 0), 0); }
)wgsl";
  auto results = vesk_render_testing::run_kernel(gpu, program, {}, {{0, 0, 0, 0}}, 1, {{0, 0, view}});
  ASSERT_TRUE(results) << results.error();
  EXPECT_EQ((*results)[0][0], 1.0f);
  EXPECT_EQ((*results)[0][1], 1.0f);
}

TEST(SceneUtilities, ScreenSpacePipelinesBuildFromTheFullScreenTriangle) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  const std::string program = R"wgsl(#import vesk::fullscreen
@fragment fn fs_init(in: FullscreenOut) -> @location(0) vec4<f32> { return vec4<f32>(in.uv, 0.0, 1.0); }
)wgsl";
  const vesk_gpu::TextureFormat r32{vesk_gpu::FormatKind::r32_float};
  auto built = vesk_gpu::block_on(build_screen_space_pipeline(device_pipeline_cache(gpu), gpu.device,
                                                              "screen-space-test", program, {}, "fs_init", r32));
  ASSERT_TRUE(built) << to_string(built.error());
  EXPECT_TRUE(*built);
  // Source, label and format match the successful build; the entry point alone differs, and the
  // program does not define it.
  auto missing = vesk_gpu::block_on(build_screen_space_pipeline(device_pipeline_cache(gpu), gpu.device,
                                                                "screen-space-test", program, {}, "fs_reduce", r32));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, PipelineError::Kind::invalid);
}

TEST(ShadowMaps, CascadeLayersRenderIntoTheirOwnLayer) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  // A size of 0 is raised to 1, since a texture cannot have a zero extent, and the four layers are
  // still made.
  const ShadowCascades cascades = create_shadow_cascades(gpu.device, 0, c::WGPUTextureFormat::Depth32Float);
  EXPECT_EQ(cascades.size, 1u);
  const c::WGPUExtent3D extent = vesk_gpu::texture_size(cascades.texture);
  EXPECT_EQ(extent.width, 1u);
  EXPECT_EQ(extent.height, 1u);
  EXPECT_EQ(extent.depthOrArrayLayers, 4u);
  auto encoder = gpu.device.create_command_encoder("cascade-clear");
  for (std::uint32_t layer = 0; layer < shadow_cascade_count; ++layer) {
    // No draw is needed: beginning the pass clears the layer. The values 0.125, 0.25, 0.375 and
    // 0.5 differ per layer, which exposes a view of the wrong layer, and are exact in binary,
    // which permits EXPECT_EQ.
    const vesk_gpu::DepthAttachment depth{.view = cascades.layers[layer], .clear = 0.125f * float(layer + 1)};
    (void)encoder.begin_render_pass("cascade-clear", {}, depth);
  }
  gpu.device.submit_one(encoder.finish("cascade-clear"));
  const std::string program = R"wgsl(
@group(0) @binding(0) var cascades: texture_depth_2d_array;
fn run(i: u32) { vesk_test_out[i] = vec4<f32>(textureLoad(cascades, vec2<i32>(0, 0), i32(i), 0)); }
)wgsl";
  auto results = vesk_render_testing::run_kernel(gpu, program, {}, std::vector<vesk_render_testing::Vec4>(4), 1,
                                                  {{0, 0, cascades.array_view}});
  ASSERT_TRUE(results) << results.error();
  for (std::uint32_t layer = 0; layer < 4; ++layer) EXPECT_EQ((*results)[layer][0], 0.125f * float(layer + 1)) << layer;
}

TEST(ShadowMaps, FallbacksAreSingleTexelDepthViews) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  for (bool as_array : {true, false}) {
    const vesk_gpu::TextureViewHandle view =
        create_shadow_fallback(gpu.device, c::WGPUTextureFormat::Depth32Float, as_array);
    // The shader type must match the view's dimension, so binding the view tests as_array too. A
    // plain 2D texture has no layer count to query, so that branch writes 1.0 to share the
    // expectations below.
    const std::string program = as_array ? R"wgsl(
@group(0) @binding(0) var map: texture_depth_2d_array;
fn run(i: u32) { vesk_test_out[i] = vec4<f32>(f32(textureNumLayers(map)), f32(textureDimensions(map).x), 0.0, 0.0); }
)wgsl"
                                         : R"wgsl(
@group(0) @binding(0) var map: texture_depth_2d;
fn run(i: u32) { vesk_test_out[i] = vec4<f32>(1.0, f32(textureDimensions(map).x), 0.0, 0.0); }
)wgsl";
    auto results = vesk_render_testing::run_kernel(gpu, program, {}, {{0, 0, 0, 0}}, 1, {{0, 0, view}});
    ASSERT_TRUE(results) << results.error();
    EXPECT_EQ((*results)[0][0], 1.0f) << as_array;
    EXPECT_EQ((*results)[0][1], 1.0f) << as_array;
  }
}

}  // namespace
