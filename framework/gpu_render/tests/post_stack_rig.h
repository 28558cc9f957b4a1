/*
 * Fills in the build inputs for a context and waits for the asynchronous pipeline build, so a test
 * gets a finished stack or an error. For tests that draw, a graph is recorded over a half-float
 * target and submitted, and buffers come back as plain floats. The device handles writes and
 * submits in the order they are made: upload a buffer before the graph that uses it, and read it
 * back after.
 */
#pragma once
// The post stack under test: built through the pipeline cache of a real context (Null for the
// set's shape, lavapipe for the pictures), with small helpers that run a graph and read back
// textures and buffers.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/gpu/request.h"
#include "framework/gpu_render/post_stack/pipelines.h"
#include "framework/gpu_render/post_stack/scene_post_stack.h"
#include "framework/gpu_render/readback.h"
#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/texel_io.h"

namespace vesk_render_testing {

// Compute and depth fetch are given by the caller and not asked of the device, so one context can
// play devices with and without them. The shared state comes from the device, which lets several
// stacks use one pipeline cache.
inline vesk_render::PostStackInputs post_inputs(const std::shared_ptr<vesk_render::GpuContext>& gpu,
                                                vesk_gpu::TextureFormat scene, vesk_gpu::TextureFormat output,
                                                bool compute, bool depth_fetch) {
  return {.gpu = gpu,
          .shared = vesk_render::device_shared_state(*gpu),
          .scene_format = scene,
          .output_format = output,
          .compute = compute,
          .depth_texel_fetch = depth_fetch};
}

inline std::expected<std::unique_ptr<vesk_render::ScenePostStack>, vesk_render::RenderError> build_post_stack(
    vesk_render::PostStackInputs inputs) {
  // Polls the build on this thread until it ends. A failure is returned, so the caller must check
  // before using the stack.
  return vesk_gpu::block_on(vesk_render::post_stack_pipelines(std::move(inputs)));
}

// Runs the graph into one command buffer and submits it.
inline void run_post_graph(const vesk_render::GpuContext& gpu, vesk_render::RenderGraph graph,
                           vesk_render::TransientPool& pool) {
  vesk_gpu::CommandEncoder encoder = gpu.device.create_command_encoder("post-test");
  // The graph is moved in and used up, so a second run needs a new one.
  auto stats = vesk_render::render_graph_compile_execute(std::move(graph), gpu.device, encoder, pool);
  // A failed ASSERT leaves this helper and not the test that called it: nothing is submitted, and
  // the test goes on.
  ASSERT_TRUE(stats) << vesk_render::render_graph_error_text(stats.error());
  gpu.device.submit_one(encoder.finish("post-test"));
}

// A half-float texture the passes draw into and the test reads back.
inline vesk_gpu::TextureHandle post_target(const vesk_render::GpuContext& gpu, std::uint32_t width,
                                           std::uint32_t height, std::uint32_t mips = 1) {
  namespace c = vesk_gpu::c;
  // Drawing, sampling, readback and upload each need their own usage flag, and a texture's usage
  // is fixed once it is made.
  return gpu.device.create_texture({.label = "post-test-target",
                                    .usage = c::texture_usage::RenderAttachment | c::texture_usage::TextureBinding |
                                             c::texture_usage::CopySrc | c::texture_usage::CopyDst,
                                    .width = width,
                                    .height = height,
                                    .format = c::WGPUTextureFormat::RGBA16Float,
                                    .mip_level_count = mips});
}

inline std::vector<float> read_floats(const vesk_render::GpuContext& gpu, const vesk_gpu::BufferHandle& buffer,
                                      std::uint64_t bytes) {
  auto pending = vesk_render::gpu_readback_buffer(gpu, buffer, bytes, bytes);
  EXPECT_TRUE(pending);
  // ASSERT cannot be used in a function that returns a value, so a failure is recorded and an
  // empty list returned.
  if (!pending) return {};
  auto read = wait_for_readback(*pending);
  EXPECT_TRUE(read);
  if (!read) return {};
  // Whole floats only: 18 bytes would give 4 values, and the last 2 bytes would be dropped.
  std::vector<float> values(read->size() / 4);
  std::memcpy(values.data(), read->data(), values.size() * 4);
  return values;
}

inline void write_post_floats(const vesk_render::GpuContext& gpu, const vesk_gpu::BufferHandle& buffer,
                              std::uint64_t offset, const std::vector<float>& values) {
  // The offset counts bytes, so the float at index 3 is at offset 12.
  gpu.device.write_buffer(buffer, offset, std::as_bytes(std::span(values)));
}

}  // namespace vesk_render_testing
