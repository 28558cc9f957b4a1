#include "app/ui/settings/menu_bar_texts.h"

#include <utility>
#include <vector>

#include "app/ui/icons/icon_set.h"
#include "app/ui/settings/settings_controls.h"
#include "app/ui/view/style_operations.h"
#include "app/ui/widgets/text_widgets.h"
#include "app/ui/widgets/section_card.h"

namespace murmel_app::ui::settings {

using vesk_ui::Element;

std::string menu_bar_key(const state::UiState& shown) { return shown.no_menu_bar_item.value_or(std::string()); }

vesk_ui::Signal<std::string> menu_bar_signal(vesk_ui::Signal<state::UiState> ui_state) {
  return vesk_ui::computed([ui_state] { return ui_state.with(&menu_bar_key); });
}

std::string closing_window_text(std::string_view key, std::uint8_t language) {
  if (key.empty()) return ui_text(language, "Closing this window keeps Murmel in the menu bar.");
  return ui_text(language, "Closing this window quits Murmel. Start it again from your desktop's menu or by running murmel.");
}

std::string ready_text(std::string_view key, std::uint8_t language) {
  if (key.empty()) return ui_text(language, "Murmel lives in the menu bar. Hold a shortcut in any app.");
  return ui_text(language, "Murmel runs while this window is open. Hold a shortcut in any app.");
}

Element menu_bar_notice(std::string_view key, const view::WindowPalette& palette) {
  if (key.empty()) return Element::default_element();
  std::vector<Element> parts;
  parts.push_back(icons::icon(icons::CIRCLE_ALERT, palette.warning, 16.0f));
  parts.push_back(Element::flex_one(Element::wrap(widgets::styled_text(std::string(key), view::BODY_TEXT, palette.text))));
  std::vector<Element> rows;
  rows.push_back(view::padding(view::row(std::move(parts), 12.0f), 12.0f, 12.0f));
  return Element::set_name(widgets::section_card(std::nullopt, std::move(rows), palette), "general.menu-bar-notice");
}

Element row_note(std::string text, const view::WindowPalette& palette) {
  Element note = Element::wrap(widgets::caption(std::move(text), palette));
  return view::padding(std::move(note), 12.0f, 8.0f);
}

}  // namespace murmel_app::ui::settings
