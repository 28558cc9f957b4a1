#pragma once
// Full mip chains for RGBA8 2D textures, computed on the CPU at import. Filtering happens in linear
// light for sRGB textures, with exact fractional footprints for odd sizes, and normal maps stay
// unit length. The bytes produced are fixed: every sum runs in 32-bit floats in one order.
#include <cstdint>
#include <expected>
#include <utility>
#include <vector>

#include "framework/assets/texture/texture.h"
#include "framework/assets/texture/texture_settings.h"

namespace vesk_assets::texture {

struct FilterTap {
  std::uint32_t source = 0;
  float weight = 0;
  bool operator==(const FilterTap&) const = default;
};

// For each destination index, the source indices its box covers and their weights (summing to 1).
std::vector<std::vector<FilterTap>> box_filter_taps(std::uint32_t source_length, std::uint32_t destination_length);

// Replaces every level but level 0 by the chain down to 1 x 1. Normal renormalises each texel;
// Color and Data filter alike, the colour space coming from the format. Fails with
// MipmapsUnsupported (texture unchanged) for anything but an RGBA8 D2 or D2Array texture with a
// level, or with level 0's validation error (the texture then keeps level 0 alone).
std::expected<void, TextureError> generate_mipmaps(Texture& texture, TextureUsage usage);

}  // namespace vesk_assets::texture
