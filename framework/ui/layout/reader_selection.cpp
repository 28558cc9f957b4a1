#include "framework/ui/layout/reader_selection.h"

#include <algorithm>
#include <cmath>

namespace vesk_ui {

std::string_view ReaderSelection::selected_text() const {
  // Offsets this code produces lie on boundaries of the text; clamping keeps a stale pair inside it.
  const std::size_t from = std::min<std::uint64_t>(std::min(anchor, focus), text.size());
  const std::size_t to = std::min<std::uint64_t>(std::max(anchor, focus), text.size());
  return std::string_view(text).substr(from, to - from);
}

std::uint64_t reader_offset_at_point(std::span<const ReaderRun> runs, float x, float y) {
  if (runs.empty()) return 0;
  const ReaderRun* nearest = &runs.front();
  float nearest_distance = INFINITY;
  for (const ReaderRun& run : runs) {
    const float distance = std::max(y - run.rect[3], 0.0F) + std::max(run.rect[1] - y, 0.0F);
    if (distance < nearest_distance) {
      nearest_distance = distance;
      nearest = &run;
    }
  }
  if (nearest->stops.empty()) return nearest->start;
  const float dx = x - nearest->rect[0];
  const auto* best = &nearest->stops.front();
  float best_gap = INFINITY;
  for (const auto& stop : nearest->stops) {
    const float gap = std::abs(stop.second - dx);
    if (gap < best_gap) {
      best_gap = gap;
      best = &stop;
    }
  }
  return best->first + nearest->start;
}

}  // namespace vesk_ui
