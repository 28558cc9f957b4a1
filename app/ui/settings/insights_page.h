#pragma once
// The Insights page: the week against the last one, the all-time figures, and a streak with a
// 26-week activity grid. The service computes every figure; only the grid is derived here, from
// the history list the service holds.
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/service/ui_handle.h"
#include "app/state/ui_state.h"
#include "app/ui/settings/history_page.h"
#include "app/ui/settings/settings_body.h"
#include "app/ui/view/window_palette.h"
#include "core/history/insights.h"
#include "framework/ui/element/element.h"
#include "framework/ui/signal.h"

namespace murmel_app::ui::settings {

inline constexpr std::string_view ABSENT_VALUE = "\u2013";
inline constexpr std::size_t STREAK_WEEKS = 26;

// 1234567 as 1,234,567.
std::string grouped_number(std::uint64_t value);

// The four all-time figures as their cards show them; an absent figure is the en dash.
std::string words_value(const murmel::AllTimeInsights& totals);
std::string minutes_saved_value(const murmel::AllTimeInsights& totals);
std::string rate_value(const murmel::AllTimeInsights& totals);
std::string median_value(const murmel::AllTimeInsights& totals);

// The week's change against the last one, in the interface language.
std::string change_line(const murmel::WeeklyInsights& week, std::uint8_t language);
// The share row's title: the largest milestone reached this week, or "Share this week".
std::string milestone_title(std::uint64_t words, std::uint8_t language);
// "1 day streak", else "{n} day streak".
std::string streak_title(std::uint32_t days, std::uint8_t language);

// Changes whenever one of the week's four figures does.
std::string weekly_key(const murmel::WeeklyInsights& week);
// The UTC day numbers on which an item of the list started; a start of 0 or less counts for none.
std::set<std::int64_t> active_days(const std::vector<murmel::HistoryItem>& history);
// The streak days, a colon, and how many active days the list holds.
std::string streak_key(const state::UiState& shown);

// Monday 0 .. Sunday 6 of a UTC day number (day 0 was a Thursday).
std::int64_t weekday(std::int64_t day);

enum class StreakCell : std::uint8_t { Future, Active, Idle };
// Column by column, oldest first; each column Monday to Sunday; the last column is this week.
using StreakGrid = std::array<std::array<StreakCell, 7>, STREAK_WEEKS>;
StreakGrid streak_grid(std::int64_t now_ms, const std::set<std::int64_t>& active);

// The "This week" card, also on the Account page.
vesk_ui::Element weekly_block(const murmel::WeeklyInsights& week, const view::WindowPalette& palette,
                              std::uint8_t language, const UiHandle& handle);
// The weekly block as a region over the weekly key.
vesk_ui::Element weekly_region(const PageContext& context);
// The "Streak" card as of `now_ms`.
vesk_ui::Element streak_block(const state::UiState& shown, std::int64_t now_ms, const view::WindowPalette& palette,
                              std::uint8_t language);

// The page: the weekly block, the statistics grid and the streak block, in that order.
vesk_ui::Element insights_page(const PageContext& context, WallClock now);

}  // namespace murmel_app::ui::settings
