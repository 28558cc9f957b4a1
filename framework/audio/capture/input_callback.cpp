#include "framework/audio/capture/input_callback.h"

#include <algorithm>
#include <type_traits>
#include <variant>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Mono from interleaved frames, one loop per shape so that each is a straight loop over the buffer
// that the compiler vectorises: the mode, the channel count and the reciprocal are fixed per
// buffer, never tested per sample. Every shape gives exactly the float that the per-sample
// definition gives: the average is the left-to-right float sum of the channels' values (the sum's
// starting -0.0f leaves the first value as it is) times the reciprocal of the channel count.
//
// The loops run in runs of a fixed length with the rest one by one: at -O2 g++ vectorises only a
// loop whose trip count it knows, and only through pointers that it knows do not overlap.
constexpr std::size_t kRun = 16;

template <class Frame>
inline void for_each_frame(std::size_t n, Frame&& frame) {
  std::size_t i = 0;
  for (; i + kRun <= n; i += kRun) {
    for (std::size_t j = 0; j < kRun; ++j) frame(i + j);
  }
  for (; i < n; ++i) frame(i);
}

template <class Sample>
void select_channel(const Sample* __restrict from, std::uint64_t stride, float* __restrict to, std::size_t n) {
  for_each_frame(n, [=](std::size_t i) { to[i] = sample_to_f32(from[i * stride]); });
}

template <class Sample>
void average_one(const Sample* __restrict from, float reciprocal, float* __restrict to, std::size_t n) {
  for_each_frame(n, [=](std::size_t i) { to[i] = sample_to_f32(from[i]) * reciprocal; });
}

template <class Sample>
void average_two(const Sample* __restrict from, float reciprocal, float* __restrict to, std::size_t n) {
  if constexpr (std::is_same_v<Sample, std::int16_t>) {
    // Both values convert exactly, so does their sum whether added as floats after scaling or as
    // integers before, and so does halving it (the reciprocal of two): the integer sum scaled once
    // by 2^-16 is the same float in the shorter loop.
    (void)reciprocal;
    std::size_t i = 0;
#if defined(__SSE2__)
    // pmaddwd against ones adds the two channels of each frame into one 32-bit lane, straight from
    // the interleaved words: four frames per instruction and no shuffles to pull channels apart.
    const __m128i ones = _mm_set1_epi16(1);
    const __m128 scale = _mm_set1_ps(0x1p-16f);
    for (; i + 4 <= n; i += 4) {
      const __m128i frames = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 2 * i));
      _mm_storeu_ps(to + i, _mm_mul_ps(_mm_cvtepi32_ps(_mm_madd_epi16(frames, ones)), scale));
    }
#endif
    for (; i < n; ++i) {
      const std::int32_t sum = std::int32_t{from[2 * i]} + std::int32_t{from[2 * i + 1]};
      to[i] = static_cast<float>(sum) * 0x1p-16f;
    }
  } else {
    std::size_t i = 0;
#if defined(__SSE2__)
    if constexpr (std::is_same_v<Sample, float>) {
      // g++ leaves this loop scalar: two loads of two frames each, split into first and second
      // channels by shuffles, give four frames per add and multiply, in the same order.
      const __m128 scale = _mm_set1_ps(reciprocal);
      for (; i + 4 <= n; i += 4) {
        const __m128 low = _mm_loadu_ps(from + 2 * i);
        const __m128 high = _mm_loadu_ps(from + 2 * i + 4);
        const __m128 first = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 second = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
        _mm_storeu_ps(to + i, _mm_mul_ps(_mm_add_ps(first, second), scale));
      }
    }
#endif
    for (; i < n; ++i) to[i] = (sample_to_f32(from[2 * i]) + sample_to_f32(from[2 * i + 1])) * reciprocal;
  }
}

template <class Sample>
void average_many(const Sample* __restrict from, std::uint64_t channels, float reciprocal, float* __restrict to,
                  std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const Sample* f = from + i * channels;
    float sum = sample_to_f32(f[0]);
    for (std::uint64_t c = 1; c < channels; ++c) sum += sample_to_f32(f[c]);
    to[i] = sum * reciprocal;
  }
}

template <class Sample>
struct Downmix {
  const Sample* data;
  std::uint64_t channels;
  bool average;
  std::uint64_t channel;
  float reciprocal;

  // Writes frames [first, first + out.size()) of the buffer into out.
  void write(std::uint64_t first, std::span<float> out) const {
    const Sample* from = data + first * channels;
    if (!average) {
      select_channel(from + channel, channels, out.data(), out.size());
    } else if (channels == 1) {
      average_one(from, reciprocal, out.data(), out.size());
    } else if (channels == 2) {
      average_two(from, reciprocal, out.data(), out.size());
    } else {
      average_many(from, channels, reciprocal, out.data(), out.size());
    }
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
        // Only the newest `size` frames can survive in the history; older ones would be overwritten.
        const std::uint64_t kept = std::min<std::uint64_t>(frames, size);
        std::uint64_t frame = frames - kept;
        std::size_t write = static_cast<std::size_t>((state.pre_roll_write + (frames - kept)) % size);
        while (frame < frames) {
          const std::size_t run = static_cast<std::size_t>(std::min<std::uint64_t>(frames - frame, size - write));
          mono.write(frame, std::span<float>(state.pre_roll.data() + write, run));
          frame += run;
          write = write + run == size ? 0 : write + run;
        }
        state.pre_roll_write = write;
        state.pre_roll_fill = static_cast<std::size_t>(std::min<std::uint64_t>(state.pre_roll_fill + frames, size));
      }
    } else {
      const std::uint64_t start = state.position;
      state.position += frames;
      if (has_room(state, frames)) {
        if (auto regions = state.samples.write_chunk(frames)) {
          mono.write(0, regions->first);
          mono.write(regions->first.size(), regions->second);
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
