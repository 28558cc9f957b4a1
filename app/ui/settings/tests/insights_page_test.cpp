/*
 * Checks how weekly and all-time figures become texts, rebuild keys and the streak grid, and then
 * how the mounted page puts them together. Days are whole UTC days counted from 1 January 1970,
 * weekdays run from Monday as 0 to Sunday as 6, and the last grid column is the week of the time
 * passed in. The page test changes the state under a mounted view, so it also shows that the
 * figures and the share row follow the Signal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/service/service_event.h"
#include "app/state/shared_ui_state.h"
#include "app/ui/settings/insights_page.h"
#include "app/ui/settings/settings_edits.h"
#include "app/ui/widgets/tests/view_fixture.h"

namespace murmel_app::ui::settings {
namespace {

using murmel::AllTimeInsights;
using murmel::WeeklyInsights;
using state::UiState;
using widgets::testing::MountedView;
using widgets::testing::texts_of;

// A day number times DAY is the millisecond at which that UTC day begins; the start times below
// are built this way.
constexpr std::int64_t DAY = murmel::kDayMs;
// 2026-12-28, a Monday: day 20,815.
constexpr std::int64_t MONDAY = 20'815;

bool contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Without data, words and minutes saved read "0", while the rate and the median show a dash
// because there is nothing to measure. Word counts are grouped by thousands, but the rate is not:
// 1500 stays "1500".
TEST(InsightsFormats, FiguresAreGroupedPlainOrTheDash) {
  EXPECT_EQ(grouped_number(0), "0");
  EXPECT_EQ(grouped_number(999), "999");
  EXPECT_EQ(grouped_number(1000), "1,000");
  EXPECT_EQ(grouped_number(1234567), "1,234,567");
  AllTimeInsights totals;
  EXPECT_EQ(words_value(totals), "0");
  EXPECT_EQ(minutes_saved_value(totals), "0");
  EXPECT_EQ(rate_value(totals), "\u2013");
  EXPECT_EQ(median_value(totals), "\u2013");
  totals.total_units = 1234567;
  totals.words_per_minute = 1500;
  totals.latency_p50_ms = 850;
  EXPECT_EQ(words_value(totals), "1,234,567");
  EXPECT_EQ(rate_value(totals), "1500");
  EXPECT_EQ(median_value(totals), "850 ms");
}

// A change of 0 and a missing change are different cases with different lines, and a fall drops
// its minus sign because "Down" already says it.
TEST(InsightsFormats, ChangeMilestoneAndStreakTexts) {
  struct Change {
    std::optional<std::int64_t> percent;
    const char* line;
  };
  for (const Change& c : {Change{-3, "Down 3% on last week"}, Change{0, "Same as last week"}, Change{12, "Up 12% on last week"},
                          Change{std::nullopt, "Nothing from last week to compare with yet"}}) {
    WeeklyInsights week;
    week.week_change_percent = c.percent;
    EXPECT_EQ(change_line(week, 0), c.line);
  }
  struct Milestone {
    std::uint64_t words;
    const char* title;
  };
  // The title names the highest step reached: 24,999 words still show 10,000, and 60,000 show
  // 50,000. Exactly 1,000 counts as reached, and below that the plain title is used.
  for (const Milestone& c : {Milestone{999, "Share this week"}, Milestone{1000, "You kept over 1,000 words this week"},
                             Milestone{24'999, "You kept over 10,000 words this week"},
                             Milestone{60'000, "You kept over 50,000 words this week"}}) {
    EXPECT_EQ(milestone_title(c.words, 0), c.title) << c.words;
  }
  EXPECT_EQ(streak_title(1, 0), "1 day streak");
  EXPECT_EQ(streak_title(2, 0), "2 day streak");
  EXPECT_EQ(streak_title(0, 0), "0 day streak");
}

TEST(InsightsFormats, KeysChangeWithEveryFieldTheyName) {
  WeeklyInsights week;
  const std::string base = weekly_key(week);
  // The unary plus turns each captureless lambda into a function pointer; without it every lambda
  // has its own type and the list could not be deduced. The last one sets the change to 0, which
  // must give another key than leaving it unset.
  for (auto change : {+[](WeeklyInsights& w) { w.week_units = 1; }, +[](WeeklyInsights& w) { w.week_minutes_saved = 1; },
                      +[](WeeklyInsights& w) { w.last_week_units = 1; }, +[](WeeklyInsights& w) { w.week_change_percent = 0; }}) {
    WeeklyInsights changed = week;
    change(changed);
    EXPECT_NE(weekly_key(changed), base);
  }
  UiState shown;
  shown.totals.streak_days = 3;
  shown.history.resize(3);
  shown.history[0].started_at_ms = MONDAY * DAY;
  shown.history[1].started_at_ms = MONDAY * DAY + 5;
  shown.history[2].started_at_ms = 0;
  // The streak of 3 comes first, then the active days: the two starts on one day count once and
  // the start of 0 not at all, leaving 1.
  EXPECT_EQ(streak_key(shown), "3:1");
}

// The weekday is the day number plus 3, modulo 7: 20,815 + 3 is 2,974 * 7, so 0. Days before 1970
// must wrap upwards: -4 + 3 is -1, which has to become 6, whereas the % operator of C++ would
// leave it negative.
TEST(StreakGrid, DaysFollowTheUtcMondayRule) {
  EXPECT_EQ(weekday(0), 3) << "1 January 1970 was a Thursday";
  EXPECT_EQ(weekday(MONDAY), 0);
  EXPECT_EQ(weekday(-1), 2);
  EXPECT_EQ(weekday(-4), 6);

  // Midnight counts for the day starting then; a start of 0 for no day.
  std::vector<murmel::HistoryItem> history(3);
  history[0].started_at_ms = MONDAY * DAY;
  // The last millisecond of the Sunday, one before the midnight used above, so the two starts fall
  // on neighbouring days.
  history[1].started_at_ms = (MONDAY - 1) * DAY + DAY - 1;
  history[2].started_at_ms = 0;
  const std::set<std::int64_t> active = active_days(history);
  EXPECT_EQ(active, (std::set<std::int64_t>{MONDAY - 1, MONDAY}));

  // Cells are indexed by week column and then weekday. On a Monday only row 0 of column 25 has
  // been reached, so the six rows after it are in the future.
  const StreakGrid on_monday = streak_grid(MONDAY * DAY + 1000, active);
  EXPECT_EQ(on_monday[25][0], StreakCell::Active);
  for (std::size_t row = 1; row < 7; ++row) EXPECT_EQ(on_monday[25][row], StreakCell::Future) << row;
  EXPECT_EQ(on_monday[24][6], StreakCell::Active) << "yesterday, the Sunday of last week";
  EXPECT_EQ(on_monday[24][5], StreakCell::Idle);
  EXPECT_EQ(on_monday[0][0], StreakCell::Idle);

  // The same active days seen two days later: the Wednesday itself, without a dictation, is idle
  // and not future, and the future starts on Thursday.
  const StreakGrid on_wednesday = streak_grid((MONDAY + 2) * DAY, active);
  EXPECT_EQ(on_wednesday[25][2], StreakCell::Idle);
  EXPECT_EQ(on_wednesday[25][3], StreakCell::Future);
}

TEST(InsightsPage, ShowsTheBlocksInOrderAndTheShareRowOnlyWithWords) {
  std::pair<ServiceSender, ServiceInbox> channel = service_inbox();
  const UiHandle handle{channel.first, std::make_shared<state::SharedUiState>(), {}, {}, {}};
  UiState shown;
  shown.totals.latency_p50_ms = 850;
  shown.totals.streak_days = 2;
  shown.totals.done_count = 1234;
  const vesk_ui::Signal<UiState> ui_state{shown};
  const PageContext context{handle, ui_state, view::LIGHT_PALETTE, 0, seed_settings_edits(shown.settings)};
  MountedView view(view::LIGHT_PALETTE, insights_page(context, [] { return MONDAY * DAY; }), 720.0f, 900.0f);
  std::vector<std::string> texts = texts_of(view.tree());
  EXPECT_FALSE(view.has("insights.share-row"));
  // Gives the position of the first match, or texts.size() when there is none. It holds `texts` by
  // reference and so follows later assignments.
  const auto at = [&texts](const std::string& text) { return std::find(texts.begin(), texts.end(), text) - texts.begin(); };
  EXPECT_LT(at("This week"), at("Words"));
  EXPECT_LT(at("Release to text, median"), at("Streak"));
  EXPECT_TRUE(contains(texts, "850 ms"));
  EXPECT_TRUE(contains(texts, "2 day streak"));
  EXPECT_TRUE(contains(texts, "1,234 dictations"));
  EXPECT_EQ(view.element("insights.grid").children.size(), STREAK_WEEKS);

  // A week of 1,000 words is enough to bring in the share row, which was absent while the week had
  // none.
  shown.week.week_units = 1000;
  shown.totals.total_units = 1234567;
  ui_state.set(shown);
  view.frame();
  // texts_of returns a separate list, so it has to be read again after the frame to see the new
  // figures.
  texts = texts_of(view.tree());
  EXPECT_TRUE(contains(texts, "1,234,567")) << "the stat card follows its Signal";
  EXPECT_TRUE(contains(texts, "You kept over 1,000 words this week"));
  view.press("insights.share");
  int shares = 0;
  while (auto event = channel.second.try_recv()) shares += std::holds_alternative<ServiceEvent::ShareWeek>(event->kind) ? 1 : 0;
  EXPECT_EQ(shares, 1);
}

}  // namespace
}  // namespace murmel_app::ui::settings
