/*
 * Builds a small container in memory from a plain description, so a test states just the fields it
 * cares about, including ones that contradict the stored data. write_ktx2 zero-fills the fixed
 * part, patches fields at computed offsets with the little-endian helpers, then appends the level
 * data.
 */
#pragma once
// Writes KTX2 containers for the tests: the header, one basic descriptor block with the given
// colour model, the level index and the level bytes (stored last level first, as files do).
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace vesk_assets::texture::testing {

struct Ktx2TestLevel {
  std::vector<std::uint8_t> bytes = {};
  std::optional<std::uint64_t> uncompressed_length = {};  // the byte count when absent
};

struct Ktx2TestFile {
  std::uint32_t vk_format = 37;
  std::uint32_t width = 1, height = 1, depth = 0;
  std::uint32_t layers = 0, faces = 1;
  std::optional<std::uint32_t> level_count = {};  // the number of levels when absent
  std::uint32_t scheme = 0;
  std::uint8_t colour_model = 1;  // RGBSDA
  std::vector<Ktx2TestLevel> levels = {};
};

// Writes in place and never grows the buffer, so out must already reach at + 4; bits of value
// above the low 32 are dropped.
inline void put_ktx2_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void put_ktx2_u64(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::vector<std::uint8_t> write_ktx2(const Ktx2TestFile& file) {
  static constexpr std::uint8_t identifier[12] = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x32, 0x30, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
  // One index entry is reserved even with no levels and then stays zero. Two levels put the
  // descriptor at 80 + 48 = 128 and the first level bytes at 128 + 44 = 172.
  const std::size_t entries = std::max<std::size_t>(1, file.levels.size());
  const std::size_t dfd_offset = 80 + 24 * entries;
  const std::size_t dfd_length = 4 + 24 + 16;
  std::vector<std::uint8_t> out(dfd_offset + dfd_length);
  std::memcpy(out.data(), identifier, sizeof identifier);
  const std::uint32_t header[] = {file.vk_format, 1, file.width, file.height, file.depth, file.layers, file.faces,
                                  file.level_count.value_or(static_cast<std::uint32_t>(file.levels.size())), file.scheme,
                                  static_cast<std::uint32_t>(dfd_offset), static_cast<std::uint32_t>(dfd_length)};
  for (std::size_t i = 0; i < std::size(header); ++i) put_ktx2_u32(out, 12 + 4 * i, header[i]);
  put_ktx2_u32(out, dfd_offset, dfd_length);
  put_ktx2_u32(out, dfd_offset + 4 + 4, (2u << 16) | (24 + 16));  // version 2, block size
  out[dfd_offset + 4 + 8] = file.colour_model;
  // The test runs before the decrement, so the unsigned index counts down to 0 and an empty list
  // runs no pass.
  for (std::size_t i = file.levels.size(); i-- > 0;) {
    const Ktx2TestLevel& level = file.levels[i];
    const std::size_t at = 80 + 24 * i;
    // The offset is the current end of the buffer, so it has to be taken before the insert below.
    put_ktx2_u64(out, at, out.size());
    put_ktx2_u64(out, at + 8, level.bytes.size());
    put_ktx2_u64(out, at + 16, level.uncompressed_length.value_or(level.bytes.size()));
    out.insert(out.end(), level.bytes.begin(), level.bytes.end());
  }
  return out;
}

}  // namespace vesk_assets::texture::testing
