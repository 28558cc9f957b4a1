#include "framework/platform/linux/sink_volume_control.h"

#include <cmath>
#include <mutex>
#include <string>

#include "framework/audio/pulse/pulse_connection.h"
#include "framework/base/saturating.h"

namespace vesk_platform {
namespace {

using vesk_audio::FacilityError;
using vesk_audio::pulse::Completion;
using vesk_audio::pulse::LazyPulseConnection;
using vesk_audio::pulse::PulseConnection;

pa_volume_t to_pulse_volume(float volume) {
  const double scaled = std::round(static_cast<double>(volume) * PA_VOLUME_NORM);
  if (!(scaled > 0.0)) return PA_VOLUME_MUTED;
  return std::min<pa_volume_t>(vesk::saturating_cast<pa_volume_t>(scaled), PA_VOLUME_MAX);
}

float from_pulse_volume(pa_volume_t volume) {
  return static_cast<float>(static_cast<double>(volume) / PA_VOLUME_NORM);
}

struct SinkState {
  pa_cvolume volume{};
  bool muted = false;
};

class SinkVolumeControl final : public VolumeControl {
 public:
  explicit SinkVolumeControl(std::chrono::milliseconds limit) : connection_("Murmel", limit) {}

  std::expected<AudioTarget, SystemAudioError> default_output() override {
    auto opened = connection_.get();
    if (!opened) return std::unexpected(SystemAudioError{SystemAudioError::NoDefaultOutput{}});
    const std::shared_ptr<PulseConnection>& connection = *opened;
    struct Info {
      Completion completion;
      std::string name;
    } info;
    pa_operation* operation;
    {
      PulseConnection::Lock lock(*connection);
      operation = pa_context_get_server_info(
          connection->context(),
          [](pa_context*, const pa_server_info* i, void* data) {
            auto* out = static_cast<Info*>(data);
            if (i != nullptr && i->default_sink_name != nullptr) out->name = i->default_sink_name;
            out->completion.finish();
          },
          &info);
    }
    if (!connection->await(operation, info.completion) || info.name.empty()) {
      return std::unexpected(SystemAudioError{SystemAudioError::NoDefaultOutput{}});
    }
    return AudioTarget{std::string(kSinkTargetPrefix) + info.name, AudioTargetKind::OutputDevice, std::nullopt};
  }

  std::expected<AudioLevel, SystemAudioError> read_level(const AudioTarget& target) override {
    auto state = query(target, AudioOperation::ReadVolume);
    if (!state) return std::unexpected(state.error());
    AudioLevel level{{}, state->muted};
    for (std::uint8_t i = 0; i < state->volume.channels; ++i) level.volumes.push_back(from_pulse_volume(state->volume.values[i]));
    return level;
  }

  std::expected<OutputControls, SystemAudioError> controls(const AudioTarget& target) override {
    auto state = query(target, AudioOperation::ReadVolume);
    if (!state) return std::unexpected(state.error());
    // Every sink has a volume per channel (in software when the hardware has none) and a mute.
    return OutputControls{state->volume.channels, true};
  }

  std::expected<void, SystemAudioError> set_volumes(const AudioTarget& target, std::span<const float> volumes) override {
    if (volumes.size() > PA_CHANNELS_MAX) {
      return std::unexpected(
          SystemAudioError{SystemAudioError::AudioControl{target.id, "the output device's channel layout changed"}});
    }
    pa_cvolume volume{};
    volume.channels = static_cast<std::uint8_t>(volumes.size());
    for (std::size_t i = 0; i < volumes.size(); ++i) volume.values[i] = to_pulse_volume(volumes[i]);
    return request(target, AudioOperation::SetVolume, [&](pa_context* context, const char* sink, auto done, void* data) {
      return pa_context_set_sink_volume_by_name(context, sink, &volume, done, data);
    });
  }

  std::expected<void, SystemAudioError> set_mute(const AudioTarget& target, bool muted) override {
    return request(target, AudioOperation::SetMute, [&](pa_context* context, const char* sink, auto done, void* data) {
      return pa_context_set_sink_mute_by_name(context, sink, muted ? 1 : 0, done, data);
    });
  }

