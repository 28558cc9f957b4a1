#pragma once
// A line op split into the pieces its dash pattern draws. Both painters split lines here, so a
// dashed line breaks at the same places on the CPU and on the GPU.
#include <cstdint>
#include <span>
#include <vector>

namespace vesk_paint::software {

struct LineSegment {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  bool operator==(const LineSegment&) const = default;
};

// Where a line can show: the target's size and how far the stroke reaches from the centre line.
struct LineView {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float reach = 0.0f;
};

// None for a line shorter than 1e-4; the whole line when no dash length is positive; otherwise
// the pen-down steps, each at least 0.5 long, cycling through the lengths from a pen-down start.
// Only the steps that can reach the view are made: the line is clipped to the target widened by
// the reach first, and the pattern is walked from its phase at the clipped start, so the work
// follows what shows, not the line's length or its width.
std::vector<LineSegment> split_line_dashes(float x0, float y0, float x1, float y1, std::span<const float> dash,
                                           LineView view);

}  // namespace vesk_paint::software
