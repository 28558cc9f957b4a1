#include "app/service/microphone_owner.h"

// Filled by the microphone owner's own change.
namespace murmel_app {

std::expected<void, vesk_audio::CaptureError> prepare_microphone(MicrophoneOwner&, std::chrono::steady_clock::time_point) {
  return {};
}
std::expected<void, vesk_audio::CaptureError> start_microphone(MicrophoneOwner&, std::chrono::steady_clock::time_point) {
  return {};
}
std::vector<PumpStatus> pump_microphone(MicrophoneOwner&, std::vector<float>&) { return {}; }
void stop_microphone(MicrophoneOwner&, std::chrono::steady_clock::time_point) {}
void close_microphone(MicrophoneOwner&) {}
std::optional<std::chrono::steady_clock::time_point> microphone_idle_deadline(const MicrophoneOwner&, std::chrono::seconds) {
  return std::nullopt;
}

}  // namespace murmel_app
