#pragma once
// The texture formats the renderers name, as a kind plus, for ASTC, the block size and channel
// type: two formats are equal when their kinds are, and ASTC formats only when block and channel
// also match.
#include <compare>
#include <cstdint>
#include <optional>

#include "framework/gpu/webgpu_c.h"

namespace vesk_gpu {

enum class FormatKind : std::uint8_t {
  r8_unorm,
  rg8_unorm,
  r16_float,
  r32_float,
  r32_uint,
  rgba8_unorm,
  rgba8_unorm_srgb,
  bgra8_unorm,
  bgra8_unorm_srgb,
  rgba16_float,
  rgba32_float,
  rg32_float,  // the depth pyramid: nearest and farthest depth
  rg16_float,  // the prepass motion vectors
  r8_uint,     // the prepass camera-layer id
  rgb10a2_unorm,
  depth16_unorm,
  depth24_plus,
  depth24_plus_stencil8,
  depth32_float,
  stencil8,
  bc1_rgba_unorm,
  bc1_rgba_unorm_srgb,
  bc2_rgba_unorm,
  bc2_rgba_unorm_srgb,
  bc3_rgba_unorm,
  bc3_rgba_unorm_srgb,
  bc7_rgba_unorm,
  bc7_rgba_unorm_srgb,
  etc2_rgb8_unorm,
  etc2_rgb8_unorm_srgb,
  etc2_rgb8a1_unorm,
  etc2_rgb8a1_unorm_srgb,
  etc2_rgba8_unorm,
  etc2_rgba8_unorm_srgb,
  astc,
};

enum class AstcBlock : std::uint8_t { b4x4, b5x4, b5x5, b6x5, b6x6, b8x5, b8x6, b8x8, b10x5, b10x6, b10x8, b10x10, b12x10, b12x12 };
enum class AstcChannel : std::uint8_t { unorm, unorm_srgb, hdr };

struct TextureFormat {
  FormatKind kind = FormatKind::rgba8_unorm;
  // Meaningful only for ASTC.
  AstcBlock block = AstcBlock::b4x4;
  AstcChannel channel = AstcChannel::unorm;

  static constexpr TextureFormat astc_format(AstcBlock block, AstcChannel channel) {
    return {FormatKind::astc, block, channel};
  }
  friend constexpr bool operator==(const TextureFormat& a, const TextureFormat& b) {
    if (a.kind != b.kind) return false;
    return a.kind != FormatKind::astc || (a.block == b.block && a.channel == b.channel);
  }
};

// Whether the format stores sRGB-encoded colour: Rgba8UnormSrgb, Bgra8UnormSrgb, the sRGB
// variants of BC1, BC2, BC3 and BC7, of the three ETC2 RGB/RGBA formats, and every ASTC format
// with the sRGB channel.
bool is_srgb(TextureFormat format);

// Bytes per block (per texel for uncompressed formats) when copies of the format have a fixed
// size; none for the depth formats whose copy size depends on the aspect and the device.
std::optional<std::uint32_t> format_block_copy_size(TextureFormat format);

// The C API's code; none for ASTC HDR, which WebGPU does not name.
std::optional<c::WGPUTextureFormat> to_c(TextureFormat format);

}  // namespace vesk_gpu
