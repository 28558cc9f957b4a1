#pragma once
// The error of every failing capture operation, with the texts the service shows the user.
#include <string>
#include <string_view>
#include <variant>

#include <fmt/format.h>

#include "framework/audio/capture/device_id.h"

namespace vesk_audio {

struct CaptureError {
  struct Unavailable {
    bool operator==(const Unavailable&) const = default;
  };
  struct AccessDenied {
    bool operator==(const AccessDenied&) const = default;
  };
  struct NoDevice {
    bool operator==(const NoDevice&) const = default;
  };
  struct DeviceNotFound {
    CaptureDeviceId id;
    bool operator==(const DeviceNotFound&) const = default;
  };
  struct DeviceUnavailable {
    bool operator==(const DeviceUnavailable&) const = default;
  };
  struct DeviceBusy {
    bool operator==(const DeviceBusy&) const = default;
  };
  struct HostUnavailable {
    bool operator==(const HostUnavailable&) const = default;
  };
  struct Unsupported {
    std::string text;
    bool operator==(const Unsupported&) const = default;
  };
  struct InvalidConfig {
    std::string_view field;
    std::string_view reason;
    bool operator==(const InvalidConfig&) const = default;
  };
  struct NotPrepared {
    bool operator==(const NotPrepared&) const = default;
  };
  // `context` names the step ("open" or "map_error") for diagnostics; it is not displayed.
  struct Backend {
    std::string message;
    std::string_view context;
    bool operator==(const Backend&) const = default;
  };
  // The audio system is running but hung: `what` says so with the limit it had ("the audio system
  // did not answer within 2 s"). Neither a missing server nor a missing device, so the user is
  // sent neither to start it nor to pick another microphone.
  struct HostNotResponding {
    std::string what;
    bool operator==(const HostNotResponding&) const = default;
  };

  using Kind = std::variant<Unavailable, AccessDenied, NoDevice, DeviceNotFound, DeviceUnavailable, DeviceBusy,
                            HostUnavailable, Unsupported, InvalidConfig, NotPrepared, Backend, HostNotResponding>;
  Kind kind;

  // Out of line: g++ 12 reports a variant of strings moved through an inlined std::expected as
  // maybe uninitialised, at every caller.
  CaptureError(Kind k);  // NOLINT: every alternative converts
  CaptureError(const CaptureError& other);
  CaptureError(CaptureError&& other) noexcept;
  CaptureError& operator=(const CaptureError& other);
  CaptureError& operator=(CaptureError&& other) noexcept;
  ~CaptureError();

  template <class K>
  bool is() const {
    return std::holds_alternative<K>(kind);
  }
  bool operator==(const CaptureError&) const = default;

  static CaptureError invalid_config(std::string_view field, std::string_view reason) {
    return {InvalidConfig{field, reason}};
  }
  static CaptureError unsupported(std::string text) { return {Unsupported{std::move(text)}}; }
  static CaptureError backend(std::string message, std::string_view context) {
    return {Backend{std::move(message), context}};
  }
};

std::string to_string(const CaptureError& error);

}  // namespace vesk_audio

template <>
struct fmt::formatter<vesk_audio::CaptureError> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const vesk_audio::CaptureError& e, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(vesk_audio::to_string(e), ctx);
  }
};
