/*
 * Reads the monotonic clock as a `ShellInstant` and fills in two standard window requests, both of
 * which start hidden, so showing the window is a separate step.
 */
#include "framework/app/shell/shell.h"

#include <time.h>

namespace vesk_app {

ShellInstant shell_now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return {static_cast<std::uint64_t>(now.tv_sec), static_cast<std::uint32_t>(now.tv_nsec)};
}

WindowRequest ordinary_window_request(std::string title, PointSize size, bool resizable, bool transparent) {
  WindowRequest request;
  request.title = std::move(title);
  request.inner_size = size;
  request.visible = false;
  request.resizable = resizable;
  request.decorations = true;
  request.transparent = transparent;
  request.active = true;
  request.level = WindowLevel::Normal;
  return request;
}

// Unlike an ordinary window, it is undecorated, fixed in size, always transparent, kept on top and
// not focused when shown.
WindowRequest overlay_window_request(std::string title, PointSize size) {
  WindowRequest request;
  request.title = std::move(title);
  request.inner_size = size;
  request.visible = false;
  request.resizable = false;
  request.decorations = false;
  request.transparent = true;
  request.active = false;
  request.level = WindowLevel::AlwaysOnTop;
  return request;
}

}  // namespace vesk_app
