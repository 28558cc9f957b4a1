#pragma once
// How a run ends: its exit reason on success, a `RunError` the caller prints on failure.
#include <cstdint>
#include <string>
#include <variant>

#include "framework/app/app_config.h"
#include "framework/app/launch_description_error.h"

namespace vesk_app {

enum class RunExit : std::uint8_t { StopRequested = 0, FrameLimit = 1, Closed = 2 };

// The presenter's failure; only its text is carried, which is all the caller prints.
struct PresentRunError {
  std::string presenter_error;
};
struct SurfaceUnavailableError {
  SurfaceKind kind;
  std::string hint;
};
struct HostRunError {
  std::string message;
};

struct RunError {
  std::variant<PresentRunError, AppConfigError, LaunchSpecError, SurfaceUnavailableError,
               HostRunError>
      kind;
};

// The caller's printed form of each variant.
std::string run_error_text(const RunError& error);

}  // namespace vesk_app
