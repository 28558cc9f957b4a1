/*
 * Builds a render pipeline for a full-screen pass: `build_fullscreen_pipeline` copies a desc into
 * a heap-held request, and the returned build is polled until it gives a handle or an error. The
 * target and depth formats go into both the request's key and its pipeline state, so a change to
 * either has to reach both places.
 */
#include "framework/gpu_render/sky/fullscreen_pipeline.h"

#include <utility>

namespace vesk_render {

// `request_` must stay declared before `build_`: members are initialised in declaration order, and
// the build is made from `*request_`. The heap keeps that address fixed when the object moves.
FullscreenPipelineBuild::FullscreenPipelineBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                                 std::unique_ptr<RenderPipelineRequest> request)
    : request_(std::move(request)), build_(create_pipeline_checked(std::move(cache), device, *request_)) {}

std::optional<std::expected<vesk_gpu::RenderPipelineHandle, PipelineError>> FullscreenPipelineBuild::poll(
    const vesk::Waker& waker) {
  return build_.poll(waker);
}

FullscreenPipelineBuild build_fullscreen_pipeline(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                                  const FullscreenPipelineDesc& desc) {
  auto request = std::make_unique<RenderPipelineRequest>();
  request->key.color_formats = {desc.target.format};
  request->key.label = desc.label;
  request->key.defines = desc.defines;
  request->key.sample_count = desc.sample_count;
  std::optional<vesk_gpu::DepthStencilState> depth = desc.depth_stencil;
  if (depth) {
    // The stencil is ignored: both faces always pass and keep.
    depth->stencil_front = {};
    depth->stencil_back = {};
    request->key.depth_format = depth->format;
  }
  request->wgsl = desc.wgsl;
  request->layout = desc.layout;
  request->vertex_entry = desc.vertex_entry;
  request->fragment_entry = desc.fragment_entry;
  request->targets = {desc.target};
  request->primitive = {};  // triangle list, counter-clockwise front faces, no culling
  request->depth_stencil = std::move(depth);
  return FullscreenPipelineBuild(std::move(cache), device, std::move(request));
}

}  // namespace vesk_render
