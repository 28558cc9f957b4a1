#pragma once
// The commands of the tray menu's rows, and the one action object per command that the tray
// items carry. The host finds the item to relabel by its action object, so the initial items and
// every later update must share the same objects.
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace murmel_app::ui::tray {

enum class MenuCommand : std::uint8_t {
  StatusRow = 0,
  DictateRow = 1,
  TranslateRow = 2,
  AskRow = 3,
  CopyLast = 4,
  OpenAccount = 5,
  OpenHistory = 6,
  OpenSettings = 7,
  HowToDictate = 8,
  QuitApp = 9,
};
inline constexpr std::size_t MENU_COMMAND_COUNT = 10;

// The type name a menu action is registered under; the host checks a payload's name against it.
inline constexpr std::string_view MENU_COMMAND_TYPE_NAME = "murmel_app::ui::tray::MenuCommand";

// A menu item's payload: the command with the registered type name that identifies its type.
struct MenuAction {
  std::string_view type_name = MENU_COMMAND_TYPE_NAME;
  MenuCommand command = MenuCommand::StatusRow;
  bool operator==(const MenuAction&) const = default;
};
using MenuActionRef = std::shared_ptr<const MenuAction>;

// The tray menu's action object for `command`, created once for the process. The menu bar's
// commands get objects of their own, so the tray updates never relabel them.
const MenuActionRef& tray_menu_action(MenuCommand command);

}  // namespace murmel_app::ui::tray
