/*
 * Runs the output stream's whole life on one thread. open_stream moves the render state into a
 * writer, the writer into the data callback and the callback into the stream, so the stream's
 * owner controls when the render state goes. run_output_thread reports the outcome, parks on the
 * stop flag and then tears down stream before device. OutputThreadHandle is the other end: it sets
 * the flag and joins.
 */
#include "framework/audio/engine/output/output_thread.h"

#include <span>

#include <fmt/format.h>

#include "framework/audio/engine/render/output_writer.h"

namespace vesk_audio {

namespace {

template <class Sample>
std::span<Sample> samples_of(const OutputBuffer& buffer) {
  return std::span<Sample>(static_cast<Sample*>(buffer.data), buffer.samples);
}

// The facility hands every buffer in the format the stream was built with, so the format read
// here, once, is the buffer's.
OutputDataCallback data_callback(OutputWriter writer) {
  return [writer = std::move(writer)](const OutputBuffer& buffer) mutable {
    switch (writer.format()) {
      case SampleFormat::F32: writer.write(samples_of<float>(buffer)); break;
      case SampleFormat::I16: writer.write(samples_of<std::int16_t>(buffer)); break;
      case SampleFormat::U16: writer.write(samples_of<std::uint16_t>(buffer)); break;
      case SampleFormat::I32: writer.write(samples_of<std::int32_t>(buffer)); break;
      default: break;  // refused before the stream was built
    }
  };
}

// The writer comes first, so a refused sample format fails before the device is asked to build
// anything. If play fails, the local stream is destroyed on return, before the error is sent.
std::expected<std::unique_ptr<OutputStream>, AudioError> open_stream(OutputThreadStart& start) {
  auto writer = OutputWriter::create(std::move(start.render_state), start.channels, start.sample_format);
  if (!writer) return std::unexpected(writer.error());
  SharedFlag alive = start.stream_alive;
  // A fault just clears the flag; the stream is neither stopped nor rebuilt here.
  StreamErrorCallback on_error = [alive = std::move(alive)](FacilityError) {
    alive->store(false, std::memory_order_release);
  };
  auto stream = start.device->build_output_stream(StreamConfig{start.channels, start.sample_rate, std::nullopt},
                                                  start.sample_format, data_callback(std::move(*writer)),
                                                  std::move(on_error));
  if (!stream) {
    return std::unexpected(AudioError::backend("build stream: " + facility_error_text(stream.error()), "build"));
  }
  if (auto played = (*stream)->play(); !played) {
    return std::unexpected(AudioError::backend("start stream: " + facility_error_text(played.error()), "open"));
  }
  return std::move(*stream);
}

}  // namespace

// The store has to precede the notify, since a woken waiter rereads the flag and parks again if it
// is still false.
void signal_stop(const SharedFlag& stop) {
  stop->store(true, std::memory_order_release);
  stop->notify_all();
}

// The flag is tested before parking, so a stop set during a slow build is seen at once and the
// stream is released.
void run_output_thread(OutputThreadStart start) {
  auto stream = open_stream(start);
  if (!stream) {
    (void)start.result.try_send(std::unexpected(stream.error()));
    return;
  }
  (void)start.result.try_send(OutputResult{});
  while (!start.stop->load(std::memory_order_acquire)) start.stop->wait(false, std::memory_order_acquire);
  // The device stops calling back before the render state inside the callback goes.
  stream->reset();
  start.device.reset();
}

OutputThreadHandle::~OutputThreadHandle() {
  // Joining without the stop set would block forever on a parked thread.
  if (stop_) signal_stop(stop_);
  if (thread_.joinable()) thread_.join();
}

}  // namespace vesk_audio
