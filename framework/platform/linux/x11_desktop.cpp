#include "framework/platform/linux/x11_desktop.h"
#include "framework/platform/linux/x11_property.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <fmt/format.h>

#include "framework/base/utf8.h"
#include "framework/platform/linux/terminal_apps.h"
#include "framework/platform/linux/x11_errors.h"
#include "framework/platform/linux/x11_keyboard_grab.h"
#include "framework/platform/linux/x11_own_events.h"

namespace vesk_platform {

namespace {

// The first 32-bit item of `property` on `window`, or nothing.
std::optional<unsigned long> cardinal_property(Display* d, Window window, const char* name, Atom type) {
  const Atom property = XInternAtom(d, name, True);
  if (property == None) return std::nullopt;
  const auto read = read_window_property(d, window, property, type, 1);
  if (!read || read->format != 32 || read->longs.size() != 1) return std::nullopt;
  return static_cast<unsigned long>(read->longs[0]);
}

// The window and its ancestors up to the root, nearest first, until one has a WM_CLASS or a pid.
Window client_window(Display* d, Window window) {
  const Window root = DefaultRootWindow(d);
  for (int depth = 0; window != None && window != root && depth < 64; ++depth) {
    XClassHint hint{};
    if (XGetClassHint(d, window, &hint)) {
      XFree(hint.res_name);
      XFree(hint.res_class);
      return window;
    }
    if (cardinal_property(d, window, "_NET_WM_PID", XA_CARDINAL)) return window;
    Window r = None, parent = None, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, window, &r, &parent, &children, &n)) break;
    if (children) XFree(children);
    if (parent == root || parent == None) return window;
    window = parent;
  }
  return window == root ? None : window;
}

// The client window in front: the window manager's active window, or the input focus without
// one; None when there is none.
Window front_window(Display* d) {
  Window window = None;
  if (auto active = cardinal_property(d, DefaultRootWindow(d), "_NET_ACTIVE_WINDOW", XA_WINDOW)) {
    window = static_cast<Window>(*active);
  } else {
    int revert = 0;
    XGetInputFocus(d, &window, &revert);
    if (window == PointerRoot) window = None;
  }
  return window == None ? None : client_window(d, window);
}

// The UTF-8 text of `name` on `window`, or nothing.
std::optional<std::string> utf8_property(Display* d, Window window, const char* name) {
  const Atom property = XInternAtom(d, name, True);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", True);
  if (property == None || utf8 == None) return std::nullopt;
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<std::string> value;
  // Titles are short; a longer one is cut at 64 KiB.
  if (XGetWindowProperty(d, window, property, 0, 16384, False, utf8, &actual, &format, &count, &after, &data) == Success &&
      data && actual == utf8 && format == 8) {
    value = std::string(reinterpret_cast<const char*>(data), count);
  }
  if (data) XFree(data);
  return value;
}

}  // namespace

std::shared_ptr<X11Desktop> X11Desktop::open(DesktopSession session, std::string display) {
  if (session.is_wayland()) return std::shared_ptr<X11Desktop>(new X11Desktop(SessionKind::Wayland));
  const std::string name = display.empty() ? session.x11_display.value_or("") : display;
  std::shared_ptr<X11Desktop> desktop(new X11Desktop(SessionKind::NoDisplay));
  if (!name.empty()) desktop->display_ = x11::open_display(name, desktop->lost_);
  return desktop;
}

X11Desktop::~X11Desktop() {
  x11::close_display(display_, lost_);
}

std::expected<std::optional<FrontmostApp>, InsertionError> X11Desktop::frontmost() {
  std::lock_guard lock(mutex_);
  Display* const display = usable();
  if (!display) return std::unexpected(InsertionError{InsertionError::Unavailable{unavailable_}});
  x11::ErrorTrap trap(display);
  const Window window = front_window(display);
  FrontmostApp app;
  bool found = window != None;
  if (found) {
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint)) {
      if (hint.res_class && *hint.res_class) app.app_id = hint.res_class;
      if (hint.res_name && *hint.res_name) app.name = hint.res_name;
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
    if (auto pid = cardinal_property(display, window, "_NET_WM_PID", XA_CARDINAL)) app.pid = static_cast<std::int64_t>(*pid);
  }
  // A window that vanished meanwhile leaves a protocol error: nothing is in front.
  if (trap.sync_and_take()) found = false;
  // Whatever was read on the way to a lost server means nothing.
  if (lost_) return std::unexpected(InsertionError{InsertionError::Unavailable{unavailable_}});
  if (!found) return std::optional<FrontmostApp>{};
  return std::optional<FrontmostApp>{std::move(app)};
}

std::optional<std::string> X11Desktop::active_window_title() {
  std::lock_guard lock(mutex_);
  Display* const display = usable();
  if (!display) return std::nullopt;
  x11::ErrorTrap trap(display);
  const Window window = front_window(display);
  std::optional<std::string> title = window == None ? std::nullopt : utf8_property(display, window, "_NET_WM_NAME");
  if (trap.sync_and_take() || lost_) return std::nullopt;
  // Another client's property need not be valid UTF-8.
  if (title) title = vesk::utf8_lossy(*title);
  return title;
}

bool X11Desktop::modifiers_down() {
  std::lock_guard lock(mutex_);
  Display* const display = usable();
  if (!display) return false;
  Window root = None, child = None;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rx, &ry, &wx, &wy, &mask)) return false;
  return (mask & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask)) != 0;
}

bool X11Desktop::secure_keyboard_entry() {
  std::lock_guard lock(mutex_);
  Display* const display = usable();
  if (!display) return false;
  // The listener's chord grab is the one active grab the server allows: while it holds, no
  // password prompt or locker can, and a probe would only find the application's own grab.
  if (x11::own_grab::is_held()) return false;
  return x11::keyboard_grabbed_by_another(display);
}

std::expected<void, StepFailure> X11Desktop::post_paste_chord(bool copy, const FocusTarget& target) {
  std::lock_guard lock(mutex_);
  const std::string no_event = "could not create a keyboard event";
  Display* const display = usable();
  if (!display) return std::unexpected(StepFailure{no_event});
  const unsigned int control = XKeysymToKeycode(display, XK_Control_L);
  const unsigned int shift = XKeysymToKeycode(display, XK_Shift_L);
  const unsigned int key = XKeysymToKeycode(display, copy ? XK_c : XK_v);
  const bool terminal = is_terminal_app(target.app_id);
  if (control == 0 || key == 0 || (terminal && shift == 0)) return std::unexpected(StepFailure{no_event});
  std::vector<unsigned int> held = {control};
  if (terminal) held.push_back(shift);
  // A chord's key may still be down, its grab holding the keyboard: the listener lets go of it
  // until the chord has reached the target.
  x11::own_grab::Loan loan(std::chrono::seconds(1));
  bool sent = true;
  for (unsigned int k : held) sent = sent && x11::send_own_key_event(display, k, true);
  sent = sent && x11::send_own_key_event(display, key, true) && x11::send_own_key_event(display, key, false);
  // Modifiers are let go whatever happened, so that none stays down.
  for (auto it = held.rbegin(); it != held.rend(); ++it) sent = x11::send_own_key_event(display, *it, false) && sent;
  // Through the server before the listener may take the keyboard back.
  XSync(display, False);
  if (!sent || lost_) return std::unexpected(StepFailure{no_event});
  return {};
}

}  // namespace vesk_platform
