#include "framework/audio/pulse/pulse_host.h"

#include <fmt/format.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/audio/pulse/pulse_connection.h"

namespace vesk_audio::pulse {
namespace {

struct DeviceRecord {
  std::string name;
  std::string description;
  bool input = false;  // a source that is not a sink's monitor
  std::uint32_t rate = 0;
  std::uint16_t channels = 0;
};

class PulseInputStream : public InputStream {
 public:
  PulseInputStream(std::shared_ptr<PulseConnection> connection, InputDataCallback data, StreamErrorCallback error)
      : connection_(std::move(connection)), data_(std::move(data)), error_(std::move(error)) {}

  ~PulseInputStream() override {
    if (stream_ == nullptr) return;
    {
      PulseConnection::Lock lock(*connection_);
      closing_ = true;
      pa_stream_set_state_callback(stream_, nullptr, nullptr);
      pa_stream_set_read_callback(stream_, nullptr, nullptr);
      pa_stream_set_moved_callback(stream_, nullptr, nullptr);
      pa_stream_set_overflow_callback(stream_, nullptr, nullptr);
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
    }
    stream_ = nullptr;
  }

  std::expected<void, FacilityError> connect(const std::string& source, const StreamConfig& config, bool dont_move) {
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, config.sample_rate, static_cast<std::uint8_t>(config.channels)};
    if (!pa_sample_spec_valid(&spec)) {
      return std::unexpected(FacilityError{FacilityErrorKind::UnsupportedConfig,
                                           fmt::format("{} Hz with {} channels", config.sample_rate, config.channels)});
    }
    pa_channel_map map;
    pa_channel_map_init_auto(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);
    // About 10 ms per read unless a buffer size was asked for.
    const std::uint32_t frames = config.buffer_frames.value_or(std::max<std::uint32_t>(1, config.sample_rate / 100));
    pa_buffer_attr attr;
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(-1);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = frames * static_cast<std::uint32_t>(pa_frame_size(&spec));
    // A configured microphone must never be swapped for another one behind the user's back.
    auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED | (dont_move ? PA_STREAM_DONT_MOVE : 0));
    {
      PulseConnection::Lock lock(*connection_);
      stream_ = pa_stream_new(connection_->context(), "Microphone", &spec, &map);
      if (stream_ == nullptr) return std::unexpected(connection_->last_error(FacilityErrorKind::Unclassified));
      pa_stream_set_state_callback(stream_, &PulseInputStream::on_state, this);
      pa_stream_set_read_callback(stream_, &PulseInputStream::on_read, this);
      pa_stream_set_moved_callback(stream_, &PulseInputStream::on_moved, this);
      pa_stream_set_overflow_callback(stream_, &PulseInputStream::on_overflow, this);
      if (pa_stream_connect_record(stream_, source.c_str(), &attr, flags) < 0) {
        return std::unexpected(connection_->last_error(FacilityErrorKind::DeviceNotAvailable));
      }
    }
    pa_stream_state_t now = PA_STREAM_UNCONNECTED;
    const bool settled = connection_->wait_settled(state_changed_, [&] {
      now = pa_stream_get_state(stream_);
      return now != PA_STREAM_CREATING && now != PA_STREAM_UNCONNECTED;
    });
    if (!settled) return std::unexpected(timed_out("the stream set-up"));
    if (now != PA_STREAM_READY) {
      PulseConnection::Lock lock(*connection_);
      return std::unexpected(connection_->last_error(FacilityErrorKind::DeviceNotAvailable));
    }
    PulseConnection::Lock lock(*connection_);
    ready_ = true;
    return {};
  }

