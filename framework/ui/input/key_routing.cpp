#include "framework/ui/input/key_routing.h"

#include <algorithm>
#include <array>
#include <utility>

#include "framework/ui/input/dismiss_callback.h"
#include "framework/ui/input/tree_utilities.h"
#include "framework/ui/layout/tree_queries.h"
#include "framework/ui/semantics/semantic_action.h"

namespace vesk_ui {
namespace {

using Path = std::vector<const Element*>;

const KeyHandler* key_handler(const SharedHandler& slot) { return static_cast<const KeyHandler*>(slot.get()); }

// Walks the path from the focused element (its last entry) up to the root.
template <class Visit>
void walk_up(const Path& path, Visit&& visit) {
  for (auto element = path.rbegin(); element != path.rend(); ++element) {
    if (!visit(**element)) return;
  }
}

std::optional<KeyRouteResult> target_phase(const Path& path, const KeyEvent& event) {
  std::optional<KeyRouteResult> result;
  walk_up(path, [&](const Element& element) {
    const KeyHandler* handler = key_handler(element.handlers().key_down);
    if (handler == nullptr) return true;
    const HandlerResponse response = (*handler)(event);
    if (response.handled || response.stop_propagation) result = key_route::Consumed{};
    return false;
  });
  return result;
}

std::optional<KeyRouteResult> bubble_phase(const Path& path, const KeyEvent& event) {
  key_route::Bubbled bubbled;
  bool handled = false;
  walk_up(path, [&](const Element& element) {
    const KeyHandler* handler = key_handler(element.handlers().key);
    if (handler == nullptr) return true;
    HandlerResponse response = (*handler)(event);
    if (response.target) bubbled.command = std::move(response.target);
    handled = handled || response.handled;
    if (response.stop_propagation) {
      bubbled.stopped = true;
      return false;
    }
    return true;
  });
  if (!handled) return std::nullopt;
  return bubbled;
}

bool is_link(const Element& element) { return std::holds_alternative<ElementKind::Link>(element.kind.value); }

std::optional<KeyRouteResult> default_activation(const Path& path, const KeyEvent& event) {
  if (event.any_modifier() || path.empty()) return std::nullopt;
  const Element& focused = *path.back();
  const bool enter = event.is_key<editor_key::Enter>();
  const bool space = event.is_text(" ") && !is_link(focused);
  if ((!enter && !space) || !is_activatable(focused)) return std::nullopt;
  std::optional<HandlerResponse> record = activate_element(focused, std::monostate{});
  if (!record) return std::nullopt;
  return key_route::Activated{path_keys(path), std::move(*record)};
}

std::optional<KeyRouteResult> dismissal(const Element& tree, const KeyEvent& event) {
  if (!event.is_key<editor_key::Escape>() || live_dismiss_callbacks() == 0) return std::nullopt;
  const Element* hooked = find_element_with_hook(tree);
  if (hooked == nullptr) return std::nullopt;
  const std::shared_ptr<const DismissCallback> callback = dismiss_callback_of(*hooked);
  if (!callback) return std::nullopt;
  std::optional<Path> path = element_path_to(tree, *hooked);
  (*callback)(false);
  return key_route::Dismissed{path_keys(*path)};
}

constexpr std::array<SemanticRole, 13> kActivatableRoles{
    SemanticRole::Button,   SemanticRole::Link,     SemanticRole::ComboBox,         SemanticRole::Option,
    SemanticRole::Checkbox, SemanticRole::Switch,   SemanticRole::Radio,            SemanticRole::Tab,
    SemanticRole::MenuItem, SemanticRole::MenuItemCheckbox, SemanticRole::MenuItemRadio, SemanticRole::TreeItem,
    SemanticRole::GridCell};

}  // namespace

bool style_is_disabled(const Style& style) {
  const Boxed<UiInteractionStyle>& states = style.states();
  return states && states->disabled;
}

bool is_disabled(const Element& element) { return style_is_disabled(element.style); }

bool is_activatable_role(std::uint8_t role) {
  return std::ranges::any_of(kActivatableRoles,
                             [role](SemanticRole activatable) { return static_cast<std::uint8_t>(activatable) == role; });
}

std::pair<std::uint8_t, std::uint8_t> effective_interaction(const Element& element) {
  const InteractionBytes& bytes = element.interaction;
  return {bytes[1] != kUnsetOverride ? bytes[1] : bytes[0], bytes[3] != kUnsetOverride ? bytes[3] : bytes[2]};
}

bool is_activatable(const Element& element) {
  if (is_disabled(element)) return false;
  if (const std::uint8_t role = element.style.role(); role != 255) return is_activatable_role(role);
  const auto& kind = element.kind.value;
  if (const auto* leaf = std::get_if<ElementKind::Leaf>(&kind)) {
    if (!leaf->widget) return false;
    const std::vector<SemanticAction> actions = leaf->widget->accessibility_actions();
    return std::ranges::find(actions, SemanticAction::Click) != actions.end();
  }
  return std::holds_alternative<ElementKind::Button>(kind) || std::holds_alternative<ElementKind::IconButton>(kind) ||
         std::holds_alternative<ElementKind::Link>(kind) || std::holds_alternative<ElementKind::Option>(kind) ||
         std::holds_alternative<ElementKind::Switch>(kind);
}

std::optional<HandlerResponse> activate_element(const Element& element, const PressArgument& argument) {
  const auto* press = static_cast<const PressHandler*>(element.handlers().press.get());
  if (press == nullptr || is_disabled(element)) return std::nullopt;
  HandlerResponse record = (*press)(argument);
  const auto [press_a, press_b] = effective_interaction(element);
  record.press_a = press_a;
  record.press_b = press_b;
  return record;
}

KeyRouteResult route_key_event(const Element& tree, std::optional<std::string_view> focused, KeyEvent event) {
  Path path;
  if (focused) path = element_path_to_key(tree, *focused).value_or(Path{});
  if (!event.target && focused) event.target = std::string(*focused);
  if (std::optional<KeyRouteResult> consumed = target_phase(path, event)) return std::move(*consumed);
  if (event.is_key<editor_key::Modifier>() || event.phase == KeyPhase::Released) return key_route::NotHandled{};
  if (std::optional<KeyRouteResult> bubbled = bubble_phase(path, event)) return std::move(*bubbled);
  if (std::optional<KeyRouteResult> activated = default_activation(path, event)) return std::move(*activated);
  if (std::optional<KeyRouteResult> dismissed = dismissal(tree, event)) return std::move(*dismissed);
  return key_route::NotHandled{};
}

}  // namespace vesk_ui
