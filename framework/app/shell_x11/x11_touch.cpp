#include "framework/app/shell_x11/x11_touch.h"

#include <X11/extensions/XInput2.h>

#include <cstdint>

namespace vesk_app::x11_shell {

std::optional<window_event::Touch> touch_event_of(int xi_type, int touch_id, double x, double y) {
  TouchPhase phase = TouchPhase::Started;
  switch (xi_type) {
    case XI_TouchBegin: phase = TouchPhase::Started; break;
    case XI_TouchUpdate: phase = TouchPhase::Moved; break;
    case XI_TouchEnd: phase = TouchPhase::Ended; break;
    default: return std::nullopt;
  }
  // The server numbers touches with 32 bits; the id is unsigned whatever Xlib's int makes of it.
  return window_event::Touch{phase, static_cast<std::uint32_t>(touch_id), x, y};
}

}  // namespace vesk_app::x11_shell
