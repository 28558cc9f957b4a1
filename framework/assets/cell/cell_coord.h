#pragma once
// A cell's place on a layer's three-dimensional integer grid.
#include <cstdint>
#include <string>

#include <fmt/format.h>

namespace vesk_assets::cell {

struct CellCoord {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  bool operator==(const CellCoord&) const = default;
};

// "CellCoord { x: -1, y: 0, z: 7 }": the form a coordinate mismatch shows both sides in.
std::string debug_text(const CellCoord& coord);

}  // namespace vesk_assets::cell

template <>
struct fmt::formatter<vesk_assets::cell::CellCoord> : fmt::formatter<std::string_view> {
  auto format(const vesk_assets::cell::CellCoord& coord, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(vesk_assets::cell::debug_text(coord), ctx);
  }
};
