#pragma once
// The bytes of an image file to a Texture: the container is recognised by its first bytes; PNG and
// JPEG decode to RGBA8 (see image_decode.h for how every colour type is converted), KTX2 maps level
// by level (uncompressed or Zstandard), block-compressed formats are checked against the device's
// capabilities, and a mip chain is built when asked. Containers that are recognised but not
// decoded, and anything else, fail with an error that tells the author what to re-export.
#include <cstdint>
#include <expected>
#include <span>

#include "framework/assets/texture/texture.h"
#include "framework/assets/texture/texture_settings.h"

namespace vesk_assets::texture {

// Keeps no state between calls; several files may decode at once on different threads.
std::expected<Texture, TextureError> decode_texture_container(std::span<const std::uint8_t> bytes,
                                                              const TextureSettings& settings);

}  // namespace vesk_assets::texture
