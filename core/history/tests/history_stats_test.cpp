/*
 * Checks the history list, the all-time and weekly numbers, and how they are merged into values
 * already held. Most tests describe rows with Seed, store them through add() with plain SQL, and
 * compare what history_stats() returns for a fixed current time, so results do not depend on the
 * real clock. The list and the two number groups are optional separately: a present group with
 * zeros means there was nothing to count, an absent one means it could not be computed. Each test
 * has a journal in its own temporary folder.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/history/history_query.h"
#include "core/history/history_stats.h"
#include "core/history/tests/journal_test_support.h"

namespace murmel {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

// The two instants are 216,000,000 ms apart, which is 60 hours: Monday midnight to Wednesday noon.
// The weekly tests rely on that relation.
constexpr std::int64_t kWednesdayNoon = 1'715'774'400'000;  // 2024-05-15 12:00 UTC
constexpr std::int64_t kMonday = 1'715'558'400'000;         // 2024-05-13 00:00 UTC
constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();

std::chrono::system_clock::time_point wall(std::int64_t ms) {
  return std::chrono::system_clock::time_point{} + std::chrono::milliseconds(ms);
}

// A stored row as the engine (or an older or foreign writer) may have left it: a done, inserted
// row started at kWednesdayNoon unless told otherwise.
struct Seed {
  // The defaults describe a row that counts in every number, so a test names only what differs.
  // Optional fields left unset are stored as NULL.
  std::int64_t started_at_ms_ = kWednesdayNoon;
  std::string stage_ = "done";
  std::optional<std::string> outcome_ = "inserted";
  std::optional<std::string> partial_, transcript_, cleaned_, app_id_;
  std::optional<std::int64_t> units_, total_ms_;
  std::int64_t audio_ms_ = 0;

  // Each setter assigns and then yields the object through the comma operator, so calls can be
  // chained. The reference is good for a temporary Seed only until the end of the full expression,
  // which is enough for passing it to add() or copying it into a case table.
  Seed& started_at_ms(std::int64_t v) { return started_at_ms_ = v, *this; }
  Seed& stage(std::string v) { return stage_ = std::move(v), *this; }
  Seed& outcome(std::optional<std::string> v) { return outcome_ = std::move(v), *this; }
  Seed& partial(std::string v) { return partial_ = std::move(v), *this; }
  Seed& transcript(std::string v) { return transcript_ = std::move(v), *this; }
  Seed& cleaned(std::string v) { return cleaned_ = std::move(v), *this; }
  Seed& app_id(std::string v) { return app_id_ = std::move(v), *this; }
  Seed& units(std::int64_t v) { return units_ = v, *this; }
  Seed& total_ms(std::int64_t v) { return total_ms_ = v, *this; }
  Seed& audio_ms(std::int64_t v) { return audio_ms_ = v, *this; }
};

class HistoryStatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    journal_ = testing::open_or_fail(dir_.path());
    ASSERT_TRUE(journal_);
  }
  Journal& j() { return *journal_; }

  // Writes straight to the table, so a test can store values such as an unknown stage or a
  // negative total. Mode and sample rate are fixed, and ?1 fills both the start and the update
  // time. Returns the new row's id, or -1 if the statement could not be prepared.
  std::int64_t add(const Seed& s) {
    return j().with_connection([&](JournalConnection& c) -> std::int64_t {
      auto stmt = c.raw().prepare(
          "INSERT INTO utterances (started_at_ms, mode, app_id, stage, sample_rate, partial, transcript, cleaned, "
          "outcome, units, audio_ms, total_ms, updated_at_ms) "
          "VALUES (?1, 'dictate', ?2, ?3, 16000, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?1)");
      EXPECT_TRUE(stmt.has_value());
      if (!stmt) return -1;
      // The order has to follow the numbers ?1 to ?10 in the statement. The texts are views into
      // `s`, which outlives the run below.
      const SqlParam params[] = {s.started_at_ms_, s.app_id_,  s.stage_, s.partial_,  s.transcript_,
                                 s.cleaned_,       s.outcome_, s.units_, s.audio_ms_, s.total_ms_};
      int index = 1;
      for (const auto& p : params) EXPECT_TRUE(stmt->bind(index++, p).has_value());
      EXPECT_TRUE(stmt->run().has_value()) << c.raw().last_error().message;
      // Read inside the callback, straight after the insert, because the next insert on this
      // connection replaces it.
      return c.raw().last_insert_rowid();
    });
  }

  // The default time is the default start of a Seed, so a plain row began exactly now and falls in
  // the current day and week.
  HistoryStats stats(std::string_view search = "", std::int64_t now_ms = kWednesdayNoon) {
    return history_stats(j(), search, wall(now_ms));
  }

  // Keeps the order of the list, so callers check the sorting along with the matches. If the list
  // is absent the expectation fails and the result is empty.
  std::vector<std::int64_t> found_ids(std::string_view search) {
    std::vector<std::int64_t> ids;
    auto s = stats(search);
    EXPECT_TRUE(s.items.has_value());
    if (s.items) {
      for (const auto& item : *s.items) ids.push_back(item.id);
    }
    return ids;
  }

  // Declared before the journal so that it is destroyed after it: the journal is released while
  // its folder still exists.
  TempDir dir_;
  std::shared_ptr<Journal> journal_;
};

// The groups are expected to be present and hold their defaults. An empty optional would mean a
// failed query, which is a different result.
TEST_F(HistoryStatsTest, EmptyDatabaseGivesZerosAndAbsentValues) {
  const HistoryStats expected{
      .items = std::vector<HistoryItem>{},
      .all_time = AllTimeInsights{},
      .weekly = WeeklyInsights{},
  };
  EXPECT_EQ(stats(), expected);
}

// The ten timed rows hold 1 to 10, so the middle value is the 5th, and 95 % of ten is 9.5, rounded
// up to the 10th. The eleventh done row has no total and does not shift those ranks. All rows
// start at the same instant, hence a streak of one day.
TEST_F(HistoryStatsTest, AllTimeGroupCountsOnlyDoneRows) {
  // Ten done rows with total_ms 1..10 (inserted out of order), 40 units and 12 s of audio each.
  for (const std::int64_t ms : {7, 3, 10, 1, 5, 9, 2, 8, 4, 6}) add(Seed().units(40).audio_ms(12'000).total_ms(ms));
  // Rows that are not done are left out of every number, however large.
  add(Seed().stage("failed").outcome(std::nullopt).units(100'000).audio_ms(1).total_ms(1));
  add(Seed().stage("cleaning").outcome(std::nullopt).units(100'000).total_ms(99'999));
  add(Seed().stage("interrupted").outcome(std::nullopt).units(100'000));
  // A done row without timings counts for units but not for the percentiles.
  add(Seed().units(0).audio_ms(0));

  const auto all = stats().all_time;
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(all->done_count, 11u);
  EXPECT_EQ(all->latency_p50_ms, 5u);
  EXPECT_EQ(all->latency_p95_ms, 10u);
  EXPECT_EQ(all->total_units, 400u);
  EXPECT_EQ(all->words_per_minute, 200u);  // 400 * 1000 / (120000 / 60)
  EXPECT_EQ(all->minutes_saved, 8u);       // 400 / 40 - 120000 / 60000
  EXPECT_EQ(all->streak_days, 1u);
}

// The speed divides by audio_ms / 60 in whole numbers: 59 / 60 is 0, so there is nothing to divide
// by and the value is absent. The latency does not depend on the audio, and with a single row both
// percentiles are that row's 800.
TEST_F(HistoryStatsTest, SpeechUnder60MsHasNoSpeakingSpeed) {
  add(Seed().units(12).audio_ms(59).total_ms(800));
  const auto all = stats().all_time;
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(all->words_per_minute, std::nullopt);
  EXPECT_EQ(all->latency_p50_ms, 800u);
  EXPECT_EQ(all->latency_p95_ms, 800u);
}

// With two rows the median is the lower one, so the stored -5 shows up there as 0, while the 95th
// percentile takes the 20.
TEST_F(HistoryStatsTest, NegativeStoredTotalReadsAsZero) {
  add(Seed().total_ms(-5));
  add(Seed().total_ms(20));
  const auto all = stats().all_time;
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(all->latency_p50_ms, 0u);
  EXPECT_EQ(all->latency_p95_ms, 20u);
}

TEST_F(HistoryStatsTest, StreakUsesUtcDaysOfDoneRows) {
  // Done rows on days 100, 99, 98 and 96, each at the edge of its UTC day; a failed row fills the
  // gap on day 97 and does not count.
  add(Seed().started_at_ms(100 * kDayMs));
  // The last millisecond of day 99. Together with the row at that day's first millisecond it must
  // count as one day, not two.
  add(Seed().started_at_ms(99 * kDayMs + kDayMs - 1));
  add(Seed().started_at_ms(99 * kDayMs));
  add(Seed().started_at_ms(98 * kDayMs + kDayMs - 1));
  add(Seed().started_at_ms(97 * kDayMs + 5).stage("failed").outcome(std::nullopt));
  add(Seed().started_at_ms(96 * kDayMs));
  struct Case {
    std::int64_t now_ms;
    std::uint32_t streak;
  };
  // On day 100 the run is 100, 99, 98 and stops at the gap on 97. On day 101 there is no row yet,
  // so the run is counted from the day before. On day 102 the newest row is two days old and the
  // streak is gone.
  const Case cases[] = {
      {100 * kDayMs, 3},
      {101 * kDayMs + kDayMs - 1, 3},  // yesterday's row keeps the streak until midnight UTC
      {102 * kDayMs, 0},
  };
  for (const auto& c : cases) {
    const auto all = stats("", c.now_ms).all_time;
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(all->streak_days, c.streak) << "now " << c.now_ms;
  }
}

// Rows that must be left out carry 1000 units, so a boundary that is off by one millisecond
// changes a sum far beyond the expected values.
TEST_F(HistoryStatsTest, WeeklyGroupComparesTheSameStretchOfLastWeek) {
  struct Case {
    std::int64_t this_week_units;
    std::int64_t last_week_units;
    std::optional<std::int64_t> percent;
  };
  // The change is relative to last week: (30 - 20) / 20 is 50 % and (10 - 20) / 20 is -50 %. With
  // 0 units last week there is no base, so the percentage is absent.
  const Case cases[] = {{30, 20, 50}, {10, 20, -50}, {10, 0, std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.this_week_units);
    // The cases share one journal, so each starts by removing the rows of the case before.
    testing::exec(j(), "DELETE FROM utterances");
    // This week: Monday 00:00 and now itself are in; a minute of speech.
    add(Seed().started_at_ms(kMonday).units(c.this_week_units - 1).audio_ms(60'000));
    add(Seed().started_at_ms(kWednesdayNoon).units(1));
    add(Seed().started_at_ms(kWednesdayNoon + 1).units(1000));  // after now
    add(Seed().started_at_ms(kWednesdayNoon - 10).stage("failed").outcome(std::nullopt).units(1000));
    // Last week: from its Monday up to and including one week before now.
    if (c.last_week_units > 0) {
      // Last week's units are split in the same way, 19 + 1, between its Monday midnight and its
      // Wednesday noon.
      add(Seed().started_at_ms(kMonday - kWeekMs).units(c.last_week_units - 1));
      add(Seed().started_at_ms(kWednesdayNoon - kWeekMs).units(1));
    }
    add(Seed().started_at_ms(kWednesdayNoon - kWeekMs + 1).units(1000));  // later in last week than now is in this
    add(Seed().started_at_ms(kMonday - 1).units(1000));                  // last Sunday
    add(Seed().started_at_ms(kMonday - kWeekMs - 1).units(1000));        // the week before

    const auto weekly = stats().weekly;
    ASSERT_TRUE(weekly.has_value());
    EXPECT_EQ(weekly->week_units, static_cast<std::uint64_t>(c.this_week_units));
    EXPECT_EQ(weekly->last_week_units, static_cast<std::uint64_t>(c.last_week_units));
    EXPECT_EQ(weekly->week_change_percent, c.percent);
    EXPECT_EQ(weekly->week_minutes_saved, 0u);  // at most 30 typed units is not a minute, less one spoken
  }
}

TEST_F(HistoryStatsTest, WeekTotalsAreHalfOpen) {
  add(Seed().started_at_ms(1000).units(3).audio_ms(100));
  add(Seed().started_at_ms(1999).units(4).audio_ms(200));
  add(Seed().started_at_ms(2000).units(100).audio_ms(100));
  add(Seed().started_at_ms(1500).stage("interrupted").outcome(std::nullopt).units(100));
  // The rows at 1000 and 1999 are in and the one at 2000 is out, giving 2 rows, 3 + 4 units and
  // 100 + 200 ms. The interrupted row lies inside the range but is not counted.
  EXPECT_EQ(week_totals(j(), 1000, 2000), (WeekTotals{2, 7, 300}));
  // Moving both ends inward by one leaves out the row at 1000, now before the start, and the one
  // at 1999, which equals the excluded end.
  EXPECT_EQ(week_totals(j(), 1001, 1999), (WeekTotals{0, 0, 0}));
  // A week's worth of minutes saved: 2400 units typed is an hour, 10 minutes of it spoken.
  testing::exec(j(), "DELETE FROM utterances");
  add(Seed().started_at_ms(kMonday + 1).units(2400).audio_ms(600'000));
  // An absent group falls back to the default one here, so the comparison fails instead of reading
  // an empty optional.
  EXPECT_EQ(stats().weekly.value_or(WeeklyInsights{}).week_minutes_saved, 50u);
}

// The expected text is the cleaned one where it holds words, else the transcript, else the live
// partial. Rows still in progress and rows with an empty outcome cannot be retried. A done row
// without an outcome shows as active and yet can be.
TEST_F(HistoryStatsTest, ListShowsNewestFirstWithStatusAndRetry) {
  struct Case {
    Seed seed;
    std::string status;
    bool retryable;
    std::string text;
  };
  const Case cases[] = {
      {Seed().stage("failed").outcome(std::nullopt).partial("live"), "failed", true, "live"},
      {Seed().stage("interrupted").outcome(std::nullopt), "interrupted", true, ""},
      {Seed().stage("done").outcome("empty"), "empty", false, ""},
      {Seed().stage("recording").outcome(std::nullopt).partial("hel"), "active", false, "hel"},
      {Seed().stage("cleaning").outcome(std::nullopt).transcript("raw").cleaned("Clean."), "active", false,
       "Clean."},
      {Seed().outcome("inserted").partial("p").transcript("t"), "inserted", true, "t"},
      {Seed().outcome("clipboard").cleaned(""), "clipboard", true, ""},
      {Seed().outcome("history_only"), "history", true, ""},
      {Seed().stage("done").outcome(std::nullopt), "active", true, ""},
  };
  std::vector<std::int64_t> ids;
  for (const auto& c : cases) ids.push_back(add(c.seed));
  const auto items = stats().items;
  ASSERT_TRUE(items.has_value());
  ASSERT_EQ(items->size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // All cases have the same start time, so the order comes from the ids, with the latest insert
    // first: of the nine rows, case 0 is found at index 8.
    const auto& item = (*items)[std::size(cases) - 1 - i];
    SCOPED_TRACE(cases[i].seed.stage_ + " / " + cases[i].seed.outcome_.value_or("none"));
    EXPECT_EQ(item.id, ids[i]);
    EXPECT_EQ(item.status, cases[i].status);
    EXPECT_EQ(item.retryable, cases[i].retryable);
    EXPECT_EQ(item.text, cases[i].text);
  }
}

TEST_F(HistoryStatsTest, ListCarriesTheRowAndStopsAtOneHundred) {
  const auto first = add(Seed().started_at_ms(42).app_id("com.example.notes"));
  const auto first_list = stats().items;
  ASSERT_TRUE(first_list.has_value() && !first_list->empty());
  const auto& item = first_list->front();
  EXPECT_EQ(item, (HistoryItem{.id = first, .started_at_ms = 42, .mode = "dictate", .text = "",
                               .status = "inserted", .app_id = "com.example.notes", .total_ms = std::nullopt,
                               .retryable = true}));
  // With the first row this makes 105. The hundred newest are kept, so the list runs from first +
  // 104 down to first + 5 and the five oldest drop out.
  for (int i = 0; i < 104; ++i) add(Seed().cleaned("same words"));
  const auto all = stats().items;
  ASSERT_TRUE(all.has_value());
  ASSERT_EQ(all->size(), 100u);
  EXPECT_EQ(all->front().id, first + 104);
  EXPECT_EQ(all->back().id, first + 5);
  // The limit holds for a search as well: 104 rows match and 100 come back.
  EXPECT_EQ(stats("same").items.value_or(std::vector<HistoryItem>{}).size(), 100u);
}

// The search text contains the LIKE wildcards and a backslash, and all of them have to match as
// ordinary characters. The near misses each differ in one respect, so a wildcard left active would
// add their ids to the result.
TEST_F(HistoryStatsTest, SearchMatchesLiterallyInCleanedOrTranscript) {
  const auto exact = add(Seed().cleaned("up 5%_\\ today"));
  add(Seed().cleaned("up 5%x\\ today"));  // "_" would match any character
  add(Seed().cleaned("up 5ab\\ today"));  // "%" would match anything
  add(Seed().cleaned("up 5%_ today"));    // no backslash
  const auto in_transcript = add(Seed().transcript("A%_\\B"));
  add(Seed().partial("%_\\"));                          // live text is not searched
  add(Seed().transcript("%_\\").cleaned("tidied"));  // either column matches
  // Six rows were added after `exact`, and ids rise by one with each insert.
  const auto in_both = exact + 6;
  EXPECT_EQ(found_ids("%_\\"), (std::vector<std::int64_t>{in_both, in_transcript, exact}));

  const auto hello = add(Seed().cleaned("Hello World"));
  const auto umlaut = add(Seed().cleaned("Äpfel"));
  const auto quoted = add(Seed().transcript("it's 'quoted'; DROP TABLE utterances"));
  struct Case {
    std::string search;
    std::vector<std::int64_t> ids;
  };
  const Case cases[] = {
      {"hello world", {hello}},   // ASCII letters without regard to case
      {" \t hELLO\n", {hello}},   // trimmed
      {"\u3000World\u00a0", {hello}},  // Unicode white space trimmed too
      {"äpfel", {}},              // beyond ASCII, case matters
      {"Äpfel", {umlaut}},
      {"'quoted'; DROP", {quoted}},
      {"nowhere", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(found_ids(c.search), c.ids) << c.search;
  // Seven rows from the first part and three from the second. That the table still answers also
  // shows that the quoted SQL was handled as text, both when stored and when searched for.
  EXPECT_EQ(testing::query_int(j(), "SELECT COUNT(*) FROM utterances"), 10);

  // White space only is no search: every row, newest first.
  const auto everything = found_ids("");
  EXPECT_EQ(everything.size(), 10u);
  EXPECT_EQ(found_ids(" \t\n "), everything);
}

// Each case breaks some of the queries and expects the other groups to be filled as usual, so one
// unreadable row or failed sum does not blank everything.
TEST_F(HistoryStatsTest, AFailingQueryLeavesOnlyItsGroupAbsent) {
  // Day 1000 lies far outside both weeks that are compared, so these rows enter only the all-time
  // sum.
  const std::int64_t long_ago = 1000 * kDayMs;
  struct Case {
    std::string name;
    std::vector<Seed> seeds;
    bool items, all_time, weekly;
  };
  const std::vector<Case> cases = {
      // A stage text no version wrote: the list cannot read the row; the numbers only count done rows.
      {"unknown stage", {Seed().stage("paused").outcome(std::nullopt), Seed().units(5)}, false, true, true},
      // Audio sums that overflow 64 bits make SQLite's SUM fail: all time only, then both groups.
      {"overflow long ago",
       {Seed().started_at_ms(long_ago).audio_ms(kI64Max), Seed().started_at_ms(long_ago).audio_ms(kI64Max)},
       true, false, true},
      {"overflow this week", {Seed().audio_ms(kI64Max), Seed().audio_ms(kI64Max)}, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::exec(j(), "DELETE FROM utterances");
    for (const auto& seed : c.seeds) add(seed);
    const auto s = stats();
    EXPECT_EQ(s.items.has_value(), c.items);
    EXPECT_EQ(s.all_time.has_value(), c.all_time);
    EXPECT_EQ(s.weekly.has_value(), c.weekly);
  }
}

// One millisecond before the epoch gives a negative time, for which no week is computed. The
// streak still works because the day is held at 0, the day of the stored row.
TEST_F(HistoryStatsTest, ClockBeforeTheEpochSkipsOnlyTheWeeklyGroup) {
  add(Seed().started_at_ms(0).units(3));
  const auto s = history_stats(j(), "", std::chrono::system_clock::time_point{} - 1ms);
  EXPECT_FALSE(s.weekly.has_value());
  ASSERT_TRUE(s.all_time.has_value());
  EXPECT_EQ(s.all_time->streak_days, 1u);  // today reads as day 0
  EXPECT_TRUE(s.items.has_value());
}

// Insights holds the numbers of both groups side by side, so applying one group must leave the
// fields of the other alone.
TEST_F(HistoryStatsTest, ApplyKeepsThePreviousValuesOfAbsentGroups) {
  std::vector<HistoryItem> items(1);
  items[0].text = "before";
  Insights insights;
  insights.done_count = 9;
  insights.latency_p50_ms = 123;
  insights.week_units = 4;

  WeeklyInsights weekly;
  weekly.week_units = 5;
  HistoryStats stats{.items = std::nullopt, .all_time = std::nullopt, .weekly = weekly};
  EXPECT_TRUE(apply_history_stats(stats, items, insights));
  EXPECT_EQ(items.front().text, "before");
  EXPECT_EQ(insights.done_count, 9u);
  EXPECT_EQ(insights.latency_p50_ms, 123u);
  EXPECT_EQ(insights.week_units, 5u);
  // The result tells whether anything changed. Applying equal values again gives false.
  EXPECT_FALSE(apply_history_stats(stats, items, insights));  // nothing new

  // A group that is present but empty replaces the old values, unlike an absent one: the list is
  // cleared and the all-time numbers go back to their defaults.
  stats.items = std::vector<HistoryItem>{};
  stats.all_time = AllTimeInsights{};
  EXPECT_TRUE(apply_history_stats(stats, items, insights));
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(insights.all_time(), AllTimeInsights{});
  EXPECT_EQ(insights.week_units, 5u);
}

// The statements lean on the journal's indexes; a schema change that loses them shows up here.
TEST_F(HistoryStatsTest, QueriesUseTheJournalIndexes) {
  // Asks SQLite how it would run a statement without running it, and joins the lines of the
  // answer.
  auto plan = [&](std::string_view sql) {
    return j().with_connection([&](JournalConnection& c) {
      std::string text;
      auto s = c.raw().prepare(std::string("EXPLAIN QUERY PLAN ") + std::string(sql));
      EXPECT_TRUE(s.has_value());
      // An error from step() is read as Done, so the loop ends instead of repeating.
      while (s && s->step().value_or(SqliteStep::Done) == SqliteStep::Row) {
        // Column 3 of the plan is its readable description, which names the index used. The view
        // ends with the next step, so the text is copied.
        text += std::string(s->column_text(3).value_or("")) + "\n";
      }
      return text;
    });
  };
  // This index is partial, so it is chosen only while the query's own conditions imply stage =
  // 'done' and a total_ms that is not NULL.
  EXPECT_NE(plan(kLatencyPercentileSql).find("utterances_done_latency"), std::string::npos);
  EXPECT_NE(plan(kWeekTotalsSql).find("utterances_started"), std::string::npos);
}

}  // namespace
}  // namespace murmel
