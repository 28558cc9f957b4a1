#pragma once
// A compute pipeline with a bind group layout of its own: the layout from the entries, the shader
// module, a pipeline layout holding that one group and the pipeline, all under one label so that
// a device error names the pass. The module and the pipeline layout are released once the
// pipeline holds them. Failures surface through the device's error scopes and handlers, as for
// every other creation.
#include <span>
#include <string_view>

#include "framework/gpu/gpu.h"

namespace vesk_render {

struct LabelledComputePipeline {
  vesk_gpu::ComputePipelineHandle pipeline;
  vesk_gpu::BindGroupLayoutHandle layout;  // group 0
};

LabelledComputePipeline create_compute_pipeline(const vesk_gpu::Device& device, std::string_view label,
                                                std::string_view wgsl, std::string_view entry_point,
                                                std::span<const vesk_gpu::BindGroupLayoutEntry> entries);

}  // namespace vesk_render