 private:
  static std::optional<std::string> sink_name(const AudioTarget& target) {
    if (!target.id.starts_with(kSinkTargetPrefix) || target.id.size() == kSinkTargetPrefix.size()) return std::nullopt;
    return target.id.substr(kSinkTargetPrefix.size());
  }

  // The sink's absence is TargetGone; every other failure names the operation with the server's text.
  static SystemAudioError failure(const AudioTarget& target, AudioOperation operation, int error) {
    if (error == PA_ERR_NOENTITY) return {SystemAudioError::TargetGone{target.id}};
    return operation_failed(target.id, operation, pa_strerror(error));
  }

  struct Sink {
    std::string name;
    std::shared_ptr<PulseConnection> connection;
  };
  // The sink a target names, with a live connection to ask about it.
  std::expected<Sink, SystemAudioError> reach(const AudioTarget& target, AudioOperation operation) const {
    auto name = sink_name(target);
    if (!name) return std::unexpected(SystemAudioError{SystemAudioError::TargetGone{target.id}});
    auto connection = connection_.get();
    if (!connection) return std::unexpected(operation_failed(target.id, operation, facility_error_text(connection.error())));
    return Sink{std::move(*name), std::move(*connection)};
  }

  std::expected<SinkState, SystemAudioError> query(const AudioTarget& target, AudioOperation operation) const {
    auto sink = reach(target, operation);
    if (!sink) return std::unexpected(sink.error());
    const std::shared_ptr<PulseConnection>& connection = sink->connection;
    struct Query {
      Completion completion;
      std::optional<SinkState> state;
      bool failed = false;
    } query;
    pa_operation* pending;
    {
      PulseConnection::Lock lock(*connection);
      pending = pa_context_get_sink_info_by_name(
          connection->context(), sink->name.c_str(),
          [](pa_context*, const pa_sink_info* info, int eol, void* data) {
            auto* q = static_cast<Query*>(data);
            if (eol == 0 && info != nullptr) {
              q->state = SinkState{info->volume, info->mute != 0};
              return;
            }
            q->failed = eol < 0;
            q->completion.finish();
          },
          &query);
    }
    if (auto waited = connection->await(pending, query.completion); !waited) {
      return std::unexpected(operation_failed(target.id, operation, facility_error_text(waited.error())));
    }
    PulseConnection::Lock lock(*connection);
    if (query.failed || !query.state) return std::unexpected(failure(target, operation, pa_context_errno(connection->context())));
    return *query.state;
  }

  template <class Start>
  std::expected<void, SystemAudioError> request(const AudioTarget& target, AudioOperation operation, Start start) const {
    auto sink = reach(target, operation);
    if (!sink) return std::unexpected(sink.error());
    const std::shared_ptr<PulseConnection>& connection = sink->connection;
    struct Outcome {
      Completion completion;
      bool success = false;
    } outcome;
    pa_context_success_cb_t done = [](pa_context*, int success, void* data) {
      auto* o = static_cast<Outcome*>(data);
      o->success = success != 0;
      o->completion.finish();
    };
    pa_operation* pending;
    {
      PulseConnection::Lock lock(*connection);
      pending = start(connection->context(), sink->name.c_str(), done, &outcome);
    }
    if (auto waited = connection->await(pending, outcome.completion); !waited) {
      return std::unexpected(operation_failed(target.id, operation, facility_error_text(waited.error())));
    }
    if (outcome.success) return {};
    PulseConnection::Lock lock(*connection);
    return std::unexpected(failure(target, operation, pa_context_errno(connection->context())));
  }

  LazyPulseConnection connection_;
};

}  // namespace

std::shared_ptr<VolumeControl> make_sink_volume_control(std::chrono::milliseconds request_limit) {
  return std::make_shared<SinkVolumeControl>(request_limit);
}

std::shared_ptr<VolumeControl> system_volume_control() {
  static std::once_flag once;
  static std::shared_ptr<VolumeControl> control;
  std::call_once(once, [] { control = make_sink_volume_control(); });
  return control;
}

std::shared_ptr<DuckTable> system_duck_table() { return process_duck_table(system_volume_control); }

std::unique_ptr<AudioDucker> make_system_ducker(std::optional<std::filesystem::path> journal) {
  return make_audio_ducker(system_duck_table(), std::move(journal));
}

}  // namespace vesk_platform
