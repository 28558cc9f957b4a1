#include "framework/platform/linux/x11_xinput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>

namespace vesk_platform::x11 {

std::optional<XInputVersion> query_xinput2(Display* display, int major, int minor) {
  XInputVersion version;
  int first_event = 0;
  int first_error = 0;
  if (!XQueryExtension(display, "XInputExtension", &version.opcode, &first_event, &first_error)) return std::nullopt;
  // libXi reads the server's version once per connection, in its first call, and every XInput 2
  // call after that reads the record unchecked: when the first read meets a connection lost under
  // it, the record stays empty and XIQueryVersion crashes on it. XGetExtensionVersion makes that
  // first read without using the record, and its own answer, asked after it, says whether the
  // record was filled: once a connection is lost it answers nothing again.
  XExtensionVersion* server = XGetExtensionVersion(display, "XInputExtension");
  if (server == nullptr || server == reinterpret_cast<XExtensionVersion*>(NoSuchExtension)) return std::nullopt;
  const bool present = server->present != False;
  XFree(server);
  if (!present) return std::nullopt;
  version.major = major;
  version.minor = minor;
  if (XIQueryVersion(display, &version.major, &version.minor) != Success || version.major < 2) return std::nullopt;
  return version;
}

}  // namespace vesk_platform::x11
