#pragma once
// Group 0 of every scene program: the frame block, the albedo arrays and samplers, a shadow map,
// the comparison sampler, the material table and, with block textures, the block array. Two are
// kept: the shadowed group binds the cascade maps (or the fallback when there are none), the
// unshadowed group always the fallback. Neither exists before the offscreen target has handed
// its albedo arrays over.
#include <optional>

#include "framework/gpu/gpu.h"

namespace vesk_render {

// The albedo arrays and samplers the offscreen target made.
struct AlbedoResources {
  vesk_gpu::TextureViewHandle array_view;   // "off-albedo-view"
  vesk_gpu::SamplerHandle nearest;          // "off-albedo-samp"
  vesk_gpu::TextureViewHandle detail_view;  // "off-albedo-detail-view"
  vesk_gpu::SamplerHandle linear;           // "off-albedo-linear-samp"
};

struct SceneGroup0Sources {
  vesk_gpu::BindGroupLayoutHandle layout;  // "scene-group0"
  vesk_gpu::BufferHandle frame_uniforms;   // "scene-uniforms"; one 1680-byte slot is bound
  std::optional<AlbedoResources> albedo = std::nullopt;  // none until installed
  vesk_gpu::SamplerHandle shadow_compare;  // "scene-shadow-compare"
  vesk_gpu::TextureViewHandle material_table;
  std::optional<vesk_gpu::TextureViewHandle> block_array = std::nullopt;  // with block textures only
};

// "scene-shadow-compare": clamp-to-edge, linear magnification and minification, nearest mip
// filter, level of detail 0 to 32, less-or-equal comparison.
vesk_gpu::SamplerHandle create_shadow_compare_sampler(const vesk_gpu::Device& device);

// "scene-group0" with `shadow_view` at binding 3; none while the albedo arrays are missing.
std::optional<vesk_gpu::BindGroupHandle> scene_group0_bind_group(const vesk_gpu::Device& device,
                                                                 const SceneGroup0Sources& sources,
                                                                 const vesk_gpu::TextureViewHandle& shadow_view);

struct SceneGroup0Groups {
  std::optional<vesk_gpu::BindGroupHandle> shadowed;
  std::optional<vesk_gpu::BindGroupHandle> unshadowed;
};
// Both groups: the shadowed one with the cascade array view when the cascade maps exist, else
// the fallback; the unshadowed one with the fallback.
SceneGroup0Groups scene_group0_bind_groups(const vesk_gpu::Device& device, const SceneGroup0Sources& sources,
                                           const std::optional<vesk_gpu::TextureViewHandle>& cascade_view,
                                           const vesk_gpu::TextureViewHandle& shadow_fallback);

}  // namespace vesk_render
