/*
 * Shows the service's history as rows and sends searches, copies and retries back to it as events.
 * Typing changes the page's own search signal, whose effect posts a SearchHistory event; the list
 * is redrawn once the shared state comes back with another query, id or status. The search box
 * stands outside the list's region, so a refill does not rebuild the box. Nothing here filters or
 * changes the history itself.
 */
#include "app/ui/settings/history_page.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/service/service_event.h"
#include "app/ui/icons/icon_set.h"
#include "app/ui/settings/general_blocks.h"
#include "app/ui/settings/settings_controls.h"
#include "app/ui/view/style_operations.h"
#include "app/ui/widgets/buttons.h"
#include "app/ui/widgets/section_card.h"
#include "app/ui/widgets/text_input.h"
#include "framework/ui/scheduled_effect.h"
#include "framework/ui/signal.h"

namespace murmel_app::ui::settings {

using murmel::HistoryItem;
using vesk_ui::Element;

namespace {

constexpr float SEARCH_WIDTH = 491.0f;

// A fixed ASCII set, independent of the locale. The bytes of a multi-byte UTF-8 character never
// match, and unlike std::isspace this needs no cast for a negative char.
bool is_white_space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

Element icon_button(const icons::IconDefinition& icon, std::string label, std::string name, widgets::PressAction press,
                    const view::WindowPalette& palette) {
  // The button shows only an icon, so its role and label carry the meaning that a visible text
  // otherwise would.
  Element box = view::center_box(icons::icon(icon, palette.text_muted, 14.0f));
  box = Element::radius(Element::height(Element::width(std::move(box), 22.0f), 22.0f), 6.0f);
  box = Element::label(Element::role(std::move(box), view::BUTTON_ROLE), std::move(label));
  box = Element::set_name_owned(std::move(box), std::move(name));
  return widgets::on_press(std::move(box), std::move(press));
}

Element history_row(const HistoryItem& item, std::int64_t now_ms, const view::WindowPalette& palette,
                    std::uint8_t language, const UiHandle& handle) {
  // The id becomes part of the names of the row and its buttons, which keeps those of different
  // rows apart.
  const std::string id = std::to_string(item.id);
  std::vector<Element> trailing;
  if (item.total_ms) {
    trailing.push_back(badge(std::to_string(*item.total_ms) + " ms", highlight_colour(palette), palette.dark != 0));
  } else {
    // An empty element takes the place of the missing badge, so Copy is the second trailing
    // element in every row.
    trailing.push_back(Element::default_element());
  }
  // The press handler keeps its own copies of the inbox and the id. `item` is only a reference for
  // the time of this call and must not be captured.
  trailing.push_back(icon_button(icons::COPY, ui_text(language, "Copy"), "history.copy." + id,
                                 widgets::press_action([inbox = handle.inbox, utterance = item.id] {
                                   send_service_event(inbox, ServiceEvent{ServiceEvent::CopyText{utterance}});
                                 }),
                                 palette));
  if (item.retryable) {
    trailing.push_back(icon_button(icons::ROTATE_CCW, ui_text(language, "Retry"), "history.retry." + id,
                                   widgets::press_action([inbox = handle.inbox, utterance = item.id] {
                                     send_service_event(inbox, ServiceEvent{ServiceEvent::Retry{utterance}});
                                   }),
                                   palette));
  }
  Element row = widgets::list_row(std::nullopt, history_title(item.text, language),
                                  history_subtitle(item, now_ms, language), view::row(std::move(trailing), 4.0f), palette);
  return Element::set_name_owned(std::move(row), "history.row." + id);
}

}  // namespace

std::string relative_time(std::int64_t now_ms, std::int64_t started_at_ms, std::uint8_t language) {
  const bool english = language <= 1;
  // Negative when the start lies after `now_ms`, for instance once the clock was set back; the
  // first test then answers "just now".
  const std::int64_t elapsed = now_ms - started_at_ms;
  if (elapsed < 60'000) return english ? "just now" : "剛剛";
  // The divisions drop the remainder, so an age is never rounded up: 3,599,999 ms is 3,599 s and
  // gives 59 minutes, and 90,000,000 ms gives 1 day.
  const std::int64_t seconds = elapsed / 1000;
  if (elapsed < 3'600'000) return std::to_string(seconds / 60) + (english ? " min ago" : " 分鐘前");
  if (elapsed < 86'400'000) return std::to_string(seconds / 3600) + (english ? " h ago" : " 小時前");
  return std::to_string(seconds / 86'400) + (english ? " d ago" : " 日前");
}

std::string history_title(std::string_view text, std::uint8_t language) {
  // std::all_of is true for an empty range, so an empty text gets "(no words)" as well.
  if (std::all_of(text.begin(), text.end(), is_white_space)) return ui_text(language, "(no words)");
  std::string title(text);
  // Replacing byte for byte is sound in UTF-8, where the newline byte never occurs inside a longer
  // character.
  std::replace(title.begin(), title.end(), '\n', ' ');
  return title;
}

std::string history_subtitle(const HistoryItem& item, std::int64_t now_ms, std::uint8_t language) {
  std::vector<std::string> parts;
  if (item.app_id && !item.app_id->empty()) parts.push_back(*item.app_id);
  // A start of zero or less counts as unknown and adds no time.
  if (item.started_at_ms >= 1) parts.push_back(relative_time(now_ms, item.started_at_ms, language));
  // "inserted" is the ordinary outcome and goes unmentioned; any other status is looked up as a
  // text of the interface language.
  if (item.status != "inserted") parts.push_back(ui_text(language, item.status));
  std::string joined;
  for (const std::string& part : parts) {
    if (!joined.empty()) joined += " \u00B7 ";
    joined += part;
  }
  return joined;
}

std::string history_list_key(const state::UiState& shown) {
  std::string key = shown.history_query + ":";
  // Goes over the whole history, although history_list draws at most HISTORY_ROWS_SHOWN rows of
  // it.
  for (const HistoryItem& item : shown.history) key += std::to_string(item.id) + item.status;
  return key;
}

Element history_list(const state::UiState& shown, std::int64_t now_ms, const view::WindowPalette& palette,
                     std::uint8_t language, const UiHandle& handle) {
  std::vector<Element> rows;
  if (shown.history.empty()) {
    rows.push_back(widgets::list_row(std::nullopt, ui_text(language, "Nothing yet"),
                                     ui_text(language, "Hold your shortcut in any app and speak."), Element::default_element(),
                                     palette));
    return widgets::section_card(std::nullopt, std::move(rows), palette);
  }
  const std::size_t shown_count = std::min(shown.history.size(), HISTORY_ROWS_SHOWN);
  for (std::size_t index = 0; index < shown_count; ++index) {
    rows.push_back(history_row(shown.history[index], now_ms, palette, language, handle));
  }
  return widgets::section_card(std::nullopt, std::move(rows), palette);
}

void sync_history_search(vesk_ui::Signal<std::string> search, ServiceSender inbox) {
  // Starting from the current text makes the effect's first run send nothing. The text sits behind
  // a shared pointer because the lambda is not mutable and could not assign to a captured string.
  auto last_sent = std::make_shared<std::string>(search.get_untracked());
  // Every edit sends the whole current text, so the service's filter always matches the box.
  (void)vesk_ui::effect([search, last_sent, inbox = std::move(inbox)] {
    // This tracked read is what makes the effect run again after each edit.
    std::string text = search.get();
    if (text == *last_sent) return;
    *last_sent = text;
    // The text may be moved away only now, after its copy was stored as the last one sent.
    send_service_event(inbox, ServiceEvent{ServiceEvent::SearchHistory{std::move(text)}});
  });
}

Element history_page(const PageContext& context, WallClock now) {
  Element host = Element::with_name("History");
  // The signals and the effect are created inside this setup function, so they belong to the
  // mounted component and not to the call of history_page.
  host.component_mut() = vesk_ui::ComponentPart{HISTORY_TYPE_NAME, [context, now = std::move(now)] {
    const std::uint8_t language = context.language;
    // An untracked read: the query only seeds the box, and a later change of it in the state does
    // not overwrite what the user is typing.
    const std::string initial = context.ui_state.get_untracked().history_query;
    const vesk_ui::Signal<std::string> search{initial};
    sync_history_search(search, context.handle.inbox);

    const vesk_ui::Signal<std::string> list_key = vesk_ui::computed(
        [ui_state = context.ui_state] { return ui_state.with([](const state::UiState& s) { return history_list_key(s); }); });

    std::vector<Element> children;
    children.push_back(widgets::TextInput("history.search", search, ui_text(language, "Search"), SEARCH_WIDTH,
                                          ui_text(language, "Search"), widgets::TextInputOptions{}, context.palette)
                           .element());
    // The builder ignores the key's text and reads the current state untracked, since the key only
    // says when to redraw. The clock is read at each build, so the rows of one list share the same
    // `now`.
    children.push_back(key_region("history.list", list_key, [context, now](const std::string&) {
      return history_list(context.ui_state.get_untracked(), now(), context.palette, context.language, context.handle);
    }));
    return page_frame(ui_text(language, "History"), ui_text(language, "Newest first, kept on this computer only."),
                      context.palette, std::move(children));
  }};
  return host;
}

}  // namespace murmel_app::ui::settings
