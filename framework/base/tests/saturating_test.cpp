/*
 * Checks arithmetic that stops at the limits of its type instead of wrapping or being undefined:
 * float to integer casts, milliseconds added to clock instants, milliseconds converted to chrono,
 * and unsigned addition.
 */
#include "framework/base/saturating.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace std::chrono;

// NaN gives 0, values beyond the range give the nearest limit, and the rest are cut toward zero,
// so 2.9 gives 2 and -2.9 gives -2.
TEST(Saturating, FloatToIntegerTable) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(vesk::saturating_cast<std::uint64_t>(nan), 0u);
  EXPECT_EQ(vesk::saturating_cast<std::int32_t>(nan), 0);
  EXPECT_EQ(vesk::saturating_cast<std::uint64_t>(inf), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(vesk::saturating_cast<std::uint64_t>(-inf), 0u);
  EXPECT_EQ(vesk::saturating_cast<std::uint64_t>(-1.5), 0u);
  EXPECT_EQ(vesk::saturating_cast<std::uint64_t>(1.9e19), std::numeric_limits<std::uint64_t>::max());
  // This is exactly 2^64, one past the largest value. That largest value itself rounds to 2^64 as
  // a double, so a plain greater-than test against it would let this input through to an undefined
  // cast.
  EXPECT_EQ(vesk::saturating_cast<std::uint64_t>(18446744073709551616.0), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(vesk::saturating_cast<std::int64_t>(9.3e18), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(vesk::saturating_cast<std::int64_t>(-9.3e18), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(vesk::saturating_cast<std::int16_t>(40000.0f), 32767);
  EXPECT_EQ(vesk::saturating_cast<std::int16_t>(-40000.0f), -32768);
  EXPECT_EQ(vesk::saturating_cast<std::int32_t>(2.9), 2);
  EXPECT_EQ(vesk::saturating_cast<std::int32_t>(-2.9), -2);
  // Lies above the largest value, but cutting the fraction gives that value as well.
  EXPECT_EQ(vesk::saturating_cast<std::uint32_t>(4294967295.5), 4294967295u);
}

TEST(Saturating, MaxMillisecondsGiveTheFarFutureNotAWrap) {
  const auto now = steady_clock::now();
  // A wrapped sum could land before now and make a very long timeout expire at once.
  const auto later = vesk::add_millis_saturating(now, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(later, steady_clock::time_point::max());
  EXPECT_GT(later, now);
  // Just below the edge still adds exactly.
  EXPECT_EQ(vesk::add_millis_saturating(now, 1500), now + milliseconds(1500));
  const auto wall = system_clock::now();
  EXPECT_EQ(vesk::add_millis_saturating(wall, std::numeric_limits<std::uint64_t>::max()), system_clock::time_point::max());
  // A count that fits in milliseconds but not in the nanosecond instant.
  EXPECT_EQ(vesk::add_millis_saturating(now, std::uint64_t{1} << 62), steady_clock::time_point::max());
}

TEST(Saturating, MillisecondsClampToChrono) {
  // The chrono count is signed, so the largest unsigned value does not fit and is held at the
  // maximum.
  EXPECT_EQ(vesk::millis_saturating(std::numeric_limits<std::uint64_t>::max()), milliseconds::max());
  EXPECT_EQ(vesk::millis_saturating(250), milliseconds(250));
  // Plain unsigned addition would wrap to 3 here.
  EXPECT_EQ(vesk::add_u64_saturating(std::numeric_limits<std::uint64_t>::max() - 1, 5),
            std::numeric_limits<std::uint64_t>::max());
}
