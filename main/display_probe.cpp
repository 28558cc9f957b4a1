#include "main/display_probe.h"

#include <atomic>

#include "framework/platform/linux/x11_errors.h"

namespace murmel_main {

std::expected<void, std::string> probe_display(const std::optional<std::string>& display) {
  // An empty name would make Xlib fall back to DISPLAY itself; the caller's value is the answer.
  if (!display || display->empty()) return std::unexpected(std::string("DISPLAY is not set"));
  // Through the framework's opening, so that a server going away under the probe is a display
  // that cannot be opened rather than the end of the process.
  std::atomic<bool> lost{false};
  Display* opened = vesk_platform::x11::open_display(*display, lost);
  if (opened == nullptr) return std::unexpected("cannot open display " + *display);
  vesk_platform::x11::close_display(opened, lost);
  return {};
}

std::string no_display_line(const std::string& reason) {
  return "startup: no display (" + reason + "); running without windows";
}

}  // namespace murmel_main
