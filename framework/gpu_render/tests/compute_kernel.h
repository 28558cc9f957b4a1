#pragma once
// A compute harness for shader library functions: a small WGSL program that imports a module,
// calls one function per input and writes the results to a storage buffer that is read back.
// The program defines `fn run(i: u32)` and reads `vesk_test_in` (vec4 inputs), writing
// `vesk_test_out` (vec4 results); the harness adds both buffers at group 3 and an entry point
// that calls `run` once per input. Resources the imported modules bind come from `bound`.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <expected>
#include <string>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/readback.h"
#include "framework/gpu_render/shader_defs.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace vesk_render_testing {

using Vec4 = std::array<float, 4>;

struct Bound {
  std::uint32_t group = 0;
  std::uint32_t binding = 0;
  vesk_gpu::BindResource resource;
};

// What a program importing `vesk::ddgi` declares for it: `vesk::octahedral` and the probe grid's
// globals (at group 3, beside the harness's buffers and clear of the scene modules' groups).
inline constexpr std::string_view probe_grid_prelude = R"wgsl(#import vesk::octahedral
struct ProbeGrid {
  origin: vec4<f32>,
  spacing: vec4<f32>,
  counts: vec4<u32>,
};
@group(3) @binding(4) var<uniform> vesk_probe_grid: ProbeGrid;
@group(3) @binding(5) var vesk_probe_grid_tex: texture_2d<f32>;
)wgsl";

inline constexpr std::string_view kernel_prelude = R"wgsl(
@group(3) @binding(0) var<storage, read> vesk_test_in: array<vec4<f32>>;
@group(3) @binding(1) var<storage, read_write> vesk_test_out: array<vec4<f32>>;
@compute @workgroup_size(1)
fn vesk_test_main(@builtin(global_invocation_id) id: vec3<u32>) {
  if (id.x < arrayLength(&vesk_test_in)) {
    run(id.x);
  }
}
)wgsl";

inline vesk_gpu::BufferHandle bytes_buffer(const vesk_render::GpuContext& gpu, const char* label,
                                           vesk_gpu::c::WGPUFlags usage, std::span<const std::byte> bytes) {
  auto buffer = gpu.device.create_buffer(
      {label, usage | vesk_gpu::c::buffer_usage::CopyDst, std::max<std::uint64_t>(bytes.size(), 16)});
  EXPECT_TRUE(buffer) << buffer.error();
  if (!buffer) return {};
  gpu.device.write_buffer(*buffer, 0, bytes);
  return *buffer;
}

template <class T>
std::span<const std::byte> as_bytes_of(const std::vector<T>& values) {
  return std::as_bytes(std::span(values));
}

// A texture of `layers` layers (2 or more give an array view) filled with `texels` at level 0.
inline vesk_gpu::TextureHandle filled_texture(const vesk_render::GpuContext& gpu, vesk_gpu::c::WGPUTextureFormat format,
                                              std::uint32_t width, std::uint32_t height, std::uint32_t layers,
                                              std::uint32_t bytes_per_texel, std::span<const std::byte> texels) {
  namespace c = vesk_gpu::c;
  auto texture = gpu.device.create_texture({"kernel texture", c::texture_usage::TextureBinding | c::texture_usage::CopyDst,
                                            width, height, format, 1, 1, layers});
  if (!texels.empty()) gpu.device.write_texture(texture, texels, width * bytes_per_texel, width, height, layers);
  return texture;
}

// Runs the program once per input; `outputs_per_input` results each.
inline std::expected<std::vector<Vec4>, std::string> run_kernel(const vesk_render::GpuContext& gpu,
                                                                const std::string& program,
                                                                const vesk_render::ShaderDefs& defs,
                                                                const std::vector<Vec4>& inputs,
                                                                std::size_t outputs_per_input,
                                                                const std::vector<Bound>& bound = {}) {
  namespace c = vesk_gpu::c;
  auto expanded = vesk_render::preprocess_shader(program + std::string(kernel_prelude), defs);
  if (!expanded) return std::unexpected(vesk_render::to_string(expanded.error()));
  const std::uint64_t out_size = inputs.size() * outputs_per_input * sizeof(Vec4);
  const vesk_gpu::Device& device = gpu.device;
  device.push_error_scope(vesk_gpu::ErrorFilter::validation);
  auto in = bytes_buffer(gpu, "kernel in", c::buffer_usage::Storage, as_bytes_of(inputs));
  auto out = device.create_buffer({"kernel out", c::buffer_usage::Storage | c::buffer_usage::CopySrc, out_size});
  if (!out) return std::unexpected(out.error());
  auto module = device.create_shader_module({"kernel", *expanded});
  auto pipeline = device.create_compute_pipeline({"kernel", module, "vesk_test_main"});
  std::array<vesk_gpu::BindGroupHandle, 4> groups;
  for (std::uint32_t group = 0; group < 4; ++group) {
    vesk_gpu::BindGroupDescriptor descriptor{"kernel group", vesk_gpu::bind_group_layout(pipeline, group), {}};
    if (group == 3) {
      descriptor.entries.push_back({0, vesk_gpu::BufferRange{in}});
      descriptor.entries.push_back({1, vesk_gpu::BufferRange{*out}});
    }
    for (const Bound& b : bound) {
      if (b.group == group) descriptor.entries.push_back({b.binding, b.resource});
    }
    groups[group] = device.create_bind_group(descriptor);
  }
  auto encoder = device.create_command_encoder("kernel");
  {
    vesk_gpu::ComputePass pass = encoder.begin_compute_pass("kernel");
    pass.set_pipeline(pipeline);
    for (std::uint32_t group = 0; group < 4; ++group) pass.set_bind_group(group, groups[group]);
    pass.dispatch(static_cast<std::uint32_t>(inputs.size()));
  }
  device.submit_one(encoder.finish("kernel"));
  auto popped = vesk_gpu::block_on(device.pop_error_scope());
  if (!popped) return std::unexpected(popped.error());
  if (popped->has_value()) return std::unexpected((*popped)->message);
  auto pending = vesk_render::gpu_readback_buffer(gpu, *out, out_size, out_size);
  if (!pending) return std::unexpected(vesk_render::to_string(pending.error()));
  auto bytes = wait_for_readback(*pending);
  if (!bytes) return std::unexpected(vesk_render::to_string(bytes.error()));
  std::vector<Vec4> results(inputs.size() * outputs_per_input);
  std::memcpy(results.data(), bytes->data(), std::min<std::size_t>(bytes->size(), out_size));
  return results;
}

}  // namespace vesk_render_testing
