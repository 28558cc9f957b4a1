/*
 * Refuses every request to change the login item with an Unsupported error for launch_at_login,
 * whichever value was asked for.
 */
#include "app/service/service_ports.h"

namespace murmel_app {

std::expected<vesk_platform::LoginItemStatus, vesk_platform::PortError> UnavailableLoginItem::set_login_item(bool) {
  return std::unexpected(vesk_platform::PortError(vesk_platform::Capability::launch_at_login,
                                                  vesk_platform::PortError::Unsupported{"login items"}));
}

}  // namespace murmel_app
