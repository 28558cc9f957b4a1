#pragma once
// The one place where floats become integers and millisecond settings become instants.
//
// Float to integer (saturating_cast<Int>(x)):
//   NaN                      -> 0
//   x >= max (also +inf)     -> numeric_limits<Int>::max()
//   x <= min (also -inf)     -> numeric_limits<Int>::min()  (0 for unsigned types)
//   otherwise                -> x truncated toward zero
//
// Milliseconds to durations and instants: any u64 count is accepted; results that chrono cannot
// represent stop at the largest duration / the far future instead of wrapping.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace vesk {

template <class Int, class Float>
  requires std::is_integral_v<Int> && std::is_floating_point_v<Float>
constexpr Int saturating_cast(Float x) {
  if (std::isnan(x)) return 0;
  // max() of a 64-bit type is not exactly representable as a float; compare against 2^bits, which is.
  constexpr long double upper = static_cast<long double>(std::numeric_limits<Int>::max()) + 1.0L;
  constexpr long double lower = static_cast<long double>(std::numeric_limits<Int>::min());
  const long double v = static_cast<long double>(x);
  if (v >= upper) return std::numeric_limits<Int>::max();
  if (v <= lower) return std::numeric_limits<Int>::min();
  return static_cast<Int>(v);
}

// A u64 millisecond count as a chrono duration, clamped to what the duration type can hold.
constexpr std::chrono::milliseconds millis_saturating(std::uint64_t ms) {
  constexpr auto max_rep = static_cast<std::uint64_t>(std::numeric_limits<std::chrono::milliseconds::rep>::max());
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(ms > max_rep ? max_rep : ms));
}

// `base + d` without overflow: past the clock's range the result is time_point::max().
template <class Clock, class Dur, class Rep, class Period>
constexpr std::chrono::time_point<Clock, Dur> add_saturating(std::chrono::time_point<Clock, Dur> base,
                                                            std::chrono::duration<Rep, Period> d) {
  using TP = std::chrono::time_point<Clock, Dur>;
  if (d <= d.zero()) return base + std::chrono::duration_cast<Dur>(d);
  // Headroom left before the far future, in the addend's own unit (rounded down, so never too much).
  const auto headroom = TP::max() - base;
  if (std::chrono::duration_cast<std::chrono::duration<long double, Period>>(d).count() >=
      std::chrono::duration_cast<std::chrono::duration<long double, Period>>(headroom).count()) {
    return TP::max();
  }
  const auto step = std::chrono::duration_cast<Dur>(d);
  if (step >= headroom) return TP::max();
  return base + step;
}

// `base` plus a millisecond setting of any u64 value.
template <class Clock, class Dur>
constexpr std::chrono::time_point<Clock, Dur> add_millis_saturating(std::chrono::time_point<Clock, Dur> base,
                                                                   std::uint64_t ms) {
  return add_saturating(base, millis_saturating(ms));
}

// `a + b` for u64 values, stopping at u64::MAX.
constexpr std::uint64_t add_u64_saturating(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace vesk
