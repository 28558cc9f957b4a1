#pragma once
// The world-space text program "text3d-shader" and its two pipelines: "text3d-bitmap-pipe"
// (writes depth) and "text3d-msdf-pipe" (tests depth only, so overlapping distance-field edges
// blend), both drawing glyph quads as four-vertex strips from 96-byte instance rows and blending
// premultiplied alpha into the scene colour.
//
// The pipelines are made here rather than through the pipeline cache's pipeline builds: those
// label a pipeline's shader module with the pipeline's own name, while both text pipelines share
// one module named "text3d-shader" (kept in the cache's module store under that name).
#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/bind_cache.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/render/error.h"

namespace vesk_render {

extern const std::string_view text3d_wgsl;

// Binding 0 the sampler, 1 the atlas, 3 the frame uniform; with an id, so that the bind cache
// can keep the groups made from it.
BindLayout text3d_bind_group_layout(const vesk_gpu::Device& device);

// The bitmap then the MSDF pipeline's request for the scene's colour and depth formats and
// sample count, over the layout "text3d-pl" made from `layout`.
std::vector<RenderPipelineRequest> text3d_pipeline_requests(const vesk_gpu::Device& device,
                                                            const vesk_gpu::BindGroupLayoutHandle& layout,
                                                            vesk_gpu::TextureFormat color_format,
                                                            vesk_gpu::TextureFormat depth_format,
                                                            std::uint32_t sample_count);

struct Text3dPipelines {
  vesk_gpu::RenderPipelineHandle bitmap;  // "text3d-bitmap-pipe"
  vesk_gpu::RenderPipelineHandle msdf;    // "text3d-msdf-pipe"
  std::uint32_t sample_count = 1;         // what both were made for
};

// The module "text3d-shader" and both pipelines over it, each made inside the out-of-memory,
// internal and validation scopes and waited for, so a refusal is an error value (the pipeline
// failure texts of pipeline_cache.h) rather than a device fault later.
std::expected<Text3dPipelines, RenderError> build_text3d_pipelines(const GpuContext& gpu,
                                                                   const vesk_gpu::BindGroupLayoutHandle& layout,
                                                                   vesk_gpu::TextureFormat color_format,
                                                                   vesk_gpu::TextureFormat depth_format,
                                                                   std::uint32_t sample_count);

}  // namespace vesk_render
