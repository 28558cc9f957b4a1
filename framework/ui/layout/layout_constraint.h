#pragma once
// The constraint model every layout pass shares: what size a box may take.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vesk_ui {

// A maximum at or above this counts as unbounded: percentages are resolved only below it.
inline constexpr float kUnboundedExtent = 100000.0f;

// std::fmax and std::fmin answered inline: without fast-math each is a call into the C library,
// and the passes make several per node. A plain comparison gives the library's answer except for
// a NaN and for zeros of opposite signs, which still go to the library, so every answer keeps
// its bits whichever way the library settles those.
[[gnu::always_inline]] inline float max_extent(float a, float b) {
  if (a > b) return a;
  if (b > a) return b;
  if (a == b && std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b)) return a;
  return std::fmax(a, b);
}
[[gnu::always_inline]] inline float min_extent(float a, float b) {
  if (a < b) return a;
  if (b < a) return b;
  if (a == b && std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b)) return a;
  return std::fmin(a, b);
}

// The one float clamp of the layout passes: min(hi, max(lo, v)), with lo not above hi. Kept apart
// from std::clamp, whose precondition a NaN bound would break.
[[gnu::always_inline]] inline float clamp_extent(float v, float lo, float hi) { return min_extent(hi, max_extent(lo, v)); }

// Equal bit patterns: how the layout's caches compare a place or a bound, so that -0 and 0 differ
// and a NaN matches itself.
inline bool same_float_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

struct LayoutConstraint {
  float min_width = 0.0f;
  float max_width = std::numeric_limits<float>::infinity();
  float min_height = 0.0f;
  float max_height = std::numeric_limits<float>::infinity();

  // Equal when all four floats have the same bit pattern, the way the node cache compares them.
  bool same_bits(const LayoutConstraint& other) const;
  bool operator==(const LayoutConstraint&) const = default;
};

// No pass produces a NaN bound or a minimum above its maximum, but a caller may: a NaN minimum
// reads as 0, a NaN maximum as unbounded, and a minimum is then lowered to its maximum, so the
// style constraint always works on an ordered pair.
// Inline: every call of a pass orders the constraint it was given.
inline LayoutConstraint ordered_constraint(LayoutConstraint c) {
  // Most are ordered numbers already, each minimum below its maximum (a NaN is below nothing):
  // every step below would leave them as they are.
  if (c.min_width < c.max_width && c.min_height < c.max_height) return c;
  constexpr float unbounded = std::numeric_limits<float>::infinity();
  if (std::isnan(c.min_width)) c.min_width = 0.0f;
  if (std::isnan(c.min_height)) c.min_height = 0.0f;
  if (std::isnan(c.max_width)) c.max_width = unbounded;
  if (std::isnan(c.max_height)) c.max_height = unbounded;
  c.min_width = min_extent(c.min_width, c.max_width);
  c.min_height = min_extent(c.min_height, c.max_height);
  return c;
}

// The constraint with `horizontal` and `vertical` room taken off (a box's margins or its
// padding): the maximums come down, not below 0, and the minimums follow them down.
inline LayoutConstraint inset_constraint(const LayoutConstraint& c, float horizontal, float vertical) {
  const float width = c.max_width - horizontal;
  const float height = c.max_height - vertical;
  // Room left on both sides, the common case: raising a positive maximum to 0 leaves it, and a
  // minimum compared with it is never a tie of zeros, so plain comparisons give the same bits
  // (a NaN minimum gives way to the maximum, as std::fmin has it).
  if (width > 0.0f && height > 0.0f) {
    return {c.min_width < width ? c.min_width : width, width, c.min_height < height ? c.min_height : height, height};
  }
  LayoutConstraint inner;
  inner.max_width = max_extent(c.max_width - horizontal, 0.0f);
  inner.max_height = max_extent(c.max_height - vertical, 0.0f);
  inner.min_width = min_extent(c.min_width, inner.max_width);
  inner.min_height = min_extent(c.min_height, inner.max_height);
  return inner;
}

// Two bounds closer than one unit in the last place of 1.0 make a tight axis.
inline constexpr float kTightEpsilon = 1.1920929e-7f;
inline bool is_tight(float minimum, float maximum) { return std::fabs(minimum - maximum) < kTightEpsilon; }

}  // namespace vesk_ui
