#pragma once
// Touches through XInput 2.2: a window selects the touch events of every master device (with its
// pointer events, x11_pointer_xi2.h), and each XI_TouchBegin, XI_TouchUpdate and XI_TouchEnd
// becomes one shell touch event. A client that selects touches gets them instead of the pointer
// events the server would emulate from them.
#include <optional>

#include "framework/app/shell/shell_events.h"

namespace vesk_app::x11_shell {

// The shell event of one XI device event: its type (XI_TouchBegin, ...), the touch id (the event's
// detail) and the position relative to the event window in physical pixels. None for other types.
std::optional<window_event::Touch> touch_event_of(int xi_type, int touch_id, double x, double y);

}  // namespace vesk_app::x11_shell
