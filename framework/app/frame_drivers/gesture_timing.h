#pragma once
// What the gesture recogniser produces by time alone, without a pointer event: the long press of a
// pointer held long enough, and a lone tap whose double-tap window has run out. The frame update
// asks once per frame, after advancing the recogniser's clock.
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/ui/gesture/gesture_state.h"

namespace vesk_app {

// A long press (LongPressStart) at the first pointer's last position when exactly one pointer is
// down, `long_press_fired_for` does not name it yet and it has been held at least `long_press_ms`; then a pending
// tap older than `double_tap_ms`, delivered as a tap at its stored position and cleared.
std::vector<vesk_ui::GestureEvent> fire_due_gestures(vesk_ui::GestureState& state, std::optional<std::uint32_t>& long_press_fired_for);

}  // namespace vesk_app
