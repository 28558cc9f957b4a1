/*
 * Turns borrowed labels and spans into the descriptors the device and encoder calls take, keeping
 * no state between calls. A texture layout made here pairs with a bind group that supplies a view
 * at binding 0 and a sampler, such as the linear one built below, at binding 1.
 */
#include "framework/gpu_render/resource_helpers.h"

#include <string>
#include <vector>

namespace vesk_render {

vesk_gpu::PipelineLayoutHandle create_pipeline_layout_for(const vesk_gpu::Device& device, std::string_view label,
                                                          std::span<const vesk_gpu::BindGroupLayoutHandle> layouts) {
  // Label and layouts are copied into the descriptor, so the caller's view and span need to live
  // only for this call.
  return device.create_pipeline_layout({std::string(label), {layouts.begin(), layouts.end()}});
}

vesk_gpu::BindGroupLayoutHandle create_texture_sampler_layout(const vesk_gpu::Device& device, std::string_view label) {
  namespace c = vesk_gpu::c;
  return device.create_bind_group_layout(
      {std::string(label),
       {{0, c::shader_stage::Fragment, vesk_gpu::BindingKind::float_texture},
        {1, c::shader_stage::Fragment, vesk_gpu::BindingKind::filtering_sampler}}});
}

vesk_gpu::BindGroupHandle create_bind_group_from_entries(const vesk_gpu::Device& device, std::string_view label,
                                                         const vesk_gpu::BindGroupLayoutHandle& layout,
                                                         std::span<const vesk_gpu::BindEntry> entries) {
  // Every resource goes in through the entries; the separate buffer list stays empty.
  return device.create_bind_group(
      {.label = std::string(label), .layout = layout, .buffers = {}, .entries = {entries.begin(), entries.end()}});
}

vesk_gpu::RenderPass begin_render_pass_labelled(vesk_gpu::CommandEncoder& encoder, std::string_view label,
                                                std::span<const vesk_gpu::ColorAttachment> colors,
                                                const std::optional<vesk_gpu::DepthAttachment>& depth) {
  return encoder.begin_render_pass(label, colors, depth);
}

void set_pass_viewport(vesk_gpu::RenderPass& pass, const std::optional<ViewportRect>& rect) {
  // No rectangle means no change, not a reset: a rectangle set earlier in the same pass stays in
  // force.
  if (!rect) return;
  pass.set_viewport(static_cast<float>(rect->x), static_cast<float>(rect->y), static_cast<float>(rect->width),
                    static_cast<float>(rect->height), 0.0f, 1.0f);
  // The scissor takes whole pixels and must lie inside the attachments; nothing is clamped here.
  // For x 10 and width 300, both calls cover columns 10 to 309.
  pass.set_scissor(rect->x, rect->y, rect->width, rect->height);
}

vesk_gpu::SamplerHandle create_sampler_labeled(const vesk_gpu::Device& device, std::string_view label) {
  return device.create_sampler({
      .label = std::string(label),
      .address_u = vesk_gpu::AddressMode::clamp_to_edge,
      .address_v = vesk_gpu::AddressMode::clamp_to_edge,
      .address_w = vesk_gpu::AddressMode::clamp_to_edge,
      .mag_filter = vesk_gpu::FilterMode::linear,
      .min_filter = vesk_gpu::FilterMode::linear,
      .mipmap_filter = vesk_gpu::FilterMode::linear,
      .lod_min_clamp = 0.0f,
      .lod_max_clamp = 32.0f,
  });
}

}  // namespace vesk_render
