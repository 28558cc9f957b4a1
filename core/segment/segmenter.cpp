#include "core/segment/segmenter.h"

#include <algorithm>
#include <cmath>

namespace murmel {

namespace {

// The floor starts a third of the way to the minimum threshold, so the first frames are judged
// against 65 until a real background level has been seen.
constexpr float INITIAL_FLOOR = 65.0f / 3.0f;
constexpr float MIN_THRESHOLD = 65.0f;
constexpr float SPEECH_FACTOR = 3.0f;
// The floor follows a louder background slowly, and far more slowly while someone speaks.
constexpr float RISE_IN_SPEECH = 0.0005f;
constexpr float RISE_IN_SILENCE = 0.05f;

float frame_rms(const std::int16_t* frame) {
  // 320 squares of 16-bit values stay far below 2^53, so the sum is exact in an integer and in
  // the double it becomes.
  std::int64_t sum = 0;
  for (std::uint64_t i = 0; i < Segmenter::FRAME_SAMPLES; ++i) {
    const std::int64_t s = frame[i];
    sum += s * s;
  }
  return static_cast<float>(std::sqrt(static_cast<double>(sum) / static_cast<double>(Segmenter::FRAME_SAMPLES)));
}

}  // namespace

Segmenter::Segmenter(const SegmenterSettings& settings) : settings_(settings) {
  pending_.reserve(FRAME_SAMPLES);
}

std::vector<Segment> Segmenter::push(std::span<const std::int16_t> samples) {
  std::vector<Segment> cuts;
  std::size_t used = 0;

  // Complete a frame started by an earlier push first.
  if (!pending_.empty()) {
    const std::size_t take = std::min(samples.size(), FRAME_SAMPLES - pending_.size());
    pending_.insert(pending_.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(take));
    used = take;
    if (pending_.size() < FRAME_SAMPLES) return cuts;
    analyse_frame(pending_.data(), cuts);
    pending_.clear();
  }
  // Whole frames straight from the caller's buffer, without copying.
  while (samples.size() - used >= FRAME_SAMPLES) {
    analyse_frame(samples.data() + used, cuts);
    used += FRAME_SAMPLES;
  }
  pending_.insert(pending_.end(), samples.begin() + static_cast<std::ptrdiff_t>(used), samples.end());
  return cuts;
}

void Segmenter::analyse_frame(const std::int16_t* frame, std::vector<Segment>& out) {
  const float rms = frame_rms(frame);
  if (!floor_set_) {
    noise_floor_ = INITIAL_FLOOR;
    floor_set_ = true;
  }
  const float threshold = std::max(SPEECH_FACTOR * noise_floor_, MIN_THRESHOLD);
  const bool speech = rms > threshold;

  if (rms < noise_floor_) {
    noise_floor_ = rms;
  } else {
    noise_floor_ = noise_floor_ + (rms - noise_floor_) * (speech ? RISE_IN_SPEECH : RISE_IN_SILENCE);
  }

  position_ += FRAME_SAMPLES;
  if (speech) {
    in_speech_ = true;
    extend_pause_ = false;
    silence_run_ = 0;
  } else {
    silence_run_ += FRAME_SAMPLES;
    if (extend_pause_ && !pauses_.empty()) pauses_.back() += FRAME_SAMPLES;
  }

  // Silence before the first speech of a segment never cuts: it belongs to the segment it leads.
  if (!in_speech_) return;
  const std::uint64_t length = position_ - segment_start_;
  const std::uint64_t needed = length < std::uint64_t{settings_.long_segment_ms} * SAMPLES_PER_MS
                                   ? std::uint64_t{settings_.min_silence_ms} * SAMPLES_PER_MS
                                   : std::uint64_t{settings_.short_silence_ms} * SAMPLES_PER_MS;
  if (silence_run_ >= needed && length >= std::uint64_t{settings_.min_segment_ms} * SAMPLES_PER_MS) {
    // In the middle of the pause: the trailing half starts the next segment.
    cut_at(position_ - silence_run_ / 2, out);
  } else if (length >= std::uint64_t{settings_.max_segment_ms} * SAMPLES_PER_MS) {
    cut_at(position_, out);
  }
}

void Segmenter::cut_at(std::uint64_t c, std::vector<Segment>& out) {
  out.push_back(Segment{segment_start_, c});
  pauses_.push_back(silence_run_);
  extend_pause_ = silence_run_ != 0;
  segment_start_ = c;
  silence_run_ = position_ - c;
  in_speech_ = false;
  ++segment_count_;
}

std::optional<Segment> Segmenter::finish() {
  const std::uint64_t end = position_ + pending_.size();
  pending_.clear();
  const Segment tail{segment_start_, end};
  segment_start_ = end;
  if (tail.length() == 0) return std::nullopt;
  if (tail.length() >= MIN_TAIL_SAMPLES || segment_count_ == 0 || in_speech_) return tail;
  return std::nullopt;
}

std::vector<std::uint64_t> Segmenter::pauses_ms() const {
  std::vector<std::uint64_t> ms;
  ms.reserve(pauses_.size());
  for (const std::uint64_t p : pauses_) ms.push_back(p / SAMPLES_PER_MS);
  return ms;
}

}  // namespace murmel
