/*
 * Holds 16 bytes, zero unless set, that order from the first byte on.
 */
#pragma once
// A 128-bit identifier: 16 bytes, compared and hashed as bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace vesk_identity {

struct Id128 {
  std::array<std::uint8_t, 16> bytes{};
  bool operator==(const Id128&) const = default;
  auto operator<=>(const Id128&) const = default;
};

}  // namespace vesk_identity

template <>
struct std::hash<vesk_identity::Id128> {
  // The view carries its length, so zero bytes inside the id are hashed like the others, and
  // nothing is copied.
  std::size_t operator()(const vesk_identity::Id128& id) const noexcept {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(id.bytes.data()), id.bytes.size()));
  }
};
