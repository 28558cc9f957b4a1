#pragma once
// One refresh of the history page and the insights page from the journal. Each of the three
// groups (the list, the all-time numbers, the weekly numbers) comes from its own hold of the
// journal's lock and is absent when one of its queries failed, so that the caller keeps what it
// showed before.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "core/history/history_item.h"
#include "core/history/insights.h"
#include "core/history/journal.h"

namespace murmel {

struct WeekTotals {
  std::uint32_t done_count = 0;
  std::int64_t units = 0;
  std::int64_t audio_ms = 0;

  bool operator==(const WeekTotals&) const = default;
};

// The done rows started in [start_ms, end_ms): their count and the sums of units and audio_ms.
// Takes the journal's lock for its statement.
std::expected<WeekTotals, JournalError> week_totals(Journal& journal, std::int64_t start_ms, std::int64_t end_ms);

// The nearest-rank percentile of total_ms over the done rows started at or after `since_ms`;
// `count` is the number of such rows that have a total_ms. Nothing when count is 0 or less (or
// the rows changed under it); a negative stored value reads as 0. The caller holds the lock.
std::expected<std::optional<std::uint64_t>, JournalError> latency_percentile(std::int64_t count,
                                                                             JournalConnection& connection,
                                                                             std::int64_t since_ms,
                                                                             std::uint32_t percentage);

struct HistoryStats {
  std::optional<std::vector<HistoryItem>> items;
  std::optional<AllTimeInsights> all_time;
  std::optional<WeeklyInsights> weekly;

  bool operator==(const HistoryStats&) const = default;
};

// Runs every query of a refresh; errors are dropped, leaving their group absent. `wall_now` is the
// wall clock: days of the streak count from it, and the weekly group is skipped (absent) when it is
// before the Unix epoch.
HistoryStats history_stats(Journal& journal, std::string_view search_text,
                           std::chrono::system_clock::time_point wall_now);

// Writes the groups that are present over the previous ones; true when anything changed.
bool apply_history_stats(const HistoryStats& stats, std::vector<HistoryItem>& items, Insights& insights);

}  // namespace murmel
