/*
 * Builds the tray's rows from a UiState snapshot and turns rows into the item specs of a menu. The
 * status is first picked as English text and only then translated, so tray_status_text needs no
 * language. Row equality lives here too, and tray_status_pass relies on it to decide whether
 * anything is posted.
 */
#include "app/ui/tray/tray_menu.h"

#include <fmt/format.h>

#include "app/i18n/interface_language.h"
#include "app/shortcut_keys/key_texts.h"
#include "framework/base/fatal.h"

namespace murmel_app::ui::tray {
namespace {

using state::language_of;
using state::UiState;

// Compared with state.blocked character by character, so it has to stay identical to the text
// stored there; any other blocked text gives "Speech isn't set up".
constexpr std::string_view SIGN_IN_TO_START = "Sign in to start dictating";

// The key glyphs of the mode's first chord after the translated mode name; the glyphs stay as
// they are in every language.
std::string chord_hint(std::uint8_t language, std::string_view mode, const std::vector<murmel::Shortcut>& list) {
  // The bare name is the result both for a mode without chords and for a chord whose keys all lack
  // glyphs, so no trailing spaces appear.
  auto name = i18n::localize_ui_text(language, mode);
  if (list.empty()) return name;
  std::string keys;
  for (const auto& key : list.front().keys) {
    const auto glyph = key_glyph(key);
    // Skipped before the space is added: glyphs "A", "" and "B" give "A B" with one space.
    if (glyph.empty()) continue;
    if (!keys.empty()) keys += ' ';
    keys += glyph;
  }
  if (keys.empty()) return name;
  return fmt::format("{}    {}", name, keys);
}

TrayRow row(std::uint8_t language, std::string_view label, MenuCommand command, bool enabled) {
  return TrayRow{i18n::localize_ui_text(language, label), command, enabled};
}

// The command and flag are fillers. Code that walks the rows has to test is_separator first, as
// StatusRow here does not mean the status row.
TrayRow separator() { return TrayRow{std::nullopt, MenuCommand::StatusRow, false}; }

// The callers pass literals, so a text that does not parse is a mistake in this file and goes to
// vesk::fatal instead of back to the caller.
vesk_input::Shortcut menu_shortcut(std::string_view text) {
  auto parsed = vesk_input::parse_shortcut(text);
  if (!parsed) vesk::fatal("a valid menu shortcut");
  return std::move(*parsed);
}

}  // namespace

// A separator never equals an action row. A new visible field has to be compared here as well, or
// a change to it alone would leave the live menu as it was.
bool TrayRow::operator==(const TrayRow& other) const {
  if (is_separator() || other.is_separator()) return is_separator() == other.is_separator();
  return command == other.command && label == other.label && enabled == other.enabled;
}

// The order is the priority, as the first match wins: a blocked state with the microphone denied
// shows the blocked text, and the microphone text appears only once blocked is empty.
std::string_view tray_status_text(const UiState& state) {
  if (state.blocked) return *state.blocked == SIGN_IN_TO_START ? "Not signed in" : "Speech isn't set up";
  if (state.permissions.microphone == state::MicCheck::Denied) return "Needs microphone access";
  if (!state.permissions.accessibility) return "Needs Accessibility access";
  if (!state.permissions.input_monitoring) return "Needs Input Monitoring access";
  return "Ready";
}

TrayMenuModel tray_menu_model(const UiState& state) {
  const auto language = language_of(state);
  const auto& shortcuts = state.settings.shortcuts;
  // Only changes the wording of the account row; its command and enabled flag are the same either
  // way.
  const bool signed_in = std::holds_alternative<state::SignedIn>(state.account.status);
  // The template holds no words, so it is the same in every language.
  auto status = fmt::format("{} — {}", i18n::localize_ui_text(language, PRODUCT_NAME),
                            i18n::localize_ui_text(language, tray_status_text(state)));
  // The status and the three mode rows are disabled because they only inform. The flag of "Copy
  // last result" is the one flag that depends on the state.
  return {
      TrayRow{std::move(status), MenuCommand::StatusRow, false},
      separator(),
      TrayRow{chord_hint(language, "Dictate", shortcuts.dictate), MenuCommand::DictateRow, false},
      TrayRow{chord_hint(language, "Translate", shortcuts.translate), MenuCommand::TranslateRow, false},
      TrayRow{chord_hint(language, "Ask", shortcuts.ask), MenuCommand::AskRow, false},
      separator(),
      row(language, "Copy last result", MenuCommand::CopyLast, !state.history.empty()),
      row(language, signed_in ? "Account…" : "Sign in…", MenuCommand::OpenAccount, true),
      row(language, "History…", MenuCommand::OpenHistory, true),
      row(language, "Settings…", MenuCommand::OpenSettings, true),
      row(language, "How to dictate…", MenuCommand::HowToDictate, true),
      separator(),
      row(language, "Quit Murmel", MenuCommand::QuitApp, true),
  };
}

vesk_app::ActionItem tray_menu_item(MenuCommand command, std::string label, bool enabled) {
  std::optional<vesk_input::Shortcut> shortcut;
  if (command == MenuCommand::OpenSettings) shortcut = menu_shortcut("Meta+Comma");
  if (command == MenuCommand::QuitApp) shortcut = menu_shortcut("Meta+Q");
  return vesk_app::ActionItem{std::move(label), enabled, std::move(shortcut), tray_menu_action(command)};
}

// The label can be dereferenced in the else branch because being a separator means exactly having
// no label.
std::vector<vesk_app::MenuItemSpec> tray_menu_items(const TrayMenuModel& model) {
  std::vector<vesk_app::MenuItemSpec> items;
  items.reserve(model.size());
  for (const auto& row : model) {
    if (row.is_separator()) {
      items.push_back(vesk_app::MenuItemSpec{vesk_app::Separator{}});
    } else {
      // Made in place from the item: g++ 12, inlining more in a batched compile, takes the move of
      // a MenuItemSpec temporary for a read of an alternative it does not hold.
      items.emplace_back(tray_menu_item(row.command, *row.label, row.enabled));
    }
  }
  return items;
}

}  // namespace murmel_app::ui::tray
