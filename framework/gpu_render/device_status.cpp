#include "framework/gpu_render/device_status.h"

#include <mutex>

#include "framework/gpu_render/gpu_context.h"

namespace vesk_render {

DeviceStatus& device_status() {
  static DeviceStatus status;
  return status;
}

TextureCompression texture_compression_of(CompressionFeatures features, std::uint32_t max_sampled_textures_per_stage) {
  const bool any = features.bc || features.etc2 || features.astc;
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
  std::unique_lock lock(status.mutex);
  status.texture_compression = record;
}

TextureCompression device_status_texture_compression(DeviceStatus& status) {
  std::shared_lock lock(status.mutex);
  return status.texture_compression.value_or(TextureCompression{});
}

}  // namespace vesk_render
