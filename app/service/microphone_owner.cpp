/*
 * Drives the capture backend through prepare, start, pump, stop and close, and keeps the owner's
 * flags in step with it. The backend queues audio and events together; pump_microphone is the one
 * place that reads them, and the start and drain functions build on it. A stream failure, refused
 * access or reroute seen there sets changed_since_prepare, which blocks the fast start until the
 * next successful preparation clears it.
 */
#include "app/service/microphone_owner.h"

#include <algorithm>

#include <type_traits>
#include <variant>

namespace murmel_app {

using vesk_audio::CaptureError;

vesk_audio::CaptureConfig microphone_config(const MicrophoneOwner& microphone) {
  vesk_audio::CaptureConfig config;
  if (microphone.device) config.device = vesk_audio::CaptureDeviceId{*microphone.device};
  config.sample_rate = MICROPHONE_RATE;
  config.block_frames = MICROPHONE_BLOCK_FRAMES;
  config.buffer_ms = MICROPHONE_RING_MS;
  // The cast is to an unsigned type, so the pre-roll must not be negative.
  config.pre_roll_ms = static_cast<std::uint32_t>(microphone.pre_roll.count());
  config.device_buffer_frames = std::nullopt;
  config.channel_mix = vesk_audio::ChannelMix::average();
  return config;
}

std::expected<void, CaptureError> prepare_microphone(MicrophoneOwner& microphone,
                                                     std::chrono::steady_clock::time_point now) {
  if (!microphone.backend) return std::unexpected(CaptureError{CaptureError::Unavailable{}});
  auto prepared = microphone.backend->capture_prepare(microphone_config(microphone));
  if (!prepared) return std::unexpected(std::move(prepared.error()));
  // The flags change only after the backend has accepted the configuration, so a failed attempt
  // does not hide an earlier reroute.
  microphone.open = true;
  microphone.changed_since_prepare = false;
  microphone.last_use = now;
  return {};
}

std::expected<void, CaptureError> start_microphone(MicrophoneOwner& microphone,
                                                   std::chrono::steady_clock::time_point now) {
  if (!microphone.backend) return std::unexpected(CaptureError{CaptureError::Unavailable{}});
  // Audio and events left in the queue are thrown away before the start, so that they are not
  // taken for part of the new recording.
  std::vector<float> discarded;
  (void)pump_microphone(microphone, discarded);
  auto started = microphone.backend->capture_start();
  // Only NotPrepared leads to a preparation and one second try; other errors go straight back to
  // the caller.
  if (!started && started.error().is<CaptureError::NotPrepared>()) {
    auto prepared = prepare_microphone(microphone, now);
    if (!prepared) return prepared;
    started = microphone.backend->capture_start();
  }
  if (!started) return std::unexpected(std::move(started.error()));
  microphone.capturing = true;
  return {};
}

std::expected<void, CaptureError> start_prepared_microphone(MicrophoneOwner& microphone) {
  const CaptureError not_prepared{CaptureError::NotPrepared{}};
  if (!microphone.backend) return std::unexpected(not_prepared);
  std::vector<float> discarded;
  bool lost = false;
  for (PumpStatus status : pump_microphone(microphone, discarded)) lost = lost || status == PumpStatus::Lost;
  // Stricter than the keyboard's fast start: a stream that is still draining is refused here.
  const bool idle = microphone.backend->capture_status() == vesk_audio::kStatusReady;
  // Access states are compared by order: kAccessDenied and the values above it count as denied.
  const bool denied = microphone.backend->capture_access_state() >= vesk_audio::kAccessDenied;
  if (lost || !microphone.open || !idle || microphone.changed_since_prepare || denied) {
    return std::unexpected(not_prepared);
  }
  auto started = microphone.backend->capture_start();
  if (!started) return std::unexpected(std::move(started.error()));
  microphone.capturing = true;
  return {};
}

std::vector<PumpStatus> pump_microphone(MicrophoneOwner& microphone, std::vector<float>& sink) {
  std::vector<PumpStatus> codes;
  if (!microphone.backend) return codes;
  // Reads until the queue is empty. Samples and codes go to separate lists, so the caller cannot
  // tell at which sample an event came.
  while (auto chunk = microphone.backend->capture_next_chunk()) {
    std::visit(
        [&](auto& c) {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, vesk_audio::Block>) {
            sink.insert(sink.end(), c.samples.begin(), c.samples.end());
          } else if constexpr (std::is_same_v<C, vesk_audio::Ended>) {
            codes.push_back(PumpStatus::Stopped);
          } else if constexpr (std::is_same_v<C, vesk_audio::SilentStart>) {
            codes.push_back(PumpStatus::SilentStart);
          } else if constexpr (std::is_same_v<C, vesk_audio::StreamFailed> ||
                               std::is_same_v<C, vesk_audio::AccessDenied>) {
            microphone.capturing = false;
            microphone.changed_since_prepare = true;
            codes.push_back(PumpStatus::Lost);
          } else if constexpr (std::is_same_v<C, vesk_audio::Rerouted>) {
            // A reroute adds no code and leaves capturing set: the running recording goes on, and
            // only the next fast start is affected.
            microphone.changed_since_prepare = true;
          }
        },
        *chunk);
  }
  return codes;
}

// Audio captured before the stop can still be queued; drain_microphone collects it, so that has to
// happen before close_microphone releases the device.
void stop_microphone(MicrophoneOwner& microphone, std::chrono::steady_clock::time_point now) {
  if (microphone.backend) microphone.backend->capture_stop();
  microphone.capturing = false;
  microphone.last_use = now;
}

void close_microphone(MicrophoneOwner& microphone) {
  if (microphone.backend) microphone.backend->capture_release();
  microphone.open = false;
  microphone.capturing = false;
}

std::optional<std::chrono::steady_clock::time_point> microphone_idle_deadline(const MicrophoneOwner& microphone,
                                                                              std::chrono::seconds warm) {
  if (!microphone.open || microphone.capturing) return std::nullopt;
  // Last used at second 100 with 30 s of warmth, the microphone is due to close at 130. While it
  // captures there is no deadline.
  return microphone.last_use + warm;
}

std::vector<PumpStatus> drain_microphone(MicrophoneOwner& microphone, std::vector<float>& sink, const vesk::Clock& clock,
                                         const std::function<void(std::chrono::milliseconds)>& pause, bool end_on_loss) {
  std::vector<PumpStatus> codes;
  const auto limit = clock.now() + MICROPHONE_DRAIN_LIMIT;
  for (;;) {
    const std::vector<PumpStatus> seen = pump_microphone(microphone, sink);
    codes.insert(codes.end(), seen.begin(), seen.end());
    const auto has = [&](PumpStatus code) { return std::find(seen.begin(), seen.end(), code) != seen.end(); };
    // Without end_on_loss a lost stream does not end the wait, which then lasts until a stopped
    // code or the limit.
    if (has(PumpStatus::Stopped) || (end_on_loss && has(PumpStatus::Lost))) break;
    // Checked after the pump, so the queue is read at least once, and once more after the last
    // pause. Without a stopped code, pauses of 3 ms allow about 100 rounds within the 300 ms.
    if (clock.now() >= limit) break;
    pause(MICROPHONE_DRAIN_PAUSE);
  }
  return codes;
}

}  // namespace murmel_app
