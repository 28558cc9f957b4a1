/*
 * Creates, changes and removes the tray item and main menu held in a LiveMenus that the caller
 * owns. Both create functions build the native menu first, hand it to the library, and store the
 * result only after every step that can fail has succeeded. The later functions work on that
 * stored state.
 */
#include "framework/app/menus/live_menus.h"

namespace vesk_app {
namespace {

std::string tray_icon_error(const std::string& text) { return "tray icon: " + text; }

}  // namespace

std::expected<void, std::string> create_tray(LiveMenus& menus, MenuLibrary& library, const TraySpec& spec) {
  // The menu is built before the icon is checked, so with both at fault the menu's error is
  // returned.
  auto built = build_native_menu(TRAY_ID_PREFIX, spec.menu);
  if (!built) return std::unexpected(std::move(built).error());
  auto icon = make_tray_icon(spec.icon_rgba, spec.icon_width, spec.icon_height);
  if (!icon) return std::unexpected(tray_icon_error(icon.error()));
  // Icon and menu are copied into the setup because both are moved into LiveTray below. The setup
  // and the stored table's menu share one NativeMenu, so later item updates change that same
  // object.
  auto item = library.create_status_item(StatusItemSetup{.icon = *icon,
                                                         .template_icon = spec.template_icon,
                                                         .tooltip = spec.tooltip,
                                                         .title = "",
                                                         .menu = built->menu});
  if (!item) return std::unexpected(std::move(item).error());
  // A tray stored earlier loses its status item here, after the new one has been created.
  menus.tray = LiveTray{.status_item = std::move(*item),
                        .menu = std::move(*built),
                        .icon = std::move(*icon),
                        .template_icon = spec.template_icon,
                        .tooltip = spec.tooltip};
  return {};
}

std::expected<void, std::string> create_main_menu(LiveMenus& menus, MenuLibrary& library,
                                                  const std::vector<MenuSpec>& spec) {
  std::vector<MenuItemSpec> submenus;
  submenus.reserve(spec.size());
  // Submenu takes enabled before items, unlike MenuSpec. Building all menus in one go gives them
  // one numbering: after a first menu with two action items, the second starts at vesk.bar.2.
  for (const auto& menu : spec) submenus.push_back(MenuItemSpec{Submenu{menu.label, menu.enabled, menu.items}});
  auto built = build_native_menu(BAR_ID_PREFIX, submenus);
  if (!built) return std::unexpected(std::move(built).error());
  // Must precede the move below, which leaves built->menu null, and a null menu clears the main
  // menu.
  library.set_main_menu(built->menu);
  menus.main_menu = std::move(*built);
  return {};
}

std::expected<void, std::string> set_tray_icon(LiveMenus& menus, std::vector<std::uint8_t> rgba, std::uint32_t width,
                                               std::uint32_t height) {
  if (!menus.tray) return {};
  // Checked before anything changes, so refused pixels leave the stored icon as it was.
  auto icon = make_tray_icon(std::move(rgba), width, height);
  if (!icon) return std::unexpected(tray_icon_error(icon.error()));
  LiveTray& tray = *menus.tray;
  tray.icon = std::move(*icon);
  auto shown = tray.status_item->set_image(tray.icon, tray.template_icon);
  if (!shown) return std::unexpected(tray_icon_error(shown.error()));
  return {};
}

std::expected<void, std::string> set_tray_tooltip(LiveMenus& menus, std::optional<std::string> tooltip) {
  if (!menus.tray) return {};
  LiveTray& tray = *menus.tray;
  tray.tooltip = std::move(tooltip);
  auto shown = tray.status_item->set_tooltip(tray.tooltip);
  if (!shown) return std::unexpected("tray tooltip: " + shown.error());
  return {};
}

// One action may sit in both menus, so both are searched.
void update_live_menu_items(const LiveMenus& menus, const MenuItemCommand& command) {
  if (menus.tray) update_menu_items(menus.tray->menu, command);
  if (menus.main_menu) update_menu_items(*menus.main_menu, command);
}

void drop_live_menus(LiveMenus& menus, MenuLibrary& library) {
  menus.tray.reset();
  if (menus.main_menu) {
    // Compares the menu objects themselves: a main menu installed by someone else in the meantime
    // stays. The test needs the stored pointer, so the reset comes after it.
    if (library.main_menu() == menus.main_menu->menu) library.set_main_menu(nullptr);
    menus.main_menu.reset();
  }
}

}  // namespace vesk_app
