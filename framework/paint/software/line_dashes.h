#pragma once
// A line op split into the pieces its dash pattern draws. Both painters split lines here, so a
// dashed line breaks at the same places on the CPU and on the GPU.
#include <span>
#include <vector>

namespace vesk_paint::software {

struct LineSegment {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  bool operator==(const LineSegment&) const = default;
};

// None for a line shorter than 1e-4; the whole line when no dash length is positive; otherwise
// the pen-down steps, each at least 0.5 long, cycling through the lengths from a pen-down start.
std::vector<LineSegment> split_line_dashes(float x0, float y0, float x1, float y1, std::span<const float> dash);

}  // namespace vesk_paint::software
