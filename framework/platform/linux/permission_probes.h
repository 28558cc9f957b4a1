#pragma once
// The permission probes of the Linux desktop, which has no privacy permissions as such: each kind
// reads what the session can tell. Accessibility is whether the AT-SPI bus answers and reports
// itself enabled; Input Monitoring whether there is an X11 display with XInput 2 (a Wayland
// session hands global key events to no one); the microphone is the capture backend's access
// state, never a stream opened to find out. The other kinds cannot be probed here.
//
// Of the requests, only Accessibility can be granted from here: the AT-SPI launcher's IsEnabled is
// the desktop-wide switch. The microphone's settings are the desktop's sound settings program.
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "framework/platform/permission_probe.h"

typedef struct _GDBusConnection GDBusConnection;

namespace vesk_platform {

struct DesktopSession {
  std::optional<std::string> x11_display;      // DISPLAY
  std::optional<std::string> wayland_display;  // WAYLAND_DISPLAY
  std::optional<std::string> session_type;     // XDG_SESSION_TYPE
  static DesktopSession of_process();
  bool is_wayland() const;
};

struct DesktopProbeOptions {
  DesktopSession session = DesktopSession::of_process();
  std::optional<std::string> bus_address{};  // the session bus to ask for AT-SPI; none: the environment's
  // The capture backend's microphone access byte (0 not determined, 1 granted, 2 or more denied);
  // without it the microphone reads NotDetermined.
  std::function<std::uint8_t()> microphone_access{};
  std::chrono::milliseconds call_limit{2000};  // for each bus call
  // The folders searched for the settings programs, as PATH lists them; none: the environment's PATH.
  std::optional<std::string> program_path{};
};

class DesktopPermissionProbes final : public PermissionProbes {
 public:
  explicit DesktopPermissionProbes(DesktopProbeOptions options = {});
  ~DesktopPermissionProbes() override;
  DesktopPermissionProbes(const DesktopPermissionProbes&) = delete;
  DesktopPermissionProbes& operator=(const DesktopPermissionProbes&) = delete;

  PermissionState accessibility() override;
  PermissionState input_monitoring() override;
  std::optional<PermissionState> media_authorization(Permission permission) override;
  // Accessibility: sets the launcher's IsEnabled. Every other kind is the session's to decide.
  std::expected<void, std::string> request(Permission permission) override;
  // The microphone: the desktop's sound settings program. Accessibility and Input Monitoring have
  // none here; the failure says what the user can do instead.
  std::optional<std::expected<std::string, std::string>> open_settings(Permission permission) override;

 private:
  // The kept session bus, connected afresh when it went away; called with `bus_mutex_` held.
  GDBusConnection* session_bus();

  DesktopProbeOptions options_;
  // The session bus, connected at the first accessibility probe and kept: the probe runs before
  // every read of the focused element, many times in one insertion.
  std::mutex bus_mutex_;
  GDBusConnection* bus_ = nullptr;
};

}  // namespace vesk_platform
