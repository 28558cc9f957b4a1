#pragma once
// The thread that opens the input stream, answers once, and then only holds the stream until it
// is told to stop. Dropping the stream on this thread is what ends capture.
#include <atomic>
#include <condition_variable>
#include <expected>
#include <memory>
#include <mutex>

#include "framework/audio/capture/capture_error.h"
#include "framework/audio/capture/input_callback.h"
#include "framework/audio/device/facility.h"
#include "framework/base/channel.h"

namespace vesk_audio {

// The stop flag with park and unpark. An unpark that comes before the park is kept, so a
// wake-up can never be lost between the flag check and the wait.
class CaptureStopFlag {
 public:
  void request_stop();  // sets the flag, then unparks
  bool stop_requested() const { return stop_.load(std::memory_order_seq_cst); }
  void park();
  void unpark();

 private:
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable woken_;
  bool token_ = false;
};

using CaptureSetupResult = std::expected<void, CaptureError>;

struct CaptureThreadStart {
  vesk::Sender<CaptureSetupResult> result;
  InputCallbackState state;
  StreamConfig stream;
  std::shared_ptr<CaptureStopFlag> stop;
  std::shared_ptr<AudioDevice> device;
  SampleFormat format = SampleFormat::F32;
};

inline constexpr const char* kCaptureThreadName = "vesk-audio-capture";

// The thread's body: sends exactly one answer, unless the facility throws, which ends the thread
// as a crash would, without an answer.
void run_capture_thread(CaptureThreadStart start);

// The data callback for a supported format, owning the callback state; none for the others.
std::optional<InputDataCallback> make_data_callback(SampleFormat format, InputCallbackState& state);

}  // namespace vesk_audio
