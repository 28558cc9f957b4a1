#pragma once
// The two 64-bit hashes of world cells: the damage check over a cell file's bytes, and the seed a
// generator derives for one cell from the world seed, the layer and the coordinate. Neither is a
// cryptographic hash; the file's checksum guards against damage, not against forgery.
#include <cstdint>
#include <span>
#include <string_view>

#include "framework/assets/cell/cell_coord.h"

namespace vesk_assets::cell {

// SplitMix64's output step.
constexpr std::uint64_t mix64(std::uint64_t x) {
  std::uint64_t z = x + 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// "vcell_cs" as a big-endian number.
inline constexpr std::uint64_t kCellChecksumSeed = 0x7663656C6C5F6373ULL;

// Over whole little-endian 8-byte words, then the zero-padded tail word, which is mixed in even
// when the length is a multiple of 8 (as the word 0). The length is mixed in first.
std::uint64_t cell_checksum(std::span<const std::uint8_t> bytes);

// Also known, with the world seed after the layer, as cell_seed_hash.
std::uint64_t derive_cell_seed(std::uint64_t world_seed, std::string_view layer, std::int32_t x, std::int32_t y,
                               std::int32_t z);

}  // namespace vesk_assets::cell
