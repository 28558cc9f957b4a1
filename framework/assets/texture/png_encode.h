#pragma once
// PNG files written from RGBA8 textures, for captures and saved images.
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "framework/assets/texture/texture.h"

namespace vesk_assets::texture {

// Colour type 6, bit depth 8, no interlace, deflate level 6, adaptive row filters; IHDR, IDAT and
// IEND only, so no colour space is recorded and sRGB and linear textures give the same bytes.
std::expected<std::vector<std::uint8_t>, TextureError> encode_rgba8_png(std::uint32_t width, std::uint32_t height,
                                                                        std::span<const std::uint8_t> pixels);
// Level 0 of a single-layer RGBA8 2D texture; any other texture gives PngNeedsRgba8.
std::expected<std::vector<std::uint8_t>, TextureError> encode_png(const Texture& texture);

}  // namespace vesk_assets::texture
