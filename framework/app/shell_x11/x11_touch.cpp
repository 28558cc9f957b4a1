#include "framework/app/shell_x11/x11_touch.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cstdint>

namespace vesk_app::x11_shell {

std::optional<int> query_xinput_touch_opcode(Display* display) {
  int opcode = 0;
  int first_event = 0;
  int first_error = 0;
  if (XQueryExtension(display, "XInputExtension", &opcode, &first_event, &first_error) == False) return std::nullopt;
  int major = 2;
  int minor = 2;
  // The server answers with the version it speaks, which may be older than the one asked for.
  if (XIQueryVersion(display, &major, &minor) != Success) return std::nullopt;
  if (major < 2 || (major == 2 && minor < 2)) return std::nullopt;
  return opcode;
}

void select_touch_events(Display* display, unsigned long window) {
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_TouchBegin);
  XISetMask(bits, XI_TouchUpdate);
  XISetMask(bits, XI_TouchEnd);
  XIEventMask mask{};
  mask.deviceid = XIAllMasterDevices;
  mask.mask_len = sizeof bits;
  mask.mask = bits;
  XISelectEvents(display, window, &mask, 1);
}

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
