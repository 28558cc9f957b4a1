#pragma once
// A capture backend driven by the test: it queues the chunks the test gives, answers prepare and
// start as scripted and counts what the service asked of it. Single-threaded, like its owner.
#include <deque>
#include <optional>
#include <vector>

#include <cstdint>

#include "framework/audio/capture/capture_backend.h"

namespace murmel_app::testing {

struct CaptureCalls {
  std::vector<vesk_audio::CaptureConfig> prepares;
  int starts = 0;
  int stops = 0;
  int releases = 0;
};

class ScriptedCapture final : public vesk_audio::CaptureBackend {
 public:
  // Shared with the test, which keeps a pointer after handing the backend over.
  CaptureCalls calls;
  std::deque<vesk_audio::CaptureChunk> queue;
  std::optional<vesk_audio::CaptureError> prepare_error;
  std::optional<vesk_audio::CaptureError> start_error;  // other than the missing preparation
  bool prepared = false;
  bool active = false;
  std::uint8_t access = vesk_audio::kAccessUnknown;
  vesk_audio::InputLevel level;
  // Whether a stop queues the session's end marker, as a real pump does on its next drain.
  bool ends_sessions = true;

  void queue_samples(std::size_t count, float value = 0.25f) {
    vesk_audio::Block block;
    block.samples.assign(count, value);
    queue.emplace_back(std::move(block));
  }

  std::expected<std::vector<vesk_audio::CaptureDeviceInfo>, vesk_audio::CaptureError> capture_list_devices()
      const override {
    return std::vector<vesk_audio::CaptureDeviceInfo>{};
  }
  std::uint8_t capture_access_state() const override { return access; }
  void capture_set_access_state(std::uint8_t state) override { access = state; }
  std::expected<vesk_audio::PreparedCapture, vesk_audio::CaptureError> capture_prepare(
      const vesk_audio::CaptureConfig& config) override {
    calls.prepares.push_back(config);
    if (prepare_error) return std::unexpected(*prepare_error);
    prepared = true;
    return vesk_audio::PreparedCapture{{"test:mic", "Test microphone", true}, 16000, 16000, 1};
  }
  std::expected<std::uint32_t, vesk_audio::CaptureError> capture_start() override {
    ++calls.starts;
    if (!prepared) return std::unexpected(vesk_audio::CaptureError{vesk_audio::CaptureError::NotPrepared{}});
    if (start_error) return std::unexpected(*start_error);
    active = true;
    return 1u;
  }
  // Puts the backend in `status` as if the service had brought it there (or something else took it).
  void set_status(std::uint8_t status) {
    prepared = status != vesk_audio::kStatusClosed;
    active = status == vesk_audio::kStatusCapturing;
  }

  void capture_stop() override {
    ++calls.stops;
    if (active && ends_sessions) queue.emplace_back(vesk_audio::Ended{1, 0});
    active = false;
  }
  void capture_release() override {
    ++calls.releases;
    prepared = false;
    active = false;
  }
  std::uint8_t capture_status() const override {
    if (!prepared) return vesk_audio::kStatusClosed;
    return active ? vesk_audio::kStatusCapturing : vesk_audio::kStatusReady;
  }
  std::optional<vesk_audio::CaptureChunk> capture_next_chunk() override {
    std::optional<vesk_audio::CaptureChunk> chunk;
    if (queue.empty()) return chunk;
    chunk = std::move(queue.front());
    queue.pop_front();
    if (std::holds_alternative<vesk_audio::StreamFailed>(*chunk) ||
        std::holds_alternative<vesk_audio::AccessDenied>(*chunk)) {
      prepared = false;
      active = false;
    }
    return chunk;
  }
  vesk_audio::InputLevel capture_level() const override { return level; }
  vesk_audio::CaptureCounters capture_counters() const override { return {}; }
  void capture_set_waker(std::optional<vesk::Waker>) override {}
};

}  // namespace murmel_app::testing
