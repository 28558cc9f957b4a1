/*
 * Maps each tray command to its name and its single action object, using the enum value as the
 * index.
 */
#include "app/ui/tray/menu_command.h"

#include <array>

namespace murmel_app::ui::tray {

std::string_view menu_command_name(MenuCommand command) {
  // The order must follow the enum's values. A value past the end makes `at` throw.
  static constexpr std::array<std::string_view, MENU_COMMAND_COUNT> names{
      "StatusRow", "DictateRow", "TranslateRow", "AskRow",       "CopyLast",
      "OpenAccount", "OpenHistory", "OpenSettings", "HowToDictate", "QuitApp"};
  return names.at(static_cast<std::size_t>(command));
}

const vesk_app::MenuAction& tray_menu_action(MenuCommand command) {
  // Built on the first call, then kept, so returned references stay valid.
  static const auto actions = [] {
    std::array<vesk_app::MenuAction, MENU_COMMAND_COUNT> made;
    for (std::size_t i = 0; i < made.size(); ++i) made[i] = vesk_app::make_menu_action(static_cast<MenuCommand>(i));
    return made;
  }();
  return actions.at(static_cast<std::size_t>(command));
}

}  // namespace murmel_app::ui::tray
