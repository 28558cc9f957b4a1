/*
 * Turns a range of whole-text indices into a box on one line by clamping it to the line and
 * looking up caret stops.
 */
#include "framework/ui/layout/line_range_rect.h"

#include <algorithm>

namespace vesk_ui {

std::optional<std::array<float, 4>> line_range_rect(std::uint64_t start, std::uint64_t end, const LaidOutLine& line) {
  const auto relative = [&](std::uint64_t index) { return index > line.offset ? index - line.offset : 0; };
  const std::uint64_t from = relative(start);
  const std::uint64_t to = std::min(relative(end), line.length);
  // With offset 10 and length 5, 8..12 becomes 0..2, while 15..20 becomes 5..5 and gives nothing.
  if (from >= to) return std::nullopt;
  const auto x_at = [&](std::uint64_t index) {
    for (const auto& [stop, x] : line.stops) {
      if (stop == index) return x;
    }
    return 0.0f;
  };
  const float xs = x_at(from);
  const float xe = x_at(to);
  return std::array<float, 4>{line.ox + xs, line.oy, line.ox + xs + std::max(xe - xs, 0.0f), line.bottom};
}

}  // namespace vesk_ui
