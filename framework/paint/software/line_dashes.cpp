#include "framework/paint/software/line_dashes.h"

#include <algorithm>
#include <cmath>

namespace vesk_paint::software {

std::vector<LineSegment> split_line_dashes(float x0, float y0, float x1, float y1, std::span<const float> dash) {
  const float dx = x1 - x0;
  const float dy = y1 - y0;
  const float length = std::hypot(dx, dy);
  if (!(length >= 1e-4f) || !std::isfinite(length)) return {};
  if (std::none_of(dash.begin(), dash.end(), [](float d) { return d > 0.0f; })) return {{x0, y0, x1, y1}};
  std::vector<LineSegment> segments;
  const auto point = [&](float at) { return std::pair{x0 + dx * (at / length), y0 + dy * (at / length)}; };
  float distance = 0.0f;
  bool pen_down = true;
  for (std::size_t i = 0; distance < length - 1e-4f; i = (i + 1) % dash.size()) {
    const float next = std::min(distance + std::max(dash[i], 0.5f), length);
    // A line so long that a step no longer moves the pen in floats ends here.
    if (!(next > distance)) break;
    if (pen_down) {
      const auto [ax, ay] = point(distance);
      const auto [bx, by] = point(next);
      segments.push_back({ax, ay, bx, by});
    }
    pen_down = !pen_down;
    distance = next;
  }
  return segments;
}

}  // namespace vesk_paint::software
