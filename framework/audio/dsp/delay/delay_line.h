#pragma once
// A circular line of past samples with a fractional read, and the feedback delay built on it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "framework/audio/engine/mix_records.h"
#include "framework/audio/engine/render/ramp.h"

namespace vesk_audio {

struct DelayLine {
  std::vector<float> buffer;
  std::size_t write = 0;

  // At least `min_length` samples long, or a broken construction invariant (fatal).
  static DelayLine with_length(std::size_t length, std::size_t min_length);
  std::size_t length() const { return buffer.size(); }
};

// Per channel: the line, and the one-pole damping state in its feedback path.
struct DelayState {
  DelayLine left;
  DelayLine right;
  float damp_left = 0.0f;
  float damp_right = 0.0f;
  Ramp time = Ramp::resting(1.0f, RampCurve::Linear);  // frames
  Ramp feedback = Ramp::resting(0.0f, RampCurve::Linear);
  float damping = 1.0f;  // 1: no damping
};

// The longest time a line of this state can delay by, in frames (L − 2).
float delay_time_limit(const DelayState& state);

// Reads the dry input from `left`/`right` and writes the delayed signal into them.
void process_delay(DelayState& state, std::span<float, kQuantumFrames> left, std::span<float, kQuantumFrames> right);

}  // namespace vesk_audio
