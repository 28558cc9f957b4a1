/*
 * Opens the default output and joins three parts into a running engine: the control side, the
 * render state and the device thread. The control side is built first at the device's rate, then
 * the render state moves into the thread's start record, and the caller blocks until the thread
 * answers or the limit passes. The engine receives its thread handle last, so an early return
 * destroys an engine that has no thread to join.
 */
#include "framework/audio/engine/engine_new.h"

#include <atomic>
#include <utility>

#include "framework/audio/engine/output/output_thread.h"
#include "framework/base/thread.h"

namespace vesk_audio {

std::expected<AudioEngine, AudioError> engine_new(EngineConfig config, const AudioHost& host) {
  std::shared_ptr<AudioDevice> device = host.default_output_device();
  if (!device) return std::unexpected(AudioError::backend("no default output device", "open"));
  auto format = device->default_output_config();
  if (!format) {
    return std::unexpected(AudioError::backend("output config: " + facility_error_text(format.error()), "open"));
  }

  auto parts = engine_control_new(std::move(config), static_cast<double>(format->sample_rate));
  if (!parts) return std::unexpected(parts.error());
  AudioEngine engine = std::move(parts->engine);

  // Both flags are shared because a thread that is given up on outlives this call and still uses
  // them.
  auto stop = std::make_shared<std::atomic<bool>>(false);
  auto stream_alive = std::make_shared<std::atomic<bool>>(true);
  auto [reply_sender, reply] = vesk::bounded_channel<OutputResult>(1);
  // std::function wants a copyable body; the start record itself moves once, into the thread.
  auto start = std::make_shared<OutputThreadStart>(OutputThreadStart{.result = std::move(reply_sender),
                                                                     .render_state = RenderState(std::move(parts->render)),
                                                                     .stream_alive = stream_alive,
                                                                     .stop = stop,
                                                                     .device = std::move(device),
                                                                     .sample_rate = format->sample_rate,
                                                                     .channels = format->channels,
                                                                     .sample_format = format->format});
  auto thread = vesk::spawn_named("vesk-audio-device", [start] { run_output_thread(std::move(*start)); });
  // Leaves the record to the thread body. A reference kept here could hold the sender open after
  // the thread died, and the wait below would then run to its limit.
  start.reset();
  if (!thread) return std::unexpected(AudioError::backend("device thread: " + thread.error(), "open"));

  auto answer = reply.recv_for(kOutputStartLimit);
  if (!answer) {
    // A late thread finds `stop` set when it finally answers and ends; nobody waits for it.
    signal_stop(stop);
    // Destroying a joinable std::thread terminates the process, and joining could block on a hung
    // device.
    thread->detach();
    if (answer.error() == vesk::RecvError::Timeout) {
      return std::unexpected(AudioError::backend("the audio output did not start within 5 s", "open"));
    }
    return std::unexpected(AudioError::backend("device thread exited during setup", "open"));
  }
  // Two layers: `answer` says whether a reply came, and `*answer` is the thread's own success or
  // error.
  if (!*answer) {
    // It ends by itself right after its answer.
    thread->detach();
    return std::unexpected(answer->error());
  }
  engine.output_ = std::make_unique<OutputThreadHandle>(std::move(stop), std::move(stream_alive), std::move(*thread));
  return engine;
}

}  // namespace vesk_audio
