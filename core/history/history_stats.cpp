/*
 * Runs the journal's aggregate queries and gathers the list, the all-time numbers and the weekly
 * numbers into one HistoryStats, which apply_history_stats then merges into the values held by the
 * caller. Small helpers bind parameters, step statements and check column types, and hand every
 * failure up as a JournalError. history_stats is where those errors end: a failed group simply
 * stays absent. The all-time group does its reads in one hold of the connection, because its
 * percentiles depend on a count read just before them.
 */
#include "core/history/history_stats.h"

#include <limits>

#include <fmt/format.h>

#include "core/history/history_query.h"

namespace murmel {

namespace {

using Lease = StatementLease;

// SQLite numbers parameters from 1, so the first entry goes to ?1 and the list must follow the
// numbering in the statement.
std::expected<void, JournalError> bind_all(Lease& lease, std::initializer_list<SqlParam> params) {
  int index = 1;
  for (const auto& p : params) {
    if (auto b = lease->bind(index++, p); !b) return std::unexpected(JournalError::database(b.error()));
  }
  return {};
}

// Steps to the single row of an aggregate; a statement that yields none is an error.
std::expected<void, JournalError> step_to_row(Lease& lease) {
  auto step = lease->step();
  if (!step) return std::unexpected(JournalError::database(step.error()));
  if (*step != SqliteStep::Row) {
    return std::unexpected(JournalError::database(SqliteError{SQLITE_ERROR, "query returned no rows"}));
  }
  return {};
}

// SQLite can store a value of another type in an integer column, and column_int64 would convert it
// silently, so the type is checked first. NULL is refused as well, which is why the sums in the
// statements are wrapped in COALESCE: a SUM over no rows is NULL.
std::expected<std::int64_t, JournalError> int_column(const SqliteStatement& s, int i) {
  if (s.column_type(i) != SQLITE_INTEGER) {
    return std::unexpected(JournalError::database(
        SqliteError{SQLITE_MISMATCH, fmt::format("expected an integer at index {} ({})", i, s.column_name(i))}));
  }
  return s.column_int64(i);
}

// The range is checked before the cast, which would otherwise wrap: 4294967296 would turn into 0.
std::expected<std::uint32_t, JournalError> u32_column(const SqliteStatement& s, int i) {
  auto v = int_column(s, i);
  if (!v) return std::unexpected(v.error());
  if (*v < 0 || *v > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(JournalError::database(
        SqliteError{SQLITE_MISMATCH, fmt::format("integer {} out of range at index {} ({})", *v, i, s.column_name(i))}));
  }
  return static_cast<std::uint32_t>(*v);
}

// A plain cast would turn -1 into the largest 64-bit value; here it becomes 0.
std::uint64_t non_negative(std::int64_t v) { return v < 0 ? 0 : static_cast<std::uint64_t>(v); }

struct DoneTotals {
  std::uint32_t done_count = 0;
  std::int64_t units = 0;
  std::int64_t audio_ms = 0;
  std::int64_t with_total_ms = 0;
};

// The column indexes follow the order of kDoneTotalsSql. An aggregate without GROUP BY yields one
// row even when nothing matches, so an empty journal gives zeros, not the error from step_to_row.
std::expected<DoneTotals, JournalError> done_totals(JournalConnection& c, std::int64_t since_ms) {
  auto lease = c.statement(kDoneTotalsSql);
  if (!lease) return std::unexpected(lease.error());
  if (auto b = bind_all(*lease, {since_ms}); !b) return std::unexpected(b.error());
  if (auto r = step_to_row(*lease); !r) return std::unexpected(r.error());
  DoneTotals totals;
  auto count = u32_column(**lease, 0);
  auto units = int_column(**lease, 1);
  auto audio = int_column(**lease, 2);
  auto timed = int_column(**lease, 3);
  if (!count) return std::unexpected(count.error());
  if (!units) return std::unexpected(units.error());
  if (!audio) return std::unexpected(audio.error());
  if (!timed) return std::unexpected(timed.error());
  return DoneTotals{*count, *units, *audio, *timed};
}

std::expected<std::vector<std::int64_t>, JournalError> done_days(JournalConnection& c) {
  auto lease = c.statement(kDoneDaysSql);
  if (!lease) return std::unexpected(lease.error());
  // A shift of 0 keeps the day numbers in UTC, the same count as the now_ms / kDayMs that
  // all_time_insights passes as today.
  if (auto b = bind_all(*lease, {std::int64_t{0}}); !b) return std::unexpected(b.error());
  std::vector<std::int64_t> days;
  // The LIMIT in the statement bounds this loop, and with it the longest streak that can be
  // reported, at 3660 days.
  for (;;) {
    auto step = (*lease)->step();
    if (!step) return std::unexpected(JournalError::database(step.error()));
    if (*step == SqliteStep::Done) break;
    auto day = int_column(**lease, 0);
    if (!day) return std::unexpected(day.error());
    days.push_back(*day);
  }
  return days;
}

std::expected<AllTimeInsights, JournalError> all_time_insights(Journal& journal, std::int64_t now_ms) {
  return journal.with_connection([&](JournalConnection& c) -> std::expected<AllTimeInsights, JournalError> {
    // The totals come first because with_total_ms places both percentiles. The start passed here
    // and to the two percentile calls must stay the same, or the offset would be applied to a
    // different set of rows.
    auto totals = done_totals(c, 0);
    if (!totals) return std::unexpected(totals.error());
    auto p50 = latency_percentile(totals->with_total_ms, c, 0, 50);
    if (!p50) return std::unexpected(p50.error());
    auto p95 = latency_percentile(totals->with_total_ms, c, 0, 95);
    if (!p95) return std::unexpected(p95.error());
    auto days = done_days(c);
    if (!days) return std::unexpected(days.error());
    return AllTimeInsights{
        .latency_p50_ms = *p50,
        .latency_p95_ms = *p95,
        .words_per_minute = words_per_minute(totals->units, totals->audio_ms),
        .total_units = non_negative(totals->units),
        .minutes_saved = minutes_saved(totals->units, totals->audio_ms),
        .done_count = totals->done_count,
        .streak_days = streak_days(*days, now_ms / kDayMs),
    };
  });
}

// Each week is read in its own hold of the connection, so a write may land between the two reads.
// If either fails the whole group fails, since the change in percent needs both.
std::expected<WeeklyInsights, JournalError> weekly_insights(Journal& journal, const WeekWindows& windows) {
  auto this_week = week_totals(journal, windows.this_start, windows.this_end);
  if (!this_week) return std::unexpected(this_week.error());
  auto last_week = week_totals(journal, windows.last_start, windows.last_end);
  if (!last_week) return std::unexpected(last_week.error());
  return WeeklyInsights{
      .week_change_percent = week_change_percent(this_week->units, last_week->units),
      .week_units = non_negative(this_week->units),
      .week_minutes_saved = minutes_saved(this_week->units, this_week->audio_ms),
      .last_week_units = non_negative(last_week->units),
  };
}

// Milliseconds since the epoch, or nothing before it (where unix_ms would read 0).
std::optional<std::int64_t> wall_ms(std::chrono::system_clock::time_point wall) {
  const auto since = wall.time_since_epoch();
  // The sign is tested at the clock's own resolution: duration_cast truncates toward zero, so half
  // a millisecond before the epoch would otherwise pass as 0.
  if (since < decltype(since)::zero()) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

}  // namespace

std::expected<WeekTotals, JournalError> week_totals(Journal& journal, std::int64_t start_ms, std::int64_t end_ms) {
  return journal.with_connection([&](JournalConnection& c) -> std::expected<WeekTotals, JournalError> {
    auto lease = c.statement(kWeekTotalsSql);
    if (!lease) return std::unexpected(lease.error());
    if (auto b = bind_all(*lease, {start_ms, end_ms}); !b) return std::unexpected(b.error());
    if (auto r = step_to_row(*lease); !r) return std::unexpected(r.error());
    auto count = u32_column(**lease, 0);
    auto units = int_column(**lease, 1);
    auto audio = int_column(**lease, 2);
    if (!count) return std::unexpected(count.error());
    if (!units) return std::unexpected(units.error());
    if (!audio) return std::unexpected(audio.error());
    return WeekTotals{*count, *units, *audio};
  });
}

// Leaves the sorting to SQL and skips to the wanted row. With count 20 and percentage 95 the
// offset is 18, which selects the 19th smallest value.
std::expected<std::optional<std::uint64_t>, JournalError> latency_percentile(std::int64_t count,
                                                                             JournalConnection& connection,
                                                                             std::int64_t since_ms,
                                                                             std::uint32_t percentage) {
  const auto offset = percentile_offset(count, percentage);
  if (!offset) return std::nullopt;
  auto lease = connection.statement(kLatencyPercentileSql);
  if (!lease) return std::unexpected(lease.error());
  if (auto b = bind_all(*lease, {since_ms, *offset}); !b) return std::unexpected(b.error());
  auto step = (*lease)->step();
  if (!step) return std::unexpected(JournalError::database(step.error()));
  // No row here means the offset lies past the last matching row, as when count is larger than the
  // number of rows now present. That is reported as no value, not as an error.
  if (*step == SqliteStep::Done) return std::nullopt;
  auto value = int_column(**lease, 0);
  if (!value) return std::unexpected(value.error());
  return non_negative(*value);
}

HistoryStats history_stats(Journal& journal, std::string_view search_text,
                           std::chrono::system_clock::time_point wall_now) {
  HistoryStats stats;
  if (auto items = history_list(journal, search_text)) stats.items = std::move(*items);
  // unix_ms turns a time before the epoch into 0, so this group is still computed then, with today
  // as day 0; the weekly group below uses wall_ms and is skipped instead.
  if (auto all_time = all_time_insights(journal, unix_ms(wall_now))) stats.all_time = *all_time;
  if (const auto now = wall_ms(wall_now)) {
    if (const auto windows = week_windows(*now)) {
      if (auto weekly = weekly_insights(journal, *windows)) stats.weekly = *weekly;
    }
  }
  return stats;
}

// Comparing before assigning leaves equal groups untouched and makes the result tell a real change
// from a mere refresh. A list that is present but empty does replace the old one; only an absent
// list keeps it.
bool apply_history_stats(const HistoryStats& stats, std::vector<HistoryItem>& items, Insights& insights) {
  bool changed = false;
  if (stats.items && *stats.items != items) {
    items = *stats.items;
    changed = true;
  }
  if (stats.all_time && *stats.all_time != insights.all_time()) {
    // The accessor returns the base part of the record, so this assignment replaces the all-time
    // fields and leaves the weekly ones alone.
    insights.all_time() = *stats.all_time;
    changed = true;
  }
  if (stats.weekly && *stats.weekly != insights.weekly()) {
    insights.weekly() = *stats.weekly;
    changed = true;
  }
  return changed;
}

}  // namespace murmel
