/*
 * Makes a compute pipeline from WGSL source, creating the bind group layout, shader module and
 * pipeline layout it needs on the way, all under one label.
 */
#include "framework/gpu_render/compute_pipeline.h"

#include <string>
#include <vector>

namespace vesk_render {

LabelledComputePipeline create_compute_pipeline(const vesk_gpu::Device& device, std::string_view label,
                                                std::string_view wgsl, std::string_view entry_point,
                                                std::span<const vesk_gpu::BindGroupLayoutEntry> entries) {
  const std::string name(label);
  vesk_gpu::BindGroupLayoutHandle layout = device.create_bind_group_layout(
      {name, std::vector<vesk_gpu::BindGroupLayoutEntry>(entries.begin(), entries.end())});
  const vesk_gpu::ShaderModuleHandle module = device.create_shader_module({name, std::string(wgsl)});
  // The single layout becomes bind group 0, so the bindings the shader uses must all be in that
  // group.
  const vesk_gpu::PipelineLayoutHandle pipeline_layout = device.create_pipeline_layout({name, {layout}});
  vesk_gpu::ComputePipelineHandle pipeline =
      device.create_compute_pipeline({name, module, std::string(entry_point), pipeline_layout});
  // The layout goes back with the pipeline because the caller's bind groups are created against
  // it.
  return {std::move(pipeline), std::move(layout)};
}

}  // namespace vesk_render
