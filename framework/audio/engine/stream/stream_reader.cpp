/*
 * Plays a live stream one quantum at a time. Each render call first drops played frames from the
 * local buffer, then tops it up from the ring, decides whether there is enough to play, and
 * finally interpolates at the gliding play position. Positions count frames since the start of the
 * stream, and `consumed_` turns them into indices of the local buffer. The feeding thread shares
 * the ring, the finished flag and the underrun counter with the reader.
 */
#include "framework/audio/engine/stream/stream_reader.h"

#include <algorithm>
#include <cmath>

#include "framework/audio/engine/render/interpolate.h"

namespace vesk_audio {

namespace {
// Frames one quantum can read at the highest rate (4), with the interpolation's neighbours.
constexpr std::uint64_t kLeastLocalFrames = 4 * kQuantumFrames + 8;
}  // namespace

StreamReader::StreamReader(RingConsumer<float> ring, std::uint64_t channels, std::uint64_t local_frames,
                           std::shared_ptr<StreamShared> shared)
    : ring_(std::move(ring)),
      local_(std::max(local_frames, kLeastLocalFrames) * std::max<std::uint64_t>(1, channels)),
      channels_(std::max<std::uint64_t>(1, channels)),
      shared_(std::move(shared)) {}

float StreamReader::frame_sample(std::int64_t k, std::uint64_t c) const {
  // Neighbours before the first frame or past the last buffered one read as silence, which lets
  // the interpolation run over both ends of a stream.
  if (k < 0 || static_cast<std::uint64_t>(k) >= buffered_frames()) return 0.0f;
  return local_[static_cast<std::uint64_t>(k) * channels_ + c];
}

StreamStatus StreamReader::render(double r0, double r1, std::span<float, kQuantumFrames> left,
                                  std::span<float, kQuantumFrames> right) {
  // Cleared up front because the Underrun and Finished returns below leave the outputs as they
  // are.
  std::fill(left.begin(), left.end(), 0.0f);
  std::fill(right.begin(), right.end(), 0.0f);
  const auto need = static_cast<std::uint64_t>(std::ceil(std::max(r0, r1) * static_cast<double>(kQuantumFrames)));
  const auto n = static_cast<std::uint64_t>(std::floor(position_));

  // Drop the frames behind the one before the play position (the interpolation reads it).
  const std::uint64_t behind = n >= consumed_ + 1 ? n - 1 - consumed_ : 0;
  // At position 128 with nothing dropped yet, 127 frames go and frame 127 becomes local frame 0.
  const std::uint64_t d = std::min(buffered_frames(), behind);
  if (d != 0) {
    std::copy(local_.begin() + static_cast<std::ptrdiff_t>(d * channels_),
              local_.begin() + static_cast<std::ptrdiff_t>(filled_), local_.begin());
    filled_ -= d * channels_;
    consumed_ += d;
  }

  // The last output frame can start at n + need and reads two frames further, so `end` is one past
  // n + need + 2. At rate 1 from position 0 that is 131.
  const std::uint64_t end = n + need + 3;
  if (consumed_ + buffered_frames() < end) {
    const std::uint64_t wanted = (end - consumed_ - buffered_frames()) * channels_;
    const std::uint64_t room = local_.size() - filled_;
    std::uint64_t readable = 0;
    // Asking for the whole capacity is a way to learn the fill level: when less is there, the
    // error value is the count that can be read.
    if (auto all = ring_.read_chunk(ring_.capacity()); all) {
      readable = all->size();
    } else {
      readable = all.error();
    }
    std::uint64_t take = std::min({room, readable, wanted});
    // Whole frames only; a partial one would shift the channels of everything after it.
    take -= take % channels_;
    if (take != 0) {
      auto chunk = ring_.read_chunk(take);
      if (chunk) {
        auto out = local_.begin() + static_cast<std::ptrdiff_t>(filled_);
        out = std::copy(chunk->first.begin(), chunk->first.end(), out);
        std::copy(chunk->second.begin(), chunk->second.end(), out);
        // Released after the copy, since the producer may overwrite the samples from here on.
        ring_.release(take);
        filled_ += take;
      }
    }
  }

  const std::uint64_t available = consumed_ + buffered_frames();
  // The flag is read before the ring is checked: once it is seen set, an empty ring means no more
  // samples will come.
  const bool finished = shared_->producer_finished.load(std::memory_order_acquire);
  bool ring_empty = false;
  if (finished) {
    auto one = ring_.read_chunk(1);
    ring_empty = !one.has_value();
  }
  // The tail plays without its full lookahead, padded with zeros, and the stream ends once the
  // position has passed the last frame.
  if (finished && ring_empty) {
    if (position_ >= static_cast<double>(available)) return StreamStatus::Finished;
  } else if (available < end) {
    // The position stays put on an underrun, so no frame is skipped.
    if (started_) shared_->underruns.fetch_add(1, std::memory_order_relaxed);
    return StreamStatus::Underrun;
  }

  started_ = true;
  const std::uint64_t out_channels = std::min<std::uint64_t>(channels_, 2);
  for (std::size_t i = 0; i < kQuantumFrames; ++i) {
    const double whole = std::floor(position_);
    const auto frame = static_cast<std::int64_t>(whole) - static_cast<std::int64_t>(consumed_);
    const auto t = static_cast<float>(position_ - whole);
    for (std::uint64_t c = 0; c < out_channels; ++c) {
      // On a whole frame the sample is passed through unchanged, so rate 1 from position 0 is
      // exact.
      const float value = t == 0.0f ? frame_sample(frame, c)
                                    : catmull_rom(frame_sample(frame - 1, c), frame_sample(frame, c),
                                                  frame_sample(frame + 1, c), frame_sample(frame + 2, c), t);
      (c == 0 ? left : right)[i] = value;
    }
    // The step itself glides: from r0 = 1 to r1 = 2 it is 1.5 at i = 64.
    position_ += r0 + (r1 - r0) * static_cast<double>(i) / static_cast<double>(kQuantumFrames);
  }
  return StreamStatus::Rendered;
}

std::pair<StreamFeed, StreamReader> make_stream(std::uint64_t channels, std::uint64_t ring_frames) {
  const std::uint64_t ch = std::max<std::uint64_t>(1, channels);
  auto [producer, consumer] = make_spsc_ring<float>(std::max<std::uint64_t>(1, ring_frames) * ch);
  auto shared = std::make_shared<StreamShared>();
  // A local size of 0 leaves the constructor's minimum in force.
  StreamReader reader(std::move(consumer), ch, 0, shared);
  return {StreamFeed{std::move(producer), std::move(shared)}, std::move(reader)};
}

}  // namespace vesk_audio
