#pragma once
// Turning a surface's pointer stream into gesture events for the elements that ask for them (tap,
// double tap, long press, pan, pinch) and into press activations: a press on an element with a
// press handler activates it when a tap ends inside it. The host feeds every pointer event and one
// tick per frame; handlers run synchronously during dispatch.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "framework/ui/element/element.h"
#include "framework/ui/element/handler_events.h"
#include "framework/ui/input/surface_interaction.h"

namespace vesk_ui {

enum class PointerEventKind : std::uint8_t { Cancel = 0, Down = 1, Move = 2, Up = 3 };

// One pointer event: `target` is the key of the element under the pointer. Handled when a
// recogniser took the press, something was activated or a handler received an event.
bool process_pointer_gestures(SurfaceInteraction& state, const Element& tree, std::uint32_t pointer,
                              PointerEventKind kind, std::optional<std::string_view> target, float x, float y,
                              const LayoutRectQuery& rects);

// Once per frame: advances the gesture clock by `dt_seconds`, starts a long press, and releases a
// single tap whose double-tap window has passed.
bool gesture_tick(SurfaceInteraction& state, const Element& tree, double dt_seconds, const LayoutRectQuery& rects);

// Activation first (a tap on the pressed element consumes the press; any other event drops it),
// then delivery to each event's element.
bool dispatch_gesture_events(SurfaceInteraction& state, const Element& tree, std::span<const GestureEvent> events,
                             const LayoutRectQuery& rects);

}  // namespace vesk_ui
