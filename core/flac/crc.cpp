/*
 * Computes both checksums from tables built at compile time. CRC-8 takes one byte per step; CRC-16
 * takes eight, then the last zero to seven singly, with the same result as bytewise. Empty input
 * gives 0.
 */
#include "core/flac/crc.h"

#include <array>
#include <cstddef>

namespace murmel {
namespace {

constexpr std::array<std::uint8_t, 256> make_crc8_table() {
  std::array<std::uint8_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 0x80) ? ((c << 1) ^ 0x07) : (c << 1);
    // Bits shifted past the eighth are dropped only here: i = 1 ends as 0x107 and is stored as
    // 0x07.
    table[i] = static_cast<std::uint8_t>(c);
  }
  return table;
}

// Slicing by eight: table[k][b] is the CRC of byte b followed by k zero bytes.
constexpr std::array<std::array<std::uint16_t, 256>, 8> make_crc16_tables() {
  std::array<std::array<std::uint16_t, 256>, 8> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned c = i << 8;
    for (int bit = 0; bit < 8; ++bit) c = (c & 0x8000) ? ((c << 1) ^ 0x8005) : (c << 1);
    t[0][i] = static_cast<std::uint16_t>(c);
  }
  for (std::size_t k = 1; k < 8; ++k) {
    for (unsigned i = 0; i < 256; ++i) {
      const std::uint16_t prev = t[k - 1][i];
      // Appends one zero byte: the top byte of prev leaves the register and feeds back through
      // t[0].
      t[k][i] = static_cast<std::uint16_t>((prev << 8) ^ t[0][prev >> 8]);
    }
  }
  return t;
}

constexpr auto crc8_table = make_crc8_table();
constexpr auto crc16_tables = make_crc16_tables();

}  // namespace

std::uint8_t flac_crc8(std::span<const std::uint8_t> bytes) {
  std::uint8_t crc = 0;
  for (std::uint8_t b : bytes) crc = crc8_table[crc ^ b];
  return crc;
}

std::uint16_t flac_crc16(std::span<const std::uint8_t> bytes) {
  std::uint16_t crc = 0;
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  const auto& t = crc16_tables;
  while (n >= 8) {
    // The 16-bit remainder overlaps just the next two bytes, so only p[0] and p[1] are mixed with
    // it; p[0] has seven bytes after it, hence t[7].
    crc = static_cast<std::uint16_t>(
        t[7][(crc >> 8) ^ p[0]] ^ t[6][(crc & 0xFF) ^ p[1]] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^
        t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
    p += 8;
    n -= 8;
  }
  while (n-- > 0) crc = static_cast<std::uint16_t>((crc << 8) ^ t[0][(crc >> 8) ^ *p++]);
  return crc;
}

}  // namespace murmel
