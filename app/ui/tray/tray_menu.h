#pragma once
// The tray menu: 13 rows computed from a UiState snapshot in the interface language of its
// settings, and the tray items the host builds the live menu from.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/state/ui_state.h"
#include "app/ui/tray/menu_command.h"
#include "framework/app/menu_description.h"
#include "framework/input/shortcut.h"

namespace murmel_app::ui::tray {

inline constexpr std::string_view PRODUCT_NAME = "Murmel";
inline constexpr std::size_t TRAY_ROW_COUNT = 13;

struct TrayRow {
  std::optional<std::string> label;  // none: a separator
  MenuCommand command = MenuCommand::StatusRow;
  bool enabled = false;

  bool is_separator() const { return !label.has_value(); }
  // Two separators are equal whatever else they hold.
  bool operator==(const TrayRow& other) const;
};

using TrayMenuModel = std::vector<TrayRow>;

// The English status text of row 1: what is missing, or "Ready".
std::string_view tray_status_text(const state::UiState& state);
// The rows, every text translated into the snapshot's interface language.
TrayMenuModel tray_menu_model(const state::UiState& state);

// The action item of `command`, with the tray's shared action object; "Meta+Comma" opens the
// settings and "Meta+Q" quits, the other commands have no shortcut.
vesk_app::ActionItem tray_menu_item(MenuCommand command, std::string label, bool enabled);
// The items of the initial tray menu, one per row; separators stay separators.
std::vector<vesk_app::MenuItemSpec> tray_menu_items(const TrayMenuModel& model);

}  // namespace murmel_app::ui::tray
