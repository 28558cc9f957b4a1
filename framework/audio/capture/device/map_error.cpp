/*
 * Translates a facility error by its kind: busy, unavailable and denied errors drop any message
 * they carry, while unsupported, unanswered and remaining kinds pass it on.
 */
#include "framework/audio/capture/device/map_error.h"

namespace vesk_audio {

CaptureError map_error(const FacilityError& error) {
  using K = FacilityErrorKind;
  switch (error.kind) {
    case K::DeviceBusy: return {CaptureError::DeviceBusy{}};
    case K::DeviceNotAvailable: return {CaptureError::DeviceUnavailable{}};
    case K::HostUnavailable: return {CaptureError::HostUnavailable{}};
    case K::HostNotResponding:
      return {CaptureError::HostNotResponding{error.message.value_or("the audio system did not answer in time")}};
    case K::PermissionDenied: return {CaptureError::AccessDenied{}};
    case K::InvalidInput:
    case K::UnsupportedConfig:
    case K::UnsupportedOperation: return CaptureError::unsupported(facility_error_text(error));
    // Kinds without a case above, such as Xrun or RouteChanged, end here with their message or,
    // lacking one, the kind's description.
    default: return CaptureError::backend(facility_error_text(error), "map_error");
  }
}

}  // namespace vesk_audio