  std::expected<void, FacilityError> play() override {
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

 private:
  // All callbacks run on the main loop's thread with its lock held.
  static void on_state(pa_stream* stream, void* data) {
    auto* self = static_cast<PulseInputStream*>(data);
    self->state_changed_.poke();
    if (!self->ready_ || self->closing_ || self->reported_end_) return;
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
      // A killed stream (its source unloaded, the server gone) is a fault; a refusal is a denial.
      self->reported_end_ = true;
      const int error = pa_context_errno(pa_stream_get_context(stream));
      const auto kind =
          error == PA_ERR_ACCESS ? FacilityErrorKind::PermissionDenied : FacilityErrorKind::DeviceNotAvailable;
      self->error_(FacilityError{kind, std::string(pa_strerror(error))});
    }
  }
  static void on_read(pa_stream* stream, std::size_t, void* data) {
    auto* self = static_cast<PulseInputStream*>(data);
    const void* bytes = nullptr;
    std::size_t size = 0;
    while (pa_stream_readable_size(stream) > 0) {
      if (pa_stream_peek(stream, &bytes, &size) < 0 || size == 0) return;
      // A hole (no data, a length) is audio the server never had: nothing to hand on.
      if (bytes != nullptr) self->data_(InputBuffer{bytes, size / sizeof(float)});
      pa_stream_drop(stream);
    }
  }
  static void on_moved(pa_stream*, void* data) {
    static_cast<PulseInputStream*>(data)->error_(FacilityError{FacilityErrorKind::RouteChanged, std::nullopt});
  }
  static void on_overflow(pa_stream*, void* data) {
    static_cast<PulseInputStream*>(data)->error_(FacilityError{FacilityErrorKind::Xrun, std::nullopt});
  }

  std::shared_ptr<PulseConnection> connection_;
  InputDataCallback data_;
  StreamErrorCallback error_;
  pa_stream* stream_ = nullptr;
  Completion state_changed_;
  bool ready_ = false;
  bool closing_ = false;
  bool reported_end_ = false;
};

class PulseDevice : public AudioDevice {
 public:
  PulseDevice(std::shared_ptr<PulseConnection> connection, DeviceRecord record, bool is_default)
      : connection_(std::move(connection)), record_(std::move(record)), is_default_(is_default) {}

  std::expected<std::string, FacilityError> identifier() const override { return record_.name; }
  std::expected<std::string, FacilityError> name() const override {
    if (record_.description.empty()) return std::unexpected(FacilityError{FacilityErrorKind::Other, std::nullopt});
    return record_.description;
  }
  bool supports_input() const override { return record_.input; }
  std::expected<InputConfig, FacilityError> default_input_config() const override {
    if (!record_.input) {
      return std::unexpected(
          FacilityError{FacilityErrorKind::UnsupportedConfig, fmt::format("{} offers no input", record_.name)});
    }
    // The server converts to float from the microphone's own format.
    return InputConfig{record_.rate, record_.channels, SampleFormat::F32, std::nullopt};
  }
  std::expected<std::unique_ptr<InputStream>, FacilityError> build_input_stream(const StreamConfig& config,
                                                                               SampleFormat format,
                                                                               InputDataCallback data,
                                                                               StreamErrorCallback error) override {
    if (format != SampleFormat::F32) {
      return std::unexpected(FacilityError{FacilityErrorKind::UnsupportedConfig,
                                           fmt::format("sample format {}", sample_format_name(format))});
    }
    if (config.channels == 0) {
      return std::unexpected(FacilityError{FacilityErrorKind::InvalidInput, "channel count must be at least 1"});
    }
    if (config.sample_rate == 0) {
      return std::unexpected(FacilityError{FacilityErrorKind::InvalidInput, "sample rate must be at least 1 Hz"});
    }
    if (config.buffer_frames && *config.buffer_frames == 0) {
      return std::unexpected(FacilityError{FacilityErrorKind::InvalidInput, "buffer size must be greater than 0"});
    }
    auto stream = std::make_unique<PulseInputStream>(connection_, std::move(data), std::move(error));
    // Only the default device may follow the server to another source.
    if (auto connected = stream->connect(record_.name, config, !is_default_); !connected) {
      return std::unexpected(connected.error());
    }
    return stream;
  }

 private:
  std::shared_ptr<PulseConnection> connection_;
  DeviceRecord record_;
  bool is_default_;
};

struct Listing {
  Completion completion;
  std::vector<DeviceRecord> records;
  bool failed = false;
};

