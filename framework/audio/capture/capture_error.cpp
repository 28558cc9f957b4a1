/*
 * Turns a capture failure into one line of text by visiting the variant that holds its kind. The
 * fmt formatter goes through the same function, so logged and displayed texts agree. Alternatives
 * without data map to fixed sentences, while the others splice in their stored text.
 */
#include "framework/audio/capture/capture_error.h"

namespace vesk_audio {

CaptureError::CaptureError(Kind k) : kind(std::move(k)) {}
CaptureError::CaptureError(const CaptureError& other) = default;
CaptureError::CaptureError(CaptureError&& other) noexcept = default;
CaptureError& CaptureError::operator=(const CaptureError& other) = default;
CaptureError& CaptureError::operator=(CaptureError&& other) noexcept = default;
CaptureError::~CaptureError() = default;

std::string to_string(const CaptureError& error) {
  using E = CaptureError;
  // One overload stands for each alternative and there is no generic fallback, so an alternative
  // added to the variant does not compile until it gets a text here.
  struct Visitor {
    std::string operator()(const E::Unavailable&) const {
      return "microphone capture is unavailable on this build; enable vesk-audio's `device` feature or use a host "
             "capture backend";
    }
    std::string operator()(const E::AccessDenied&) const {
      return "microphone access is denied; grant it in the system privacy settings, then prepare again";
    }
    std::string operator()(const E::NoDevice&) const { return "no input device is connected"; }
    std::string operator()(const E::DeviceNotFound& e) const {
      return fmt::format("input device {} is not connected; list devices and pick another", debug_form(e.id));
    }
    std::string operator()(const E::DeviceUnavailable&) const {
      return "the input device is disconnected or unavailable; reconnect it or pick another";
    }
    std::string operator()(const E::DeviceBusy&) const {
      return "the input device is in exclusive use by another application; retry shortly";
    }
    std::string operator()(const E::HostUnavailable&) const {
      return "the audio system is not running; start it (for example PipeWire) and retry";
    }
    std::string operator()(const E::Unsupported& e) const {
      return "the input device does not support this stream: " + e.text;
    }
    // The reason has to read as a predicate after the field name: "pre_roll_ms" with its reason
    // gives "capture config `pre_roll_ms` must be at most half of buffer_ms".
    std::string operator()(const E::InvalidConfig& e) const {
      return fmt::format("capture config `{}` {}", e.field, e.reason);
    }
    std::string operator()(const E::NotPrepared&) const { return "no capture stream is open; call prepare before start"; }
    std::string operator()(const E::Backend& e) const { return "audio backend: " + e.message; }
    // The stored text must be a clause without a final full stop, because the advice is joined to
    // it with a semicolon.
    std::string operator()(const E::HostNotResponding& e) const {
      return e.what + "; retry, or restart it (for example PipeWire)";
    }
  };
  return std::visit(Visitor{}, error.kind);
}

}  // namespace vesk_audio
