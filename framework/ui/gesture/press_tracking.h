#pragma once
// The press that activates its element when a tap ends inside it. A press is recorded with what
// identifies its element (the key path, the semantic role, the press handler and the nearest
// identity pair) so that a rebuilt tree in which any of these changed, or the element became
// disabled, no longer activates anything.
#include <cstdint>
#include <optional>
#include <span>

#include "framework/ui/element/element.h"
#include "framework/ui/gesture/gesture_state.h"

namespace vesk_ui {

// The press on the innermost element of `path` (root first) that has a press handler, or nothing.
std::optional<PressState> capture_press(std::span<const Element* const> path, std::uint32_t pointer);

bool press_still_valid(const PressState& press, const Element& tree);

// Drops the press when there is no tree or the press no longer holds in it. The host calls this
// after layout, on region changes and when focus is synchronised.
void drop_stale_gesture_state(GestureState& state, const Element* tree);

}  // namespace vesk_ui
