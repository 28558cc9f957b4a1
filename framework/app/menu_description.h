#pragma once
// The menu-bar item, the main menu bar and their entries, and the checks both share.
#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "framework/base/type_identity.h"
#include "framework/input/shortcut.h"

namespace vesk_app {

// What an action item hands back when chosen: a value of the application's own type, with that
// type's registered name (to check it against the handler's action type) and a printed form (for
// the message when it does not match).
struct MenuActionValue {
  std::string_view type_name;
  std::string printed;
  std::any value;
};
using MenuAction = std::shared_ptr<const MenuActionValue>;

template <class T>
MenuAction make_menu_action(T value) {
  std::string printed = fmt::format("{}", value);
  return std::make_shared<const MenuActionValue>(
      MenuActionValue{vesk::TypeName<T>::name, std::move(printed), std::any(std::move(value))});
}

struct MenuItemSpec;

struct ActionItem {
  std::string label;
  bool enabled = true;
  std::optional<vesk_input::Shortcut> shortcut;
  MenuAction action;
};
struct CheckItem {
  ActionItem item;
  bool checked = false;
};
struct Submenu {
  std::string label;
  bool enabled = true;
  std::vector<MenuItemSpec> items;
};
struct PredefinedItem {
  std::uint8_t which = 0;
};
struct Separator {};

// Tags 0 to 4 in this order.
struct MenuItemSpec {
  std::variant<ActionItem, CheckItem, Submenu, PredefinedItem, Separator> kind;
};

struct MenuSpec {
  std::string label;
  std::vector<MenuItemSpec> items;
  bool enabled = true;
};

struct TraySpec {
  std::vector<std::uint8_t> icon_rgba;  // rows top to bottom, width x height x 4 bytes
  std::uint32_t icon_width = 0;
  std::uint32_t icon_height = 0;
  bool template_icon = false;
  std::vector<MenuItemSpec> menu;
  std::optional<std::string> tooltip;
};

struct MenuShortcutNoKey {
  std::string label;
};
struct MenuShortcutFn {
  std::string label;
};
struct MenuShortcutBadKey {
  std::string label;
  std::string key;
};
struct MenuMissingLabel {};

struct MenuSpecError {
  std::variant<MenuShortcutNoKey, MenuShortcutFn, MenuShortcutBadKey, MenuMissingLabel> kind;
};

std::string menu_spec_error_text(const MenuSpecError& error);

// A menu key equivalent: the character the native menu shows and matches (private-use code
// points for function, arrow and navigation keys), and the generic modifiers held with it.
struct MenuKeyEquivalent {
  std::u32string key;
  vesk_input::Modifiers modifiers;
  bool operator==(const MenuKeyEquivalent&) const = default;
};

// Chords of a key with a menu equivalent convert; modifier-only shortcuts, Fn and keys without an
// equivalent fail with the item's label.
std::variant<MenuKeyEquivalent, MenuSpecError> menu_shortcut_key(std::string_view label,
                                                                 const vesk_input::Shortcut& shortcut);

std::optional<MenuSpecError> validate_menu_items(const std::vector<MenuItemSpec>& items);
std::optional<MenuSpecError> validate_submenu(std::string_view title,
                                              const std::vector<MenuItemSpec>& items);

}  // namespace vesk_app
