/*
 * Computes how much of a point a chain of rounded-rectangle clips lets through, as the product of
 * their coverages.
 */
#include "framework/vector/analytic_clip.h"

#include <algorithm>
#include <cmath>

namespace vesk_vector {

float analytic_clip_coverage(const AnalyticClip& clip, vesk_math::Vec2 c) {
  const auto& m = clip.matrix;
  const float qx = std::fabs(m[0] * c.x + m[2] * c.y + clip.offset.x);
  const float qy = std::fabs(m[1] * c.x + m[3] * c.y + clip.offset.y);
  const float dx = qx - (clip.half_extents.x - clip.radius);
  const float dy = qy - (clip.half_extents.y - clip.radius);
  const float outside = std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f));
  // Signed distance to the edge, negative inside: half extents 10 by 10, radius 2 and mapped point
  // (10, 0) give 2 + 0 - 2 = 0, so coverage 0.5.
  const float dist = outside + std::min(std::max(dx, dy), 0.0f) - clip.radius;
  return std::clamp(0.5f - dist, 0.0f, 1.0f);
}

float analytic_chain_coverage(std::span<const AnalyticClip> clips, std::int32_t index, vesk_math::Vec2 c) {
  float coverage = 1.0f;
  // The depth limit ends the walk even if parents form a loop.
  for (int depth = 0; depth < kAnalyticClipDepth && index >= 0 && static_cast<std::size_t>(index) < clips.size();
       ++depth) {
    coverage *= analytic_clip_coverage(clips[index], c);
    index = clips[index].parent;
  }
  return coverage;
}

}  // namespace vesk_vector
