#pragma once
// Keys outside text editing: routed to the focused element and its ancestors. A key-down handler
// on the way up may take the key first (target phase); then every key handler from the focused
// element to the root hears it (bubble phase). Unhandled, Enter and Space activate the focused
// element through its press handler, and Escape dismisses the topmost dismissable element.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/ui/element/element.h"
#include "framework/ui/element/handler_events.h"

namespace vesk_ui {

namespace key_route {
// A key-down handler took the key.
struct Consumed {
  bool operator==(const Consumed&) const = default;
};
struct NotHandled {
  bool operator==(const NotHandled&) const = default;
};
// Key handlers of the bubble phase handled it: whether one asked to stop, and the last command
// text any of them returned.
struct Bubbled {
  bool stopped = false;
  std::optional<std::string> command;
  bool operator==(const Bubbled&) const = default;
};
// The focused element was activated: the keys from the root to it, and its activation record
// (with its two effective interaction bytes).
struct Activated {
  std::vector<std::string> key_path;
  HandlerResponse record;
  bool operator==(const Activated&) const = default;
};
// An element's dismiss handler was called: the keys from the root to it.
struct Dismissed {
  std::vector<std::string> key_path;
  bool operator==(const Dismissed&) const = default;
};
}  // namespace key_route
using KeyRouteResult =
    std::variant<key_route::Consumed, key_route::NotHandled, key_route::Bubbled, key_route::Activated,
                 key_route::Dismissed>;

KeyRouteResult route_key_event(const Element& tree, std::optional<std::string_view> focused, KeyEvent event);

// Whether Enter and Space activate the element: not when disabled; by its semantic role when one
// is set (buttons, links, options, checkboxes, switches, radios, tabs, menu items, tree items,
// grid cells); else by kind (Button, IconButton, Link, Option, Switch, or a Leaf whose widget offers
// the Click action).
bool is_activatable(const Element& element);

// Calls the element's press handler with `argument`: nothing when the element is disabled or has
// none. The record carries the element's two effective interaction bytes.
std::optional<HandlerResponse> activate_element(const Element& element, const PressArgument& argument);

// The element's two interaction bytes: each the explicit one, or its derived default when the
// explicit byte is unset (254).
std::pair<std::uint8_t, std::uint8_t> effective_interaction(const Element& element);

// The element's disabled flag (its states, property 85).
bool is_disabled(const Element& element);
// The disabled flag of the style's surface states (property 85); false without states.
bool style_is_disabled(const Style& style);
// The roles that take Focus and Click: Button, Link, ComboBox, Option, Checkbox, Switch, Radio,
// Tab, the three menu items, TreeItem and GridCell.
bool is_activatable_role(std::uint8_t role);

}  // namespace vesk_ui
