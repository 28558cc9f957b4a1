/*
 * Presents the server's sources and sinks as audio devices and opens float streams on them.
 * PulseHost takes a connection from LazyPulseConnection for each query, starts the request under
 * the main loop's lock, and waits in await while callbacks on the loop's thread fill a result on
 * the caller's stack. Each record found becomes a PulseDevice that shares the connection, so it
 * stays usable as an object after the host has moved on to a new one. Captured audio passes from
 * the read callback straight to the data callback, on the loop's thread.
 */
#include "framework/audio/pulse/pulse_host.h"

#include <fmt/format.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/audio/pulse/pulse_connection.h"
#include "framework/audio/pulse/pulse_output_stream.h"
#include "framework/audio/pulse/pulse_stream.h"

namespace vesk_audio::pulse {
namespace {

// A copy of what the server reported when it was listed, since the info structures are valid only
// during their callback. Later changes on the server do not reach it. The monitor of a sink has
// both input and output false.
struct DeviceRecord {
  std::string name;
  std::string description;
  bool input = false;  // a source that is not a sink's monitor
  bool output = false;  // a sink
  std::uint32_t rate = 0;
  std::uint16_t channels = 0;
  pa_channel_map map{};  // the order of the device's channels
};

// Its address is handed to the stream's callbacks, so the object must stay where it is for as long
// as the stream can call back; build_input_stream keeps it behind a unique_ptr for that.
class PulseInputStream : public InputStream {
 public:
  PulseInputStream(std::shared_ptr<PulseConnection> connection, InputDataCallback data, StreamErrorCallback error)
      : data_(std::move(data)), core_(std::move(connection), std::move(error)) {}

  std::expected<void, FacilityError> connect(const std::string& source, const StreamConfig& config,
                                             const StreamFormat& format, bool dont_move) {
    // About 10 ms per read unless a buffer size was asked for.
    const std::uint32_t frames = config.buffer_frames.value_or(std::max<std::uint32_t>(1, config.sample_rate / 100));
    // For recording, fragsize sets how much arrives at a time, in bytes; tlength, prebuf and
    // minreq concern playback. At 48000 Hz in stereo the default is 480 frames of 8 bytes, or
    // 3840. The floor of 1 above keeps rates below 100 Hz from asking for zero frames.
    pa_buffer_attr attr;
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(-1);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = frames * static_cast<std::uint32_t>(pa_frame_size(&format.spec));
    // A configured microphone must never be swapped for another one behind the user's back.
    auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED | (dont_move ? PA_STREAM_DONT_MOVE : 0));
    // The callbacks are set before the connect so that no early event is lost. The lambda refers
    // to locals of this call, so it has to run before open returns.
    return core_.open("Microphone", format.spec, format.map, [&](pa_stream* stream) {
      pa_stream_set_read_callback(stream, &PulseInputStream::on_read, this);
      pa_stream_set_moved_callback(stream, &PulseInputStream::on_moved, this);
      pa_stream_set_overflow_callback(stream, &PulseInputStream::on_overflow, this);
      return pa_stream_connect_record(stream, source.c_str(), &attr, flags);
    });
  }

  // The stream is created corked, so no audio arrives until this is called.
  std::expected<void, FacilityError> play() override { return core_.uncork(); }

 private:
  // All callbacks run on the main loop's thread with its lock held.
  static void on_read(pa_stream* stream, std::size_t, void* data) {
    auto* self = static_cast<PulseInputStream*>(data);
    const void* bytes = nullptr;
    std::size_t size = 0;
    // Peek shows the same fragment until it is dropped, so each pass must end with a drop. An
    // empty buffer has nothing to drop, hence the return on size 0. The bytes are valid only up to
    // the drop, so the data callback must copy what it wants to keep. The size handed on counts
    // floats, not frames: 3840 bytes of stereo are 960 floats, or 480 frames.
    while (pa_stream_readable_size(stream) > 0) {
      if (pa_stream_peek(stream, &bytes, &size) < 0 || size == 0) return;
      // A hole (no data, a length) is audio the server never had: nothing to hand on.
      if (bytes != nullptr) self->data_(InputBuffer{bytes, size / sizeof(float)});
      pa_stream_drop(stream);
    }
  }
  // Streams connected with PA_STREAM_DONT_MOVE are not moved, so this concerns those on the
  // default device.
  static void on_moved(pa_stream*, void* data) {
    static_cast<PulseInputStream*>(data)->core_.report(FacilityError{FacilityErrorKind::RouteChanged, std::nullopt});
  }
  // The server dropped audio because it was not read in time; the stream is reported, not stopped,
  // here.
  static void on_overflow(pa_stream*, void* data) {
    static_cast<PulseInputStream*>(data)->core_.report(FacilityError{FacilityErrorKind::Xrun, std::nullopt});
  }

