#include "app/ui/tray/menu_command.h"

namespace murmel_app::ui::tray {

const MenuActionRef& tray_menu_action(MenuCommand command) {
  static const auto actions = [] {
    std::array<MenuActionRef, MENU_COMMAND_COUNT> made;
    for (std::size_t i = 0; i < made.size(); ++i) {
      made[i] = std::make_shared<const MenuAction>(MenuAction{MENU_COMMAND_TYPE_NAME, static_cast<MenuCommand>(i)});
    }
    return made;
  }();
  return actions.at(static_cast<std::size_t>(command));
}

}  // namespace murmel_app::ui::tray
