#pragma once
// Full-screen passes with their own vertex stage and an optional depth test: the sky, the
// atmosphere's lookup tables and the froxel slices. One triangle from the vertex index alone,
// so the pipeline has no vertex buffers.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "framework/base/waker.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/shader_defs.h"

namespace vesk_render {

struct FullscreenPipelineDesc {
  std::string vertex_entry;
  std::string fragment_entry;
  std::string label;
  std::string wgsl;
  ShaderDefs defines = {};
  std::uint32_t sample_count = 1;
  vesk_gpu::PipelineLayoutHandle layout = {};
  vesk_gpu::ColorTargetState target = {};
  // Absent: no depth attachment. The stencil is never tested.
  std::optional<vesk_gpu::DepthStencilState> depth_stencil = {};
};

// Owns its request, so it may be moved while it runs; the caller keeps the device alive until it
// completes.
class FullscreenPipelineBuild {
 public:
  FullscreenPipelineBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                          std::unique_ptr<RenderPipelineRequest> request);
  std::optional<std::expected<vesk_gpu::RenderPipelineHandle, PipelineError>> poll(const vesk::Waker& waker);

 private:
  std::unique_ptr<RenderPipelineRequest> request_;
  RenderPipelineBuild build_;
};

// Triangle list, counter-clockwise front faces, no culling, the desc's one colour target and
// depth state, through the device's pipeline cache.
FullscreenPipelineBuild build_fullscreen_pipeline(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                                  const FullscreenPipelineDesc& desc);

}  // namespace vesk_render
