#pragma once
// KTX 2.0 containers: the header, the colour model of the first basic descriptor block and the
// level index, checked against the byte length, then mapped onto a Texture.
#include <cstdint>
#include <expected>
#include <span>

#include "framework/assets/texture/texture.h"
#include "framework/assets/texture/texture_settings.h"

namespace vesk_assets::texture {

inline constexpr std::uint8_t kKtx2Identifier[12] = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x32,
                                                     0x30, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};

// The format a KTX2 VkFormat value maps to; none for a value this system does not sample.
std::optional<TextureFormat> texture_format_of_vk_format(std::uint32_t vk_format);

// Levels come out in index order (level 0 the largest, wherever its bytes lie in the file); a
// Zstandard level never gets a buffer larger than its expected size or than its frames can hold.
// Mips are built only for a single-level RGBA8 D2 or D2Array texture.
std::expected<Texture, TextureError> decode_ktx2(std::span<const std::uint8_t> bytes, const TextureSettings& settings);

}  // namespace vesk_assets::texture
