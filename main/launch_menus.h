#pragma once
// The menu-bar item and the menu bar of the windowed run, in the first snapshot's interface
// language.
#include <vector>

#include "app/state/ui_state.h"
#include "framework/app/menu_description.h"

namespace murmel_main {

// The icon as a template image, the tooltip "Murmel" and the tray menu of `first`.
vesk_app::TraySpec application_tray(const murmel_app::state::UiState& first);

// "Murmel", "Edit" and "Window". The three command items carry action objects of their own, so
// the tray's label updates never reach them.
std::vector<vesk_app::MenuSpec> application_menu_bar(const murmel_app::state::UiState& first);

}  // namespace murmel_main