void on_source(pa_context*, const pa_source_info* info, int eol, void* data) {
  auto* listing = static_cast<Listing*>(data);
  if (eol != 0) {
    listing->failed = eol < 0;
    listing->completion.finish();
    return;
  }
  listing->records.push_back(DeviceRecord{info->name, info->description ? info->description : "",
                                          info->monitor_of_sink == PA_INVALID_INDEX, info->sample_spec.rate,
                                          info->sample_spec.channels});
}

void on_sink(pa_context*, const pa_sink_info* info, int eol, void* data) {
  auto* listing = static_cast<Listing*>(data);
  if (eol != 0) {
    listing->failed = eol < 0;
    listing->completion.finish();
    return;
  }
  listing->records.push_back(DeviceRecord{info->name, info->description ? info->description : "", false,
                                          info->sample_spec.rate, info->sample_spec.channels});
}

class PulseHost : public AudioHost {
 public:
  explicit PulseHost(std::chrono::milliseconds limit) : connection_("Murmel", limit) {}

  std::string_view host_name() const override { return "PulseAudio"; }

  std::shared_ptr<AudioDevice> default_input_device() const override {
    auto connection = connect();
    if (!connection) return nullptr;
    auto name = default_source(**connection);
    if (!name || name->empty()) return nullptr;
    auto sources = list(**connection, false);
    if (!sources) return nullptr;
    for (auto& record : *sources) {
      // A monitor as the server's default is no microphone.
      if (record.name == *name && record.input) return std::make_shared<PulseDevice>(*connection, record, true);
    }
    return nullptr;
  }

  std::expected<std::vector<std::shared_ptr<AudioDevice>>, FacilityError> devices() const override {
    auto connection = connect();
    if (!connection) return std::unexpected(connection.error());
    auto records = list(**connection, true);
    if (!records) return std::unexpected(records.error());
    std::vector<std::shared_ptr<AudioDevice>> out;
    for (auto& record : *records) out.push_back(std::make_shared<PulseDevice>(*connection, std::move(record), false));
    return out;
  }

 private:
  std::expected<std::shared_ptr<PulseConnection>, FacilityError> connect() const { return connection_.get(); }

  static std::expected<std::string, FacilityError> default_source(const PulseConnection& connection) {
    struct Info {
      Completion completion;
      std::string name;
    } info;
    pa_operation* operation;
    {
      PulseConnection::Lock lock(connection);
      operation = pa_context_get_server_info(
          connection.context(),
          [](pa_context*, const pa_server_info* i, void* data) {
            auto* out = static_cast<Info*>(data);
            if (i != nullptr && i->default_source_name != nullptr) out->name = i->default_source_name;
            out->completion.finish();
          },
          &info);
    }
    if (auto waited = connection.await(operation, info.completion); !waited) return std::unexpected(waited.error());
    return info.name;
  }

  // Sources in the server's order, then, when asked, the sinks.
  static std::expected<std::vector<DeviceRecord>, FacilityError> list(const PulseConnection& connection,
                                                                      bool with_sinks) {
    std::vector<DeviceRecord> out;
    for (const bool sinks : {false, true}) {
      if (sinks && !with_sinks) break;
      Listing listing;
      pa_operation* operation;
      {
        PulseConnection::Lock lock(connection);
        operation = sinks ? pa_context_get_sink_info_list(connection.context(), on_sink, &listing)
                          : pa_context_get_source_info_list(connection.context(), on_source, &listing);
      }
      if (auto waited = connection.await(operation, listing.completion); !waited) {
        return std::unexpected(waited.error());
      }
      if (listing.failed) {
        PulseConnection::Lock lock(connection);
        return std::unexpected(connection.last_error(FacilityErrorKind::Unclassified));
      }
      for (auto& r : listing.records) out.push_back(std::move(r));
    }
    return out;
  }

  LazyPulseConnection connection_;
};

}  // namespace

std::shared_ptr<AudioHost> make_pulse_host(std::chrono::milliseconds request_limit) {
  return std::make_shared<PulseHost>(request_limit);
}

}  // namespace vesk_audio::pulse
