#pragma once
// The live menu-bar item and main menu of a windowed run: made at the loop's first Resumed,
// changed by the application's commands, removed at the end of the run. Main thread only.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/menu_description.h"
#include "framework/app/menus/menu_library.h"
#include "framework/app/menus/menu_table.h"

namespace vesk_app {

struct LiveTray {
  std::unique_ptr<StatusItem> status_item{};
  BuiltMenu menu{};
  TrayIcon icon{};
  bool template_icon = false;
  std::optional<std::string> tooltip{};
};

struct LiveMenus {
  std::optional<LiveTray> tray;
  std::optional<BuiltMenu> main_menu;
  bool tray_failed = false;  // the menu-bar item is not retried after a failed creation
};

// Builds the menu ("vesk.tray" ids), checks the icon ("tray icon: " and the icon library's text)
// and creates the status item with its tooltip, an empty title and the menu on a left click.
// Nothing is stored on failure.
std::expected<void, std::string> create_tray(LiveMenus& menus, MenuLibrary& library, const TraySpec& spec);

// Builds one submenu per top-level menu ("vesk.bar" ids) and installs it as the main menu,
// replacing a previous one.
std::expected<void, std::string> create_main_menu(LiveMenus& menus, MenuLibrary& library,
                                                  const std::vector<MenuSpec>& spec);

// Only while the menu-bar item exists; otherwise they do nothing.
std::expected<void, std::string> set_tray_icon(LiveMenus& menus, std::vector<std::uint8_t> rgba, std::uint32_t width,
                                               std::uint32_t height);
std::expected<void, std::string> set_tray_tooltip(LiveMenus& menus, std::optional<std::string> tooltip);

// The menu-bar item's menu first, then the main menu's.
void update_live_menu_items(const LiveMenus& menus, const MenuItemCommand& command);

// The end of the run: the menu-bar item (its status item and menu), then the main menu, cleared
// from the library first while it is still the installed one.
void drop_live_menus(LiveMenus& menus, MenuLibrary& library);

}  // namespace vesk_app
