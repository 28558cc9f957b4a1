#pragma once
// One 4 x 4 block to its 16 RGBA8 texels, rows top to bottom, for the block formats whose decoders
// are ours: BC1 and BC3 (S3TC), BC7 (BPTC), ETC2 RGB and the EAC alpha of ETC2 RGBA.
#include <array>
#include <cstdint>

namespace vesk_assets::texture {

using BlockTexels = std::array<std::uint8_t, 64>;

// `three_colour` allows BC1's mode with transparent black when the first endpoint is not greater
// than the second; BC3's colour half never uses it.
void decode_bc1_block(const std::uint8_t* block, BlockTexels& out, bool three_colour = true);
void decode_bc3_block(const std::uint8_t* block, BlockTexels& out);
// A reserved mode (first byte zero) decodes to transparent black.
void decode_bc7_block(const std::uint8_t* block, BlockTexels& out);
// Individual, differential, T, H and planar modes; alpha 255.
void decode_etc2_rgb_block(const std::uint8_t* block, BlockTexels& out);
// The 8-byte EAC alpha block followed by the ETC2 colour block.
void decode_etc2_rgba_block(const std::uint8_t* block, BlockTexels& out);

}  // namespace vesk_assets::texture
