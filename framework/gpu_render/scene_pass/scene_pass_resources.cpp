/*
 * Makes the GPU buffers, textures and sampler that the scene pass can hold before its pipelines
 * exist. Sizes come from the device limits and the shader config, and the results are returned in
 * structs that own their handles. The buffer makers hand a creation error back to the caller. The
 * shadow maps depend on the config, while their fallbacks are made either way, so there is a view
 * to bind in both cases.
 */
#include "framework/gpu_render/scene_pass/scene_pass_resources.h"

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "framework/gpu_render/frame_renderer/frame_buffers.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/scene_pass/scene_group0.h"
#include "framework/gpu_render/scene_pass/scene_layouts.h"
#include "framework/render/light2d/light2d.h"

namespace vesk_render {

std::uint64_t uniform_slot_size(std::uint64_t n, std::uint32_t alignment) {
  const std::uint64_t a = std::max<std::uint32_t>(alignment, 1);
  // Integer division drops the remainder once the padding is added: with an alignment of 256, a
  // size of 100 gives 355 / 256 * 256 = 256, and 256 gives 511 / 256 * 256 = 256.
  return (n + a - 1) / a * a;
}

std::expected<SceneFrameBuffers, RenderError> create_scene_frame_buffers(
    const vesk_gpu::Device& device, const vesk_gpu::Limits& limits, const vesk_gpu::BindGroupLayoutHandle& shadow_block) {
  namespace c = vesk_gpu::c;
  constexpr c::WGPUFlags uniform = c::buffer_usage::Uniform | c::buffer_usage::CopyDst;
  const std::uint32_t alignment = limits.min_uniform_buffer_offset_alignment;
  const std::uint64_t uniform_slot = uniform_slot_size(scene_uniforms_size, alignment);
  auto uniforms = frame_buffer(device, "scene-uniforms", uniform, scene_uniform_slots * uniform_slot);
  if (!uniforms) return std::unexpected(std::move(uniforms.error()));
  const std::uint64_t shadow_view_slot = uniform_slot_size(shadow_view_size, alignment);
  GrowableBuffer shadow_views("scene-shadow-views", uniform);
  // Exactly 16 slots at first: the buffer's own growth would round the size up to a power of two.
  vesk_gpu::Limits exact = limits;
  // With a slot of 768 bytes the cap and the request are both 16 * 768 = 12288 bytes, where the
  // next power of two would be 16384. Only this local copy of the limits changes.
  exact.max_buffer_size = scene_shadow_view_slots * shadow_view_slot;
  shadow_views.reserve(device, exact, exact.max_buffer_size);
  // The reserve has to come first, because this entry reads the buffer's handle. The range covers
  // the view's own size, without the padding that fills the slot.
  const vesk_gpu::BindEntry entries[] = {{0, vesk_gpu::BufferRange{shadow_views.buffer(), 0, shadow_view_size}}};
  vesk_gpu::BindGroupHandle shadow_view_group =
      create_bind_group_from_entries(device, "scene-shadow-view", shadow_block, entries);
  const std::vector<std::uint8_t> empty_lights = light2d::pack_lights_2d({});
  // The usage has no CopyDst, so the contents are fixed at creation and cannot be replaced by a
  // queue write.
  auto light2d = frame_buffer_with_data(device, "scene-light2d", c::buffer_usage::Uniform,
                                        std::as_bytes(std::span(empty_lights)));
  if (!light2d) return std::unexpected(std::move(light2d.error()));
  return SceneFrameBuffers{*std::move(uniforms), uniform_slot,     std::move(shadow_views),
                           shadow_view_slot,     std::move(shadow_view_group), *std::move(light2d)};
}

const vesk_gpu::TextureViewHandle& SceneShadowResources::local_atlas_view() const {
  return local_atlas ? local_atlas->view : fallback_2d;
}

SceneShadowResources create_scene_shadows(const vesk_gpu::Device& device, const SceneShaderConfig& config) {
  namespace c = vesk_gpu::c;
  // One depth format serves the cascades, the atlas and both fallbacks.
  const c::WGPUTextureFormat depth = vesk_gpu::to_c(config.depth_format).value_or(c::WGPUTextureFormat::Depth32Float);
  SceneShadowResources made;
  if (config.cascades == 1) made.cascades = create_shadow_cascades(device, config.cascade_size, depth);
  if (config.local_shadows == 1) {
    // A texture side of zero is invalid, so a configured 0 becomes 1. Without local shadows the
    // size stays 0.
    made.local_atlas_size = std::max(config.local_atlas_size, 1u);
    made.local_atlas = texture_with_view(device, {.label = "shadow-local-atlas",
                                                  .usage = c::texture_usage::RenderAttachment |
                                                           c::texture_usage::TextureBinding,
                                                  .width = made.local_atlas_size,
                                                  .height = made.local_atlas_size,
                                                  .format = depth});
  }
  made.fallback_array = create_shadow_fallback(device, depth, true);
  made.fallback_2d = create_shadow_fallback(device, depth, false);
  // Each of the 64 rows holds six faces of five texels, and four floats a texel make 20 floats a
  // face.
  made.local_table = texture_with_view(device, {.label = "shadow-local-table",
                                                .usage = c::texture_usage::CopyDst | c::texture_usage::TextureBinding,
                                                .width = shadow_local_table_width,
                                                .height = shadow_local_table_lights,
                                                .format = c::WGPUTextureFormat::RGBA32Float});
  made.compare = create_shadow_compare_sampler(device);
  return made;
}

std::expected<vesk_gpu::BufferHandle, RenderError> create_uniform_lights(const vesk_gpu::Device& device) {
  namespace c = vesk_gpu::c;
  return frame_buffer(device, "scene-uniform-lights", c::buffer_usage::Uniform | c::buffer_usage::CopyDst,
                      uniform_lights_size);
}

TextureWithView create_froxel_stand_in(const vesk_gpu::Device& device) {
  namespace c = vesk_gpu::c;
  TextureWithView made;
  made.texture = device.create_texture({.label = "froxel-volume-stand-in",
                                        .usage = c::texture_usage::TextureBinding,
                                        .format = c::WGPUTextureFormat::RGBA16Float});
  // The default view of a one-layer 2D texture is a plain 2D view, so the array dimension has to
  // be asked for.
  made.view = vesk_gpu::create_view(made.texture, {.dimension = vesk_gpu::ViewDimension::d2_array});
  return made;
}

}  // namespace vesk_render
