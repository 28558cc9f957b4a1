#pragma once
// What the renderer knows of where one paint op can draw, and how an op of a new list pairs with an
// op of the list drawn before it. The encoder, the damage tracking, the effect capture and the side
// layers all read these.
#include <cstddef>
#include <cstdint>

#include "framework/gpu_render/pixel_rect.h"

namespace vesk_render {

// tag 1: `rect` holds every pixel the op can touch (it may be larger, never smaller).
// tag 0: the extent cannot be known, so the op may touch any pixel.
struct OpBounds {
  std::uint32_t tag = 0;
  PixelRect rect;
  bool valid() const { return tag == 1; }
  bool operator==(const OpBounds&) const = default;
};

inline OpBounds known_bounds(PixelRect rect) { return {1, rect}; }
inline constexpr OpBounds kNoExtent{};

// One per op of a list; `other` is the index in the other list and means something only when matched.
struct OpMatch {
  bool matched = false;
  std::size_t other = 0;
  bool operator==(const OpMatch&) const = default;
};

// Min of the low edges, max of the high edges (the union as the bounds pass takes it; an empty
// side is not skipped).
PixelRect united(PixelRect a, PixelRect b);

// Float edges to integers: NaN gives 0, values beyond the i32 range stop at its ends (anything
// above 2147483520.0, the largest float below 2^31, gives 2147483647).
std::int32_t saturated_edge(float v);

}  // namespace vesk_render
