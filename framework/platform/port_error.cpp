#include "framework/platform/port_error.h"

#include <array>
#include <utility>

#include "framework/base/overloaded.h"

namespace vesk_platform {

std::string_view to_string(Capability capability) {
  static constexpr std::array<std::string_view, kCapabilityCount> names = {
      "accessibility", "app_control",   "ar",            "battery",      "biometrics",    "browser_document",
      "camera",        "connectivity",  "consent",       "cursor",       "device_identity", "display",
      "document_edit", "download",      "embed",         "face_mesh",    "file_picker",   "form_validate",
      "geolocation",   "http",          "launch_at_login", "legacy_import", "links",       "local_play",
      "location",      "notifications", "permissions",   "power_mode",   "print",         "remote_push",
      "review",        "screen_capture", "screen_chrome", "secure_random", "sensors",     "share",
      "speech",        "status_bar",    "step_counter",  "system_locale", "text_input",   "thermal",
      "update",        "wall_clock",    "web_install",   "xr",           "xr_actions",    "xr_hands",
      "xr_runtime"};
  return names.at(static_cast<std::size_t>(capability));
}

PortError::PortError(Capability capability, Kind kind) : capability(capability), kind(std::move(kind)) {}
PortError::PortError(const PortError& other) = default;
PortError::PortError(PortError&& other) noexcept = default;
PortError& PortError::operator=(const PortError& other) = default;
PortError& PortError::operator=(PortError&& other) noexcept = default;
PortError::~PortError() = default;

std::string to_string(const PortError& error) {
  using E = PortError;
  const std::string_view c = to_string(error.capability);
  return std::visit(
      vesk::Overloaded{
          [&](const E::Unavailable&) {
            return fmt::format("{} is not available on this host; install a host adapter that implements it", c);
          },
          [&](const E::NeedsComponent& e) { return fmt::format("{} needs {}; install it on this host", c, e.what); },
          [&](const E::Unsupported& e) { return fmt::format("{}: {} is not supported by this adapter", c, e.what); },
          [&](const E::Denied&) { return fmt::format("{} was denied by the user or the OS", c); },
          [&](const E::Declined& e) { return fmt::format("{} was declined: {}", c, e.reason); },
          [&](const E::InvalidRequest& e) { return fmt::format("{}: invalid request: {}", c, e.detail); },
          [&](const E::UnknownId& e) { return fmt::format("{}: no pending item has id {}", c, e.id); },
          [&](const E::Malformed& e) { return fmt::format("{}: malformed host message: {}", c, e.detail); },
          [&](const E::UnknownValue& e) { return fmt::format("{}: host sent unknown {} `{}`", c, e.kind, e.value); },
          [&](const E::MissingPlistKey& e) {
            return fmt::format("{}: the app's Info.plist has no {}; add it before requesting", c, e.key);
          },
          [&](const E::OsCallFailed& e) { return fmt::format("{}: OS call failed: {}", c, e.detail); },
      },
      error.kind);
}

PortError malformed_message_from_json(Capability capability, vesk_json::JsonError error) {
  return PortError{capability, PortError::Malformed{vesk_json::to_string(error)}};
}

PortError malformed_message_from_str(Capability capability, std::string_view text) {
  return PortError{capability, PortError::Malformed{std::string(text)}};
}

PortError malformed_http_message(std::string bytes) {
  return PortError{Capability::http, PortError::Malformed{std::move(bytes)}};
}

PortError port_error_unknown_status(Capability capability, std::string_view value) {
  return PortError{capability, PortError::UnknownValue{"status", std::string(value)}};
}

PortError os_call_failed(std::string text) {
  return PortError{Capability::launch_at_login, PortError::OsCallFailed{std::move(text)}};
}

}  // namespace vesk_platform
