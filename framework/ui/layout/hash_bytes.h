#pragma once
// The byte forms that change-detection hashes write their values in: numbers as their
// little-endian bytes, a string as its bytes and one 0xFF, an optional value as a 64-bit presence
// word (1 or 0) and then the value. Equal values write equal bytes, and no two shapes of value
// share a prefix that would make two different sequences collide.
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "framework/base/hash.h"

namespace vesk_ui::hash_bytes {

template <class T>
void write_number(vesk::SipHash13& hasher, T value) {
  std::array<std::byte, sizeof(T)> bytes;
  std::memcpy(bytes.data(), &value, sizeof(T));
  hasher.write(std::span<const std::byte>(bytes));
}

inline void write_string(vesk::SipHash13& hasher, std::string_view text) {
  hasher.write(text);
  write_number<std::uint8_t>(hasher, 0xFF);
}

inline void write_presence(vesk::SipHash13& hasher, bool present) {
  write_number<std::uint64_t>(hasher, present ? 1 : 0);
}

inline void write_optional_string(vesk::SipHash13& hasher, const std::optional<std::string>& text) {
  write_presence(hasher, text.has_value());
  if (text) write_string(hasher, *text);
}

inline void write_optional_float(vesk::SipHash13& hasher, const std::optional<float>& value) {
  write_presence(hasher, value.has_value());
  if (value) write_number(hasher, *value);
}

}  // namespace vesk_ui::hash_bytes
