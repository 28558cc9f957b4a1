#pragma once
// The handlers a kit menu gives its rows and levels. Each captures Signal handles (never their
// values), reads them untracked and writes them through Signal::set, so an equal write notifies
// nobody and a handler may run outside any computation.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/base/type_identity.h"
#include "framework/ui/element/handler_events.h"
#include "framework/ui/signal.h"
#include "framework/ui/style/property_records.h"

namespace vesk_ui {

using MenuPath = std::vector<std::string>;

// The Signals of a kit menu: whether it is open, whether focus starts on its last row (a menu
// opened upwards, or by the up arrow; opening clears it), where it hangs, and the ids of the open
// submenus, outermost first.
struct MenuState {
  Signal<bool> open;
  Signal<bool> focus_last;
  Signal<std::optional<Anchor>> anchor;
  Signal<MenuPath> path;
};

// A closed menu's Signals on the current owner (disposed with it): both flags false, no anchor, an
// empty path.
MenuState kit_menu_state_new();
// Hangs the menu at `anchor`, clears `focus_last` and the path, then opens it.
void kit_menu_open_at(const MenuState& state, std::optional<Anchor> anchor);

// A row as the type-ahead search sees it.
struct MenuRow {
  std::string id;
  std::string label;
};

using MenuCallback = std::shared_ptr<const std::function<void(const std::string& id)>>;
using SharedPressHandler = std::shared_ptr<const PressHandler>;
using SharedKeyHandler = std::shared_ptr<const KeyHandler>;
using SharedFlagHandler = std::shared_ptr<const std::function<void(bool)>>;

void close_menu(const MenuState& state);
// Keeps the first `depth` ids; a depth at or past the path's length writes nothing.
void menu_pop_to(const Signal<MenuPath>& path, std::size_t depth);
// Keeps the first `depth` ids (all when the path is shorter) and opens `id` after them.
void menu_open_submenu(const Signal<MenuPath>& path, std::size_t depth, const std::string& id);

SharedPressHandler menu_row_press_handler(std::string id, MenuCallback callback, MenuState state);
SharedPressHandler menu_check_row_press_handler(std::string id, MenuCallback callback, Signal<bool> checked,
                                                MenuState state);
SharedPressHandler menu_choice_row_press_handler(std::string value, std::string id, MenuCallback callback,
                                                 Signal<std::string> selected, MenuState state);
SharedPressHandler submenu_row_press_handler(std::string id, Signal<MenuPath> path, std::size_t depth);
// Opens the submenu when the event is aimed at this row (`row_key`) and is the forward arrow,
// Enter or a typed space.
SharedKeyHandler submenu_row_key_handler(std::string row_key, std::string submenu_id, Signal<MenuPath> path,
                                         std::size_t depth);
// Called with true to close the whole menu, with false to close this level only.
SharedFlagHandler menu_level_close_handler(MenuState state, std::size_t depth);
// Tab closes, the back arrow leaves a submenu, typed text jumps to the next row whose label starts
// with it.
SharedKeyHandler menu_key_handler(std::vector<MenuRow> rows, MenuState state, std::size_t depth);

}  // namespace vesk_ui

template <>
struct vesk::TypeName<std::optional<vesk_ui::Anchor>> : vesk::NamedAs<"std::optional<vesk_ui::Anchor>"> {};
