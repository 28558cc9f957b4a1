/*
 * Checks the desktop side of a launch spec, its windows, tray and menus, and hands back the first
 * failure with a fixed code. The windows come first, then the tray icon and its menu, then the
 * menu bar, and last the types of the menu actions. That last pass needs both menu trees and the
 * event handler together, so it stands apart from the checks of the single parts. The spec is only
 * read.
 */
#include "framework/app/launch_description.h"

#include <set>

#include <fmt/format.h>

#include "framework/base/overloaded.h"
#include "framework/base/white_space.h"

namespace vesk_app {
namespace {

LaunchSpecError window_error(std::string message) { return LaunchSpecError{std::move(message), "invalid_window"}; }

// An empty list passes. Trimming serves only the test for a blank name; the reserved name and the
// duplicates are compared as written, so case and surrounding spaces count.
std::optional<LaunchSpecError> check_windows(const std::vector<WindowSpec>& windows) {
  std::set<std::string, std::less<>> seen;
  for (const auto& window : windows) {
    if (vesk::trim_white_space(window.name).empty()) return window_error("window names must be non-empty");
    if (window.name == "main") {
      return window_error("`main` names the root Component's window; pick another window name");
    }
    if (!seen.insert(window.name).second) {
      return window_error(fmt::format("window `{}` is declared twice", window.name));
    }
    if (window.width == 0 || window.height == 0) {
      return window_error(fmt::format("window `{}` must have a non-zero size, got {}x{}", window.name,
                                      window.width, window.height));
    }
  }
  return std::nullopt;
}

bool icon_size_matches(const TraySpec& tray) {
  // Without this test a 0x0 icon with no bytes would match, since 0 needed bytes equal 0 given
  // ones.
  if (tray.icon_width == 0 || tray.icon_height == 0) return false;
  // Widened so that the product of two u32 sides and 4 cannot overflow.
  const unsigned __int128 needed =
      static_cast<unsigned __int128>(tray.icon_width) * tray.icon_height * 4U;
  // A 16x16 icon needs exactly 1024 bytes; one byte more or less is refused.
  return needed == tray.icon_rgba.size();
}

// The first action of `items`, depth first, that is not of `type_name`.
const MenuActionValue* foreign_action(const std::vector<MenuItemSpec>& items, std::string_view type_name) {
  // A submenu is searched to its end before the next sibling. The pointer returned refers to an
  // action the items hold, so use it only while they live.
  for (const auto& item : items) {
    const MenuActionValue* found = std::visit(
        vesk::Overloaded{
            [&](const ActionItem& a) -> const MenuActionValue* {
              // An item without an action has no type to compare and passes.
              return a.action && a.action->type_name != type_name ? a.action.get() : nullptr;
            },
            [&](const CheckItem& c) -> const MenuActionValue* {
              return c.item.action && c.item.action->type_name != type_name ? c.item.action.get()
                                                                            : nullptr;
            },
            [&](const Submenu& s) { return foreign_action(s.items, type_name); },
            [](const PredefinedItem&) -> const MenuActionValue* { return nullptr; },
            [](const Separator&) -> const MenuActionValue* { return nullptr; },
        },
        item.kind);
    if (found != nullptr) return found;
  }
  return nullptr;
}

}  // namespace

std::optional<LaunchSpecError> check_windows_tray_menus(const LaunchSpec& spec) {
  if (auto error = check_windows(spec.windows)) return error;
  if (spec.tray) {
    const TraySpec& tray = *spec.tray;
    if (!icon_size_matches(tray)) {
      return LaunchSpecError{fmt::format("tray icon is {}x{} but has {} bytes; it needs width x height "
                                         "x 4 RGBA bytes",
                                         tray.icon_width, tray.icon_height, tray.icon_rgba.size()),
                             "invalid_tray"};
    }
    if (auto error = validate_menu_items(tray.menu)) {
      return LaunchSpecError{menu_spec_error_text(*error), "invalid_tray"};
    }
  }
  if (spec.menu_bar) {
    for (const auto& menu : *spec.menu_bar) {
      if (auto error = validate_submenu(menu.label, menu.items)) {
        return LaunchSpecError{menu_spec_error_text(*error), "invalid_menu_bar"};
      }
    }
  }
  // Without an event handler there is no type to hold the actions to, so they are not compared.
  if (spec.event_handler) {
    const std::string_view type_name = spec.event_handler->action_type_name;
    const MenuActionValue* foreign = spec.tray ? foreign_action(spec.tray->menu, type_name) : nullptr;
    // The menu bar is searched only when the tray gave nothing, so a foreign action in the tray is
    // the one reported.
    if (foreign == nullptr && spec.menu_bar) {
      for (const auto& menu : *spec.menu_bar) {
        foreign = foreign_action(menu.items, type_name);
        if (foreign != nullptr) break;
      }
    }
    if (foreign != nullptr) {
      return LaunchSpecError{fmt::format("menu action {} is not a `{}`, the action type of the desktop "
                                         "event handler",
                                         foreign->printed, type_name),
                             "invalid_menu_action"};
    }
  }
  return std::nullopt;
}

}  // namespace vesk_app
