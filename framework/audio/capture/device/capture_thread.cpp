/*
 * Opens an input stream on its own thread, reports the outcome through a channel and then sleeps
 * until asked to stop. The callback state moves into the data callback, while the error callback
 * shares the atomics with it. The stop flag pairs an atomic with a one-slot wake-up token, so the
 * thread waits without polling.
 */
#include "framework/audio/capture/device/capture_thread.h"

#include <span>

#include "framework/audio/capture/device/map_error.h"

namespace vesk_audio {

// The flag is set before the token. In the other order the thread could use up the token, still
// read false and park again with nobody left to wake it.
void CaptureStopFlag::request_stop() {
  stop_.store(true, std::memory_order_seq_cst);
  unpark();
}

void CaptureStopFlag::park() {
  std::unique_lock lock(mutex_);
  // The predicate covers both spurious wake-ups and a token left before the wait began. Several
  // unparks before one park count as a single wake-up.
  woken_.wait(lock, [&] { return token_; });
  token_ = false;
}

void CaptureStopFlag::unpark() {
  {
    std::lock_guard lock(mutex_);
    token_ = true;
  }
  woken_.notify_one();
}

namespace {

template <class Sample>
InputDataCallback callback_for(InputCallbackState& state) {
  // Moves the state out of the caller's object, which must not be used for another callback
  // afterwards. The buffer length counts samples, not bytes.
  return [state = std::move(state)](const InputBuffer& buffer) mutable {
    on_input_buffer<Sample>(state, std::span<const Sample>(static_cast<const Sample*>(buffer.data), buffer.samples));
  };
}

}  // namespace

std::optional<InputDataCallback> make_data_callback(SampleFormat format, InputCallbackState& state) {
  switch (format) {
    case SampleFormat::I8: return callback_for<std::int8_t>(state);
    case SampleFormat::I16: return callback_for<std::int16_t>(state);
    case SampleFormat::I32: return callback_for<std::int32_t>(state);
    case SampleFormat::U8: return callback_for<std::uint8_t>(state);
    case SampleFormat::U16: return callback_for<std::uint16_t>(state);
    case SampleFormat::F32: return callback_for<float>(state);
    case SampleFormat::F64: return callback_for<double>(state);
    default: return std::nullopt;
  }
}

void run_capture_thread(CaptureThreadStart start) {
  auto answer = [&](CaptureSetupResult result) { start.result.send(std::move(result)); };
  try {
    // Taken before the data callback is made, because that call moves the state away.
    std::shared_ptr<CaptureShared> shared = start.state.shared;
    auto data = make_data_callback(start.format, start.state);
    if (!data) {
      answer(std::unexpected(
          CaptureError::unsupported("input sample format " + std::string(sample_format_name(start.format)))));
      return;
    }
    StreamErrorCallback on_error = [shared = std::move(shared)](FacilityError error) {
      on_stream_error(*shared, std::move(error));
    };
    auto stream = start.device->build_input_stream(start.stream, start.format, std::move(*data), std::move(on_error));
    if (!stream) {
      answer(std::unexpected(map_error(stream.error())));
      return;
    }
    if (auto played = (*stream)->play(); !played) {
      answer(std::unexpected(map_error(played.error())));
      return;
    }
    // Success is reported only once the stream is playing, so a failure to start still reaches the
    // waiting side as an error.
    answer({});  // dropped when the prepare step gave up waiting
    while (!start.stop->stop_requested()) start.stop->park();
    stream->reset();
  } catch (...) {
    // A facility that throws on this thread ends it the way a crash would: the waiting prepare
    // sees the thread gone without an answer. Nothing escapes, so the process lives on.
  }
}

}  // namespace vesk_audio
