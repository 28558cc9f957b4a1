#pragma once
// A vector icon: SVG path data drawn in a square view box. The registry maps names to these, and
// an icon paint operation carries its own copy, so a later registration never changes a frame
// already built.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk_ui {

struct IconPath {
  static constexpr std::uint32_t kFill = 0;
  static constexpr std::uint32_t kStroke = 1;
  static constexpr std::uint32_t kFillAndStroke = 2;

  std::string data;  // SVG path data: M, L, H, V, C, A, Z, absolute and relative
  std::uint32_t style = kFill;
  float width = 0.0f;  // stroke width in view-box units
  bool operator==(const IconPath&) const = default;
};

// x, y, w, h of the coordinate space of the path data.
using ViewBox = std::array<float, 4>;
inline constexpr ViewBox kIconViewBox{0.0f, 0.0f, 24.0f, 24.0f};

struct IconDef {
  std::vector<IconPath> paths;  // drawn in order
  ViewBox view_box = kIconViewBox;
  bool operator==(const IconDef&) const = default;
};

}  // namespace vesk_ui
