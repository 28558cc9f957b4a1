/*
 * Puts one lock around the system's permission probes and keeps a table of what they report. The
 * status methods take mutex_ and go through read(), which passes both the probes and the table to
 * permission_status; request and open_settings go straight to the system and leave the table
 * alone.
 */
#include "main/permission_probe.h"

#include <fmt/format.h>

#include "framework/platform/port_error.h"

namespace murmel_main {

using vesk_platform::Permission;
using vesk_platform::PermissionState;

PermissionProbe::PermissionProbe(std::unique_ptr<vesk_platform::PermissionProbes> system,
                                 std::function<void(std::string_view)> log)
    : system_(std::move(system)), log_(std::move(log)) {}

// The caller must hold mutex_. It is not recursive, so locking here, or calling one locking method
// from another, would deadlock.
PermissionState PermissionProbe::read(Permission kind) {
  return vesk_platform::permission_status(*system_, table_, kind);
}

bool PermissionProbe::probe_permission(Permission kind, bool request) {
  std::lock_guard lock(mutex_);
  if (request) {
    read(kind);
    switch (kind) {
      case Permission::Microphone:
      case Permission::Camera:
      case Permission::Accessibility:
      case Permission::InputMonitoring:
        // Nothing to ask: the session decides these, and the fresh read below reports it.
        break;
      default: {
        const vesk_platform::PortError unsupported{vesk_platform::Capability::permissions,
                                                   vesk_platform::PortError::Unsupported{display_name(kind)}};
        // Runs with mutex_ held, so the log function must not call back into this probe.
        log_(fmt::format("permissions: asking for {}: {}", display_name(kind), to_string(unsupported)));
        break;
      }
    }
  }
  return read(kind) != PermissionState::Denied;
}

PermissionState PermissionProbe::accessibility() {
  std::lock_guard lock(mutex_);
  return read(Permission::Accessibility);
}

PermissionState PermissionProbe::input_monitoring() {
  std::lock_guard lock(mutex_);
  return read(Permission::InputMonitoring);
}

std::optional<PermissionState> PermissionProbe::media_authorization(Permission permission) {
  std::lock_guard lock(mutex_);
  // Other kinds are turned away before the read, so asking for them records nothing.
  if (permission != Permission::Microphone && permission != Permission::Camera) return std::nullopt;
  return read(permission);
}

std::expected<void, std::string> PermissionProbe::request(Permission permission) {
  std::lock_guard lock(mutex_);
  // The lock is held for the whole system call, so a slow request makes concurrent reads wait.
  return system_->request(permission);
}

std::optional<std::expected<std::string, std::string>> PermissionProbe::open_settings(Permission permission) {
  std::lock_guard lock(mutex_);
  return system_->open_settings(permission);
}

}  // namespace murmel_main
