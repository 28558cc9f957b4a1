/*
 * Fills a sink of the sound server with 32-bit float samples that a data callback supplies. The
 * stream is connected corked through the shared stream core and handed to the caller only once the
 * server reports it ready. From then on the server's write requests arrive on the main loop's
 * thread, and a flag guarded by the connection's lock decides whether they are met with the
 * callback's samples or with silence.
 */
#include "framework/audio/pulse/pulse_output_stream.h"

#include <algorithm>
#include <cstring>

namespace vesk_audio::pulse {
namespace {

class PulseOutputStream : public OutputStream {
 public:
  PulseOutputStream(std::shared_ptr<PulseConnection> connection, OutputDataCallback data, StreamErrorCallback error)
      : data_(std::move(data)), core_(std::move(connection), std::move(error)) {}

  std::expected<void, FacilityError> connect(const std::string& sink, const StreamConfig& config,
                                             const StreamFormat& format) {
    // Must be set before the core opens the stream, because on_write divides by it as soon as
    // requests arrive.
    frame_bytes_ = pa_frame_size(&format.spec);
    const std::uint32_t target = config.buffer_frames.value_or(kOutputTargetFrames);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<std::uint32_t>(-1);
    // Lengths are in bytes: 512 stereo float frames of 8 bytes make a target of 4096.
    attr.tlength = target * static_cast<std::uint32_t>(frame_bytes_);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    // Keeps a request within the target: a configured buffer of 64 frames is refilled 64 at a
    // time, not 128.
    attr.minreq = std::min(target, kOutputRequestFrames) * static_cast<std::uint32_t>(frame_bytes_);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    // The default sink may move (the user picks other speakers) and the stream follows it.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED);
    return core_.open("Playback", format.spec, format.map, [&](pa_stream* stream) {
      pa_stream_set_write_callback(stream, &PulseOutputStream::on_write, this);
      return pa_stream_connect_playback(stream, sink.c_str(), &attr, flags, nullptr, nullptr);
    });
  }

  std::expected<void, FacilityError> play() override {
    {
      PulseConnection::Lock lock(core_.connection());
      // Set before uncorking, so that the first request after it already gets real samples.
      started_ = true;
    }
    auto uncorked = core_.uncork();
    if (!uncorked) {
      PulseConnection::Lock lock(core_.connection());
      started_ = false;
    }
    return uncorked;
  }

 private:
  // On the main loop's thread with its lock held: the facility's real-time thread.
  static void on_write(pa_stream* stream, std::size_t bytes, void* data) {
    auto* self = static_cast<PulseOutputStream*>(data);
    while (bytes >= self->frame_bytes_) {
      void* buffer = nullptr;
      // In and out: the server's library may grant less than asked, hence the loop.
      std::size_t size = bytes;
      if (pa_stream_begin_write(stream, &buffer, &size) < 0 || buffer == nullptr) return;
      size -= size % self->frame_bytes_;
      if (size == 0) {
        pa_stream_cancel_write(stream);
        return;
      }
      if (self->started_) {
        // Counts samples over all channels: 1024 bytes are 256 samples, or 128 stereo frames.
        self->data_(OutputBuffer{buffer, size / sizeof(float)});
      } else {
        std::memset(buffer, 0, size);
      }
      if (pa_stream_write(stream, buffer, size, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
      bytes -= std::min(bytes, size);
    }
  }

  OutputDataCallback data_;
  std::size_t frame_bytes_ = sizeof(float);
  bool started_ = false;
  PulseStreamCore core_;  // last, so the stream is down before the data callback goes
};

}  // namespace

std::expected<std::unique_ptr<OutputStream>, FacilityError> open_output_stream(
    std::shared_ptr<PulseConnection> connection, const std::string& sink, const StreamConfig& config,
    const StreamFormat& format, OutputDataCallback data, StreamErrorCallback error) {
  auto stream = std::make_unique<PulseOutputStream>(std::move(connection), std::move(data), std::move(error));
  if (auto connected = stream->connect(sink, config, format); !connected) return std::unexpected(connected.error());
  return stream;
}

}  // namespace vesk_audio::pulse
