#include "framework/audio/capture/input_callback.h"

#include <algorithm>
#include <variant>

namespace vesk_audio {
namespace {

// Whole buffers only: a block is written whole or dropped whole and counted, never split.
bool has_room(InputCallbackState& state, std::uint64_t frames) {
  const bool room = !state.pending_end && state.events.free_slots() > 0 && state.samples.free_slots() >= frames;
  if (!room) state.shared->frames_dropped.fetch_add(frames, std::memory_order_relaxed);
  return room;
}

void flush_pre_roll(InputCallbackState& state) {
  const std::uint64_t n = state.pre_roll_fill;
  if (n == 0) return;
  // Live audio follows the history even when the history itself cannot be stored.
  state.position = n;
  if (!has_room(state, n)) return;
  auto regions = state.samples.write_chunk(n);
  if (!regions) return;
  const std::size_t size = state.pre_roll.size();
  std::size_t index = state.pre_roll_fill == size ? state.pre_roll_write : 0;
  for (auto* region : {&regions->first, &regions->second}) {
    for (float& slot : *region) {
      slot = state.pre_roll[index];
      index = index + 1 == size ? 0 : index + 1;
    }
  }
  state.samples.commit(n);
  (void)state.events.push(BlockEvent{0, state.session, static_cast<std::uint32_t>(n), BlockEvent::kPreRollBlock});
  state.shared->frames_captured.fetch_add(n, std::memory_order_relaxed);
}

template <class Sample>
struct Downmix {
  const Sample* data;
  std::uint64_t channels;
  bool average;
  std::uint64_t channel;
  float reciprocal;

  float operator()(std::uint64_t frame) const {
    const Sample* f = data + frame * channels;
    if (!average) return sample_to_f32(f[channel]);
    float sum = -0.0f;
    for (std::uint64_t c = 0; c < channels; ++c) sum += sample_to_f32(f[c]);
    return sum * reciprocal;
  }
};

}  // namespace

template <class Sample>
void on_input_buffer(InputCallbackState& state, std::span<const Sample> buffer) {
  CaptureShared& shared = *state.shared;
  shared.in_callback.exchange(1, std::memory_order_seq_cst);

  const std::uint64_t frames = buffer.size() / state.channels;
  const std::uint32_t seen = shared.session.load(std::memory_order_seq_cst);

  const bool changed = seen != state.session;
  if (changed) {
    // While an older end is still waiting, the pump closes the skipped sessions by number.
    if (state.session != 0 && !state.pending_end) {
      state.pending_end = BlockEvent{state.position, state.session, 0, BlockEvent::kSessionEnd};
    }
    state.session = seen;
    state.position = 0;
  }
  if (state.pending_end && state.events.push(*state.pending_end)) state.pending_end.reset();
  if (changed) {
    if (state.session != 0) flush_pre_roll(state);
    state.pre_roll_write = 0;
    state.pre_roll_fill = 0;
  }

  if (frames != 0) {
    const auto* select = std::get_if<ChannelMix::Select>(&state.channel_mix.mode);
    const Downmix<Sample> mono{buffer.data(), state.channels, select == nullptr,
                               select ? std::uint64_t{select->channel} : 0,
                               1.0f / static_cast<float>(state.channels)};
    if (state.session == 0) {
      const std::size_t size = state.pre_roll.size();
      if (size != 0) {
        for (std::uint64_t i = 0; i < frames; ++i) {
          state.pre_roll[state.pre_roll_write] = mono(i);
          state.pre_roll_write = state.pre_roll_write + 1 == size ? 0 : state.pre_roll_write + 1;
          state.pre_roll_fill = std::min(state.pre_roll_fill + 1, size);
        }
      }
    } else {
      const std::uint64_t start = state.position;
      state.position += frames;
      if (has_room(state, frames)) {
        if (auto regions = state.samples.write_chunk(frames)) {
          std::uint64_t frame = 0;
          for (float& slot : regions->first) slot = mono(frame++);
          for (float& slot : regions->second) slot = mono(frame++);
          state.samples.commit(frames);
          (void)state.events.push(
              BlockEvent{start, state.session, static_cast<std::uint32_t>(frames), BlockEvent::kAudioBlock});
          shared.frames_captured.fetch_add(frames, std::memory_order_relaxed);
        }
      }
    }
  }

  shared.in_callback.exchange(0, std::memory_order_seq_cst);
}

template void on_input_buffer<std::int8_t>(InputCallbackState&, std::span<const std::int8_t>);
template void on_input_buffer<std::int16_t>(InputCallbackState&, std::span<const std::int16_t>);
template void on_input_buffer<std::int32_t>(InputCallbackState&, std::span<const std::int32_t>);
template void on_input_buffer<std::uint8_t>(InputCallbackState&, std::span<const std::uint8_t>);
template void on_input_buffer<std::uint16_t>(InputCallbackState&, std::span<const std::uint16_t>);
template void on_input_buffer<float>(InputCallbackState&, std::span<const float>);
template void on_input_buffer<double>(InputCallbackState&, std::span<const double>);

void on_stream_error(CaptureShared& shared, FacilityError error) {
  using K = FacilityErrorKind;
  auto fault = [&](StreamFault f) {
    std::uint8_t expected = static_cast<std::uint8_t>(StreamFault::NoFault);
    shared.stream_fault.compare_exchange_strong(expected, static_cast<std::uint8_t>(f), std::memory_order_seq_cst);
  };
  switch (error.kind) {
    case K::RealtimeDenied: return;
    case K::Xrun: shared.xruns.fetch_add(1, std::memory_order_seq_cst); break;
    case K::RouteChanged: shared.reroutes.fetch_add(1, std::memory_order_seq_cst); break;
    case K::PermissionDenied: fault(StreamFault::Denied); break;
    default: fault(StreamFault::Failed); break;
  }
  shared.waker.wake();
}

}  // namespace vesk_audio
