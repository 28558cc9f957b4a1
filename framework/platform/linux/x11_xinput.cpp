#include "framework/platform/linux/x11_xinput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include "framework/platform/linux/x11_errors.h"

namespace vesk_platform::x11 {
namespace {

struct Asked {
  XInputVersion version;
  bool present = false;
  Status status = BadRequest;
};

// libXi reads the server's version on a connection's first XInput call and keeps it unchecked;
// the calls run guarded, so that a loss among its round trips leaves them instead of going on.
void ask(Display* display, void* data) {
  auto& asked = *static_cast<Asked*>(data);
  int first_event = 0;
  int first_error = 0;
  asked.present = XQueryExtension(display, "XInputExtension", &asked.version.opcode, &first_event, &first_error);
  if (asked.present) asked.status = XIQueryVersion(display, &asked.version.major, &asked.version.minor);
}

}  // namespace

std::optional<XInputVersion> query_xinput2(Display* display, std::atomic<bool>& lost, int major, int minor) {
  Asked asked;
  asked.version.major = major;
  asked.version.minor = minor;
  if (!call_unless_lost(display, lost, ask, &asked)) return std::nullopt;
  if (!asked.present || asked.status != Success || asked.version.major < 2) return std::nullopt;
  return asked.version;
}

}  // namespace vesk_platform::x11
