/*
 * Chooses the sample format of a stream and carries the stream through its life on the
 * connection's main loop. A caller first gets a format from float_format, then opens the core with
 * it, and uncorks it when data should flow. Requests are made under the connection's lock, while
 * the waiting is left to the connection, which the callbacks wake. The flags ready_, closing_ and
 * reported_end_ decide whether a state change is passed to the error callback.
 */
#include "framework/audio/pulse/pulse_stream.h"

#include <fmt/format.h>

namespace vesk_audio::pulse {

std::expected<StreamFormat, FacilityError> float_format(const StreamConfig& config, const pa_channel_map& device_map) {
  if (config.channels == 0) {
    return std::unexpected(FacilityError{FacilityErrorKind::InvalidInput, "channel count must be at least 1"});
  }
  if (config.sample_rate == 0) {
    return std::unexpected(FacilityError{FacilityErrorKind::InvalidInput, "sample rate must be at least 1 Hz"});
  }
  if (config.buffer_frames && *config.buffer_frames == 0) {
    return std::unexpected(FacilityError{FacilityErrorKind::InvalidInput, "buffer size must be greater than 0"});
  }
  // The cast to 8 bits wraps, turning 257 channels into 1, so the check below tests the count from
  // the config as well as the spec.
  pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, config.sample_rate, static_cast<std::uint8_t>(config.channels)};
  if (config.channels > PA_CHANNELS_MAX || !pa_sample_spec_valid(&spec)) {
    return std::unexpected(FacilityError{FacilityErrorKind::UnsupportedConfig,
                                         fmt::format("{} Hz with {} channels", config.sample_rate, config.channels)});
  }
  StreamFormat format{spec, {}};
  // With equal counts, channel k stays channel k; any other count makes the server remix, so a
  // default layout is used.
  if (pa_channel_map_valid(&device_map) != 0 && device_map.channels == spec.channels) {
    format.map = device_map;
    return format;
  }
  if (pa_channel_map_init_auto(&format.map, spec.channels, PA_CHANNEL_MAP_DEFAULT) == nullptr) {
    return std::unexpected(FacilityError{
        FacilityErrorKind::UnsupportedConfig,
        fmt::format("no channel layout for {} channels on a device with {}", config.channels, device_map.channels)});
  }
  return format;
}

PulseStreamCore::~PulseStreamCore() {
  // Null when open was never called or could not create the stream; there is nothing to take down
  // then.
  if (stream_ == nullptr) return;
  PulseConnection::Lock lock(*connection_);
  closing_ = true;
  // Callbacks are cleared before the disconnect, so the state change it causes does not come back
  // into an object being destroyed.
  pa_stream_set_state_callback(stream_, nullptr, nullptr);
  pa_stream_set_read_callback(stream_, nullptr, nullptr);
  pa_stream_set_write_callback(stream_, nullptr, nullptr);
  pa_stream_set_moved_callback(stream_, nullptr, nullptr);
  pa_stream_set_overflow_callback(stream_, nullptr, nullptr);
  pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
  pa_stream_disconnect(stream_);
  pa_stream_unref(stream_);
}

std::expected<void, FacilityError> PulseStreamCore::open(const char* name, const pa_sample_spec& spec,
                                                         const pa_channel_map& map,
                                                         const std::function<int(pa_stream*)>& attach) {
  {
    PulseConnection::Lock lock(*connection_);
    stream_ = pa_stream_new(connection_->context(), name, &spec, &map);
    if (stream_ == nullptr) return std::unexpected(connection_->last_error(FacilityErrorKind::Unclassified));
    // Set before connecting, so that no state change is missed by the wait below.
    pa_stream_set_state_callback(stream_, &PulseStreamCore::on_state, this);
    if (attach(stream_) < 0) return std::unexpected(connection_->last_error(FacilityErrorKind::DeviceNotAvailable));
  }
  pa_stream_state_t now = PA_STREAM_UNCONNECTED;
  const bool settled = connection_->wait_settled(state_changed_, [&] {
    now = pa_stream_get_state(stream_);
    // Failed and terminated also end the wait, so a refusal comes back at once instead of after
    // the time limit.
    return now != PA_STREAM_CREATING && now != PA_STREAM_UNCONNECTED;
  });
  if (!settled) return std::unexpected(connection_->not_answered());
  PulseConnection::Lock lock(*connection_);
  if (now != PA_STREAM_READY) return std::unexpected(connection_->last_error(FacilityErrorKind::DeviceNotAvailable));
  ready_ = true;
  return {};
}

std::expected<void, FacilityError> PulseStreamCore::uncork() {
  struct Uncork {
    Completion completion;
    bool success = false;
  } uncork;
  pa_operation* operation;
  {
    PulseConnection::Lock lock(*connection_);
    operation = pa_stream_cork(
        stream_, 0,
        [](pa_stream*, int success, void* data) {
          auto* u = static_cast<Uncork*>(data);
          // Stored before finish, since the waiting thread reads it once the completion is done.
          u->success = success != 0;
          u->completion.finish();
        },
        &uncork);
  }
  if (auto waited = connection_->await(operation, uncork.completion); !waited) return waited;
  PulseConnection::Lock lock(*connection_);
  if (!uncork.success) return std::unexpected(connection_->last_error(FacilityErrorKind::Unclassified));
  return {};
}

void PulseStreamCore::on_state(pa_stream* stream, void* data) {
  auto* self = static_cast<PulseStreamCore*>(data);
  // Comes before the checks because open waits for this while ready_ is still false.
  self->state_changed_.poke();
  // A failure during opening is left to open's return value, and a later end is reported a single
  // time.
  if (!self->ready_ || self->closing_ || self->reported_end_) return;
  const pa_stream_state_t state = pa_stream_get_state(stream);
  if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
    // A killed stream (its device unloaded, the server gone) is a fault; a refusal is a denial.
    self->reported_end_ = true;
    const int error = pa_context_errno(pa_stream_get_context(stream));
    const auto kind =
        error == PA_ERR_ACCESS ? FacilityErrorKind::PermissionDenied : FacilityErrorKind::DeviceNotAvailable;
    self->error_(FacilityError{kind, std::string(pa_strerror(error))});
  }
}

}  // namespace vesk_audio::pulse
