#pragma once
// Who has the keyboard focus, and whether its field may be read or typed into.
#include <cstdint>
#include <optional>
#include <string>

namespace vesk_platform {

// The application that has the keyboard focus.
struct FocusTarget {
  std::string app_id;                 // bundle identifier, or "pid:<n>" when it has none
  std::optional<std::string> app_name;
  std::optional<std::int32_t> pid;
  bool operator==(const FocusTarget&) const = default;
};

// What is known about the focused element. Undetermined means it could not be read, so it may be a
// password field: such a field is never read back.
enum class SecureState : std::uint8_t { Clear, SecureTextField, SecureInputOn, Undetermined };

}  // namespace vesk_platform
