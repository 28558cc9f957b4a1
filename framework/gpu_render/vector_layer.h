#pragma once
// One vector layer: the offscreen target vector paths are drawn into (with a stencil for nested
// path clips), its GPU buffers and ramps, the draw list of the last prepared frame and the
// tessellation cache that outlives frames. Then the passes that draw it and lay it over a target.
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "framework/gpu_render/growable_buffer.h"
#include "framework/gpu_render/vector_frame.h"
#include "framework/gpu_render/vector_pipelines.h"

namespace vesk_render {

struct VectorLayer {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  vesk_gpu::BufferHandle frame_uniform;  // "vector-frame"
  vesk_gpu::TextureHandle ramps;         // "vector-ramps", 256 × ramp_rows
  std::uint32_t ramp_rows = 1;           // what the ramp texture holds; it never shrinks
  vesk_gpu::BindGroupHandle paint_group;          // "vector-paint"
  vesk_gpu::TextureViewHandle msaa_view;          // "vector-msaa"; empty when single-sampled
  vesk_gpu::TextureViewHandle stencil_view;       // "vector-stencil"
  vesk_gpu::TextureHandle layer;                  // "vector-layer", always single-sampled
  vesk_gpu::TextureViewHandle layer_view;
  vesk_gpu::BindGroupHandle composite_group;      // "vector-composite"
  GrowableBuffer vertices{"vector-vertices", vesk_gpu::c::buffer_usage::Vertex | vesk_gpu::c::buffer_usage::CopyDst};
  GrowableBuffer indices{"vector-indices", vesk_gpu::c::buffer_usage::Index | vesk_gpu::c::buffer_usage::CopyDst};
  std::vector<VectorDrawRecord> records;
  VectorFrame staging;  // the last frame's CPU arrays, kept for their capacity
  TessellationCache cache;
  VectorPrepareStats stats;
};

inline constexpr std::uint64_t kVectorBufferStartBytes = 4096;

// Sizes of 0 are taken as 1. Fails when the device refuses the frame uniform.
std::expected<VectorLayer, RenderError> vector_layer_resources(const GpuContext& context,
                                                               const VectorPipelines& pipelines, std::uint32_t width,
                                                               std::uint32_t height);

// The default view of a new render-attachment-only 2D texture of one mip.
vesk_gpu::TextureViewHandle create_render_target_view(const vesk_gpu::Device& device, std::string_view label,
                                                      std::uint32_t width, std::uint32_t height,
                                                      vesk_gpu::c::WGPUTextureFormat format,
                                                      std::uint32_t sample_count);
// A 2D texture of one layer, one mip and one sample that shaders read and passes draw into
// (texture binding and render attachment): its default view, which keeps the texture alive.
vesk_gpu::TextureViewHandle create_render_texture_view(const vesk_gpu::Device& device, std::string_view label,
                                                       std::uint32_t width, std::uint32_t height,
                                                       vesk_gpu::c::WGPUTextureFormat format);

// Builds the frame on the CPU first: a failure leaves the previous draw list, buffers and ramps
// as they were.
std::expected<VectorPrepareStats, RenderError> prepare_vector_layer(VectorLayer& layer, const GpuContext& context,
                                                                    const VectorPipelines& pipelines,
                                                                    std::span<const vesk_vector::VectorItem> items);

// The render pass "vector-layer": cleared, resolving into the layer when multisampled, the
// stencil cleared to 0; one indexed draw per non-empty record.
void vector_paint_pass(const VectorLayer& layer, const VectorPipelines& pipelines, vesk_gpu::CommandEncoder& encoder);
// The paint pass, then "vector-composite" over `target` (loaded, not cleared).
void vector_composite_pass(const VectorLayer& layer, const VectorPipelines& pipelines,
                           vesk_gpu::CommandEncoder& encoder, const vesk_gpu::TextureViewHandle& target);

}  // namespace vesk_render
