/*
 * Turns a launch check's error into text that puts the code before the message.
 */
#include "framework/app/launch_description_error.h"

#include <fmt/format.h>

namespace vesk_app {

std::string launch_spec_error_text(const LaunchSpecError& error) {
  return fmt::format("launch failed: {}: {}", error.code, error.message);
}

}  // namespace vesk_app
