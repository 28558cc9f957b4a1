#include "framework/app/window_loop/present_retry.h"

#include <string_view>
#include <variant>

namespace vesk_app {

bool is_frame_failure(const PresentError& error) {
  if (const auto* gpu = std::get_if<present_error::Gpu>(&error)) return gpu->operation == present_error::kGpuDrawOperation;
  if (const auto* software = std::get_if<present_error::Software>(&error)) {
    return software->operation == present_error::kSurfacePresentOperation;
  }
  return std::holds_alternative<present_error::Scene>(error);
}

bool retry_after(std::uint32_t& failures_in_a_row, const PresentError& error) {
  if (!is_frame_failure(error)) return false;
  ++failures_in_a_row;
  return failures_in_a_row < kFailedPresentsInARow;
}

}  // namespace vesk_app
