#pragma once

// Fixed-width unsigned words stored least significant byte first, as every file format and wire
// protocol here lays them out. One memcpy keeps unaligned reads defined and compiles to a plain load.

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <span>

namespace vesk {

template <std::unsigned_integral T>
T load_le(const std::uint8_t* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  if constexpr (std::endian::native == std::endian::big) value = std::byteswap(value);
  return value;
}

// The caller has checked that `bytes` holds at least sizeof(T) bytes from `at`.
template <std::unsigned_integral T>
T load_le(std::span<const std::uint8_t> bytes, std::size_t at = 0) {
  return load_le<T>(bytes.data() + at);
}

template <std::unsigned_integral T>
void store_le(std::uint8_t* bytes, T value) {
  if constexpr (std::endian::native == std::endian::big) value = std::byteswap(value);
  std::memcpy(bytes, &value, sizeof value);
}

}  // namespace vesk
