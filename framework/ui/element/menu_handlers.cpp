/*
 * Builds the press, key and close handlers of a kit menu and the state changes they share. The
 * path of open submenu ids ties the levels together: a level at depth d is reached through the
 * first d ids, so opening a submenu truncates to d and appends, while leaving a level truncates to
 * d - 1. Row presses update their own Signal if they have one, run the callback and then close the
 * menu.
 */
#include "framework/ui/element/menu_handlers.h"

#include <utility>

namespace vesk_ui {
namespace {

template <class F>
SharedPressHandler press(F body) {
  // Drops the press argument, so a row acts the same whether a key or the pointer activated it.
  return std::make_shared<const PressHandler>([body = std::move(body)](const PressArgument&) { return body(); });
}

// The arrow that points back towards the parent menu in the event's writing direction.
bool is_back_arrow(const KeyEvent& event) {
  return event.right_to_left != 0 ? event.is_key<editor_key::ArrowRight>() : event.is_key<editor_key::ArrowLeft>();
}
bool is_forward_arrow(const KeyEvent& event) {
  return event.right_to_left != 0 ? event.is_key<editor_key::ArrowLeft>() : event.is_key<editor_key::ArrowRight>();
}

// Control characters never start a search: they come with keys the dispatch names itself.
bool is_printable(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and fail the test below; the cast
    // lets UTF-8 text through.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

// Row labels and typed text are compared case-blind in ASCII; other bytes compare as they are.
std::string lowered(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Searches from the row after the event's target and wraps round, so repeating a letter steps
// through the matches. With three rows and the target at index 2, the order is 0, 1, 2: the target
// itself comes last. Without a target, or with one not among the rows, the search starts at index
// 0.
std::optional<std::string> type_ahead(const std::vector<MenuRow>& rows, const KeyEvent& event,
                                      const std::string& text) {
  if (rows.empty()) return std::nullopt;
  const std::string typed = lowered(text);
  std::size_t start = 0;
  if (event.target) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].id == *event.target) {
        start = (i + 1) % rows.size();
        break;
      }
    }
  }
  for (std::size_t step = 0; step < rows.size(); ++step) {
    const MenuRow& row = rows[(start + step) % rows.size()];
    if (lowered(row.label).starts_with(typed)) return row.id;
  }
  return std::nullopt;
}

}  // namespace

MenuState kit_menu_state_new() {
  return MenuState{Signal<bool>(false), Signal<bool>(false), Signal<std::optional<Anchor>>(std::nullopt),
                   Signal<MenuPath>(MenuPath{})};
}

void kit_menu_open_at(const MenuState& state, std::optional<Anchor> anchor) {
  state.anchor.set(std::move(anchor));
  state.focus_last.set(false);
  state.path.set({});
  // Set last, so whatever reacts to the menu opening finds the anchor, focus flag and path already
  // in place.
  state.open.set(true);
}

void close_menu(const MenuState& state) {
  state.open.set(false);
  state.anchor.set(std::nullopt);
  state.path.set({});
}

void menu_pop_to(const Signal<MenuPath>& path, std::size_t depth) {
  MenuPath ids = path.get_untracked();
  if (depth >= ids.size()) return;
  ids.resize(depth);
  path.set(std::move(ids));
}

void menu_open_submenu(const Signal<MenuPath>& path, std::size_t depth, const std::string& id) {
  MenuPath ids = path.get_untracked();
  // With path {a, b, c}, depth 1 and id x, the result is {a, x}: deeper submenus close as their
  // sibling opens.
  if (depth < ids.size()) ids.resize(depth);
  ids.push_back(id);
  path.set(std::move(ids));
}

SharedPressHandler menu_row_press_handler(std::string id, MenuCallback callback, MenuState state) {
  return press([id = std::move(id), callback = std::move(callback), state] {
    // The callback is optional, and runs while the menu's state is still that of an open menu.
    if (callback) (*callback)(id);
    close_menu(state);
    return HandlerResponse::handled_response();
  });
}

SharedPressHandler menu_check_row_press_handler(std::string id, MenuCallback callback, Signal<bool> checked,
                                                MenuState state) {
  return press([id = std::move(id), callback = std::move(callback), checked, state] {
    // Flipped before the callback, so a callback that reads the Signal sees the new value.
    checked.set(!checked.get_untracked());
    if (callback) (*callback)(id);
    close_menu(state);
    return HandlerResponse::handled_response();
  });
}

SharedPressHandler menu_choice_row_press_handler(std::string value, std::string id, MenuCallback callback,
                                                 Signal<std::string> selected, MenuState state) {
  return press([value = std::move(value), id = std::move(id), callback = std::move(callback), selected, state] {
    // The Signal takes `value` while the callback receives `id`; the two may differ.
    selected.set(value);
    if (callback) (*callback)(id);
    close_menu(state);
    return HandlerResponse::handled_response();
  });
}

SharedPressHandler submenu_row_press_handler(std::string id, Signal<MenuPath> path, std::size_t depth) {
  return press([id = std::move(id), path, depth] {
    menu_open_submenu(path, depth, id);
    return HandlerResponse::handled_response();
  });
}

SharedKeyHandler submenu_row_key_handler(std::string row_key, std::string submenu_id, Signal<MenuPath> path,
                                         std::size_t depth) {
  return std::make_shared<const KeyHandler>(
      [row_key = std::move(row_key), submenu_id = std::move(submenu_id), path, depth](const KeyEvent& event) {
        // The target is optional, and an event without one does not equal any row key, so it is
        // left unhandled.
        if (event.target != row_key) return HandlerResponse::not_handled();
        if (!is_forward_arrow(event) && !event.is_key<editor_key::Enter>() && !event.is_text(" "))
          return HandlerResponse::not_handled();
        menu_open_submenu(path, depth, submenu_id);
        return HandlerResponse::handled_response();
      });
}

SharedFlagHandler menu_level_close_handler(MenuState state, std::size_t depth) {
  return std::make_shared<const std::function<void(bool)>>([state, depth](bool whole_menu) {
    if (whole_menu) {
      close_menu(state);
    } else if (depth > 0) {
      menu_pop_to(state.path, depth - 1);
    }
  });
}

// Tab is tested first and without regard to modifiers, so it closes the whole menu from any level.
SharedKeyHandler menu_key_handler(std::vector<MenuRow> rows, MenuState state, std::size_t depth) {
  return std::make_shared<const KeyHandler>([rows = std::move(rows), state, depth](const KeyEvent& event) {
    if (event.is_key<editor_key::Tab>()) {
      close_menu(state);
      return HandlerResponse::handled_response();
    }
    if (is_back_arrow(event)) {
      // The top level has no parent menu, so the arrow stays unhandled there and can be used by
      // another handler.
      if (depth == 0) return HandlerResponse::not_handled();
      menu_pop_to(state.path, depth - 1);
      return HandlerResponse::handled_response();
    }
    const std::string* text = editor_key_text(event.key);
    // A space is kept out of the search because submenu rows take it as activation, and keystrokes
    // with Control, Alt or Meta are commands, not text.
    if (text != nullptr && !event.any_modifier() && *text != " " && is_printable(*text)) {
      std::optional<std::string> match = type_ahead(rows, event, *text);
      if (!match) return HandlerResponse::not_handled();
      HandlerResponse response = HandlerResponse::handled_response();
      // Names the matched row's id in the answer; the handler itself does not move the focus.
      response.target = std::move(match);
      return response;
    }
    return HandlerResponse::not_handled();
  });
}

}  // namespace vesk_ui
