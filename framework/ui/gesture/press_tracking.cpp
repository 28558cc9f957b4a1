#include "framework/ui/gesture/press_tracking.h"

#include "framework/ui/input/key_routing.h"
#include "framework/ui/input/tree_utilities.h"

namespace vesk_ui {
namespace {

// From the last element of the path (the pressed one) towards the root.
std::optional<ScopePair> nearest_identity(std::span<const Element* const> path) {
  for (auto element = path.rbegin(); element != path.rend(); ++element) {
    if ((*element)->scope) return (*element)->scope;
  }
  return std::nullopt;
}

}  // namespace

std::optional<PressState> capture_press(std::span<const Element* const> path, std::uint32_t pointer) {
  for (std::size_t end = path.size(); end > 0; --end) {
    const Element& element = *path[end - 1];
    if (!element.handlers().press) continue;
    const std::span<const Element* const> to_pressed = path.first(end);
    return PressState{pointer, path_keys(to_pressed), Element::effective_role(element.kind, element.style),
                      element.handlers().press.get(), nearest_identity(to_pressed)};
  }
  return std::nullopt;
}

bool press_still_valid(const PressState& press, const Element& tree) {
  if (press.path_keys.empty()) return false;
  const std::optional<std::vector<const Element*>> path = element_path_to_key(tree, press.path_keys.back());
  if (!path) return false;
  const Element& element = *path->back();
  return nearest_identity(*path) == press.identity && path_keys(*path) == press.path_keys &&
         Element::effective_role(element.kind, element.style) == press.role && !is_disabled(element) &&
         element.handlers().press && element.handlers().press.get() == press.handler;
}

void drop_stale_gesture_state(GestureState& state, const Element* tree) {
  if (state.press && (tree == nullptr || !press_still_valid(*state.press, *tree))) state.press.reset();
}

}  // namespace vesk_ui
