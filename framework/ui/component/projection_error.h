#pragma once
// Why a projection failed: a Component's setup threw, or an owner it needed did not resolve.
#include <string>
#include <string_view>
#include <variant>

#include "framework/ui/owner_id.h"

namespace vesk_ui {

inline constexpr std::string_view non_string_payload_message = "non-string payload";

struct SetupPanicked {
  // The thrown text, or "non-string payload".
  std::string message;
  // The Component's static name.
  std::string_view component;
  bool operator==(const SetupPanicked&) const = default;
};

using ProjectionError = std::variant<SetupPanicked, ArenaError>;

// "SetupPanicked { message: \"boom\", component: \"Panel\" }", or the arena error's text.
std::string to_string(const ProjectionError& error);

}  // namespace vesk_ui
