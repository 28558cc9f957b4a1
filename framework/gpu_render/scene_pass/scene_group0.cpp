/*
 * Builds the group every scene draw shares by pairing each source with its binding number, and
 * makes the comparison sampler that goes into it. The shadowed and unshadowed groups come from the
 * same sources and differ only in the view at binding 3.
 */
#include "framework/gpu_render/scene_pass/scene_group0.h"

#include <vector>

#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/scene_pass/scene_layouts.h"

namespace vesk_render {

vesk_gpu::SamplerHandle create_shadow_compare_sampler(const vesk_gpu::Device& device) {
  return device.create_sampler({.label = "scene-shadow-compare",
                                .mag_filter = vesk_gpu::FilterMode::linear,
                                .min_filter = vesk_gpu::FilterMode::linear,
                                .mipmap_filter = vesk_gpu::FilterMode::nearest,
                                .compare = vesk_gpu::c::WGPUCompareFunction::LessEqual});
}

std::optional<vesk_gpu::BindGroupHandle> scene_group0_bind_group(const vesk_gpu::Device& device,
                                                                 const SceneGroup0Sources& sources,
                                                                 const vesk_gpu::TextureViewHandle& shadow_view) {
  if (!sources.albedo) return std::nullopt;
  const AlbedoResources& albedo = *sources.albedo;
  // Binding 0 covers one block rather than the whole buffer; its layout entry is dynamic, so the
  // offset given when the group is set slides this window to another view's copy.
  std::vector<vesk_gpu::BindEntry> entries{
      {0, vesk_gpu::BufferRange{sources.frame_uniforms, 0, scene_uniforms_size}},
      {1, albedo.array_view},
      {2, albedo.nearest},
      {3, shadow_view},
      {4, sources.shadow_compare},
      {6, albedo.detail_view},
      {7, albedo.linear},
      {8, sources.material_table},
  };
  // A bind group must match its layout entry for entry, so this source has to be set exactly when
  // the layout was made with `block_textures`.
  if (sources.block_array) entries.push_back({9, *sources.block_array});
  return create_bind_group_from_entries(device, "scene-group0", sources.layout, entries);
}

SceneGroup0Groups scene_group0_bind_groups(const vesk_gpu::Device& device, const SceneGroup0Sources& sources,
                                           const std::optional<vesk_gpu::TextureViewHandle>& cascade_view,
                                           const vesk_gpu::TextureViewHandle& shadow_fallback) {
  // WebGPU forbids sampling a texture in the pass that writes it as an attachment, so a pass
  // rendering the cascades needs the group holding the fallback.
  return {scene_group0_bind_group(device, sources, cascade_view ? *cascade_view : shadow_fallback),
          scene_group0_bind_group(device, sources, shadow_fallback)};
}

}  // namespace vesk_render
