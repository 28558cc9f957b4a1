// The scene model's two pieces of GPU code on a real device: the labelled compute pipeline
// helper, and a title's custom post pass spliced after the engine prelude.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "framework/gpu_render/compute_pipeline.h"
#include "framework/gpu_render/readback.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/render/camera/custom_post_source.h"

namespace {

using vesk_render_testing::shared_context;
namespace c = vesk_gpu::c;

// Nothing when the scope caught nothing, else its message.
std::string scope_error_text(const vesk_gpu::Device& device) {
  // A pop that fails outright also returns text, so a caller that compares with "" fails on a lost
  // scope as well as on a caught validation error.
  auto popped = vesk_gpu::block_on(device.pop_error_scope());
  if (!popped) return popped.error();
  return popped->has_value() ? (*popped)->message : std::string();
}

// The shader packs two floats into one word on the GPU and the CPU reads that word back, so the
// layout, pipeline, binding and dispatch are all judged by one value.
TEST(LabelledComputePipeline, ADispatchWritesTheValueItsLayoutBinds) {
  VESK_CONTEXT_OR_END(context, shared_context(vesk_gpu::Backend::vulkan));
  const vesk_gpu::Device& device = context.device;
  constexpr std::string_view wgsl = R"wgsl(
@group(0) @binding(0) var<storage, read_write> packed: array<u32>;
@compute @workgroup_size(1)
fn pack_rgba16f() {
  packed[0] = pack2x16float(vec2<f32>(1.0, 0.5));
}
)wgsl";
  const vesk_gpu::BindGroupLayoutEntry entries[] = {
      {0, c::shader_stage::Compute, vesk_gpu::BindingKind::storage_buffer}};
  // The scope opens before the pipeline is made and is popped after the submit, so an error from
  // the layout, buffer, bind group or encoding also lands in it.
  device.push_error_scope(vesk_gpu::ErrorFilter::validation);
  const vesk_render::LabelledComputePipeline made =
      vesk_render::create_compute_pipeline(device, "ibl-pack-rgba16f", wgsl, "pack_rgba16f", entries);
  auto buffer = device.create_buffer({"packed", c::buffer_usage::Storage | c::buffer_usage::CopySrc, 16});
  ASSERT_TRUE(buffer) << buffer.error();
  // The group is built from the layout the helper returned, which ties that layout to the pipeline
  // set below.
  const auto group = device.create_bind_group({"packed", made.layout, {{0, *buffer}}});
  auto encoder = device.create_command_encoder("ibl-pack-rgba16f");
  {
    // The inner block ends the pass's lifetime before the encoder is finished.
    vesk_gpu::ComputePass pass = encoder.begin_compute_pass("ibl-pack-rgba16f");
    pass.set_pipeline(made.pipeline);
    pass.set_bind_group(0, group);
    pass.dispatch(1);
  }
  device.submit_one(encoder.finish("ibl-pack-rgba16f"));
  EXPECT_EQ(scope_error_text(device), "");

  auto pending = vesk_render::gpu_readback_buffer(context, *buffer, 16, 16);
  ASSERT_TRUE(pending);
  const auto bytes = vesk_render_testing::wait_for_readback(*pending);
  ASSERT_TRUE(bytes);
  std::uint32_t value = 0;
  std::memcpy(&value, bytes->data(), sizeof value);
  EXPECT_EQ(value, 0x38003c00u);  // half 1.0 in the low 16 bits, half 0.5 in the high
}

// The snippet defines only `post`; `sample_scene` and both entry points named below must come from
// the text spliced around it, or the pipeline does not validate.
TEST(CustomPostPass, TheSplicedSourceBuildsARenderPipeline) {
  VESK_CONTEXT_OR_END(context, shared_context(vesk_gpu::Backend::vulkan));
  const vesk_gpu::Device& device = context.device;
  const std::string source = vesk_render::camera::custom_post_source(
      "fn post(uv: vec2<f32>) -> vec4<f32> { return sample_scene(uv); }");
  device.push_error_scope(vesk_gpu::ErrorFilter::validation);
  const auto module = device.create_shader_module({"custom post", source});
  const auto pipeline = device.create_render_pipeline(
      {"custom post", module, "vs_fullscreen", "fs_main", c::WGPUTextureFormat::RGBA8Unorm});
  // This pop closes the first scope, so the failure provoked next is caught by a scope of its own.
  EXPECT_EQ(scope_error_text(device), "");
  // Code that does not define `post` is refused, so the check above is a real one.
  device.push_error_scope(vesk_gpu::ErrorFilter::validation);
  const auto broken = device.create_shader_module({"custom post", vesk_render::camera::custom_post_source("")});
  const auto refused =
      device.create_render_pipeline({"custom post", broken, "vs_fullscreen", "fs_main", c::WGPUTextureFormat::RGBA8Unorm});
  EXPECT_NE(scope_error_text(device), "");
}

}  // namespace
