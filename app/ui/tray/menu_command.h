#pragma once
// The commands of the tray menu's rows, and the one action object per command that the tray
// items carry. The host finds the item to relabel by its action object, so the initial items and
// every later update must share the same objects.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <fmt/format.h>

#include "framework/app/menu_description.h"
#include "framework/base/type_identity.h"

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

// The command's name as the code spells it; the printed form of its menu action.
std::string_view menu_command_name(MenuCommand command);

// The tray menu's action object for `command`, created once for the process. The menu bar's
// commands get objects of their own, so the tray updates never relabel them.
const vesk_app::MenuAction& tray_menu_action(MenuCommand command);

}  // namespace murmel_app::ui::tray

// The name the host checks a chosen action's type against.
template <>
struct vesk::TypeName<murmel_app::ui::tray::MenuCommand> : vesk::NamedAs<"murmel_app::ui::tray::MenuCommand"> {};

template <>
struct fmt::formatter<murmel_app::ui::tray::MenuCommand> : fmt::formatter<std::string_view> {
  template <class Context>
  auto format(murmel_app::ui::tray::MenuCommand command, Context& context) const {
    return fmt::formatter<std::string_view>::format(murmel_app::ui::tray::menu_command_name(command), context);
  }
};
