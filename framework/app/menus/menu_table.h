#pragma once
// The host's side of a built menu: which item id stands for which action and which native node,
// and the building and updating of native menus from the launch description's item trees.
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "framework/app/app_loop/window_command.h"
#include "framework/app/menu_description.h"
#include "framework/app/menus/native_menu.h"

namespace vesk_app {

inline constexpr std::string_view TRAY_ID_PREFIX = "vesk.tray";
inline constexpr std::string_view BAR_ID_PREFIX = "vesk.bar";

enum class NativeItemKind : std::uint8_t { Item, CheckItem };

struct NativeItem {
  NativeItemKind kind = NativeItemKind::Item;
  NativeNodeId node = NATIVE_MENU_ROOT;
};

struct MenuTableEntry {
  std::string id;  // "vesk.tray.0", "vesk.bar.3"
  MenuAction action;
};

struct MenuTable {
  std::vector<MenuTableEntry> entries;  // items and check items in creation order
  std::unordered_map<std::string, NativeItem> native_items;

  // The action of the item `id`, or none.
  MenuAction action_of(std::string_view id) const;
};

// A native menu with the table the host keeps for it.
struct BuiltMenu {
  std::shared_ptr<NativeMenu> menu;
  MenuTable table;
};

// A label as the menu library reads it: each "&" doubled, so none marks a mnemonic.
std::string library_label(std::string_view label);

// Items and check items are numbered "<prefix>.<n>" with n counting from 0, depth first (a
// submenu's children before what follows it); submenus, standard items and separators get no
// number. The first error (a shortcut without a menu key, an unknown predefined item) ends it.
std::expected<BuiltMenu, std::string> build_native_menu(std::string_view prefix,
                                                        const std::vector<MenuItemSpec>& nodes);

using MenuItemCommand = std::variant<SetMenuItemEnabled, SetMenuItemChecked, SetMenuItemText>;

// Applies the command to every entry whose action is the command's (the same shared object). A
// plain item has no checked state, so SetMenuItemChecked leaves it alone; an action in no entry
// changes nothing.
void update_menu_items(const BuiltMenu& built, const MenuItemCommand& command);

}  // namespace vesk_app
