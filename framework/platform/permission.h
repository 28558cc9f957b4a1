#pragma once
// The privacy permissions the platform services may need.
#include <cstdint>
#include <string_view>

namespace vesk_platform {

// The byte value is the position.
enum class Permission : std::uint8_t {
  Notifications,
  Camera,
  Microphone,
  Location,
  NearbyDevices,
  Accessibility,
  InputMonitoring,
};

// "Notifications", "Camera", "Microphone", "Location", "Nearby devices", "Accessibility",
// "Input Monitoring"
std::string_view display_name(Permission permission);

}  // namespace vesk_platform
