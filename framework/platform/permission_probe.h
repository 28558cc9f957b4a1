#pragma once
// What the user has granted the application, as far as the system can tell.
#include <cstdint>
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "framework/platform/permission.h"

namespace vesk_platform {

// The byte value is the position.
enum class PermissionState : std::uint8_t {
  NotDetermined,  // not decided yet, or not probeable on this system
  Granted,
  Denied,
};

std::string_view to_string(PermissionState state);  // "NotDetermined", "Granted", "Denied"

// The last probed state of each kind, shared between threads. It only grows: one entry per kind.
class PermissionTable {
 public:
  void record(Permission permission, PermissionState state);
  std::optional<PermissionState> get(Permission permission) const;
  std::map<Permission, PermissionState> entries() const;

 private:
  mutable std::mutex mutex_;
  std::map<Permission, PermissionState> states_;
};

// The system's answers. A probe never fails: what cannot be probed reads NotDetermined.
class PermissionProbes {
 public:
  virtual ~PermissionProbes() = default;
  virtual PermissionState accessibility() = 0;
  virtual PermissionState input_monitoring() = 0;
  // The camera or microphone permission; none for every other kind.
  virtual std::optional<PermissionState> media_authorization(Permission permission) = 0;

  // Asks the system to grant `permission` where it has a way to; the failure says why it did not.
  // A fresh probe afterwards tells what changed. By default nothing can be asked for.
  virtual std::expected<void, std::string> request(Permission permission);

  // Starts the system's own settings program for `permission`, answering what was started; when
  // none is there to start, the failure tells the user what to use instead. None: this system's
  // settings are reached by an address of their own, which the caller opens. By default none.
  virtual std::optional<std::expected<std::string, std::string>> open_settings(Permission permission);
};

// Probes `permission`, records the answer in `table` (replacing an older one) and returns it.
PermissionState permission_status(PermissionProbes& probes, PermissionTable& table, Permission permission);

// The capture backend's microphone access byte: 0 not determined, 1 granted, 2 or more denied.
PermissionState microphone_state_from_access(std::uint8_t access);

}  // namespace vesk_platform
