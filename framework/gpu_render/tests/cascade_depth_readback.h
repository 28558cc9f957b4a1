#pragma once
// One layer of the cascaded shadow map read at a grid of texel centres through a compute kernel:
// the map has no copy usage, so its depth can only be seen by sampling it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/gpu_render/shadows/shadow_maps.h"
#include "framework/gpu_render/tests/compute_kernel.h"

namespace vesk_render_testing {

// grid x grid depths of `layer`, row by row; empty (and a failed expectation) when the kernel
// fails.
inline std::vector<float> cascade_depths(const vesk_render::GpuContext& gpu, const vesk_render::ShadowCascades& cascades,
                                         std::uint32_t grid, std::uint32_t layer = 0) {
  std::vector<Vec4> inputs;
  for (std::uint32_t y = 0; y < grid; ++y) {
    for (std::uint32_t x = 0; x < grid; ++x) {
      inputs.push_back({(x + 0.5f) * cascades.size / grid, (y + 0.5f) * cascades.size / grid,
                        static_cast<float>(layer), 0});
    }
  }
  const std::string program = R"wgsl(
@group(0) @binding(0) var lighting_map: texture_depth_2d_array;
fn run(i: u32) {
  let texel = vec2<i32>(vesk_test_in[i].xy);
  let layer = i32(vesk_test_in[i].z);
  vesk_test_out[i] = vec4<f32>(textureLoad(lighting_map, texel, layer, 0), 0.0, 0.0, 0.0);
}
)wgsl";
  auto out = run_kernel(gpu, program, vesk_render::ShaderDefs(), inputs, 1, {{0, 0, cascades.array_view}});
  EXPECT_TRUE(out) << (out ? "" : out.error());
  std::vector<float> depths;
  if (out) {
    for (const auto& value : *out) depths.push_back(value[0]);
  }
  return depths;
}

}  // namespace vesk_render_testing
