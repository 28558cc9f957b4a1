#include "framework/ui/layout/scroll_progress.h"

#include <cmath>
#include <limits>

#include "framework/ui/layout/layout_constraint.h"

namespace vesk_ui {

float scroll_range_progress(const ViewRange& range, float a, float b, float c, float d) {
  const float span = b - a;
  const float extra = d - c;
  const float p = range.start / 100.0f;
  const float q = range.end / 100.0f;
  float start = 0.0f;
  switch (range.start_kind) {
    case 0:
      start = (span + extra) * p;
      break;
    case 1:
      start = span * p;
      break;
    default:
      start = span * p + extra;
      break;
  }
  float end = 0.0f;
  switch (range.end_kind) {
    case 2:
      end = span * q + extra;
      break;
    case 1:
      end = span * q;
      break;
    default:
      end = (span + extra) * q;
      break;
  }
  const float travelled = d - a;
  if (std::fabs(end - start) < std::numeric_limits<float>::epsilon()) return travelled >= end ? 1.0f : 0.0f;
  return clamp_extent((travelled - start) / (end - start), 0.0f, 1.0f);
}

}  // namespace vesk_ui
