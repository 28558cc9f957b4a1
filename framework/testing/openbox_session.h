#pragma once
// An EWMH window manager (openbox) on a test's private X server, ended with the test: what a
// desktop's manager does to windows (framing, state changes asked by client message) shows only
// with one running.
// Include after Google Test: Xlib's macros (None, Bool) would break its headers.
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vesk_testing {

class Openbox {
 public:
  explicit Openbox(const std::string& display) : display_(display) {
    pid_ = fork();
    if (pid_ == 0) {
      setenv("DISPLAY", display.c_str(), 1);
      execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Openbox() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Openbox(const Openbox&) = delete;
  Openbox& operator=(const Openbox&) = delete;

  // Waits for the root window to name a supporting window manager, woken by its property changes.
  bool wait_until_managing(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    Display* d = XOpenDisplay(display_.c_str());
    if (!d) return false;
    const Window root = DefaultRootWindow(d);
    XSelectInput(d, root, PropertyChangeMask);
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    bool managing = false;
    for (;;) {
      if (has_property(d, root, check, AnyPropertyType)) {
        managing = true;
        break;
      }
      drain_events(d);
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(limit.count())) <= 0) break;
    }
    XCloseDisplay(d);
    return managing;
  }

  // Waits until the manager takes new windows: it names itself on the root before its start-up is
  // over, and a window mapped in between stays unmapped. A probe window of our own is mapped
  // again each time half a second passes without the manager's WM_STATE on it.
  bool wait_until_taking_windows(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    if (!wait_until_managing(limit)) return false;
    Display* d = XOpenDisplay(display_.c_str());
    if (!d) return false;
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    const Window probe = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWEventMask, &attributes);
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = False;  // never the focus, so that the test's own windows keep it
    XSetWMHints(d, probe, &hints);
    const Atom wm_state = XInternAtom(d, "WM_STATE", False);
    const auto until = std::chrono::steady_clock::now() + limit;
    bool taken = false;
    while (!taken && std::chrono::steady_clock::now() < until) {
      XMapWindow(d, probe);
      XFlush(d);
      const auto retry = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
      while (!taken && std::chrono::steady_clock::now() < retry) {
        taken = has_property(d, probe, wm_state, wm_state);
        drain_events(d);
        if (!taken) {
          pollfd p{ConnectionNumber(d), POLLIN, 0};
          poll(&p, 1, 100);
        }
      }
    }
    XDestroyWindow(d, probe);
    XSync(d, False);
    XCloseDisplay(d);
    return taken;
  }

 private:
  // Whether `window` holds `property` of `type` with a value.
  static bool has_property(Display* d, Window window, Atom property, Atom type) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(d, window, property, 0, 1, False, type, &actual, &format, &count, &after, &data);
    if (data) XFree(data);
    return count > 0;
  }

  // Takes the events already on the connection, so that a poll waits for new ones only.
  static void drain_events(Display* d) {
    while (XPending(d) > 0) {
      XEvent event;
      XNextEvent(d, &event);
    }
  }

  std::string display_;
  pid_t pid_ = -1;
};

}  // namespace vesk_testing
