#pragma once
// The program's top-level windows on a test's X server, seen from a client of the test's own: a
// window's name, its map, and a user's pointer pressing at a place in it.
// Include after Google Test: Xlib's macros (None, Bool) would break its headers.
#include <poll.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace murmel_main::testing {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// The name of a window as the window manager would read it.
inline std::string window_name(Display* display, Window window) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) == 0 || name == nullptr) return {};
  std::string copy(name);
  XFree(name);
  return copy;
}

// Waits (with a generous bound) for a top-level window named `name` to be mapped on the server.
// The display must have selected SubstructureNotify on the root before the window could map.
inline std::optional<Window> wait_for_mapped_window(Display* display, const std::string& name) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && window_name(display, event.xmap.window) == name) return event.xmap.window;
    }
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    ::poll(&connection, 1, 1000);
  }
  return std::nullopt;
}

// Moves the pointer to (`x`, `y`) of `window` and clicks the first button there, through XTest,
// so that the server delivers the events as it would a user's.
inline bool click_in_window(Display* display, Window window, int x, int y) {
  int root_x = 0;
  int root_y = 0;
  Window child = 0;
  if (XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &root_x, &root_y, &child) == 0) {
    return false;
  }
  XTestFakeMotionEvent(display, DefaultScreen(display), root_x, root_y, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XSync(display, False);
  return true;
}

}  // namespace murmel_main::testing
