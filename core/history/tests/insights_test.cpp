#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "core/history/insights.h"

namespace murmel {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

TEST(Insights, PercentileOffsetIsNearestRankMinusOne) {
  struct Case {
    std::int64_t count;
    std::uint32_t percentage;
    std::optional<std::int64_t> offset;
  };
  const Case cases[] = {
      {10, 50, 4}, {20, 95, 18}, {1, 95, 0}, {1, 50, 0}, {10, 95, 9}, {3, 50, 1},
      {0, 50, std::nullopt}, {-5, 95, std::nullopt},
      {kMax, 95, 8'762'203'435'012'037'016},  // no overflow in the product
  };
  for (const auto& c : cases) {
    EXPECT_EQ(percentile_offset(c.count, c.percentage), c.offset) << c.count << " at " << c.percentage;
  }
}

TEST(Insights, WordsPerMinuteAndMinutesSaved) {
  struct Case {
    std::int64_t units;
    std::int64_t audio_ms;
    std::optional<std::uint32_t> wpm;
    std::uint64_t saved;
  };
  const Case cases[] = {
      {400, 120'000, 200, 8},  // 400 * 1000 / 2000; 10 minutes typing less 2 speaking
      {0, 0, std::nullopt, 0},
      {10, 59, std::nullopt, 0},
      {1, 60, 1000, 0},                // audio / 60 truncates to 1
      {7, 119, 7000, 0},               // still 1
      {39, 0, std::nullopt, 0},        // units / 40 truncates
      {100, 600'000, 10, 0},           // 2 typed minutes less 10 spoken: not below 0
      {kMax, 60, std::numeric_limits<std::uint32_t>::max(), static_cast<std::uint64_t>(kMax / 40)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(words_per_minute(c.units, c.audio_ms), c.wpm) << c.units << " units in " << c.audio_ms << " ms";
    EXPECT_EQ(minutes_saved(c.units, c.audio_ms), c.saved) << c.units << " units in " << c.audio_ms << " ms";
  }
}

TEST(Insights, StreakCountsBackFromTodayOrYesterdayUntilTheFirstGap) {
  struct Case {
    std::vector<std::int64_t> days;
    std::int64_t today;
    std::uint32_t streak;
  };
  const Case cases[] = {
      {{100, 99, 98, 96}, 100, 3},
      {{100, 99, 98, 96}, 101, 3},  // yesterday still counts
      {{100, 99, 98, 96}, 102, 0},  // the streak ended
      {{}, 100, 0},
      {{100}, 100, 1},
      {{99, 97, 96, 95}, 100, 1},
      {{5, 4, 3, 2, 1, 0}, 5, 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(streak_days(c.days, c.today), c.streak) << "today " << c.today << ", " << c.days.size() << " days";
  }
}

TEST(Insights, WeekWindowsStartOnMondayUtcAndCompareTheSameStretch) {
  constexpr std::int64_t wednesday_noon = 1'715'774'400'000;  // 2024-05-15 12:00 UTC
  constexpr std::int64_t monday = 1'715'558'400'000;          // 2024-05-13 00:00 UTC
  EXPECT_EQ(week_windows(wednesday_noon),
            (WeekWindows{monday, wednesday_noon + 1, monday - kWeekMs, wednesday_noon - kWeekMs + 1}));
  // Monday midnight opens a new week; the millisecond before still belongs to the old one.
  EXPECT_EQ(week_windows(monday)->this_start, monday);
  EXPECT_EQ(week_windows(monday - 1)->this_start, monday - kWeekMs);
  // Day 0 was a Thursday; its week began on Monday 29 December 1969.
  EXPECT_EQ(week_windows(0)->this_start, -3 * kDayMs);
  EXPECT_EQ(week_windows(-1), std::nullopt);
  EXPECT_EQ(week_windows(kMax), std::nullopt);
}

TEST(Insights, WeekChangePercent) {
  struct Case {
    std::int64_t this_week;
    std::int64_t last_week;
    std::optional<std::int64_t> percent;
  };
  const Case cases[] = {
      {30, 20, 50}, {10, 20, -50}, {20, 20, 0}, {5, 0, std::nullopt}, {0, 0, std::nullopt},
      {1, 3, -66},  // truncated toward zero, not floored
      {0, 7, -100},
      {kMax, 1, kMax},  // beyond 64 bits: stops at the limit instead of wrapping
  };
  for (const auto& c : cases) {
    EXPECT_EQ(week_change_percent(c.this_week, c.last_week), c.percent) << c.this_week << " vs " << c.last_week;
  }
}

}  // namespace
}  // namespace murmel
