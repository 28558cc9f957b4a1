#pragma once
// The box of a character range on one laid-out line of a text field: what selection highlights and
// composition underlines are drawn from.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vesk_ui {

struct LaidOutLine {
  std::uint64_t offset = 0;  // index of the line's first character in the whole text
  std::uint64_t length = 0;  // characters on the line
  float ox = 0.0f;           // the line's origin
  float oy = 0.0f;
  float bottom = 0.0f;
  // (character index within the line, x from the origin) at each caret stop.
  std::vector<std::pair<std::uint64_t, float>> stops;
};

// x0, y0, x1, y1 of the characters start..end (indices in the whole text; those before the line
// count as its start) on the line; nothing when the range holds none of the line's characters. A
// boundary without a stop sits at the origin.
std::optional<std::array<float, 4>> line_range_rect(std::uint64_t start, std::uint64_t end, const LaidOutLine& line);

}  // namespace vesk_ui
