#pragma once
// What capture and playback streams on the sound server share: creating and connecting the
// stream under the main loop's lock, waiting until it is ready, uncorking it, reporting its end
// as a fault once, and taking it down so that no callback runs afterwards.
#include <pulse/pulseaudio.h>

#include <expected>
#include <functional>
#include <memory>

#include "framework/audio/device/facility.h"
#include "framework/audio/pulse/pulse_connection.h"

namespace vesk_audio::pulse {

class PulseStreamCore {
 public:
  PulseStreamCore(std::shared_ptr<PulseConnection> connection, StreamErrorCallback error)
      : connection_(std::move(connection)), error_(std::move(error)) {}
  // Clears every callback and disconnects under the lock: none runs once this returns.
  ~PulseStreamCore();
  PulseStreamCore(const PulseStreamCore&) = delete;
  PulseStreamCore& operator=(const PulseStreamCore&) = delete;

  // Creates the stream; `attach` (under the lock) sets the direction's own callbacks and
  // connects it, returning libpulse's result. Then waits, within the connection's limit, until
  // the stream is ready.
  std::expected<void, FacilityError> open(const char* name, const pa_sample_spec& spec,
                                          const std::function<int(pa_stream*)>& attach);
  // Starts a stream opened corked.
  std::expected<void, FacilityError> uncork();

  const PulseConnection& connection() const { return *connection_; }
  // On the main loop's thread, with its lock held.
  void report(FacilityError error) { error_(std::move(error)); }

 private:
  static void on_state(pa_stream* stream, void* data);

  std::shared_ptr<PulseConnection> connection_;
  StreamErrorCallback error_;
  pa_stream* stream_ = nullptr;
  Completion state_changed_;
  bool ready_ = false;
  bool closing_ = false;
  bool reported_end_ = false;
};

// A sample spec for float streams, or the facility's refusal of the rate and channel count.
std::expected<pa_sample_spec, FacilityError> float_spec(const StreamConfig& config);

}  // namespace vesk_audio::pulse
