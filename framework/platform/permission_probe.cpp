#include "framework/platform/permission_probe.h"

#include <array>
#include <string>

namespace vesk_platform {

std::string_view to_string(PermissionState state) {
  static constexpr std::array<std::string_view, 3> names = {"NotDetermined", "Granted", "Denied"};
  return names.at(static_cast<std::size_t>(state));
}

void PermissionTable::record(Permission permission, PermissionState state) {
  std::lock_guard lock(mutex_);
  states_.insert_or_assign(permission, state);
}

std::optional<PermissionState> PermissionTable::get(Permission permission) const {
  std::lock_guard lock(mutex_);
  auto it = states_.find(permission);
  if (it == states_.end()) return std::nullopt;
  return it->second;
}

std::map<Permission, PermissionState> PermissionTable::entries() const {
  std::lock_guard lock(mutex_);
  return states_;
}

std::expected<void, std::string> PermissionProbes::request(Permission permission) {
  return std::unexpected(std::string(display_name(permission)) + " cannot be asked for on this system");
}

std::optional<std::expected<std::string, std::string>> PermissionProbes::open_settings(Permission) {
  return std::nullopt;
}

PermissionState permission_status(PermissionProbes& probes, PermissionTable& table, Permission permission) {
  PermissionState state = PermissionState::NotDetermined;
  switch (permission) {
    case Permission::Accessibility:
      state = probes.accessibility();
      break;
    case Permission::InputMonitoring:
      state = probes.input_monitoring();
      break;
    default:
      state = probes.media_authorization(permission).value_or(PermissionState::NotDetermined);
      break;
  }
  table.record(permission, state);
  return state;
}

PermissionState microphone_state_from_access(std::uint8_t access) {
  if (access == 0) return PermissionState::NotDetermined;
  return access == 1 ? PermissionState::Granted : PermissionState::Denied;
}

}  // namespace vesk_platform
