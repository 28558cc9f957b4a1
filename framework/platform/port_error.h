#pragma once
// The one error of every host port: which capability failed, and a fixed sentence saying how.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include <fmt/format.h>

#include "framework/json/error.h"

namespace vesk_platform {

// The byte value is the position; the names are snake_case and print alone.
enum class Capability : std::uint8_t {
  accessibility,
  app_control,
  ar,
  battery,
  biometrics,
  browser_document,
  camera,
  connectivity,
  consent,
  cursor,
  device_identity,
  display,
  document_edit,
  download,
  embed,
  face_mesh,
  file_picker,
  form_validate,
  geolocation,
  http,
  launch_at_login,
  legacy_import,
  links,
  local_play,
  location,
  notifications,
  permissions,
  power_mode,
  print,
  remote_push,
  review,
  screen_capture,
  screen_chrome,
  secure_random,
  sensors,
  share,
  speech,
  status_bar,
  step_counter,
  system_locale,
  text_input,
  thermal,
  update,
  wall_clock,
  web_install,
  xr,
  xr_actions,
  xr_hands,
  xr_runtime,
};

inline constexpr std::size_t kCapabilityCount = 49;

std::string_view to_string(Capability capability);

// Fields typed std::string_view hold texts fixed in the program (string literals), never owned ones.
struct PortError {
  struct Unavailable {
    bool operator==(const Unavailable&) const = default;
  };
  struct NeedsComponent {
    std::string_view what;
    bool operator==(const NeedsComponent&) const = default;
  };
  struct Unsupported {
    std::string_view what;
    bool operator==(const Unsupported&) const = default;
  };
  struct Denied {
    bool operator==(const Denied&) const = default;
  };
  struct Declined {
    std::string reason;
    bool operator==(const Declined&) const = default;
  };
  struct InvalidRequest {
    std::string detail;
    bool operator==(const InvalidRequest&) const = default;
  };
  struct UnknownId {
    std::uint64_t id = 0;
    bool operator==(const UnknownId&) const = default;
  };
  struct Malformed {
    std::string detail;
    bool operator==(const Malformed&) const = default;
  };
  struct UnknownValue {
    std::string_view kind;
    std::string value;
    bool operator==(const UnknownValue&) const = default;
  };
  struct MissingPlistKey {
    std::string_view key;
    bool operator==(const MissingPlistKey&) const = default;
  };
  struct OsCallFailed {
    std::string detail;
    bool operator==(const OsCallFailed&) const = default;
  };

  // The tag byte is the position.
  using Kind = std::variant<Unavailable, NeedsComponent, Unsupported, Denied, Declined, InvalidRequest, UnknownId,
                            Malformed, UnknownValue, MissingPlistKey, OsCallFailed>;

  PortError() = default;
  PortError(Capability capability, Kind kind);
  // Out of line: g++ 12 takes the variant of a PortError moved inline into a result for maybe
  // uninitialized, which -Werror turns into a failed build wherever a port returns one.
  PortError(const PortError& other);
  PortError(PortError&& other) noexcept;
  PortError& operator=(const PortError& other);
  PortError& operator=(PortError&& other) noexcept;
  ~PortError();

  Capability capability = Capability::accessibility;
  Kind kind;

  bool operator==(const PortError&) const = default;
  template <class K>
  bool is() const {
    return std::holds_alternative<K>(kind);
  }
};

// The sentence of the variant, e.g. "share: host sent unknown status `maybe`"; no full stop, no newline.
std::string to_string(const PortError& error);

// `Malformed` whose detail is the JSON reader's display text of `error`.
PortError malformed_message_from_json(Capability capability, vesk_json::JsonError error);
PortError malformed_message_from_str(Capability capability, std::string_view text);
// `Malformed` for `http`, the bytes taken as they are.
PortError malformed_http_message(std::string bytes);
// `UnknownValue` with the kind "status".
PortError port_error_unknown_status(Capability capability, std::string_view value);
// `OsCallFailed` for `launch_at_login`, whatever the text.
PortError os_call_failed(std::string text);

}  // namespace vesk_platform

template <>
struct fmt::formatter<vesk_platform::Capability> : fmt::formatter<std::string_view> {
  auto format(vesk_platform::Capability c, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(vesk_platform::to_string(c), ctx);
  }
};

template <>
struct fmt::formatter<vesk_platform::PortError> : fmt::formatter<std::string_view> {
  auto format(const vesk_platform::PortError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(vesk_platform::to_string(e), ctx);
  }
};
