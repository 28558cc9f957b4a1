/*
 * Works out what one texture format can do by taking a fixed row of core capabilities and widening
 * it with the adapter's features. A format that has no C equivalent, or whose compression feature
 * is missing, leaves early with the default result: no usages and no sample counts. Otherwise the
 * finished row is translated into usage bits, sample counts and two flags.
 */
#include "framework/gpu/format_capabilities.h"

#include <algorithm>

namespace vesk_gpu {
namespace {

namespace usage = c::texture_usage;
constexpr c::WGPUFlags sampled = usage::CopySrc | usage::CopyDst | usage::TextureBinding;

// core_row fills this by position, so the member order is part of the table: {true, false, true,
// true, false} for r32_float reads as renderable, not blendable, multisampled, storage, not
// filterable. Reordering members would silently change the rows.
struct Row {
  bool renderable = false;
  bool blendable = false;
  bool multisample = false;
  bool storage = false;
  bool filterable = false;
};

// WebGPU's guaranteed capabilities of the formats vesk names, without optional features.
Row core_row(FormatKind kind) {
  switch (kind) {
    case FormatKind::r8_unorm:
    case FormatKind::rg8_unorm:
    case FormatKind::r16_float:
    case FormatKind::rg16_float:
    case FormatKind::rgba8_unorm_srgb:
    case FormatKind::bgra8_unorm:
    case FormatKind::bgra8_unorm_srgb:
    case FormatKind::rgb10a2_unorm: return {true, true, true, false, true};
    case FormatKind::rgba8_unorm:
    case FormatKind::rgba16_float: return {true, true, true, true, true};
    case FormatKind::r32_float: return {true, false, true, true, false};
    case FormatKind::r32_uint: return {true, false, false, true, false};
    // Integer texels: renderable and multisampled, never blended or filtered; storage needs a
    // feature vesk does not ask for.
    case FormatKind::r8_uint: return {true, false, true, false, false};
    case FormatKind::rgba32_float:
    case FormatKind::rg32_float: return {true, false, false, true, false};
    case FormatKind::depth16_unorm:
    case FormatKind::depth24_plus:
    case FormatKind::depth24_plus_stencil8:
    case FormatKind::depth32_float:
    case FormatKind::stencil8: return {true, false, true, false, false};
    default: return {false, false, false, false, true};  // the compressed formats
  }
}

// The feature a compressed format needs, if it is one.
std::optional<c::WGPUFeatureName> compression_feature(FormatKind kind) {
  switch (kind) {
    case FormatKind::bc1_rgba_unorm:
    case FormatKind::bc1_rgba_unorm_srgb:
    case FormatKind::bc2_rgba_unorm:
    case FormatKind::bc2_rgba_unorm_srgb:
    case FormatKind::bc3_rgba_unorm:
    case FormatKind::bc3_rgba_unorm_srgb:
    case FormatKind::bc7_rgba_unorm:
    case FormatKind::bc7_rgba_unorm_srgb: return c::WGPUFeatureName::TextureCompressionBC;
    case FormatKind::etc2_rgb8_unorm:
    case FormatKind::etc2_rgb8_unorm_srgb:
    case FormatKind::etc2_rgb8a1_unorm:
    case FormatKind::etc2_rgb8a1_unorm_srgb:
    case FormatKind::etc2_rgba8_unorm:
    case FormatKind::etc2_rgba8_unorm_srgb: return c::WGPUFeatureName::TextureCompressionETC2;
    case FormatKind::astc: return c::WGPUFeatureName::TextureCompressionASTC;
    default: return std::nullopt;
  }
}

}  // namespace

FormatCapabilities format_capabilities(TextureFormat format, const std::vector<c::WGPUFeatureName>& features) {
  const auto has = [&features](c::WGPUFeatureName f) { return std::ranges::find(features, f) != features.end(); };
  FormatCapabilities caps;
  // WebGPU has no ASTC HDR format.
  if (!to_c(format)) return caps;
  // This check must come before core_row, whose default row would report a compressed format as
  // usable without its feature.
  if (auto needed = compression_feature(format.kind)) {
    if (!has(*needed)) return caps;
  }
  Row row = core_row(format.kind);
  const bool float32 = format.kind == FormatKind::r32_float || format.kind == FormatKind::rg32_float ||
                       format.kind == FormatKind::rgba32_float;
  // Features only add to the row. For r32_float with both float32 features, the two false members
  // turn true, which gives blending and filtering on top of its render, storage and 1 or 4 sample
  // support.
  if (float32 && has(c::WGPUFeatureName::Float32Filterable)) row.filterable = true;
  if (float32 && has(c::WGPUFeatureName::Float32Blendable)) row.blendable = true;
  if (format.kind == FormatKind::bgra8_unorm && has(c::WGPUFeatureName::BGRA8UnormStorage)) row.storage = true;

  // Copying and sampling are granted to each format that gets this far; the row adds only the
  // render and storage bits.
  caps.usages = sampled | (row.renderable ? usage::RenderAttachment : 0) | (row.storage ? usage::StorageBinding : 0);
  caps.sample_counts = row.multisample ? std::vector<std::uint32_t>{1, 4} : std::vector<std::uint32_t>{1};
  caps.blendable = row.blendable;
  caps.filterable = row.filterable;
  return caps;
}

}  // namespace vesk_gpu
