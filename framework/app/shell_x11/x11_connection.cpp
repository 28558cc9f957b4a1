/*
 * Opens the X display with its keyboard state, input method and XInput version, then answers
 * questions about atoms, scale, monitors and focus. Opening either yields a complete connection or
 * an error text, and the destructor releases whatever had been made by then. The lost_ flag is
 * shared with the platform helpers that open and close the display; the queries test it first and
 * give an empty answer once it is set. Monitors and focus are asked of the server at each call,
 * while the scale is kept until it is refreshed.
 */
#include "framework/app/shell_x11/x11_connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/XKBlib.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "framework/app/shell_x11/x11_input_method.h"
#include "framework/platform/linux/x11_property.h"
#include "framework/platform/linux/x11_errors.h"
#include "framework/platform/linux/x11_xinput.h"

namespace vesk_app::x11_shell {

double scale_of_dpi(std::optional<double> dpi) {
  // Written as a negated comparison so that NaN, which strtod accepts as text, also falls back to
  // 1.0; the upper bound does the same for infinity. A dpi of 144 gives 1.5.
  if (!dpi || !(*dpi > 0.0) || *dpi > 1e6) return 1.0;
  return *dpi / 96.0;
}

// The edges are computed in 64 bits because a 32-bit position plus an unsigned width may not fit
// in 32. A monitor at (1920, 0) of 1920x1080 with a work area at (0, 27) of 3840x1053 gives (1920,
// 27) and 1920x1053.
PixelRect visible_frame_of(PixelRect monitor, std::optional<PixelRect> work_area) {
  if (!work_area) return monitor;
  const std::int64_t left = std::max<std::int64_t>(monitor.x, work_area->x);
  const std::int64_t top = std::max<std::int64_t>(monitor.y, work_area->y);
  const std::int64_t right = std::min<std::int64_t>(std::int64_t{monitor.x} + monitor.width,
                                                    std::int64_t{work_area->x} + work_area->width);
  const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{monitor.y} + monitor.height,
                                                     std::int64_t{work_area->y} + work_area->height);
  // Without an overlap the differences are zero or negative, and a negative one would wrap to a
  // huge unsigned size; the result is an empty rectangle instead.
  if (right <= left || bottom <= top) return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), 0, 0};
  return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::uint32_t>(right - left),
          static_cast<std::uint32_t>(bottom - top)};
}

