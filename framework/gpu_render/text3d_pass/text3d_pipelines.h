#pragma once
// The world-space text program "text3d-shader" and its two pipelines: "text3d-bitmap-pipe"
// (writes depth) and "text3d-msdf-pipe" (tests depth only, so overlapping distance-field edges
// blend), both drawing glyph quads as four-vertex strips from 96-byte instance rows and blending
// premultiplied alpha into the scene colour.
#include <string_view>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/pipeline_cache.h"

namespace vesk_render {

extern const std::string_view text3d_wgsl;

// Binding 0 the sampler, 1 the atlas, 3 the frame uniform.
vesk_gpu::BindGroupLayoutHandle text3d_bind_group_layout(const vesk_gpu::Device& device);

// The bitmap then the MSDF pipeline's request for the scene's colour and depth formats and
// sample count, over the layout "text3d-pl" made from `layout`.
std::vector<RenderPipelineRequest> text3d_pipeline_requests(const vesk_gpu::Device& device,
                                                            const vesk_gpu::BindGroupLayoutHandle& layout,
                                                            vesk_gpu::TextureFormat color_format,
                                                            vesk_gpu::TextureFormat depth_format,
                                                            std::uint32_t sample_count);

}  // namespace vesk_render
