/*
 * Turns a facility error into text: its own message when it has one, otherwise a fixed sentence
 * chosen by kind.
 */
#include "framework/audio/capture/facility_error.h"

namespace vesk_audio {

// The views point at string literals, so they stay valid for the whole run and callers may keep
// them.
std::string_view describe(FacilityErrorKind kind) {
  using K = FacilityErrorKind;
  switch (kind) {
    case K::DeviceBusy: return "The device is in use by another application.";
    case K::DeviceNotAvailable: return "The requested device is no longer available.";
    case K::HostUnavailable: return "The audio host is not available.";
    case K::HostNotResponding: return "The audio host did not answer in time.";
    case K::PermissionDenied: return "Permission to use the audio device was denied.";
    case K::RouteChanged:
      return "The audio route changed. The stream was automatically rerouted to a different device.";
    case K::InvalidInput: return "Invalid input or argument.";
    case K::RealtimeDenied:
      return "Real-time scheduling was refused for the audio thread. Audio may be subject to increased latency or "
             "glitches under load.";
    case K::ResourceLimit: return "An OS resource limit was reached. Freeing resources and retrying may succeed.";
    case K::StreamInvalidated: return "The stream configuration is no longer valid and must be rebuilt.";
    case K::UnsupportedConfig: return "The requested stream configuration is not supported by the device.";
    case K::UnsupportedOperation: return "The requested operation is not supported.";
    case K::Xrun: return "A buffer underrun or overrun occurred.";
    case K::Unclassified: return "The audio backend returned an unclassified error.";
    // Leaves the switch for the general sentence below, which also serves a value outside the
    // enumerators. With no default label, a compiler that checks switches over enums can point out
    // a newly added kind that has no text.
    case K::Other: break;
  }
  return "An error occurred.";
}

std::string facility_error_text(const FacilityError& error) {
  // Tests whether a message is present, not what it holds, so an empty message is returned as it
  // is and the description is not used.
  if (error.message) return *error.message;
  return std::string(describe(error.kind));
}

}  // namespace vesk_audio
