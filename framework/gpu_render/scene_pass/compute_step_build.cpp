#include "framework/gpu_render/scene_pass/compute_step_build.h"

#include <string>
#include <utility>

namespace vesk_render {

ComputeStepBuild::ComputeStepBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                   std::unique_ptr<ComputePipelineRequest> request)
    : request_(std::move(request)), build_(pipeline_build_poll(std::move(cache), device, *request_)) {}

std::optional<std::expected<vesk_gpu::ComputePipelineHandle, PipelineError>> ComputeStepBuild::poll(
    const vesk::Waker& waker) {
  return build_.poll(waker);
}

ComputeStepBuild build_compute_step(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                    std::string_view label, std::string_view wgsl, std::string_view entry_point,
                                    ShaderDefs defines, vesk_gpu::PipelineLayoutHandle layout) {
  auto request = std::make_unique<ComputePipelineRequest>(ComputePipelineRequest{
      {std::string(label), std::move(defines), std::string(entry_point)}, std::string(wgsl), std::move(layout)});
  return ComputeStepBuild(std::move(cache), device, std::move(request));
}

}  // namespace vesk_render
