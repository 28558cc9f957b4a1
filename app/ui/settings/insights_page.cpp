/*
 * Builds the page from the usage figures in the shared state: the week's summary, four all-time
 * figures and a calendar of active days. The week and the calendar are regions redrawn when their
 * key text changes, while the all-time cards are built with the page and have only their figures
 * bound to computed signals. The text and date functions work on their arguments alone, with the
 * time passed in from `now`. The single action, Share, posts an event to the service.
 */
#include "app/ui/settings/insights_page.h"

#include <functional>
#include <optional>
#include <utility>

#include "app/service/service_event.h"
#include "app/ui/icons/icon_set.h"
#include "app/ui/settings/general_blocks.h"
#include "app/ui/settings/settings_controls.h"
#include "app/ui/view/style_operations.h"
#include "app/ui/widgets/buttons.h"
#include "app/ui/widgets/section_card.h"
#include "app/ui/widgets/text_widgets.h"

namespace murmel_app::ui::settings {

using murmel::AllTimeInsights;
using murmel::WeeklyInsights;
using vesk_ui::Element;

namespace {

constexpr view::TextStyle FIGURE_TEXT{28.0f, 34.0f};
constexpr view::Colour TRANSPARENT{0.0f, 0.0f, 0.0f, 0.0f};
// Used only in the caption of weekly_block. The minutes saved arrive ready calculated, so changing
// this number changes the sentence and not the figures.
constexpr std::uint64_t TYPING_WORDS_PER_MINUTE = 40;

// The element takes a flexible share of its row, so two figures side by side divide the width
// between them.
Element figure(Element value, std::string label, float padding, const view::WindowPalette& palette) {
  std::vector<Element> parts;
  parts.push_back(Element::semibold(std::move(value)));
  parts.push_back(widgets::caption(std::move(label), palette));
  return Element::flex_one(view::padding(widgets::column(std::move(parts), 4.0f), padding, padding));
}

Element stat_card(std::string label, vesk_ui::Signal<std::string> value, const view::WindowPalette& palette) {
  Element card = figure(widgets::bound_text(std::move(value), FIGURE_TEXT, palette.text), std::move(label), 16.0f, palette);
  card = Element::radius(view::background(std::move(card), palette.surface), 10.0f);
  return view::border(std::move(card), palette.hairline);
}

Element pair_row(Element first, Element second) {
  std::vector<Element> parts;
  parts.push_back(std::move(first));
  parts.push_back(std::move(second));
  return view::row(std::move(parts), 12.0f);
}

Element statistics_grid(const PageContext& context) {
  // The lambda may hold `context` by reference because it is called only within this function. The
  // computed signal inside it lives longer and therefore captures the state signal and the format
  // function by value.
  const auto card = [&context](std::string_view label, std::string (*format)(const AllTimeInsights&)) {
    vesk_ui::Signal<std::string> value = vesk_ui::computed([ui_state = context.ui_state, format] {
      return ui_state.with([format](const state::UiState& shown) { return format(shown.totals); });
    });
    return stat_card(ui_text(context.language, label), std::move(value), context.palette);
  };
  std::vector<Element> rows;
  rows.push_back(pair_row(card("Words", words_value), card("Minutes saved", minutes_saved_value)));
  rows.push_back(pair_row(card("Words per minute", rate_value), card("Release to text, median", median_value)));
  return widgets::column(std::move(rows), 12.0f);
}

// Writes the number without separators, unlike grouped_number: 1234 with the unit " ms" becomes
// "1234 ms". A missing value gives ABSENT_VALUE without the unit.
std::string optional_plain(const std::optional<std::uint64_t>& value, std::string_view unit) {
  return value ? std::to_string(*value) + std::string(unit) : std::string(ABSENT_VALUE);
}

}  // namespace

std::string grouped_number(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t index = 0; index < digits.size(); ++index) {
    // A comma goes before a digit when the count of digits left, itself included, is a multiple of
    // three. For 1234567 that holds at index 1 with 6 left and at index 4 with 3 left, giving
    // "1,234,567". The test for index 0 keeps "123" from starting with a comma.
    if (index > 0 && (digits.size() - index) % 3 == 0) grouped += ',';
    grouped += digits[index];
  }
  return grouped;
}

std::string words_value(const AllTimeInsights& totals) { return grouped_number(totals.total_units); }
std::string minutes_saved_value(const AllTimeInsights& totals) { return grouped_number(totals.minutes_saved); }
std::string rate_value(const AllTimeInsights& totals) {
  // The optional is rebuilt as a 64-bit one to fit optional_plain, and an absent rate stays absent
  // instead of turning into 0.
  return optional_plain(totals.words_per_minute ? std::optional<std::uint64_t>(*totals.words_per_minute) : std::nullopt, "");
}
std::string median_value(const AllTimeInsights& totals) { return optional_plain(totals.latency_p50_ms, " ms"); }