  InputDataCallback data_;
  PulseStreamCore core_;  // last, so the stream is down before the data callback goes
};

// Streams are float both ways: the server converts from and to the device's own format.
std::expected<void, FacilityError> refuse_format(SampleFormat format) {
  if (format == SampleFormat::F32) return {};
  return std::unexpected(
      FacilityError{FacilityErrorKind::UnsupportedConfig, fmt::format("sample format {}", sample_format_name(format))});
}

// One class serves both directions, and the record's flags decide which of them it offers.
// is_default_ matters only for capture, where it lets the stream follow the server to another
// source.
class PulseDevice : public AudioDevice {
 public:
  PulseDevice(std::shared_ptr<PulseConnection> connection, DeviceRecord record, bool is_default)
      : connection_(std::move(connection)), record_(std::move(record)), is_default_(is_default) {}

  // The server's own name for the device, the same string that the streams connect to; name()
  // gives the description meant for people.
  std::expected<std::string, FacilityError> identifier() const override { return record_.name; }
  std::expected<std::string, FacilityError> name() const override {
    // on_source and on_sink store a missing description as an empty string, which becomes an error
    // here instead of a blank name.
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
    if (auto refused = refuse_format(format); !refused) return std::unexpected(refused.error());
    // The device's channel order goes in along with the requested configuration; a combination
    // that has no format ends here, before a stream exists.
    auto stream_format = float_format(config, record_.map);
    if (!stream_format) return std::unexpected(stream_format.error());
    auto stream = std::make_unique<PulseInputStream>(connection_, std::move(data), std::move(error));
    // Only the default device may follow the server to another source.
    if (auto connected = stream->connect(record_.name, config, *stream_format, !is_default_); !connected) {
      // Returning destroys the half-opened stream, and its callbacks with it.
      return std::unexpected(connected.error());
    }
    return stream;
  }

  bool supports_output() const override { return record_.output; }
  std::expected<OutputConfig, FacilityError> default_output_config() const override {
    if (!record_.output) {
      return std::unexpected(
          FacilityError{FacilityErrorKind::UnsupportedConfig, fmt::format("{} offers no output", record_.name)});
    }
    return OutputConfig{record_.rate, record_.channels, SampleFormat::F32, std::nullopt};
  }
  std::expected<std::unique_ptr<OutputStream>, FacilityError> build_output_stream(const StreamConfig& config,
                                                                                 SampleFormat format,
                                                                                 OutputDataCallback data,
                                                                                 StreamErrorCallback error) override {
    if (auto refused = refuse_format(format); !refused) return std::unexpected(refused.error());
    auto stream_format = float_format(config, record_.map);
    if (!stream_format) return std::unexpected(stream_format.error());
    return open_output_stream(connection_, record_.name, config, *stream_format, std::move(data), std::move(error));
  }

 private:
  std::shared_ptr<PulseConnection> connection_;
  DeviceRecord record_;
  bool is_default_;
};

// Lives on the stack of list and is written by the loop's thread. It may be read or destroyed only
// after await has returned, when the callback has either finished or been cancelled.
struct Listing {
  Completion completion;
  std::vector<DeviceRecord> records;
  bool failed = false;
};

// Called once per source with eol 0, then a last time with eol positive at the end or negative on
// an error. That last call carries no usable info, so eol is tested before info is touched.
void on_source(pa_context*, const pa_source_info* info, int eol, void* data) {
  auto* listing = static_cast<Listing*>(data);
  if (eol != 0) {
    listing->failed = eol < 0;
    listing->completion.finish();
    return;
  }
  listing->records.push_back(DeviceRecord{info->name, info->description ? info->description : "",
                                          info->monitor_of_sink == PA_INVALID_INDEX, false, info->sample_spec.rate,
                                          info->sample_spec.channels, info->channel_map});
}

// Follows the same protocol as on_source, but marks its records as output.
void on_sink(pa_context*, const pa_sink_info* info, int eol, void* data) {
  auto* listing = static_cast<Listing*>(data);
  if (eol != 0) {
    listing->failed = eol < 0;
    listing->completion.finish();
    return;
  }
  listing->records.push_back(DeviceRecord{info->name, info->description ? info->description : "", false, true,
                                          info->sample_spec.rate, info->sample_spec.channels, info->channel_map});
}

class PulseHost : public AudioHost {
 public:
  explicit PulseHost(std::chrono::milliseconds limit) : connection_("Murmel", limit) {}

