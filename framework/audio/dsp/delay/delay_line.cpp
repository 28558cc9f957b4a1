/*
 * Delays a stereo block in place with damped feedback. For each frame process_delay() interpolates
 * time and feedback between the ramps' values before and after one advance, and delay_step() reads
 * the line before it writes input plus feedback and moves on.
 */
#include "framework/audio/dsp/delay/delay_line.h"

#include <algorithm>
#include <cmath>

#include "framework/base/fatal.h"

namespace vesk_audio {

DelayLine DelayLine::with_length(std::size_t length, std::size_t min_length) {
  if (length < min_length) vesk::fatal("vesk_audio::DelayLine: a line shorter than its effect needs");
  return DelayLine{std::vector<float>(length, 0.0f), 0};
}

float delay_time_limit(const DelayState& state) {
  // Both lines need at least 2 samples, or the unsigned subtraction wraps.
  return static_cast<float>(std::min(state.left.length(), state.right.length()) - 2);
}

namespace {

float delay_step(DelayLine& line, float& damp, float input, float d, float fb, float damping) {
  const std::size_t L = line.length();
  const float D = std::min(static_cast<float>(L - 2), d);
  const auto n = static_cast<std::size_t>(std::floor(D));
  const float phi = D - static_cast<float>(n);
  // With L = 10, write = 3 and D = 4.25, r1 is 9 and r2 is 8, one sample older, so y is three
  // quarters of r1's sample and a quarter of r2's.
  const std::size_t r1 = (L - n + line.write) % L;
  const std::size_t r2 = (L + r1 - 1) % L;
  const float y = line.buffer[r1] + (line.buffer[r2] - line.buffer[r1]) * phi;
  damp = damp + (y - damp) * damping;
  line.buffer[line.write] = input + damp * fb;
  line.write = (line.write + 1) % L;
  return y;
}

}  // namespace

void process_delay(DelayState& state, std::span<float, kQuantumFrames> left, std::span<float, kQuantumFrames> right) {
  const float t0 = state.time.value();
  state.time.advance();
  const float t1 = state.time.value();
  const float f0 = state.feedback.value();
  state.feedback.advance();
  const float f1 = state.feedback.value();
  for (std::size_t i = 0; i < kQuantumFrames; ++i) {
    const float part = static_cast<float>(i) / static_cast<float>(kQuantumFrames);
    // Below 1 frame the read would touch the slot this step has yet to write.
    const float d = std::max(1.0f, t0 + (t1 - t0) * part);
    const float fb = f0 + (f1 - f0) * part;
    left[i] = delay_step(state.left, state.damp_left, left[i], d, fb, state.damping);
    right[i] = delay_step(state.right, state.damp_right, right[i], d, fb, state.damping);
  }
}

}  // namespace vesk_audio
