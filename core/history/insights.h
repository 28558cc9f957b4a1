#pragma once
// The insights page's numbers, in the two groups that are computed (and kept on failure)
// separately, and the arithmetic that turns query results into them. Days are UTC days counted
// from the Unix epoch; weeks start on Monday 00:00 UTC.
#include <cstdint>
#include <optional>
#include <span>

namespace murmel {

// Over every row whose stage is done.
struct AllTimeInsights {
  std::optional<std::uint64_t> latency_p50_ms;
  std::optional<std::uint64_t> latency_p95_ms;
  std::optional<std::uint32_t> words_per_minute;
  std::uint64_t total_units = 0;
  std::uint64_t minutes_saved = 0;
  std::uint32_t done_count = 0;
  std::uint32_t streak_days = 0;

  bool operator==(const AllTimeInsights&) const = default;
};

// This week so far against the same stretch of last week.
struct WeeklyInsights {
  std::optional<std::int64_t> week_change_percent;
  std::uint64_t week_units = 0;
  std::uint64_t week_minutes_saved = 0;
  std::uint64_t last_week_units = 0;

  bool operator==(const WeeklyInsights&) const = default;
};

// Both groups; the fields read as one flat record, each group can be replaced on its own.
struct Insights : AllTimeInsights, WeeklyInsights {
  AllTimeInsights& all_time() { return *this; }
  WeeklyInsights& weekly() { return *this; }
  const AllTimeInsights& all_time() const { return *this; }
  const WeeklyInsights& weekly() const { return *this; }

  bool operator==(const Insights&) const = default;
};

inline constexpr std::int64_t kDayMs = 86'400'000;
inline constexpr std::int64_t kWeekMs = 604'800'000;

// The row offset of the nearest-rank percentile among `count` sorted values:
// ceil(percentage * count / 100) - 1; nothing when count is 0 or less.
std::optional<std::int64_t> percentile_offset(std::int64_t count, std::uint32_t percentage);

// Units per minute of speech: units * 1000 / (audio_ms / 60), both divisions truncating; nothing
// under 60 ms of audio. Values beyond the type stop at its maximum.
std::optional<std::uint32_t> words_per_minute(std::int64_t units, std::int64_t audio_ms);

// Typing at 40 units a minute, less the time spent speaking: units / 40 - audio_ms / 60000, both
// truncating, never below 0.
std::uint64_t minutes_saved(std::int64_t units, std::int64_t audio_ms);

// `days` newest first (distinct). 0 when there are none or the newest is before yesterday;
// otherwise 1 plus the run of days that each follow the one before without a gap.
std::uint32_t streak_days(std::span<const std::int64_t> days, std::int64_t today);

// The two half-open stretches compared by the weekly group: Monday 00:00 UTC of the current week
// up to and including `now_ms`, and the same stretch exactly one week earlier.
struct WeekWindows {
  std::int64_t this_start = 0;
  std::int64_t this_end = 0;
  std::int64_t last_start = 0;
  std::int64_t last_end = 0;

  bool operator==(const WeekWindows&) const = default;
};
// Nothing when `now_ms` is negative or too large for the bounds to be computed.
std::optional<WeekWindows> week_windows(std::int64_t now_ms);

// (this - last) * 100 / last in whole percent, truncated toward zero, computed without overflow;
// nothing when last week has no units. Values beyond the type stop at its limits.
std::optional<std::int64_t> week_change_percent(std::int64_t this_week_units, std::int64_t last_week_units);

}  // namespace murmel