std::string change_line(const WeeklyInsights& week, std::uint8_t language) {
  // Without a percentage there is nothing to compare, which is kept apart from a change of exactly
  // 0. Otherwise the sign chooses the word and the number is written without it: -12 reads "Down
  // 12% on last week".
  if (!week.week_change_percent) return ui_text(language, "Nothing from last week to compare with yet");
  const std::int64_t change = *week.week_change_percent;
  if (change == 0) return ui_text(language, "Same as last week");
  const std::string direction = ui_text(language, change > 0 ? "Up" : "Down");
  // Written from the unsigned magnitude so that the most negative value cannot overflow.
  const std::uint64_t magnitude = change > 0 ? static_cast<std::uint64_t>(change) : 0 - static_cast<std::uint64_t>(change);
  return direction + " " + std::to_string(magnitude) + "% " + ui_text(language, "on last week");
}

std::string milestone_title(std::uint64_t words, std::uint8_t language) {
  // The order from high to low matters, since the first milestone reached wins: 12,300 words pass
  // over 50,000 and 25,000 and give "10,000". Fewer than 1,000 words fall through to the plain
  // title.
  for (const std::uint64_t milestone : {50'000ULL, 25'000ULL, 10'000ULL, 5'000ULL, 1'000ULL}) {
    if (words >= milestone) {
      return ui_text(language, "You kept over") + " " + grouped_number(milestone) + " " + ui_text(language, "words this week");
    }
  }
  return ui_text(language, "Share this week");
}

std::string streak_title(std::uint32_t days, std::uint8_t language) {
  // Only 1 has a text of its own; 0 takes the general form, "0 day streak".
  if (days == 1) return ui_text(language, "1 day streak");
  return std::to_string(days) + " " + ui_text(language, "day streak");
}

std::string weekly_key(const WeeklyInsights& week) {
  // "none" keeps a missing comparison distinct from a change of 0, as the two give different
  // sentences in change_line.
  const std::string change = week.week_change_percent ? std::to_string(*week.week_change_percent) : "none";
  return "change=" + change + " words=" + std::to_string(week.week_units) +
         " minutes=" + std::to_string(week.week_minutes_saved) + " last=" + std::to_string(week.last_week_units);
}

std::set<std::int64_t> active_days(const std::vector<murmel::HistoryItem>& history) {
  std::set<std::int64_t> days;
  for (const murmel::HistoryItem& item : history) {
    // Whole days since the Unix epoch, cut in UTC just as streak_grid cuts its days, so the
    // numbers of both can be compared. Items without a positive start time are left out, and the
    // set keeps a day with several dictations once.
    if (item.started_at_ms > 0) days.insert(item.started_at_ms / murmel::kDayMs);
  }
  return days;
}

std::string streak_key(const state::UiState& shown) {
  // The colon keeps the two numbers apart: 1 and 12 give "1:12", while 11 and 2 give "11:2".
  return std::to_string(shown.totals.streak_days) + ":" + std::to_string(active_days(shown.history).size());
}

// Monday is 0 and Sunday 6. Day 0, 1 January 1970, was a Thursday and gives 3. The second step
// repairs the negative remainder C++ yields for earlier days: day -4 gives -1, then 6, a Sunday.
std::int64_t weekday(std::int64_t day) { return ((day + 3) % 7 + 7) % 7; }

StreakGrid streak_grid(std::int64_t now_ms, const std::set<std::int64_t>& active) {
  // Rounded towards minus infinity, so a clock before 1970 still names the right day.
  const std::int64_t today = now_ms / murmel::kDayMs - (now_ms % murmel::kDayMs < 0 ? 1 : 0);
  // Day 20,000 is a Friday, weekday 4, so its week starts on day 19,996.
  const std::int64_t monday = today - weekday(today);
  StreakGrid grid{};
  for (std::size_t column = 0; column < STREAK_WEEKS; ++column) {
    for (std::size_t row = 0; row < 7; ++row) {
      // 175 days are 25 weeks, so column 0 starts 25 weeks before this Monday and column 25 is the
      // current week. With today at 20,000 the first cell is day 19,821, and column 25, row 4 is
      // today itself.
      const std::int64_t day = monday - 175 + 7 * static_cast<std::int64_t>(column) + static_cast<std::int64_t>(row);
      // The future is tested first, so an item dated after today by a wrong clock does not mark a
      // cell as active.
      grid[column][row] = day > today ? StreakCell::Future : active.contains(day) ? StreakCell::Active : StreakCell::Idle;
    }
  }
  return grid;
}

Element weekly_block(const WeeklyInsights& week, const view::WindowPalette& palette, std::uint8_t language,
                     const UiHandle& handle) {
  std::vector<Element> body;
  body.push_back(pair_row(figure(widgets::styled_text(grouped_number(week.week_units), FIGURE_TEXT, palette.text), ui_text(language, "Words kept this week"),
                                 12.0f, palette),
                          figure(widgets::styled_text(grouped_number(week.week_minutes_saved), FIGURE_TEXT, palette.text),
                                 ui_text(language, "Minutes saved (estimate)"), 12.0f, palette)));
  body.push_back(view::padding(widgets::styled_text(change_line(week, language), view::BODY_TEXT, palette.text), 12.0f, 0.0f));
  // The sentence is put together from two translated parts around the number, so both parts must
  // still read correctly on either side of it in each language.
  body.push_back(view::padding(
      widgets::caption(ui_text(language, "Compared with the same point last week. Time saved assumes typing at") + " " +
                           std::to_string(TYPING_WORDS_PER_MINUTE) + " " +
                           ui_text(language, "words a minute, less the time you spent speaking."),
                       palette),
      12.0f, 0.0f));
  std::vector<Element> rows;
  rows.push_back(view::padding(widgets::column(std::move(body), 8.0f), 0.0f, 8.0f));
  // A week without words offers nothing to share, so the whole row is left out. The event carries
  // no figures; it only tells the service that sharing was asked for.
  if (week.week_units > 0) {
    Element share = widgets::fill_button(ui_text(language, "Share"), std::string("insights.share"),
                                         widgets::press_action([inbox = handle.inbox] {
                                           send_service_event(inbox, ServiceEvent{ServiceEvent::ShareWeek{}});
                                         }),
                                         palette);
    rows.push_back(Element::set_name(widgets::list_row(std::nullopt, milestone_title(week.week_units, language),
                                                       ui_text(language, "A link showing your word count only."),
                                                       std::move(share), palette),
                                     "insights.share-row"));
  }
  return widgets::section_card(ui_text(language, "This week"), std::move(rows), palette);
}

Element weekly_region(const PageContext& context) {
  // The key is computed from the week alone, so changes elsewhere in the state, such as the
  // microphone level, do not redraw this block.
  const vesk_ui::Signal<std::string> key = vesk_ui::computed([ui_state = context.ui_state] {
    return ui_state.with([](const state::UiState& shown) { return weekly_key(shown.week); });
  });
  return key_region("insights.week", key, [context](const std::string&) {
    return weekly_block(context.ui_state.get_untracked().week, context.palette, context.language, context.handle);
  });
}

Element streak_block(const state::UiState& shown, std::int64_t now_ms, const view::WindowPalette& palette,
                     std::uint8_t language) {
  std::vector<Element> header;
  header.push_back(icons::icon(icons::FLAME, highlight_colour(palette), 16.0f));
  header.push_back(Element::semibold(widgets::styled_text(streak_title(shown.totals.streak_days, language), view::BODY_TEXT, palette.text)));
  // An empty flexible element takes up the free width and pushes the count of dictations to the
  // far end of the header.
  header.push_back(Element::flex_one(Element::default_element()));
  header.push_back(widgets::caption(grouped_number(shown.totals.done_count) + " " + ui_text(language, "dictations"), palette));

  // The active days come from the history held in the state, while the streak's length in the
  // title comes ready made from the totals.
  const StreakGrid grid = streak_grid(now_ms, active_days(shown.history));
  std::vector<Element> columns;
  for (std::size_t column = 0; column < STREAK_WEEKS; ++column) {
    std::vector<Element> cells;
    for (std::size_t row = 0; row < 7; ++row) {
      const StreakCell cell = grid[column][row];
      // Future days get a transparent square instead of none, so the current week's column keeps
      // its full height and the rows stay aligned.
      const view::Colour colour = cell == StreakCell::Future ? TRANSPARENT : cell == StreakCell::Active ? palette.accent : palette.fill;
      Element square = Element::radius(Element::height(Element::width(Element::default_element(), 12.0f), 12.0f), 2.0f);
      cells.push_back(view::background(std::move(square), colour));
    }
    columns.push_back(widgets::column(std::move(cells), 4.0f));
  }
  std::vector<Element> parts;
  parts.push_back(view::row(std::move(header), 8.0f));
  parts.push_back(Element::set_name(view::row(std::move(columns), 4.0f), "insights.grid"));
  std::vector<Element> rows;
  rows.push_back(view::padding(widgets::column(std::move(parts), 12.0f), 12.0f, 12.0f));
  return widgets::section_card(ui_text(language, "Streak"), std::move(rows), palette);
}

Element insights_page(const PageContext& context, WallClock now) {
  const vesk_ui::Signal<std::string> key = vesk_ui::computed([ui_state = context.ui_state] {
    return ui_state.with([](const state::UiState& shown) { return streak_key(shown); });
  });
  std::vector<Element> children;
  children.push_back(weekly_region(context));
  children.push_back(statistics_grid(context));
  // `now` is called at each build of the region and not once for the page, so every redraw places
  // today afresh.
  children.push_back(key_region("insights.streak", key, [context, now = std::move(now)](const std::string&) {
    return streak_block(context.ui_state.get_untracked(), now(), context.palette, context.language);
  }));
  return page_frame(ui_text(context.language, "Insights"), ui_text(context.language, "Measured on this computer."),
                    context.palette, std::move(children));
}

}  // namespace murmel_app::ui::settings