  std::string_view host_name() const override { return "PulseAudio"; }

  // Null stands for every failure alike: no server, no answer, no default, or a default that is a
  // monitor. The name and the list come from two requests, so a default that disappears between
  // them also ends in null.
  std::shared_ptr<AudioDevice> default_input_device() const override {
    auto connection = connect();
    if (!connection) return nullptr;
    auto names = default_names(**connection);
    if (!names || names->source.empty()) return nullptr;
    auto sources = list(**connection, false);
    if (!sources) return nullptr;
    for (auto& record : *sources) {
      // A monitor as the server's default is no microphone.
      if (record.name == names->source && record.input) return std::make_shared<PulseDevice>(*connection, record, true);
    }
    return nullptr;
  }

  // The list holds sources as well as sinks here, so the match asks for output besides the name.
  std::shared_ptr<AudioDevice> default_output_device() const override {
    auto connection = connect();
    if (!connection) return nullptr;
    auto names = default_names(**connection);
    if (!names || names->sink.empty()) return nullptr;
    auto records = list(**connection, true);
    if (!records) return nullptr;
    for (auto& record : *records) {
      if (record.name == names->sink && record.output) return std::make_shared<PulseDevice>(*connection, record, true);
    }
    return nullptr;
  }

  // Monitors stay in the result, supporting neither input nor output. If either list fails, the
  // whole call fails; no partial result is returned.
  std::expected<std::vector<std::shared_ptr<AudioDevice>>, FacilityError> devices() const override {
    auto connection = connect();
    if (!connection) return std::unexpected(connection.error());
    auto records = list(**connection, true);
    if (!records) return std::unexpected(records.error());
    std::vector<std::shared_ptr<AudioDevice>> out;
    // Built as not default even when the record is the server's default, so a capture stream
    // opened from this list is pinned to its source.
    for (auto& record : *records) out.push_back(std::make_shared<PulseDevice>(*connection, std::move(record), false));
    return out;
  }

 private:
  std::expected<std::shared_ptr<PulseConnection>, FacilityError> connect() const { return connection_.get(); }

  struct DefaultNames {
    std::string source;
    std::string sink;
  };

  static std::expected<DefaultNames, FacilityError> default_names(const PulseConnection& connection) {
    struct Info {
      Completion completion;
      DefaultNames names;
    } info;
    pa_operation* operation;
    {
      // The lock covers only the start of the request and is released before await, since the
      // reply cannot be delivered while it is held.
      PulseConnection::Lock lock(connection);
      operation = pa_context_get_server_info(
          connection.context(),
          [](pa_context*, const pa_server_info* i, void* data) {
            auto* out = static_cast<Info*>(data);
            // Without info the names stay empty but the completion still finishes, so the caller
            // sees "no default" at once instead of waiting out the limit.
            if (i != nullptr && i->default_source_name != nullptr) out->names.source = i->default_source_name;
            if (i != nullptr && i->default_sink_name != nullptr) out->names.sink = i->default_sink_name;
            out->completion.finish();
          },
          &info);
    }
    if (auto waited = connection.await(operation, info.completion); !waited) return std::unexpected(waited.error());
    return info.names;
  }

  // Sources in the server's order, then, when asked, the sinks.
  static std::expected<std::vector<DeviceRecord>, FacilityError> list(const PulseConnection& connection,
                                                                      bool with_sinks) {
    std::vector<DeviceRecord> out;
    // The requests run one after the other, each with its own limit; a time-out on the sources
    // returns before the sinks are asked for.
    for (const bool sinks : {false, true}) {
      if (sinks && !with_sinks) break;
      // A new one for each round, because a completion that has finished stays finished and would
      // end the second wait immediately.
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
      // The server did answer, but with an error, so the reason is read from the context under the
      // lock and the connection is not marked as silent.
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

// Making the host contacts no server; the connection is opened by the first query. The limit
// applies to connecting and to each request separately.
std::shared_ptr<AudioHost> make_pulse_host(std::chrono::milliseconds request_limit) {
  return std::make_shared<PulseHost>(request_limit);
}

}  // namespace vesk_audio::pulse
