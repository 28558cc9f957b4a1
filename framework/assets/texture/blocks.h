#pragma once
// Level 0 of a single 2D block-compressed texture to RGBA8 on the CPU, for consumers that only take
// RGBA8 pixels (the UI atlas on a device without the format, CPU painting). BC1, BC3, BC7, ETC2
// and ASTC LDR decode; the data formats (one or two channels, HDR) are left to the GPU.
#include <expected>

#include "framework/assets/texture/texture.h"

namespace vesk_assets::texture {

inline constexpr std::uint64_t kSoftwareDecodeLimitBytes = std::uint64_t{512} << 20;

// A new D2 texture of one level and the source's size, Rgba8UnormSrgb for sRGB sources and
// Rgba8Unorm otherwise; texel values are not converted between colour spaces. RGBA8 sources are
// copied (level 0 only). Blocks the level does not hold stay transparent black, and an ASTC
// block the decoder reports invalid is painted magenta over its footprint. Fails with
// DecodeUnsupported for other formats and for anything but one 2D image, and with Image when the
// decoded pixels would pass 512 MiB. The source is only read.
std::expected<Texture, TextureError> decode_texture_blocks(const Texture& texture);

}  // namespace vesk_assets::texture
