/*
 * Stateless arithmetic that turns counts, sums and day numbers into the insights figures. Products
 * of stored sums are formed in 128 bits and narrowed through clamp_to, so extreme values saturate
 * instead of overflowing.
 */
#include "core/history/insights.h"

#include <limits>

namespace murmel {

namespace {

// For an unsigned Int the minimum is 0, so negative results become 0; minutes_saved relies on
// this.
template <class Int>
Int clamp_to(__int128 v) {
  if (v > static_cast<__int128>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  if (v < static_cast<__int128>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  return static_cast<Int>(v);
}

}  // namespace

std::optional<std::int64_t> percentile_offset(std::int64_t count, std::uint32_t percentage) {
  if (count <= 0) return std::nullopt;
  const __int128 scaled = static_cast<__int128>(percentage) * count;
  const __int128 rank = (scaled + 99) / 100;  // ceiling, scaled is positive
  return clamp_to<std::int64_t>(rank - 1);
}

std::optional<std::uint32_t> words_per_minute(std::int64_t units, std::int64_t audio_ms) {
  // Below 60 the divisor audio_ms / 60 would be 0. For 150 units in 60000 ms the result is 150000
  // / 1000 = 150.
  if (audio_ms < 60) return std::nullopt;
  const __int128 wpm = static_cast<__int128>(units) * 1000 / (audio_ms / 60);
  return clamp_to<std::uint32_t>(wpm);
}

std::uint64_t minutes_saved(std::int64_t units, std::int64_t audio_ms) {
  const __int128 saved = static_cast<__int128>(units / 40) - audio_ms / 60000;
  return clamp_to<std::uint64_t>(saved);
}

std::uint32_t streak_days(std::span<const std::int64_t> days, std::int64_t today) {
  // Yesterday still counts, so a streak survives until today's first done row: days 10, 9, 7 with
  // today 11 give 2.
  if (days.empty() || days.front() < today - 1) return 0;
  std::uint32_t streak = 1;
  for (std::size_t i = 1; i < days.size() && days[i] == days[i - 1] - 1; ++i) ++streak;
  return streak;
}

std::optional<WeekWindows> week_windows(std::int64_t now_ms) {
  // The Monday rounding can land up to three days past `now_ms`; a week of headroom keeps every
  // bound inside the type.
  if (now_ms < 0 || now_ms > std::numeric_limits<std::int64_t>::max() - kWeekMs) return std::nullopt;
  const std::int64_t day = now_ms / kDayMs;
  // Day 0 (1 January 1970) was a Thursday, so day + 3 is a multiple of 7 on Mondays.
  const std::int64_t week_start = (day + 3) / 7 * kWeekMs - 3 * kDayMs;
  // Day 4, a Monday, gives (4 + 3) / 7 = 1 week less 3 days, which is day 4 again. Both ends are
  // exclusive, and last_end is this_end less one week.
  return WeekWindows{
      .this_start = week_start,
      .this_end = now_ms + 1,
      .last_start = week_start - kWeekMs,
      .last_end = now_ms - (kWeekMs - 1),
  };
}

std::optional<std::int64_t> week_change_percent(std::int64_t this_week_units, std::int64_t last_week_units) {
  if (last_week_units == 0) return std::nullopt;
  const __int128 change = (static_cast<__int128>(this_week_units) - last_week_units) * 100 / last_week_units;
  return clamp_to<std::int64_t>(change);
}

}  // namespace murmel
