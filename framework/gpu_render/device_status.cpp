/*
 * Translates a device's enabled compression features and sampling limit into the record that
 * texture loading consults. The probe gathers both, a pure function applies the rule, and the
 * result goes into a status object that defaults to the process-wide one.
 */
#include "framework/gpu_render/device_status.h"

#include "framework/gpu_render/gpu_context.h"

namespace vesk_render {

DeviceStatus& device_status() { return vesk_assets::texture::process_texture_capabilities(); }

TextureCompression texture_compression_of(CompressionFeatures features, std::uint32_t max_sampled_textures_per_stage) {
  const bool any = features.bc || features.etc2 || features.astc;
  // The limit gates all formats at once: a device with BC but 16 sampled textures per stage
  // reports nothing, with 17 it reports BC.
  if (!any || max_sampled_textures_per_stage < 17) return {};
  return {.bc = features.bc, .astc_ldr = features.astc, .astc_hdr = false, .etc2 = features.etc2};
}

void device_capability_probe(const GpuContext& context, DeviceStatus& status) {
  namespace c = vesk_gpu::c;
  const CompressionFeatures features{
      .bc = context.device.has_feature(c::WGPUFeatureName::TextureCompressionBC),
      .etc2 = context.device.has_feature(c::WGPUFeatureName::TextureCompressionETC2),
      .astc = context.device.has_feature(c::WGPUFeatureName::TextureCompressionASTC),
  };
  const TextureCompression record =
      texture_compression_of(features, context.limits.device.max_sampled_textures_per_shader_stage);
  vesk_assets::texture::publish_texture_capabilities(record, status);
}

TextureCompression device_status_texture_compression(DeviceStatus& status) {
  // Before the first publish there is no value, and the default record stands in for it.
  return vesk_assets::texture::published_texture_capabilities(status).value_or(TextureCompression{});
}

}  // namespace vesk_render
