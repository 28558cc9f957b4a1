/*
 * Covers the history page from its text helpers up to the mounted page with its search and rebuild
 * rules. The helpers take the current time and the language as arguments, so fixed numbers give
 * fixed strings. Tests that press or type use a handle whose sender feeds the fixture's inbox, and
 * draining that inbox shows what reached the service. The last test moves the clock and the state
 * separately, because rows keep the times of their last rebuild.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/service/service_event.h"
#include "app/state/shared_ui_state.h"
#include "app/ui/settings/history_page.h"
#include "app/ui/settings/settings_edits.h"
#include "app/ui/widgets/tests/view_fixture.h"
#include "framework/ui/signal.h"

namespace murmel_app::ui::settings {
namespace {

using murmel::HistoryItem;
using state::UiState;
using vesk_ui::Element;
using widgets::testing::element_named;
using widgets::testing::MountedView;
using widgets::testing::texts_of;

// A fixed present in milliseconds; the start times below are offsets from it, so no test reads the
// real clock.
constexpr std::int64_t NOW = 1'800'000'000'000;

// Give each item of a list its own id, since rows and their buttons are named after it. The
// default status, "inserted", is the one the subtitle leaves out.
HistoryItem item(std::int64_t id, std::string text, std::string status = "inserted") {
  HistoryItem made;
  made.id = id;
  made.text = std::move(text);
  made.status = std::move(status);
  return made;
}

class HistoryPageTest : public ::testing::Test {
 protected:
  // Must stay above `handle`, whose initialiser reads channel.first: members are initialised in
  // the order they are declared.
  std::pair<ServiceSender, ServiceInbox> channel = service_inbox();
  UiHandle handle{channel.first, std::make_shared<state::SharedUiState>(), {}, {}, {}};

  // Empties the inbox as it reads, so a second call returns only what was sent since the first.
  std::vector<ServiceEvent::Kind> sent() {
    std::vector<ServiceEvent::Kind> events;
    while (auto event = channel.second.try_recv()) events.push_back(std::move(event->kind));
    return events;
  }
};

// The cases sit on both sides of each unit's boundary: 3'599'999 ms is just short of 60 minutes
// and reads 59, and one millisecond more reads 1 h. A negative elapsed time, from a start in the
// future, counts as "just now".
TEST(HistoryTexts, RelativeTimesRoundDownInBothScripts) {
  struct Case {
    std::int64_t elapsed;
    const char* english;
    const char* chinese;
  };
  for (const Case& c : {Case{-5'000, "just now", "剛剛"}, Case{59'999, "just now", "剛剛"},
                        Case{60'000, "1 min ago", "1 分鐘前"}, Case{3'599'999, "59 min ago", "59 分鐘前"},
                        Case{3'600'000, "1 h ago", "1 小時前"}, Case{86'399'999, "23 h ago", "23 小時前"},
                        Case{86'400'000, "1 d ago", "1 日前"}, Case{40 * 86'400'000LL, "40 d ago", "40 日前"}}) {
    // Languages 0 and 1 share the English wording, 2 to 4 the Chinese one.
    for (std::uint8_t language : {0, 1}) EXPECT_EQ(relative_time(NOW, NOW - c.elapsed, language), c.english) << c.elapsed;
    for (std::uint8_t language : {2, 3, 4}) EXPECT_EQ(relative_time(NOW, NOW - c.elapsed, language), c.chinese) << c.elapsed;
  }
}

// A title turns line breaks into spaces and falls back to "(no words)" when only white space is
// left.
TEST(HistoryTexts, TitleAndSubtitleShowOnlyThePartsPresent) {
  EXPECT_EQ(history_title(" \n  \n", 0), "(no words)");
  EXPECT_EQ(history_title("", 0), "(no words)");
  EXPECT_EQ(history_title("first line\nsecond", 0), "first line second");

  struct Case {
    const char* what;
    std::optional<std::string> app;
    std::int64_t started;
    const char* status;
    const char* subtitle;
  };
  // The parts come in the order app, time, status, with a middle dot only between parts that are
  // present. A start below 1 means no time is known, while one in the future still gives a time.
  const std::vector<Case> cases = {
      {"inserted, no app, no start", std::nullopt, 0, "inserted", ""},
      {"an empty app is left out", std::string(""), 0, "inserted", ""},
      {"everything present", std::string("org.gnome.Terminal"), NOW - 120'000, "failed",
       "org.gnome.Terminal \u00B7 2 min ago \u00B7 failed"},
      {"started in the future", std::nullopt, NOW + 10'000, "inserted", "just now"},
      {"a start below 1 has no time", std::string("app"), -3, "clipboard", "app \u00B7 clipboard"},
  };
  for (const Case& c : cases) {
    HistoryItem shown = item(1, "x", c.status);
    shown.app_id = c.app;
    shown.started_at_ms = c.started;
    EXPECT_EQ(history_subtitle(shown, NOW, 0), c.subtitle) << c.what;
  }
}

// The items' texts, "a" and "b", are not in the key, so a change of text alone leaves the key as
// it was.
TEST(HistoryTexts, ListKeyIsTheQueryThenEachIdWithItsStatus) {
  UiState shown;
  shown.history_query = "tea";
  EXPECT_EQ(history_list_key(shown), "tea:");
  shown.history = {item(12, "a", "inserted"), item(7, "b", "failed")};
  EXPECT_EQ(history_list_key(shown), "tea:12inserted7failed");
}

TEST_F(HistoryPageTest, ListShowsFiftyRowsOrNothingYetAndRowsOfferWhatTheItemAllows) {
  UiState shown;
  EXPECT_EQ(texts_of(history_list(shown, NOW, view::LIGHT_PALETTE, 0, handle)),
            (std::vector<std::string>{"Nothing yet", "Hold your shortcut in any app and speak."}));

  for (std::int64_t id = 1; id <= 51; ++id) shown.history.push_back(item(id, "text " + std::to_string(id)));
  const Element list = history_list(shown, NOW, view::LIGHT_PALETTE, 0, handle);
  element_named(list, "history.row.50");
  const std::vector<std::string> texts = texts_of(list);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "text 50"), 1);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "text 51"), 0) << "the 51st item has no row";

  // Only this item is marked retryable, so only its row gets a retry button; its total time is
  // shown as the last text.
  HistoryItem retryable = item(3, "again", "failed");
  retryable.retryable = true;
  retryable.total_ms = 850;
  shown.history = {item(2, "done"), retryable};
  MountedView view(view::LIGHT_PALETTE, history_list(shown, NOW, view::LIGHT_PALETTE, 0, handle));
  EXPECT_TRUE(view.has("history.copy.2"));
  EXPECT_FALSE(view.has("history.retry.2"));
  EXPECT_EQ(texts_of(view.element("history.row.3")), (std::vector<std::string>{"again", "failed", "850 ms"}));
  view.press("history.copy.2");
  view.press("history.retry.3");
  // Kept in a variable because sent() drains the inbox. The events stand in the order of the
  // presses, and std::get throws if one is of another kind.
  const std::vector<ServiceEvent::Kind> events = sent();
  ASSERT_EQ(events.size(), 2U);
  EXPECT_EQ(std::get<ServiceEvent::CopyText>(events[0]).utterance, 2);
  EXPECT_EQ(std::get<ServiceEvent::Retry>(events[1]).utterance, 3);
}

// Five writes give four events: the repeated "a" sends nothing, and neither does mounting with an
// empty search. Clearing the field at the end is an edit like the others and sends the empty
// query.
TEST_F(HistoryPageTest, EveryEditOfTheSearchSendsTheWholeTextOnce) {
  const vesk_ui::Signal<std::string> search{std::string()};
  // A component with no visible content, there so that sync_history_search runs as part of a
  // mounted view and can follow the Signal.
  Element host = Element::with_name("SearchSync");
  host.component_mut() = vesk_ui::ComponentPart{"murmel_app::ui::settings::tests::SearchSync", [search, inbox = handle.inbox] {
                                            sync_history_search(search, inbox);
                                            return Element::default_element();
                                          }};
  MountedView view(view::LIGHT_PALETTE, std::move(host));
  // The frame after each write lets that text be handled before the next one replaces it.
  for (const char* text : {"a", "ab", "a", "a", ""}) {
    search.set(text);
    view.frame();
  }
  std::vector<std::string> queries;
  for (const ServiceEvent::Kind& kind : sent()) queries.push_back(std::get<ServiceEvent::SearchHistory>(kind).query);
  EXPECT_EQ(queries, (std::vector<std::string>{"a", "ab", "a", ""}));
}

TEST_F(HistoryPageTest, PageSeedsTheSearchFromTheServiceAndRebuildsOnlyWhenTheListKeyChanges) {
  UiState shown;
  shown.history_query = "tea";
  shown.history = {item(1, "green tea")};
  const vesk_ui::Signal<UiState> ui_state{shown};
  // The page's clock reads this variable by reference, so it is declared before the view and
  // outlives it.
  std::int64_t now = NOW;
  const PageContext context{handle, ui_state, view::LIGHT_PALETTE, 0, seed_settings_edits(shown.settings)};
  shown.history[0].started_at_ms = NOW - 30'000;
  ui_state.set(shown);
  MountedView view(view::LIGHT_PALETTE, history_page(context, [&now] { return now; }), 720.0f, 520.0f);
  EXPECT_EQ(texts_of(view.element("history.row.1"))[1], "just now");
  EXPECT_TRUE(sent().empty()) << "the seeded query is not sent again";

  // Neither the clock nor the level is part of the list key, so the row keeps its old time
  // although two minutes have passed.
  now += 120'000;
  shown.level = 0.5f;
  ui_state.set(shown);
  view.frame();
  EXPECT_EQ(texts_of(view.element("history.row.1"))[1], "just now") << "times are as of the last rebuild";

  // A new item changes the key and rebuilds the list, which reads the clock again: 30 s plus 120 s
  // is 150 s, rounded down to 2 min.
  shown.history.push_back(item(2, "black tea"));
  ui_state.set(shown);
  view.frame();
  EXPECT_EQ(texts_of(view.element("history.row.1"))[1], "2 min ago");
  EXPECT_TRUE(view.has("history.row.2"));
}

}  // namespace
}  // namespace murmel_app::ui::settings
