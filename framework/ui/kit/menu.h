#pragma once
// The kit's menus: levels of action, check, radio and submenu rows with separators and headings.
// All state lives in the caller's Signals (`MenuState` and the rows' own); the builder is a pure
// function of them and the recipe, rebuilt when a Signal that `menu_track_signals` reads changes.
// Every row is reachable from the keyboard (roving focus, type-ahead, the arrows into and out of
// submenus) and carries the roles and states a screen reader announces.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "framework/ui/element/element.h"
#include "framework/ui/element/menu_handlers.h"
#include "framework/ui/kit/kit_context.h"

namespace vesk_ui::kit {

struct MenuItem;

// Kind 0.
struct MenuAction {
  bool disabled = false;
  std::optional<std::string> shortcut;
  std::string id;
  std::string label;
};
// Kind 1.
struct MenuCheck {
  Signal<bool> checked;
  std::string id;
  std::string label;
};
// Kind 2: one choice of a group whose value is `group`.
struct MenuRadio {
  Signal<std::string> group;
  std::string id;
  std::string label;
  std::string value;
};
// Kind 3.
struct MenuSubmenu {
  std::string id;
  std::string label;
  std::vector<MenuItem> children;
};
// Kind 4.
struct MenuSeparator {};
// Kind 5.
struct MenuHeading {
  std::string text;
};

// One row of a menu level; the alternative's index is the row kind.
struct MenuItem {
  std::variant<MenuAction, MenuCheck, MenuRadio, MenuSubmenu, MenuSeparator, MenuHeading> value;
};

// The check slot of a row: a check mark shown or hidden, or no slot at all.
enum class CheckSlot : std::uint8_t { Unchecked = 0, Checked = 1, None = 2 };

// The menu named "{id}.menu", hung at the state's anchor, else at `default_anchor`. A closed menu
// builds an empty wrapper: a popup that is not open shows nothing and holds no focus.
Element menu(std::string_view id, std::optional<Anchor> default_anchor, const MenuState& state,
             const std::vector<MenuItem>& items, MenuCallback on_select, const SharedRecipe& recipe);

// One row: a horizontal flex named `row_id` with the role, the label as its accessible label, tab
// index -1 (roving focus moves between rows), a check mark "{row_id}.check" when the slot is not
// None and the label text "{row_id}.text".
Element menu_row(std::string row_id, SemanticRole role, const std::string& label, CheckSlot slot);

// Reads, for the running computation, every Signal the menu shows: open, anchor, path, and each
// check and radio row's Signal, submenus included.
void menu_track_signals(const MenuState& state, const std::vector<MenuItem>& items);

// The focus key "{prefix}.{id}" of a row and a copy of its label; separators and headings, which
// carry no identifier, give nothing.
std::optional<std::pair<std::string, std::string>> menu_row_key_and_label(std::string_view prefix,
                                                                          const MenuItem& item);

}  // namespace vesk_ui::kit
