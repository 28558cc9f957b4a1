#include "framework/paint/software/line_dashes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>

namespace vesk_paint::software {
namespace {

// Up to this many whole cycles before the visible part, the pattern is walked from the line's
// start step by step, as the pen moves in floats: a line that starts near the target breaks at
// exactly the places it always did.
constexpr double kCyclesWalkedFromTheStart = 65536.0;
// Past this many steps over the visible part the stroke is wider than the pattern's gaps by far
// (nothing narrower can have that many steps in view), so its dashes merge into one stroke.
constexpr double kMostVisibleSteps = 1 << 20;

struct Span {
  double from;
  double to;
};

// The distances along the line between which it lies inside the view widened by its reach (and a
// pixel, for the snapping of the painters); none when it misses.
std::optional<Span> visible_span(double x0, double y0, double dx, double dy, double length, LineView view) {
  const double margin = static_cast<double>(view.reach) + 1.0;
  const double low_x = -margin, high_x = static_cast<double>(view.width) + margin;
  const double low_y = -margin, high_y = static_cast<double>(view.height) + margin;
  double t0 = 0.0, t1 = 1.0;
  const auto clip = [&](double p, double q) {
    if (p == 0.0) return q >= 0.0;
    const double t = q / p;
    if (p < 0.0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    return t0 <= t1;
  };
  if (!(clip(-dx, x0 - low_x) && clip(dx, high_x - x0) && clip(-dy, y0 - low_y) && clip(dy, high_y - y0))) {
    return std::nullopt;
  }
  return Span{t0 * length, t1 * length};
}

}  // namespace

std::vector<LineSegment> split_line_dashes(float x0, float y0, float x1, float y1, std::span<const float> dash,
                                           LineView view) {
  const float dx = x1 - x0;
  const float dy = y1 - y0;
  const float length = std::hypot(dx, dy);
  if (!(length >= 1e-4f) || !std::isfinite(length)) return {};
  if (std::none_of(dash.begin(), dash.end(), [](float d) { return d > 0.0f; })) return {{x0, y0, x1, y1}};
  const std::optional<Span> shown = visible_span(x0, y0, dx, dy, length, view);
  if (!shown) return {};

  const auto step = [&](std::size_t i) { return std::max(dash[i], 0.5f); };
  // One cycle brings both the lengths and the pen back to where they started: an odd count of
  // lengths takes two rounds, since the pen flips at every step.
  const std::size_t cycle_steps = dash.size() % 2 == 0 ? dash.size() : 2 * dash.size();
  double cycle = 0.0;
  for (std::size_t k = 0; k < cycle_steps; ++k) cycle += step(k % dash.size());
  const auto point = [&](float at) { return std::pair{x0 + dx * (at / length), y0 + dy * (at / length)}; };

  if ((shown->to - shown->from) / cycle * static_cast<double>(cycle_steps) > kMostVisibleSteps) {
    const auto [ax, ay] = point(static_cast<float>(shown->from));
    const auto [bx, by] = point(static_cast<float>(shown->to));
    return {{ax, ay, bx, by}};
  }

  float distance = 0.0f;
  const double skipped_cycles = std::floor(shown->from / cycle);
  if (skipped_cycles > kCyclesWalkedFromTheStart) distance = static_cast<float>(skipped_cycles * cycle);
  const float end = std::min(length - 1e-4f, static_cast<float>(shown->to));
  std::vector<LineSegment> segments;
  bool pen_down = true;
  for (std::size_t i = 0; distance < end; i = (i + 1) % dash.size()) {
    const float next = std::min(distance + step(i), length);
    // A line so long that a step no longer moves the pen in floats ends here.
    if (!(next > distance)) break;
    if (pen_down && static_cast<double>(next) >= shown->from) {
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
