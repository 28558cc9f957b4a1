#include "main/display_probe.h"

#include <X11/Xlib.h>

namespace murmel_main {

std::expected<void, std::string> probe_display(const std::optional<std::string>& display) {
  // An empty name would make Xlib fall back to DISPLAY itself; the caller's value is the answer.
  if (!display || display->empty()) return std::unexpected(std::string("DISPLAY is not set"));
  Display* opened = XOpenDisplay(display->c_str());
  if (opened == nullptr) return std::unexpected("cannot open display " + *display);
  XCloseDisplay(opened);
  return {};
}

std::string no_display_line(const std::string& reason) {
  return "startup: no display (" + reason + "); running without windows";
}

}  // namespace murmel_main
