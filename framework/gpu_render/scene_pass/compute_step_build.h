#pragma once
// A compute pipeline build that owns its request, so that a construction step holding it may be
// moved while it runs (the cache's build keeps only a pointer to the request). The caller keeps
// the device alive until it completes.
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/base/waker.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/shader_defs.h"

namespace vesk_render {

class ComputeStepBuild {
 public:
  ComputeStepBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                   std::unique_ptr<ComputePipelineRequest> request);
  std::optional<std::expected<vesk_gpu::ComputePipelineHandle, PipelineError>> poll(const vesk::Waker& waker);

 private:
  std::unique_ptr<ComputePipelineRequest> request_;
  ComputePipelineBuild build_;
};

// `entry_point` of `wgsl` (expanded with `defines`) under `layout`, through the cache.
ComputeStepBuild build_compute_step(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                    std::string_view label, std::string_view wgsl, std::string_view entry_point,
                                    ShaderDefs defines, vesk_gpu::PipelineLayoutHandle layout);

// The bind-group layout of a compute step: a uniform block of at least `uniform_size` bytes at
// binding 0 (bound with a dynamic offset where `dynamic_uniform`), then one entry of each of
// `rest` at bindings 1, 2, ... in their order, all seen by the compute stage only.
std::vector<vesk_gpu::BindGroupLayoutEntry> compute_step_layout_entries(
    std::uint64_t uniform_size, bool dynamic_uniform, std::initializer_list<vesk_gpu::BindingKind> rest);

}  // namespace vesk_render
