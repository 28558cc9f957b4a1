#pragma once
// The permission probe the dictation service asks whenever it refreshes what the user has
// allowed, or when the user asks to grant something. Every answer is read fresh from the system
// and kept as the last state seen of its kind.
//
// The Linux desktop has no prompts to raise: there is no application bundle with usage texts, no
// system dialog for the microphone (a stream either opens or it does not), and Accessibility and
// key listening are properties of the session. A probe's request therefore only reads, except for
// a kind nothing here can ask for, which is logged; the user's press of Allow reaches the system
// through `request` (Accessibility turns the desktop's accessibility bus on).
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

#include "framework/platform/permission_probe.h"

namespace murmel_main {

class PermissionProbe final : public vesk_platform::PermissionProbes {
 public:
  PermissionProbe(std::unique_ptr<vesk_platform::PermissionProbes> system, std::function<void(std::string_view)> log);

  // True while the permission is not refused (not determined or granted).
  bool probe_permission(vesk_platform::Permission kind, bool request);
  std::map<vesk_platform::Permission, vesk_platform::PermissionState> last_seen() const { return table_.entries(); }

  // The reads the service makes; each one is recorded like a probe.
  vesk_platform::PermissionState accessibility() override;
  vesk_platform::PermissionState input_monitoring() override;
  std::optional<vesk_platform::PermissionState> media_authorization(vesk_platform::Permission permission) override;
  // The user's own requests, handed to the system's probes as they are.
  std::expected<void, std::string> request(vesk_platform::Permission permission) override;
  std::optional<std::expected<std::string, std::string>> open_settings(vesk_platform::Permission permission) override;

 private:
  vesk_platform::PermissionState read(vesk_platform::Permission kind);

  std::mutex mutex_;
  std::unique_ptr<vesk_platform::PermissionProbes> system_;
  vesk_platform::PermissionTable table_;
  std::function<void(std::string_view)> log_;
};

}  // namespace murmel_main
