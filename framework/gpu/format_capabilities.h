#pragma once
// What an adapter can do with one texture format: the usages a texture of it may have, its
// sample counts, and whether it blends and filters.
//
// The packaged Dawn's own per-format query answers only for DRM format modifiers, so these come
// from WebGPU's guaranteed format table, widened by the adapter features that widen it
// (compressed formats, float32 filtering and blending, BGRA8 storage).
#include <cstdint>
#include <vector>

#include "framework/gpu/texture_format.h"
#include "framework/gpu/webgpu_c.h"

namespace vesk_gpu {

struct FormatCapabilities {
  c::WGPUFlags usages = 0;                     // c::texture_usage bits; 0 when the format is unavailable
  std::vector<std::uint32_t> sample_counts;    // 1, and 4 when the format multisamples
  bool blendable = false;
  bool filterable = false;
};

// `features` are the adapter's (Adapter::format_capabilities passes them).
FormatCapabilities format_capabilities(TextureFormat format, const std::vector<c::WGPUFeatureName>& features);

}  // namespace vesk_gpu
