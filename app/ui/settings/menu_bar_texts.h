#pragma once
// What the windows say about the menu-bar item. With one, closing a window leaves Murmel running
// there; without one (no tray host on the desktop) closing the main window quits, so the windows
// say that instead and the General page leads with the notice saying why.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/state/ui_state.h"
#include "app/ui/view/window_palette.h"
#include "framework/ui/element/element.h"
#include "framework/ui/signal.h"

namespace murmel_app::ui::settings {

// The notice saying why there is no menu-bar item; empty while there is one.
std::string menu_bar_key(const state::UiState& shown);
vesk_ui::Signal<std::string> menu_bar_signal(vesk_ui::Signal<state::UiState> ui_state);

// What closing the main window does, for a menu-bar key.
std::string closing_window_text(std::string_view key, std::uint8_t language);
// Where Murmel is once the welcome is done, and how to dictate, for a menu-bar key.
std::string ready_text(std::string_view key, std::uint8_t language);

// The notice of a menu-bar key in a card of its own, wrapped to as many lines as it takes;
// nothing while there is a menu-bar item.
vesk_ui::Element menu_bar_notice(std::string_view key, const view::WindowPalette& palette);

// A caption under a card's row, wrapped rather than cut: a reason must be read whole.
vesk_ui::Element row_note(std::string text, const view::WindowPalette& palette);

}  // namespace murmel_app::ui::settings
