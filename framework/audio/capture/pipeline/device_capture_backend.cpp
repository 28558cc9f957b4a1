#include "framework/audio/capture/pipeline/device_capture_backend.h"

#include <algorithm>

#include <fmt/format.h>

#include "framework/base/thread.h"

namespace vesk_audio {

DeviceCaptureBackend::DeviceCaptureBackend(std::shared_ptr<AudioHost> host, DeviceBackendOptions options)
    : host_(std::move(host)), options_(std::move(options)) {
  if (!host_) vesk::fatal("vesk_audio::DeviceCaptureBackend: an audio host is required");
}

DeviceCaptureBackend::~DeviceCaptureBackend() {
  // Dropped as they are, without ending sessions; the stream goes last, with its thread.
  pipeline_.reset();
  queue_.clear();
  waker_.reset();
  stop_capture_thread();
}

std::expected<std::vector<CaptureDeviceInfo>, CaptureError> DeviceCaptureBackend::capture_list_devices() const {
  return vesk_audio::capture_list_devices(*host_);
}

std::expected<PreparedCapture, CaptureError> DeviceCaptureBackend::capture_prepare(const CaptureConfig& config) {
  // Failures up to the device's default configuration leave the backend as it was.
  if (auto valid = validate_capture_config(config); !valid) return std::unexpected(valid.error());
  if (access_state_ >= kAccessDenied) return std::unexpected(CaptureError{CaptureError::AccessDenied{}});
  auto resolved = resolve_input(*host_, config);
  if (!resolved) return std::unexpected(resolved.error());

  // From here on a failure leaves the backend closed.
  auto fail = [&](CaptureError error) -> std::expected<PreparedCapture, CaptureError> {
    close_sessions_and_pipeline();
    take_access_loss();
    if (error.is<CaptureError::AccessDenied>()) access_state_ = kAccessDenied;
    return std::unexpected(std::move(error));
  };

  stop_capture_thread();
  const InputConfig& input = resolved->config;
  auto state = build_pipeline(config, input.sample_rate, input.channels);
  if (!state) return fail(state.error());

  auto [sender, receiver] = vesk::unbounded_channel<CaptureSetupResult>();
  auto stop = std::make_shared<CaptureStopFlag>();
  auto start = std::make_shared<CaptureThreadStart>(CaptureThreadStart{
      std::move(sender), std::move(*state), StreamConfig{input.channels, input.sample_rate, resolved->buffer_frames},
      stop, resolved->device, input.format});
  auto spawned = vesk::spawn_named(kCaptureThreadName, [start] { run_capture_thread(std::move(*start)); });
  start.reset();  // the thread holds the only reference, so its end closes the channel
  if (!spawned) return fail(CaptureError::backend("capture thread: " + spawned.error(), "open"));
  std::thread thread = std::move(*spawned);

  auto answer = receiver.recv_for(options_.setup_limit);
  if (!answer) {
    if (answer.error() == vesk::RecvError::Timeout) {
      // A thread stuck in the facility is let go: it ends by itself once it sees the flag, and
      // nothing later waits for it.
      stop->request_stop();
      thread.detach();
      return fail(CaptureError{CaptureError::DeviceBusy{}});
    }
    thread.join();
    return fail(CaptureError::backend("capture thread exited during setup", "open"));
  }
  if (!*answer) {
    stop->request_stop();
    thread.join();
    return fail(answer->error());
  }
  thread_ = CaptureThread{std::move(stop), std::move(thread)};
  take_access_loss();
  return PreparedCapture{resolved->info, input.sample_rate, delivered_rate_, input.channels};
}

std::expected<InputCallbackState, CaptureError> DeviceCaptureBackend::build_pipeline(const CaptureConfig& config,
                                                                                     std::uint32_t device_rate,
                                                                                     std::uint16_t channels) {
  // Every open session gets its final block and end marker before the device changes.
  close_sessions_and_pipeline();
  if (auto valid = validate_capture_config(config); !valid) return std::unexpected(valid.error());
  if (device_rate == 0 || channels == 0) {
    return std::unexpected(
        CaptureError::unsupported(fmt::format("device reports {} Hz with {} channels", device_rate, channels)));
  }
  if (const auto* select = std::get_if<ChannelMix::Select>(&config.channel_mix.mode);
      select && select->channel >= channels) {
    return std::unexpected(
        CaptureError::invalid_config("channel_mix", "selects a channel the device does not have"));
  }
  const std::uint32_t target = config.sample_rate.value_or(device_rate);
  if (config.block_frames > target) {
    return std::unexpected(CaptureError::invalid_config("block_frames", "must be between 1 and one second of samples"));
  }

  std::optional<Converter> converter;
  if (target != device_rate) {
    const std::size_t chunk = capture_input_chunk(device_rate);
    auto resampler = options_.make_resampler(device_rate, target, chunk);
    if (!resampler) return std::unexpected(CaptureError::backend("resampler setup: " + resampler.error(), "open"));
    converter.emplace();
    converter->resampler = std::move(*resampler);
    converter->pending.reserve(2 * chunk);
    converter->output.assign(converter->resampler->max_output(), 0.0f);
    converter->delay_left = converter->resampler->output_delay();
  }

  const std::uint64_t sample_capacity =
      std::max<std::uint64_t>(1024, std::uint64_t{device_rate} * config.buffer_ms / 1000);
  const std::uint64_t per_event =
      config.device_buffer_frames ? std::min<std::uint64_t>(32, std::max<std::uint64_t>(8, *config.device_buffer_frames))
                                  : 32;
  auto [sample_producer, sample_consumer] = make_spsc_ring<float>(sample_capacity);
  auto [event_producer, event_consumer] = make_spsc_ring<BlockEvent>(sample_capacity / per_event + 64);
  auto shared = std::make_shared<CaptureShared>();
  if (waker_) shared->waker.register_waker(*waker_);

  delivered_rate_ = target;
  block_frames_ = config.block_frames;
  block_ = std::vector<float>();
  block_.reserve(block_frames_);

  pipeline_ = Pipeline{std::move(converter), std::move(sample_consumer), std::move(event_consumer), shared, 0, 0,
                       device_rate};

  InputCallbackState state;
  state.pre_roll.assign(static_cast<std::size_t>(std::uint64_t{config.pre_roll_ms} * device_rate / 1000), 0.0f);
  state.samples = std::move(sample_producer);
  state.events = std::move(event_producer);
  state.shared = std::move(shared);
  state.channels = channels;
  state.channel_mix = config.channel_mix;
  return state;
}

// Chunks are built in place in the queue: g++ 12 misreads a moved variant of vectors as maybe
// uninitialised in the sanitizer builds.
std::expected<std::uint32_t, CaptureError> DeviceCaptureBackend::capture_start() {
  if (!pipeline_) return std::unexpected(CaptureError{CaptureError::NotPrepared{}});
  if (active_) return session_;
  ++session_;
  pipeline_->shared->session.exchange(session_, std::memory_order_seq_cst);
  active_ = true;
  queue_.emplace_back(std::in_place_type<Started>, Started{session_});
  return session_;
}

void DeviceCaptureBackend::capture_stop() {
  // The session's remaining audio and its end marker arrive through later pumps.
  if (pipeline_ && active_) pipeline_->shared->session.exchange(0, std::memory_order_seq_cst);
  active_ = false;
}

void DeviceCaptureBackend::capture_release() {
  stop_capture_thread();
  close_sessions_and_pipeline();
  take_access_loss();
}

std::uint8_t DeviceCaptureBackend::capture_status() const {
  if (!pipeline_) return kStatusClosed;
  if (active_) return kStatusCapturing;
  return next_to_finish_ <= session_ ? kStatusDraining : kStatusReady;
}

std::optional<CaptureChunk> DeviceCaptureBackend::capture_next_chunk() {
  if (queue_.empty()) capture_pump();
  std::optional<CaptureChunk> chunk;
  if (!queue_.empty()) {
    chunk = std::move(queue_.front());
    queue_.pop_front();
  }
  take_access_loss();
  if (!pipeline_ && thread_) stop_capture_thread();
  return chunk;
}

CaptureCounters DeviceCaptureBackend::capture_counters() const {
  CaptureCounters c{total_captured_, total_dropped_, gaps_, total_xruns_, frames_delivered_, resample_failures_};
  if (pipeline_) {
    const CaptureShared& shared = *pipeline_->shared;
    c.frames_captured += shared.frames_captured.load();
    c.frames_dropped += shared.frames_dropped.load();
    c.xruns += shared.xruns.load();
  }
  return c;
}

void DeviceCaptureBackend::capture_set_waker(std::optional<vesk::Waker> waker) {
  if (pipeline_) {
    if (waker) {
      pipeline_->shared->waker.register_waker(*waker);
    } else {
      (void)pipeline_->shared->waker.take();
    }
  }
  waker_ = std::move(waker);
}

void DeviceCaptureBackend::close_sessions_and_pipeline() {
  if (!pipeline_) return;
  active_ = false;
  capture_pump();
  finish_sessions(session_);
  close_pipeline();
}

void DeviceCaptureBackend::close_pipeline() {
  if (!pipeline_) return;
  const CaptureShared& shared = *pipeline_->shared;
  total_captured_ += shared.frames_captured.load();
  total_dropped_ += shared.frames_dropped.load();
  total_xruns_ += shared.xruns.load();
  pipeline_.reset();
}

void DeviceCaptureBackend::stop_capture_thread() {
  if (!thread_) return;
  thread_->stop->request_stop();
  if (thread_->thread.joinable()) thread_->thread.join();
  thread_.reset();
}

void DeviceCaptureBackend::take_access_loss() {
  if (!access_lost_) return;
  access_lost_ = false;
  access_state_ = kAccessDenied;
}

}  // namespace vesk_audio
