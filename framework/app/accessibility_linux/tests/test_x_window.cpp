/*
 * Opens a bare X window on a private connection and turns title and mapping changes into X
 * requests. Each change is flushed at once, because no event loop runs here that would send the
 * buffered requests later.
 */
#include "framework/app/accessibility_linux/tests/test_x_window.h"

#include <X11/Xlib.h>

namespace vesk_app {

std::shared_ptr<TestXWindow> TestXWindow::open(const std::string& display_name, const std::string& title) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr) return nullptr;
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0);
  std::shared_ptr<TestXWindow> created(new TestXWindow(display, window));
  created->set_title(title);
  return created;
}

// The window goes first: destroying it needs the connection that the next call closes.
TestXWindow::~TestXWindow() {
  XDestroyWindow(display_, window_);
  XCloseDisplay(display_);
}

void TestXWindow::set_title(const std::string& title) {
  // Format 8 counts bytes, not characters, so a title of "é" has length 2.
  XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_NAME", False),
                  XInternAtom(display_, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  XFlush(display_);
}

void TestXWindow::set_visible(bool visible) {
  if (visible) {
    XMapWindow(display_, window_);
  } else {
    XUnmapWindow(display_, window_);
  }
  XFlush(display_);
}

// Asks the server each time. An unmapped window, or one with an unmapped ancestor, is not
// viewable.
bool TestXWindow::is_visible() const {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display_, window_, &attributes) != 0 && attributes.map_state == IsViewable;
}

}  // namespace vesk_app
