#pragma once
// The scene pass's fixed resources that no pipeline build waits on: the per-view frame and
// shadow-view uniform buffers, the empty 2D light block, the shadow maps and their stand-ins,
// the uniform light list of the path without clusters and the froxel volume's stand-in. Each
// uniform slot is rounded up to the device's uniform offset alignment, so a slot can be bound
// at its offset.
#include <cstdint>
#include <expected>
#include <optional>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/gpu_util.h"
#include "framework/gpu_render/growable_buffer.h"
#include "framework/gpu_render/scene_pass/scene_shader_config.h"
#include "framework/gpu_render/shadows/shadow_maps.h"
#include "framework/render/error.h"

namespace vesk_render {

inline constexpr std::uint64_t scene_uniform_slots = 8;
inline constexpr std::uint64_t scene_shadow_view_slots = 16;
inline constexpr std::uint32_t shadow_local_table_width = 30;  // 6 faces x 5 texels
inline constexpr std::uint32_t shadow_local_table_lights = 64;

// `n` rounded up to a multiple of `alignment` (n itself when it already is one; 0 counts as 1).
std::uint64_t uniform_slot_size(std::uint64_t n, std::uint32_t alignment);

struct SceneFrameBuffers {
  vesk_gpu::BufferHandle uniforms;  // "scene-uniforms", 8 slots
  std::uint64_t uniform_slot = 0;
  GrowableBuffer shadow_views;  // "scene-shadow-views", 16 slots at first
  std::uint64_t shadow_view_slot = 0;
  vesk_gpu::BindGroupHandle shadow_view_group;  // "scene-shadow-view": slot 0 of the shadow views
  vesk_gpu::BufferHandle light2d;               // "scene-light2d": the empty 2D light block
};
// In this order; `shadow_block` is the "scene-shadow-block" layout.
std::expected<SceneFrameBuffers, RenderError> create_scene_frame_buffers(
    const vesk_gpu::Device& device, const vesk_gpu::Limits& limits, const vesk_gpu::BindGroupLayoutHandle& shadow_block);

struct SceneShadowResources {
  std::optional<ShadowCascades> cascades;  // with `cascades` 1
  std::optional<TextureWithView> local_atlas;  // "shadow-local-atlas", with `local_shadows` 1
  std::uint32_t local_atlas_size = 0;
  vesk_gpu::TextureViewHandle fallback_array;  // "shadow-fallback" as a 2D array
  vesk_gpu::TextureViewHandle fallback_2d;     // "shadow-fallback" as a 2D view
  TextureWithView local_table;                 // "shadow-local-table", 30 x 64 Rgba32Float
  vesk_gpu::SamplerHandle compare;             // "scene-shadow-compare"

  // What the lights group binds at 6: the local atlas, or the 2D fallback without one.
  const vesk_gpu::TextureViewHandle& local_atlas_view() const;
};
SceneShadowResources create_scene_shadows(const vesk_gpu::Device& device, const SceneShaderConfig& config);

// "scene-uniform-lights": the light list of the path without clusters.
std::expected<vesk_gpu::BufferHandle, RenderError> create_uniform_lights(const vesk_gpu::Device& device);
// "froxel-volume-stand-in": 1 x 1 Rgba16Float, texture-binding, with a 2D-array view.
TextureWithView create_froxel_stand_in(const vesk_gpu::Device& device);

}  // namespace vesk_render
