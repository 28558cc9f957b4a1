#pragma once
// The error of every launch check: a fixed snake_case code and a message.
#include <string>
#include <string_view>

namespace vesk_app {

struct LaunchSpecError {
  std::string message;
  std::string_view code;  // one of the fixed codes, e.g. "invalid_window"
};

// "launch failed: " followed by the code, ": " and the message.
std::string launch_spec_error_text(const LaunchSpecError& error);

}  // namespace vesk_app