std::expected<std::unique_ptr<X11Connection>, std::string> X11Connection::open(const std::string& display_name) {
  // Comes before the display is opened, since Xlib's default handlers end the process on an error.
  vesk_platform::x11::install_error_handlers();
  // Owned from the start: each early return below runs the destructor, whose null checks cope with
  // a connection that is only partly built.
  std::unique_ptr<X11Connection> connection(new X11Connection());
  connection->display_ = vesk_platform::x11::open_display(display_name, connection->lost_);
  if (connection->display_ == nullptr) return std::unexpected("cannot open display \"" + display_name + "\"");
  Display* display = connection->display_;
  connection->display_name_ = DisplayString(display);
  connection->root_ = DefaultRootWindow(display);
  // Repeats then come as presses without releases between them, which is how `repeat` is told.
  Bool supported = False;
  XkbSetDetectableAutoRepeat(display, True, &supported);
  // The XCB view of the same connection, which xkbcommon needs. Xlib keeps ownership, so it is not
  // closed separately. The extension must be set up before the other xkb_x11 calls.
  xcb_connection_t* xcb = XGetXCBConnection(display);
  if (xkb_x11_setup_xkb_extension(xcb, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                  XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr) == 0) {
    return std::unexpected(std::string("the X server has no XKB extension"));
  }
  connection->context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const std::int32_t device = xkb_x11_get_core_keyboard_device_id(xcb);
  if (connection->context_ == nullptr || device < 0) return std::unexpected(std::string("no core keyboard"));
  connection->keymap_ = xkb_x11_keymap_new_from_device(connection->context_, xcb, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (connection->keymap_ == nullptr) return std::unexpected(std::string("the keymap cannot be read"));
  // Taken from the device rather than created blank, so modifiers and layout already in effect,
  // such as a Caps Lock that is on, are known from the first key.
  connection->state_ = xkb_x11_state_new_from_device(connection->keymap_, xcb, device);
  if (connection->state_ == nullptr) return std::unexpected(std::string("the keyboard state cannot be read"));
  connection->input_method_ = std::make_unique<X11InputMethod>(display);
  // Nothing from here on makes opening fail: without a usable XInput the opcode simply stays
  // absent, and without a dpi the scale is 1.0.
  connection->query_xinput();
  connection->refresh_scale();
  return connection;
}

void X11Connection::query_xinput() {
  // Asked once, for the newest version the shell uses: a client's version is fixed by its first
  // query. The server answers with the version it speaks, which may be older.
  const auto xinput = vesk_platform::x11::query_xinput2(display_, lost_, 2, 2);
  // Version 2.0 stops here and leaves the opcode unset; 2.1 sets the opcode but no touches; 2.2
  // and 3.0 set both.
  if (!xinput || (xinput->major == 2 && xinput->minor < 1)) return;
  xinput_opcode_ = xinput->opcode;
  xinput_touches_ = xinput->major > 2 || xinput->minor >= 2;
}

X11Connection::~X11Connection() {
  // The method closes over the display, so it goes first. Once the server is gone its
  // destructor would only make requests that fail; it is abandoned with the connection.
  if (lost()) {
    (void)input_method_.release();
  } else {
    // Reset by hand because members are destroyed only after this body, when the display would
    // already be closed.
    input_method_.reset();
  }
  // These are client-side objects, so dropping them asks nothing of the server and is done for a
  // lost connection too.
  if (state_ != nullptr) xkb_state_unref(state_);
  if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
  if (context_ != nullptr) xkb_context_unref(context_);
  if (display_ != nullptr) vesk_platform::x11::close_display(display_, lost_);
}

unsigned long X11Connection::atom(const char* name) const {
  if (lost()) return 0;
  // False lets the server create a name that no client has used yet.
  return XInternAtom(display_, name, False);
}

// A lost connection keeps its last scale. Otherwise the scale is set anew each time, so a resource
// that has been removed brings it back to 1.0.
void X11Connection::refresh_scale() {
  if (lost()) return;
  // The resource string Xlib caches at open time would miss an `xrdb` run since; read the property.
  std::optional<double> dpi;
  const auto resources = vesk_platform::read_window_property(display_, root_, XA_RESOURCE_MANAGER, XA_STRING, 1 << 20);
  if (resources && !resources->bytes.empty()) {
    const std::string text(resources->bytes.begin(), resources->bytes.end());
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(text.c_str());
    char* value_type = nullptr;
    XrmValue value{};
    if (database != nullptr && XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &value_type, &value) == True &&
        value.addr != nullptr) {
      // The value points into the database, so it is parsed before the database is destroyed. When
      // no number could be read, end stays at the start and dpi remains unset; "120" gives 120 and
      // a scale of 1.25.
      char* end = nullptr;
      const double parsed = std::strtod(value.addr, &end);
      if (end != value.addr) dpi = parsed;
    }
    if (database != nullptr) XrmDestroyDatabase(database);
  }
  scale_ = scale_of_dpi(dpi);
}

namespace {

std::optional<PixelRect> work_area_of(const X11Connection& connection) {
  // The first desktop's area; the shell does not follow virtual desktops.
  const auto area = vesk_platform::read_window_property(connection.display(), connection.root(), connection.atom("_NET_WORKAREA"),
                                         XA_CARDINAL, 4);
  // With fewer than four values there is no work area, and visible_frame_of then returns the whole
  // monitor.
  if (!area || area->longs.size() < 4) return std::nullopt;
  const std::vector<long>& v = area->longs;
  return PixelRect{static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1]), static_cast<std::uint32_t>(v[2]),
                   static_cast<std::uint32_t>(v[3])};
}

}  // namespace

