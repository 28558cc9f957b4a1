#pragma once
// Big-endian reads of a font table's bytes. Fonts are outside input: a read past the end gives 0
// instead of touching memory, and `has` lets a reader refuse a record that does not fit.
#include <cstdint>
#include <span>

namespace vesk_paint::software {

struct TableBytes {
  std::span<const std::uint8_t> b;

  bool has(std::uint64_t at, std::uint64_t n) const { return at <= b.size() && n <= b.size() - at; }
  std::uint32_t u8(std::uint64_t at) const { return has(at, 1) ? b[at] : 0; }
  std::int32_t i8(std::uint64_t at) const { return static_cast<std::int8_t>(u8(at)); }
  std::uint32_t u16(std::uint64_t at) const { return has(at, 2) ? (std::uint32_t{b[at]} << 8) | b[at + 1] : 0; }
  std::int32_t i16(std::uint64_t at) const { return static_cast<std::int16_t>(u16(at)); }
  std::uint32_t u24(std::uint64_t at) const { return has(at, 3) ? (u16(at) << 8) | b[at + 2] : 0; }
  std::uint32_t u32(std::uint64_t at) const { return has(at, 4) ? (u16(at) << 16) | u16(at + 2) : 0; }
  std::int32_t i32(std::uint64_t at) const { return static_cast<std::int32_t>(u32(at)); }
};

}  // namespace vesk_paint::software
