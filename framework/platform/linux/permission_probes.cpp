/*
 * Answers permission questions from what the session shows: environment variables, the session bus
 * and a short-lived X11 connection. The accessibility probe and the accessibility request share
 * one kept bus connection, made on first use and guarded by a mutex, while the X11 probe opens and
 * closes its own display at each call. For accessibility and input monitoring, whatever cannot be
 * reached or read counts as Denied, so those probes report no separate error.
 */
#include "framework/platform/linux/permission_probes.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>

#include "framework/platform/linux/accessibility_bus.h"
#include "framework/platform/linux/session_bus.h"
#include "framework/platform/linux/settings_programs.h"
#include "framework/platform/linux/x11_errors.h"
#include "framework/platform/linux/x11_xinput.h"

namespace vesk_platform {

namespace {

// A variable set to nothing comes back as an empty string, not nullopt, which is why the display
// checks test for both.
std::optional<std::string> env_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

struct DisplayClose {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

}  // namespace

DesktopSession DesktopSession::of_process() {
  return {env_value("DISPLAY"), env_value("WAYLAND_DISPLAY"), env_value("XDG_SESSION_TYPE")};
}

// Either sign is enough: DISPLAY=:0 beside WAYLAND_DISPLAY=wayland-0 still counts as Wayland, so
// input_monitoring() denies it without trying the X11 display.
bool DesktopSession::is_wayland() const {
  return (wayland_display && !wayland_display->empty()) || (session_type && *session_type == "wayland");
}

DesktopPermissionProbes::DesktopPermissionProbes(DesktopProbeOptions options) : options_(std::move(options)) {}

// Takes no lock, so no probe or request may still be running on another thread.
DesktopPermissionProbes::~DesktopPermissionProbes() {
  if (bus_ != nullptr) {
    g_dbus_connection_close_sync(bus_, nullptr, nullptr);
    g_object_unref(bus_);
  }
}

GDBusConnection* DesktopPermissionProbes::session_bus() {
  // A bus that went away is connected to afresh.
  if (bus_ != nullptr && g_dbus_connection_is_closed(bus_)) {
    g_object_unref(bus_);
    bus_ = nullptr;
  }
  if (bus_ == nullptr) {
    // A failed connect leaves bus_ null, so the next call tries again.
    auto bus = connect_session_bus(options_.bus_address, options_.call_limit);
    if (bus) bus_ = bus->release();
  }
  return bus_;
}

PermissionState DesktopPermissionProbes::accessibility() {
  // Held through the bus calls as well: session_bus() hands out a borrowed pointer, and another
  // thread could otherwise release that connection in mid-call.
  std::lock_guard lock(bus_mutex_);
  GDBusConnection* const bus = session_bus();
  if (bus == nullptr) return PermissionState::Denied;
  if (!ask_accessibility_bus_address(bus, options_.call_limit)) return PermissionState::Denied;
  auto enabled = call_accessibility_launcher(bus, "org.freedesktop.DBus.Properties", "Get",
                                             g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"),
                                             G_VARIANT_TYPE("(v)"), options_.call_limit);
  if (!enabled) return PermissionState::Denied;
  GVariant* value = nullptr;
  g_variant_get(enabled.get(), "(v)", &value);
  // Unpacking "v" hands over a reference, which this releases on return. The type is checked
  // before the value is read because GLib's boolean getter accepts no other type.
  GVariantPtr owned(value);
  const bool on = value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
  return on ? PermissionState::Granted : PermissionState::Denied;
}

PermissionState DesktopPermissionProbes::input_monitoring() {
  const DesktopSession& session = options_.session;
  if (session.is_wayland()) return PermissionState::Denied;
  if (!session.x11_display || session.x11_display->empty()) return PermissionState::Denied;
  // Declared before the display so that it is still alive when the display is closed.
  std::atomic<bool> lost{false};
  std::unique_ptr<Display, DisplayClose> display(x11::open_display(*session.x11_display, lost));
  if (!display) return PermissionState::Denied;
  return x11::query_xinput2(display.get(), lost, 2, 0) ? PermissionState::Granted : PermissionState::Denied;
}

std::optional<PermissionState> DesktopPermissionProbes::media_authorization(Permission permission) {
  switch (permission) {
    case Permission::Microphone:
      if (!options_.microphone_access) return PermissionState::NotDetermined;
      return microphone_state_from_access(options_.microphone_access());
    case Permission::Camera:
      return PermissionState::NotDetermined;  // nothing on this desktop captures video
    default:
      return std::nullopt;
  }
}

std::expected<void, std::string> DesktopPermissionProbes::request(Permission permission) {
  if (permission != Permission::Accessibility) return PermissionProbes::request(permission);
  std::lock_guard lock(bus_mutex_);
  GDBusConnection* const bus = session_bus();
  if (bus == nullptr) return std::unexpected(std::string("the session bus could not be reached"));
  return enable_accessibility_bus(bus, options_.call_limit);
}

// The outer nullopt means this kind has no settings answer here; an inner error carries text for
// the user.
std::optional<std::expected<std::string, std::string>> DesktopPermissionProbes::open_settings(Permission permission) {
  switch (permission) {
    case Permission::Microphone:
      break;
    case Permission::Accessibility:
      return std::unexpected(std::string("no settings program turns accessibility on here"));
    case Permission::InputMonitoring:
      return std::unexpected(std::string("Shortcuts are heard only in an X11 session with XInput 2"));
    default:
      return std::nullopt;
  }
  const std::string search_path = options_.program_path ? *options_.program_path : env_value("PATH").value_or("");
  auto started = start_settings_program(sound_settings_programs(), search_path);
  // An error with text is passed on; one without text becomes the install advice below.
  if (started) return *started;
  if (!started.error().empty()) return std::unexpected(started.error());
  return std::unexpected(std::string("Install pavucontrol (PulseAudio Volume Control) to allow the microphone"));
}

}  // namespace vesk_platform
