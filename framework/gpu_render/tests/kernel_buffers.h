#pragma once
// Buffers for the tests of compute kernels with their own bind groups: plain records in, the
// kernel dispatched under a validation scope, the written buffers read back as words or records.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/readback.h"
#include "framework/gpu_render/tests/compute_kernel.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace vesk_render_testing {

// A storage buffer (also copy source, so that it can be read back) holding `values`.
template <class T>
vesk_gpu::BufferHandle storage_of(const vesk_render::GpuContext& gpu, const char* label, const std::vector<T>& values,
                                  vesk_gpu::c::WGPUFlags extra_usage = 0) {
  namespace u = vesk_gpu::c::buffer_usage;
  return bytes_buffer(gpu, label, u::Storage | u::CopySrc | extra_usage, std::as_bytes(std::span(values)));
}

template <class T>
vesk_gpu::BufferHandle uniform_of(const vesk_render::GpuContext& gpu, const char* label, const T& block) {
  return bytes_buffer(gpu, label, vesk_gpu::c::buffer_usage::Uniform, std::as_bytes(std::span(&block, 1)));
}

// `count` records of T from the start of the buffer.
template <class T>
std::vector<T> read_records(const vesk_render::GpuContext& gpu, const vesk_gpu::BufferHandle& buffer,
                            std::size_t count) {
  const std::uint64_t size = count * sizeof(T);
  auto pending = vesk_render::gpu_readback_buffer(gpu, buffer, size, size);
  EXPECT_TRUE(pending);
  if (!pending) return {};
  auto bytes = wait_for_readback(*pending);
  EXPECT_TRUE(bytes);
  if (!bytes) return {};
  std::vector<T> records(count);
  std::memcpy(records.data(), bytes->data(), std::min<std::size_t>(bytes->size(), size));
  return records;
}

// One dispatch of `groups` workgroups; the validation error's text, or empty.
inline std::string dispatch_kernel(const vesk_render::GpuContext& gpu, const vesk_gpu::ComputePipelineHandle& pipeline,
                                   const vesk_gpu::BindGroupHandle& group, std::uint32_t groups,
                                   std::span<const std::uint32_t> offsets = {}) {
  const vesk_gpu::Device& device = gpu.device;
  device.push_error_scope(vesk_gpu::ErrorFilter::validation);
  auto encoder = device.create_command_encoder("kernel-test");
  {
    vesk_gpu::ComputePass pass = encoder.begin_compute_pass("kernel-test");
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, group, offsets);
    pass.dispatch(groups);
  }
  device.submit_one(encoder.finish("kernel-test"));
  auto popped = vesk_gpu::block_on(device.pop_error_scope());
  if (!popped) return popped.error();
  return popped->has_value() ? (*popped)->message : std::string();
}

}  // namespace vesk_render_testing
