#pragma once
// The microphone as the service holds it: the capture backend, prepared ahead of use so that a
// dictation starts at once, kept warm for a while after use and then closed.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/audio/capture/capture_backend.h"
#include "framework/base/clock.h"

namespace murmel_app {

// The stream the service asks for: 16 kHz mono in 20 ms blocks over a 2 s ring.
inline constexpr std::uint32_t MICROPHONE_RATE = 16000;
inline constexpr std::uint32_t MICROPHONE_BLOCK_FRAMES = 320;
inline constexpr std::uint32_t MICROPHONE_RING_MS = 2000;

struct MicrophoneOwner {
  std::optional<std::string> device;  // none: the system default
  std::chrono::steady_clock::time_point last_use;  // the last stop or prepare
  std::unique_ptr<vesk_audio::CaptureBackend> backend;
  std::chrono::milliseconds pre_roll{0};
  bool open = false;       // prepared and held
  bool capturing = false;  // streaming
  // A reroute or a stream failure came since the last preparation: the prepared stream may no
  // longer be the device that was prepared, so the fast start refuses it.
  bool changed_since_prepare = false;
};

// What a drain saw, in arrival order.
enum class PumpStatus : std::uint8_t { Stopped = 0, SilentStart = 1, Lost = 2 };

// The configuration every preparation uses.
vesk_audio::CaptureConfig microphone_config(const MicrophoneOwner& microphone);

// Opens the device (16 kHz mono, 320-frame blocks, a 2 s ring, the owner's pre-roll). A failure
// returns the backend's error and leaves the flags as they were.
std::expected<void, vesk_audio::CaptureError> prepare_microphone(MicrophoneOwner& microphone,
                                                                 std::chrono::steady_clock::time_point now);
// Discards what is queued and starts streaming, preparing first when nothing is prepared.
std::expected<void, vesk_audio::CaptureError> start_microphone(MicrophoneOwner& microphone,
                                                               std::chrono::steady_clock::time_point now);
// The fast start of a prepared, idle stream whose device is unchanged since its preparation;
// anything else is NotPrepared without asking the backend to start (the caller then prepares).
std::expected<void, vesk_audio::CaptureError> start_prepared_microphone(MicrophoneOwner& microphone);
// Appends what the backend captured to `sink`; the status codes in arrival order. A lost stream
// also clears `capturing`.
std::vector<PumpStatus> pump_microphone(MicrophoneOwner& microphone, std::vector<float>& sink);
void stop_microphone(MicrophoneOwner& microphone, std::chrono::steady_clock::time_point now);
void close_microphone(MicrophoneOwner& microphone);
// The last audio of a stopped stream: pumps into `sink` until a stopped code (or, with
// `end_on_loss`, a lost one) arrives or 300 ms have passed, pausing 3 ms between pumps through
// `pause`; every code seen, in order.
inline constexpr std::chrono::milliseconds MICROPHONE_DRAIN_LIMIT{300};
inline constexpr std::chrono::milliseconds MICROPHONE_DRAIN_PAUSE{3};
std::vector<PumpStatus> drain_microphone(MicrophoneOwner& microphone, std::vector<float>& sink, const vesk::Clock& clock,
                                         const std::function<void(std::chrono::milliseconds)>& pause, bool end_on_loss);
// last use + `warm` while open and not capturing.
std::optional<std::chrono::steady_clock::time_point> microphone_idle_deadline(const MicrophoneOwner& microphone,
                                                                              std::chrono::seconds warm);

}  // namespace murmel_app
