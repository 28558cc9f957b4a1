/*
 * Turns a RunError into printable text by visiting its variant. std::visit needs a handler for
 * every alternative, so a new one without a lambda here does not compile. Presenter and host
 * failures share a prefix, while launch errors get none.
 */
#include "framework/app/run_error.h"

#include <fmt/format.h>

#include "framework/base/overloaded.h"

namespace vesk_app {

std::string run_error_text(const RunError& error) {
  return std::visit(
      vesk::Overloaded{
          [](const PresentRunError& e) { return "host loop failed: " + e.presenter_error; },
          [](const AppConfigError& e) { return "invalid app config: " + app_config_error_text(e); },
          [](const LaunchSpecError& e) { return launch_spec_error_text(e); },
          [](const SurfaceUnavailableError& e) {
            return fmt::format("{} surface is not available in this build; {}",
                               surface_kind_name(e.kind), e.hint);
          },
          [](const HostRunError& e) { return "host loop failed: " + e.message; },
      },
      error.kind);
}

}  // namespace vesk_app
