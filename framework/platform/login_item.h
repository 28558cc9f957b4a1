#pragma once
// Whether the application starts when the user logs in. The system's registration is the state;
// the object keeps none of its own.
#include <cstdint>
#include <expected>
#include <string_view>

#include "framework/platform/port_error.h"

namespace vesk_platform {

// The byte value is the position.
enum class LoginItemStatus : std::uint8_t {
  Enabled,
  NotRegistered,
  RequiresApproval,  // registered, waiting for the user's approval
  Unavailable,       // the system cannot provide a login item for this application
};

// "Enabled", "NotRegistered", "RequiresApproval", "Unavailable"
std::string_view to_string(LoginItemStatus status);

class LoginItem {
 public:
  virtual ~LoginItem() = default;
  virtual LoginItemStatus login_item_status() = 0;
  // Registers or unregisters; answers the status that results. Failures name `launch_at_login`.
  virtual std::expected<LoginItemStatus, PortError> set_login_item(bool enabled) = 0;
};

}  // namespace vesk_platform
