/*
 * Wraps one compute pipeline build from the cache so that its request lives exactly as long as the
 * build does. `build_compute_step` copies the label, entry point and shader text into a heap
 * request, and `poll` then passes each call straight on to the cache's build. The layout helper is
 * separate and only describes bindings.
 */
#include "framework/gpu_render/scene_pass/compute_step_build.h"

#include <string>
#include <utility>

namespace vesk_render {

// `request_` is declared before `build_`, so it is already set when `*request_` is read here, and
// it is destroyed after the build that points to it. Swapping the two members would break both.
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

std::vector<vesk_gpu::BindGroupLayoutEntry> compute_step_layout_entries(
    std::uint64_t uniform_size, bool dynamic_uniform, std::initializer_list<vesk_gpu::BindingKind> rest) {
  constexpr vesk_gpu::c::WGPUFlags compute = vesk_gpu::c::shader_stage::Compute;
  std::vector<vesk_gpu::BindGroupLayoutEntry> entries{{.binding = 0,
                                                       .visibility = compute,
                                                       .kind = vesk_gpu::BindingKind::uniform_buffer,
                                                       .has_dynamic_offset = dynamic_uniform,
                                                       .min_binding_size = uniform_size}};
  for (const vesk_gpu::BindingKind kind : rest) {
    // The size is read before the push, so with the uniform already at 0 three kinds get bindings
    // 1, 2 and 3.
    entries.push_back({.binding = static_cast<std::uint32_t>(entries.size()), .visibility = compute, .kind = kind});
  }
  return entries;
}

}  // namespace vesk_render
