#pragma once
// The small wrappers every pass uses for layouts, bind groups, render passes, viewports and the
// standard sampler, so that the defaults they fill in are the same everywhere.
//
// The light bind group of the lit scene programs needs the scene pass and comes with the scene
// renderer.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "framework/gpu/gpu.h"

namespace vesk_render {

// The layouts as groups 0, 1, 2 ... in the given order; no immediate data.
vesk_gpu::PipelineLayoutHandle create_pipeline_layout_for(const vesk_gpu::Device& device, std::string_view label,
                                                          std::span<const vesk_gpu::BindGroupLayoutHandle> layouts);

// The layout of the full-screen composites: binding 0 a filterable 2D float texture, binding 1 a
// filtering sampler, both visible to the fragment stage.
vesk_gpu::BindGroupLayoutHandle create_texture_sampler_layout(const vesk_gpu::Device& device, std::string_view label);

// One entry per bind entry, in the given order, each with its binding number and resource.
vesk_gpu::BindGroupHandle create_bind_group_from_entries(const vesk_gpu::Device& device, std::string_view label,
                                                         const vesk_gpu::BindGroupLayoutHandle& layout,
                                                         std::span<const vesk_gpu::BindEntry> entries);

// The colour attachments unchanged; with `depth`, its view as the depth attachment with its
// depth operations and no stencil operations. Never timestamp writes, never an occlusion query
// set. The pass ends when the returned object is dropped.
vesk_gpu::RenderPass begin_render_pass_labelled(vesk_gpu::CommandEncoder& encoder, std::string_view label,
                                                std::span<const vesk_gpu::ColorAttachment> colors,
                                                const std::optional<vesk_gpu::DepthAttachment>& depth);

struct ViewportRect {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
// With a rectangle, the viewport (depth 0 to 1) and the scissor both cover exactly it; without
// one, the pass is left as it is (the full target).
void set_pass_viewport(vesk_gpu::RenderPass& pass, const std::optional<ViewportRect>& rect);

// The renderer's one sampler configuration: clamp-to-edge on all axes, linear magnification,
// minification and mipmap filters, level-of-detail clamp 0 to 32, no compare, anisotropy 1.
vesk_gpu::SamplerHandle create_sampler_labeled(const vesk_gpu::Device& device, std::string_view label);

}  // namespace vesk_render
