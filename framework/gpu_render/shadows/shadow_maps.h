#pragma once
// The depth textures the shadow passes render into and the lit pass samples: the key light's
// cascades as the layers of one square depth array, and a 1x1 stand-in that keeps the scene
// layouts bindable whenever shadows are off.
#include <array>
#include <cstdint>

#include "framework/gpu/gpu.h"

namespace vesk_render {

inline constexpr std::uint32_t shadow_cascade_count = 4;

struct ShadowCascades {
  vesk_gpu::TextureHandle texture;
  vesk_gpu::TextureViewHandle array_view;                                // every layer, for sampling
  std::array<vesk_gpu::TextureViewHandle, shadow_cascade_count> layers;  // one each, for rendering
  std::uint32_t size = 0;                                                // texels per edge
};

// "shadow-cascades": max(size, 1) square, four layers, texture-binding and render-attachment.
ShadowCascades create_shadow_cascades(const vesk_gpu::Device& device, std::uint32_t size,
                                      vesk_gpu::c::WGPUTextureFormat depth_format);

// "shadow-fallback": 1x1x1; its view is a 2D array (for the cascade binding) or a 2D view.
vesk_gpu::TextureViewHandle create_shadow_fallback(const vesk_gpu::Device& device,
                                                   vesk_gpu::c::WGPUTextureFormat depth_format, bool as_array);

}  // namespace vesk_render
