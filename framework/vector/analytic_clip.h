#pragma once
// The rounded-rectangle clip the GPU renderer evaluates per pixel: a signed distance to the
// rectangle with round corners, turned into coverage over one pixel, and chained to the clips
// that enclose it.
#include <array>
#include <cstdint>
#include <span>

#include "framework/math/vector.h"

namespace vesk_vector {

struct AnalyticClip {
  // Maps a pixel centre into the clip's frame, centred on its rectangle: M·c + offset, with M
  // stored by columns.
  std::array<float, 4> matrix{1.0f, 0.0f, 0.0f, 1.0f};
  vesk_math::Vec2 offset{};
  vesk_math::Vec2 half_extents{};
  float radius = 0.0f;
  std::int32_t parent = -1;  // index of the enclosing clip; negative for none
};

// The deepest chain followed; clips beyond it are ignored.
inline constexpr int kAnalyticClipDepth = 8;

float analytic_clip_coverage(const AnalyticClip& clip, vesk_math::Vec2 pixel_centre);
// The product over the clip at `index` and its enclosing clips, at most kAnalyticClipDepth of
// them; an index outside the list ends the chain.
float analytic_chain_coverage(std::span<const AnalyticClip> clips, std::int32_t index, vesk_math::Vec2 pixel_centre);

}  // namespace vesk_vector
