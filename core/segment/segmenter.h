#pragma once
// Cuts a recording into segments at pauses while it is still being recorded, so that each segment
// can be transcribed as soon as it ends.
//
// Input is 16 kHz mono 16-bit audio, analysed in frames of 320 samples (20 ms). A frame is speech
// when its RMS level is clearly above a running noise floor; a segment is cut in the middle of a
// long enough pause, or without a pause once it reaches the maximum length.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/settings/settings.h"

namespace murmel {

// A half-open range [start, end) of sample positions in the utterance's recording.
struct Segment {
  std::uint64_t start = 0;
  std::uint64_t end = 0;

  std::uint64_t length() const { return end - start; }
  friend bool operator==(const Segment&, const Segment&) = default;
};

class Segmenter {
 public:
  static constexpr std::uint64_t FRAME_SAMPLES = 320;
  static constexpr std::uint64_t SAMPLES_PER_MS = 16;
  // A tail shorter than this (500 ms) after earlier cuts is only kept when it holds speech.
  static constexpr std::uint64_t MIN_TAIL_SAMPLES = 8000;

  explicit Segmenter(const SegmenterSettings& settings);

  // Adds recorded samples and returns the segments cut by them, in order (usually none).
  std::vector<Segment> push(std::span<const std::int16_t> samples);

  // At key release: the rest of the recording as the last segment, or nothing when it is empty or
  // is only the silent end of an earlier pause. Call once; no push may follow.
  std::optional<Segment> finish();

  // One entry per cut: the silence (in samples) at that cut, growing while the pause went on
  // after it.
  const std::vector<std::uint64_t>& pauses() const { return pauses_; }
  // The pauses in milliseconds (samples / 16, truncated), as the joiner takes them.
  std::vector<std::uint64_t> pauses_ms() const;

  std::uint64_t segment_count() const { return segment_count_; }
  std::uint64_t position() const { return position_; }
  float noise_floor() const { return noise_floor_; }
  const SegmenterSettings& settings() const { return settings_; }

 private:
  // Analyses one frame; appends a cut segment to `out` when this frame makes one.
  void analyse_frame(const std::int16_t* frame, std::vector<Segment>& out);
  void cut_at(std::uint64_t c, std::vector<Segment>& out);

  std::vector<std::int16_t> pending_;
  std::vector<std::uint64_t> pauses_;
  bool floor_set_ = false;
  float noise_floor_ = 0.0f;
  SegmenterSettings settings_;
  std::uint64_t position_ = 0;
  std::uint64_t segment_start_ = 0;
  std::uint64_t silence_run_ = 0;
  std::uint64_t segment_count_ = 0;
  bool in_speech_ = false;
  bool extend_pause_ = false;
};

}  // namespace murmel