// Works in two passes: the first collects the refresh rate of each output that is in use, the
// second lists the monitors and looks up the rate by the monitor's first output.
std::vector<MonitorInfo> X11Connection::monitors() const {
  if (lost()) return {};
  std::map<RROutput, std::uint32_t> rates;
  // The "Current" call returns the configuration the server already knows, without making it probe
  // the hardware, which can be slow.
  if (XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display_, root_)) {
    for (int i = 0; i < resources->noutput; ++i) {
      XRROutputInfo* output = XRRGetOutputInfo(display_, resources, resources->outputs[i]);
      if (output == nullptr) continue;
      // An output without a CRTC shows nothing and so has no current mode.
      if (output->crtc != 0) {
        if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display_, resources, output->crtc)) {
          for (int m = 0; m < resources->nmode; ++m) {
            const XRRModeInfo& mode = resources->modes[m];
            // A mode without a dot clock (Xvfb's) has no rate: left unknown rather than 0 Hz.
            if (mode.id == crtc->mode && mode.dotClock != 0 && mode.hTotal != 0 && mode.vTotal != 0) {
              // Pixels per second over pixels per frame, in thousandths of a hertz and rounded by
              // the added half: 148500000 / (2200 * 1125) is 60 Hz, stored as 60000.
              rates[resources->outputs[i]] = static_cast<std::uint32_t>(
                  static_cast<double>(mode.dotClock) * 1000.0 / (static_cast<double>(mode.hTotal) * mode.vTotal) + 0.5);
            }
          }
          XRRFreeCrtcInfo(crtc);
        }
      }
      XRRFreeOutputInfo(output);
    }
    XRRFreeScreenResources(resources);
  }
  // The server may have gone during the questions above; the rest would each fail with a line.
  if (lost()) return {};
  const auto work_area = work_area_of(*this);
  std::vector<MonitorInfo> result;
  int count = 0;
  if (XRRMonitorInfo* monitors = XRRGetMonitors(display_, root_, True, &count)) {
    for (int i = 0; i < count; ++i) {
      const XRRMonitorInfo& monitor = monitors[i];
      MonitorInfo info;
      const RROutput output = monitor.noutput > 0 ? monitor.outputs[0] : 0;
      const PixelRect frame{monitor.x, monitor.y, static_cast<std::uint32_t>(monitor.width),
                            static_cast<std::uint32_t>(monitor.height)};
      // A monitor made without an output (`xrandr --setmonitor ... none`) is known by its name atom.
      info.screen = {output != 0 ? output : monitor.name, frame, visible_frame_of(frame, work_area)};
      info.primary = monitor.primary != 0;
      // A monitor without outputs looks up 0, finds no entry and keeps its rate unknown.
      if (const auto rate = rates.find(output); rate != rates.end()) info.millihertz = rate->second;
      result.push_back(info);
    }
    XRRFreeMonitors(monitors);
  }
  return result;
}

std::optional<MonitorInfo> X11Connection::monitor_at(PixelPoint point) const {
  for (const MonitorInfo& monitor : monitors()) {
    const PixelRect& f = monitor.screen.frame;
    // Right and bottom edges are exclusive, so with two 1920-wide monitors side by side x 1920
    // belongs to the second. Where monitors overlap, the first listed wins.
    if (point.x >= f.x && point.y >= f.y && point.x < f.x + static_cast<std::int64_t>(f.width) &&
        point.y < f.y + static_cast<std::int64_t>(f.height)) {
      return monitor;
    }
  }
  return std::nullopt;
}

std::optional<MonitorInfo> X11Connection::monitor_of_window(std::uint64_t window) const {
  if (lost()) return std::nullopt;
  // A window named by another client may be gone by now: an error then, not a place.
  vesk_platform::x11::ErrorTrap trap(display_);
  XWindowAttributes attributes{};
  Window child = 0;
  int x = 0;
  int y = 0;
  const bool placed = XGetWindowAttributes(display_, window, &attributes) != 0 &&
                      XTranslateCoordinates(display_, window, root_, 0, 0, &x, &y, &child) != 0;
  // X errors arrive later than the requests that caused them, so the trap syncs before the results
  // are trusted. It stands first in the condition so that it is emptied even when placing failed.
  if (trap.sync_and_take() || !placed) return std::nullopt;
  // The window's origin is now in root coordinates: 800x600 at (1600, 100) has its centre at
  // (2000, 400), on the monitor that starts at x 1920.
  return monitor_at({x + attributes.width / 2, y + attributes.height / 2});
}

// The result need not be a window: X also reports None (0) and PointerRoot (1) as the focus, and 0
// stands for a lost connection too.
std::uint64_t X11Connection::focus() const {
  if (lost()) return 0;
  Window focused = 0;
  int revert = 0;
  XGetInputFocus(display_, &focused, &revert);
  return focused;
}

}  // namespace vesk_app::x11_shell
