#pragma once
// The thread that owns the engine's output stream: it picks the data callback for the device's
// sample format, builds and starts the stream, answers once, and then parks until told to stop.
// The render state lives in the data callback and is used only on the device's real-time thread.
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <thread>

#include "framework/audio/device/facility.h"
#include "framework/audio/engine/audio_error.h"
#include "framework/audio/engine/render/render_state.h"
#include "framework/base/channel.h"

namespace vesk_audio {

// Success, or a Backend error whose context is "build" (choosing the callback, building the
// stream) or "open" (starting it).
using OutputResult = std::expected<void, AudioError>;

using SharedFlag = std::shared_ptr<std::atomic<bool>>;

struct OutputThreadStart {
  vesk::Sender<OutputResult> result;  // receives exactly one answer
  RenderState render_state;
  SharedFlag stream_alive;  // cleared by the error callback
  SharedFlag stop;          // set by the control side to end the stream
  std::shared_ptr<AudioDevice> device;
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  SampleFormat sample_format = SampleFormat::F32;
};

// The thread body. Its outcome travels through `start.result`; a receiver that is gone changes
// nothing (a started stream then runs until `stop`).
void run_output_thread(OutputThreadStart start);

// Sets `stop` and wakes a parked output thread; waking without setting `stop` changes nothing.
void signal_stop(const SharedFlag& stop);

// The control side's hold on a running output thread: dropping it stops the thread and waits
// until the stream, the render state and the device are gone.
class OutputThreadHandle {
 public:
  OutputThreadHandle(SharedFlag stop, SharedFlag stream_alive, std::thread thread)
      : stop_(std::move(stop)), stream_alive_(std::move(stream_alive)), thread_(std::move(thread)) {}
  ~OutputThreadHandle();
  OutputThreadHandle(const OutputThreadHandle&) = delete;
  OutputThreadHandle& operator=(const OutputThreadHandle&) = delete;

  bool stream_alive() const { return stream_alive_->load(std::memory_order_acquire); }

 private:
  SharedFlag stop_;
  SharedFlag stream_alive_;
  std::thread thread_;
};

}  // namespace vesk_audio
