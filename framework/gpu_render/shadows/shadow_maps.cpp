/*
 * Creates the depth textures that shadows use. create_shadow_cascades makes one array texture and
 * cuts views from it in two ways: one over the whole array for sampling, and one per layer to
 * serve as a render target. create_shadow_fallback makes a tiny texture with the same usage flags
 * and hands back only a view, shaped to match the binding it has to fill.
 */
#include "framework/gpu_render/shadows/shadow_maps.h"

#include <algorithm>

namespace vesk_render {
namespace {

constexpr vesk_gpu::c::WGPUFlags shadow_maps_usage =
    vesk_gpu::c::texture_usage::TextureBinding | vesk_gpu::c::texture_usage::RenderAttachment;

}  // namespace

ShadowCascades create_shadow_cascades(const vesk_gpu::Device& device, std::uint32_t size,
                                      vesk_gpu::c::WGPUTextureFormat depth_format) {
  ShadowCascades cascades;
  // A size of 0 is raised to 1, since WebGPU rejects a texture with a zero extent; the struct
  // keeps the raised value.
  cascades.size = std::max(size, 1u);
  cascades.texture = device.create_texture({
      .label = "shadow-cascades",
      .usage = shadow_maps_usage,
      .width = cascades.size,
      .height = cascades.size,
      .format = depth_format,
      .depth_or_array_layers = shadow_cascade_count,
  });
  cascades.array_view = vesk_gpu::create_view(
      cascades.texture, {.label = "shadow-cascades", .dimension = vesk_gpu::ViewDimension::d2_array});
  for (std::uint32_t layer = 0; layer < shadow_cascade_count; ++layer) {
    // A depth attachment view has to select a single layer, so layer 2 gets base 2 and count 1.
    cascades.layers[layer] = vesk_gpu::create_view(cascades.texture, {.label = "shadow-cascade-layer",
                                                                      .dimension = vesk_gpu::ViewDimension::d2,
                                                                      .base_array_layer = layer,
                                                                      .array_layer_count = 1});
  }
  return cascades;
}

vesk_gpu::TextureViewHandle create_shadow_fallback(const vesk_gpu::Device& device,
                                                   vesk_gpu::c::WGPUTextureFormat depth_format, bool as_array) {
  const vesk_gpu::TextureHandle texture = device.create_texture({
      .label = "shadow-fallback",
      .usage = shadow_maps_usage,
      .format = depth_format,
  });
  return vesk_gpu::create_view(
      texture, {.dimension = as_array ? vesk_gpu::ViewDimension::d2_array : vesk_gpu::ViewDimension::d2});
}

}  // namespace vesk_render
