#pragma once
// Small constructors the scene renderer uses while it builds its GPU resources: buffers with
// initial contents, full-screen colour pipelines without depth, 1x1 stand-in textures for absent
// inputs, and clamped half-float texels for lookup tables.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/waker.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/pipeline_cache.h"

namespace vesk_render {

// A buffer of max(bytes, 16) rounded up to a multiple of 4, with `usage` plus copy-destination,
// not mapped; non-empty bytes are written at offset 0 through the queue.
std::expected<vesk_gpu::BufferHandle, std::string> create_buffer_with_data(const vesk_gpu::Device& device,
                                                                          std::string_view label,
                                                                          vesk_gpu::c::WGPUFlags usage,
                                                                          std::span<const std::byte> bytes);

// A full-screen pipeline: vertex entry `vs_fullscreen` (the source imports vesk::fullscreen), no
// vertex buffers, a triangle list without culling, no depth, one target of `format` without
// blending, all channels written. Owns its request, so it may be moved while it runs; the
// caller keeps the device alive until it completes.
class ScreenSpacePipelineBuild {
 public:
  ScreenSpacePipelineBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                           std::unique_ptr<RenderPipelineRequest> request);
  std::optional<std::expected<vesk_gpu::RenderPipelineHandle, PipelineError>> poll(const vesk::Waker& waker);

 private:
  std::unique_ptr<RenderPipelineRequest> request_;
  RenderPipelineBuild build_;
};
ScreenSpacePipelineBuild build_screen_space_pipeline(std::shared_ptr<PipelineCache> cache,
                                                     const vesk_gpu::Device& device, std::string_view label,
                                                     std::string_view wgsl, vesk_gpu::PipelineLayoutHandle layout,
                                                     std::string_view fragment_entry,
                                                     vesk_gpu::TextureFormat format);

// "screen-space-stand-in": 1x1, one mip, one sample, copy-destination and texture-binding, its
// one texel the 8 given bytes; returns the default view.
vesk_gpu::TextureViewHandle create_placeholder_texture(const vesk_gpu::Device& device,
                                                       vesk_gpu::c::WGPUTextureFormat format,
                                                       std::span<const std::byte, 8> texel);

// Appends x clamped to [0, 1] as a binary16, little-endian.
void push_unorm_half(std::vector<std::byte>& bytes, float x);

}  // namespace vesk_render
