#pragma once
// Texels of an Rgba32Float data texture, and vec4s of a storage buffer, read back through a
// compute kernel: the scene's data textures and palettes are made for sampling and copying in,
// never for copying out, and the tests read them as the shaders do.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/tests/compute_kernel.h"
#include "framework/gpu_render/tests/texel_io.h"

namespace vesk_render_testing {

inline constexpr std::string_view texel_fetch_program = R"wgsl(
@group(0) @binding(0) var fetched: texture_2d<f32>;
fn run(i: u32) {
  vesk_test_out[i] = textureLoad(fetched, vec2<i32>(vesk_test_in[i].xy), 0);
}
)wgsl";

inline constexpr std::string_view vec4_fetch_program = R"wgsl(
@group(0) @binding(0) var<storage, read> fetched: array<vec4<f32>>;
fn run(i: u32) {
  vesk_test_out[i] = fetched[u32(vesk_test_in[i].x)];
}
)wgsl";

// The texels at the given (x, y) positions of `view`.
inline std::vector<Texel> fetch_texels(const vesk_render::GpuContext& gpu, const vesk_gpu::TextureViewHandle& view,
                                       const std::vector<std::pair<std::uint32_t, std::uint32_t>>& at) {
  std::vector<Vec4> inputs;
  for (const auto& [x, y] : at) inputs.push_back({static_cast<float>(x), static_cast<float>(y), 0, 0});
  auto out = run_kernel(gpu, std::string(texel_fetch_program), {}, inputs, 1, {{0, 0, view}});
  EXPECT_TRUE(out) << out.error();
  return out ? *out : std::vector<Vec4>{};
}

// The vec4s at the given indices of a storage buffer.
inline std::vector<Texel> fetch_vec4s(const vesk_render::GpuContext& gpu, const vesk_gpu::BufferHandle& buffer,
                                      const std::vector<std::uint32_t>& at) {
  std::vector<Vec4> inputs;
  for (const std::uint32_t i : at) inputs.push_back({static_cast<float>(i), 0, 0, 0});
  auto out = run_kernel(gpu, std::string(vec4_fetch_program), {}, inputs, 1,
                        {{0, 0, vesk_gpu::BufferRange{buffer, 0, vesk_gpu::c::WGPU_WHOLE_SIZE}}});
  EXPECT_TRUE(out) << out.error();
  return out ? *out : std::vector<Vec4>{};
}

}  // namespace vesk_render_testing
