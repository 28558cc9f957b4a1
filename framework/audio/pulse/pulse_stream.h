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
  std::expected<void, FacilityError> open(const char* name, const pa_sample_spec& spec, const pa_channel_map& map,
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

// What a float stream is opened with: its sample spec and the order of its channels.
struct StreamFormat {
  pa_sample_spec spec;
  pa_channel_map map;
};

// The format for a stream on a device whose channels are laid out as `device_map`, or the
// facility's refusal of the rate and channel count. A stream with the device's channel count
// takes the device's own layout, so that the server hands channel k of the device to channel k
// of the stream unmixed; the server's default layout for that count orders 4 and 6 channels
// otherwise than most devices do and has none for 7 or 8. A stream of another count takes the
// default layout for it, and fails when there is none.
std::expected<StreamFormat, FacilityError> float_format(const StreamConfig& config, const pa_channel_map& device_map);

}  // namespace vesk_audio::pulse
