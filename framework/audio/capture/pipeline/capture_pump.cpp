// The consumer side of the rings: session markers, pre-roll, gaps, faults, digital silence,
// conversion to the delivered rate and cutting into blocks with their level.
#include <algorithm>
#include <cmath>

#include "framework/audio/capture/pipeline/device_capture_backend.h"
#include "framework/base/fatal.h"

namespace vesk_audio {
namespace {

RingConsumer<float>::Regions take_event_samples(RingConsumer<float>& samples, std::uint64_t n) {
  auto regions = samples.read_chunk(n);
  // The callback commits an event's samples before it pushes the event.
  if (!regions) vesk::fatal("vesk_audio capture pump: an event's samples are missing from the sample ring");
  return *regions;
}

std::uint64_t scale_frames(std::uint64_t frames, std::uint32_t to_rate, std::uint32_t from_rate) {
  return static_cast<std::uint64_t>(static_cast<unsigned __int128>(frames) * to_rate / from_rate);
}

}  // namespace

void DeviceCaptureBackend::capture_pump() {
  if (!pipeline_) return;
  // Taken before any event is read: events of callbacks that ended before this point, and of
  // faults recorded before it, are already in the ring when the snapshot is acted on.
  const auto fault = static_cast<StreamFault>(pipeline_->shared->stream_fault.load(std::memory_order_seq_cst));
  const auto in_callback = pipeline_->shared->in_callback.load(std::memory_order_seq_cst);
  const std::uint32_t last_done = active_ ? session_ - 1 : session_;

  while (auto event = pipeline_->events.pop()) {
    if (event->kind == BlockEvent::kSessionEnd) {
      finish_sessions(event->session);
    } else if (event->session < next_to_finish_) {
      // Audio of a session that already ended: consumed, never delivered.
      take_event_samples(pipeline_->samples, event->frames);
      pipeline_->samples.release(event->frames);
    } else {
      handle_audio_event(*event);
    }
  }

  // No callback was running when the drain began, so a stopped session's audio is all in hand.
  if (in_callback == 0) finish_sessions(last_done);

  Pipeline& p = *pipeline_;
  const std::uint64_t xruns = p.shared->xruns.load();
  if (xruns != p.last_xruns) queue_.emplace_back(std::in_place_type<Xrun>, Xrun{});
  const std::uint32_t reroutes = p.shared->reroutes.load();
  if (reroutes != p.last_reroutes) queue_.emplace_back(std::in_place_type<Rerouted>, Rerouted{});
  p.last_xruns = xruns;
  p.last_reroutes = reroutes;

  if (fault != StreamFault::NoFault) {
    active_ = false;
    finish_sessions(session_);
    close_pipeline();
    if (fault == StreamFault::Denied) {
      access_lost_ = true;
      queue_.emplace_back(std::in_place_type<AccessDenied>, AccessDenied{});
    } else {
      queue_.emplace_back(std::in_place_type<StreamFailed>, StreamFailed{});
    }
  }
}

void DeviceCaptureBackend::handle_audio_event(const BlockEvent& event) {
  Pipeline& p = *pipeline_;
  const std::uint32_t g = event.session;
  const std::uint64_t n = event.frames;
  finish_sessions(g - 1);
  if (assembler_state_ == kAssemblerClosed || assembler_session_ != g) {
    session_frames_ = 0;
    block_session_ = g;
    next_frame_ = 0;
    zero_run_ = 0;
    assembler_session_ = g;
    assembler_state_ = kAssemblerFresh;
  }
  if (event.kind == BlockEvent::kPreRollBlock) {
    queue_.emplace_back(std::in_place_type<PreRoll>, PreRoll{g, scale_frames(n, target_rate(), p.device_rate)});
  }
  if (event.position > next_frame_) {
    flush_converter();
    const std::uint64_t to = std::max(session_frames_, scale_frames(event.position, target_rate(), p.device_rate));
    queue_.emplace_back(std::in_place_type<Gap>, Gap{g, session_frames_, to - session_frames_});
    ++gaps_;
    session_frames_ = to;
    next_frame_ = event.position;
  }
  next_frame_ = event.position + n;

  const auto samples = take_event_samples(p.samples, n);
  bool silent_start = false;
  if (assembler_state_ == kAssemblerFresh) {
    // -0.0 is silence; NaN is not.
    auto sound = [](float x) { return !(x == 0.0f); };
    if (std::ranges::any_of(samples.first, sound) || std::ranges::any_of(samples.second, sound)) {
      assembler_state_ = kAssemblerOpen;
    } else {
      zero_run_ += n;
      if (zero_run_ >= p.device_rate / 2) {
        assembler_state_ = kAssemblerOpen;
        silent_start = true;
      }
    }
  }

  if (p.converter) {
    convert_event(samples, g);
  } else {
    append_to_block(samples.first);
    append_to_block(samples.second);
  }
  p.samples.release(n);
  if (silent_start) queue_.emplace_back(std::in_place_type<SilentStart>, SilentStart{g});
}

std::uint64_t DeviceCaptureBackend::owed_frames(std::uint64_t fed) const {
  const std::uint32_t device_rate = pipeline_->device_rate;
  const unsigned __int128 product = static_cast<unsigned __int128>(target_rate()) * fed;
  return static_cast<std::uint64_t>((product + device_rate - 1) / device_rate);
}

void DeviceCaptureBackend::convert_event(const RingConsumer<float>::Regions& samples, std::uint32_t session) {
  Converter& c = *pipeline_->converter;
  const std::size_t chunk = c.resampler->input_chunk();
  c.fed_frames += samples.size();
  const std::uint64_t owed = owed_frames(c.fed_frames);
  for (const auto& region : {samples.first, samples.second}) {
    std::size_t at = 0;
    while (at < region.size()) {
      const std::size_t take = std::min(chunk - c.pending.size(), region.size() - at);
      c.pending.insert(c.pending.end(), region.begin() + static_cast<std::ptrdiff_t>(at),
                       region.begin() + static_cast<std::ptrdiff_t>(at + take));
      at += take;
      if (c.pending.size() < chunk) continue;
      if (!run_chunk(c, chunk, owed)) {
        const std::uint64_t produced = c.produced_frames;
        reset_converter(c);
        report_converter_failure(session, owed > produced ? owed - produced : 0);
        return;  // the rest of this event was counted in the owed frames and is lost with them
      }
      c.pending.clear();
    }
  }
}

std::optional<ResampleStep> DeviceCaptureBackend::run_chunk(Converter& c, std::size_t frames,
                                                            std::uint64_t owed_total) {
  auto step = c.resampler->process(std::span<const float>(c.pending.data(), frames), c.output);
  if (!step || step->written > c.output.size()) return std::nullopt;
  std::span<const float> out(c.output.data(), step->written);
  const std::uint64_t trimmed = std::min<std::uint64_t>(out.size(), c.delay_left);
  c.delay_left -= trimmed;
  out = out.subspan(trimmed);
  // Never more than the input accounts for: the padding of a last partial chunk owes nothing.
  const std::uint64_t room = owed_total > c.produced_frames ? owed_total - c.produced_frames : 0;
  out = out.first(std::min<std::uint64_t>(out.size(), room));
  append_to_block(out);
  c.produced_frames += out.size();
  return *step;
}

void DeviceCaptureBackend::reset_converter(Converter& c) {
  c.pending.clear();
  c.resampler->reset();
  c.delay_left = c.resampler->output_delay();
  c.fed_frames = 0;
  c.produced_frames = 0;
}

void DeviceCaptureBackend::flush_converter() {
  if (assembler_state_ == kAssemblerClosed) return;
  if (pipeline_ && pipeline_->converter) {
    Converter& c = *pipeline_->converter;
    const std::size_t chunk = c.resampler->input_chunk();
    const std::uint64_t owed = owed_frames(c.fed_frames);
    bool failed = false;
    while (true) {
      const std::size_t available = c.pending.size();
      if (available < chunk && c.produced_frames >= owed) break;
      const std::size_t take = std::min(available, chunk);
      auto step = run_chunk(c, take, owed);
      if (!step) {
        failed = true;
        break;
      }
      c.pending.erase(c.pending.begin(), c.pending.begin() + static_cast<std::ptrdiff_t>(std::min(step->read, take)));
      if (take < chunk && step->written == 0) break;
    }
    const std::uint64_t produced = c.produced_frames;
    reset_converter(c);
    if (failed) report_converter_failure(assembler_session_, owed > produced ? owed - produced : 0);
  }
  emit_block();
}

void DeviceCaptureBackend::report_converter_failure(std::uint32_t session, std::uint64_t lost) {
  emit_block();
  session_frames_ += lost;
  ++resample_failures_;
  queue_.emplace_back(std::in_place_type<ResampleFailed>, ResampleFailed{session});
}

void DeviceCaptureBackend::finish_sessions(std::uint32_t upto) {
  while (next_to_finish_ <= std::min(upto, session_)) {
    const std::uint32_t s = next_to_finish_;
    std::uint64_t frames = 0;
    if (assembler_state_ != kAssemblerClosed && assembler_session_ == s) {
      flush_converter();
      assembler_state_ = kAssemblerClosed;
      frames = session_frames_;
    }
    session_frames_ = 0;
    level_ = InputLevel{};
    queue_.emplace_back(std::in_place_type<Ended>, Ended{s, frames});
    next_to_finish_ = s + 1;
  }
}

void DeviceCaptureBackend::append_to_block(std::span<const float> samples) {
  while (!samples.empty()) {
    const std::size_t take = std::min<std::size_t>(block_frames_ - block_.size(), samples.size());
    block_.insert(block_.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(take));
    samples = samples.subspan(take);
    if (block_.size() == block_frames_) emit_block();
  }
}

void DeviceCaptureBackend::emit_block() {
  if (block_.empty()) return;
  const std::size_t n = block_.size();
  double sum = 0;
  float peak = 0;
  for (const float x : block_) {
    const float square = x * x;
    sum += static_cast<double>(square);
    if (std::abs(x) > peak) peak = std::abs(x);  // NaN compares false and is skipped
  }
  const auto rms = static_cast<float>(std::sqrt(sum / static_cast<double>(n)));
  level_ = InputLevel{rms, peak};
  frames_delivered_ += n;
  std::vector<float> samples = std::move(block_);
  block_ = std::vector<float>();
  block_.reserve(block_frames_);
  queue_.emplace_back(std::in_place_type<Block>,
                      Block{std::move(samples), session_frames_, rms, peak, block_session_, delivered_rate_});
  session_frames_ += n;
}

}  // namespace vesk_audio
