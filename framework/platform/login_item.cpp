#include "framework/platform/login_item.h"

#include <array>

namespace vesk_platform {

std::string_view to_string(LoginItemStatus status) {
  static constexpr std::array<std::string_view, 4> names = {"Enabled", "NotRegistered", "RequiresApproval",
                                                            "Unavailable"};
  return names.at(static_cast<std::size_t>(status));
}

}  // namespace vesk_platform
