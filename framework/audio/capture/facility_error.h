#pragma once
// The audio device facility's error: a kind and an optional message of its own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesk_audio {

enum class FacilityErrorKind : std::uint8_t {
  DeviceBusy,
  DeviceNotAvailable,
  HostUnavailable,
  HostNotResponding,  // the audio host is there but did not answer within its time limit
  PermissionDenied,
  InvalidInput,
  UnsupportedConfig,
  UnsupportedOperation,
  RouteChanged,
  RealtimeDenied,  // real-time scheduling refused for the audio thread
  ResourceLimit,
  StreamInvalidated,
  Xrun,  // buffer underrun or overrun
  Unclassified,
  Other,
};

struct FacilityError {
  FacilityErrorKind kind = FacilityErrorKind::Other;
  std::optional<std::string> message;
  bool operator==(const FacilityError&) const = default;
};

// The kind's description, shown when the error has no message of its own.
std::string_view describe(FacilityErrorKind kind);

// The message when there is one, else the kind's description.
std::string facility_error_text(const FacilityError& error);

}  // namespace vesk_audio
