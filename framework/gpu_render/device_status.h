#pragma once
// What the last window presenter's device can sample, published for the asset system's texture
// loader. The record is the asset system's process-wide texture capabilities (behind its
// reader-writer lock): the capability probe writes it on each reconfigure of a window presenter,
// the loader reads it.
#include <cstdint>

#include "framework/assets/texture/texture_settings.h"

namespace vesk_render {

struct GpuContext;

using TextureCompression = vesk_assets::texture::TextureCapabilities;
using DeviceStatus = vesk_assets::texture::PublishedTextureCapabilities;

// The process's record, the one the asset system reads.
DeviceStatus& device_status();

// What a device with these features can sample: the flags as enabled when at least one of BC,
// ETC2 and ASTC is and a shader stage can sample at least 17 textures, else all false. Dawn has
// no ASTC HDR feature, so `astc_hdr` is always false.
struct CompressionFeatures {
  bool bc = false;
  bool etc2 = false;
  bool astc = false;
};
TextureCompression texture_compression_of(CompressionFeatures features, std::uint32_t max_sampled_textures_per_stage);

// Publishes what the context's device enables, read from its features and its requested limits.
void device_capability_probe(const GpuContext& context, DeviceStatus& status = device_status());
// The published record; absent reads as no support.
TextureCompression device_status_texture_compression(DeviceStatus& status = device_status());

}  // namespace vesk_render
