#pragma once
// Parameter smoothing on the audio thread: every gain, fade and rate change glides over frames
// instead of jumping, which would click.
#include <cmath>
#include <cstdint>
#include <span>

#include "framework/audio/engine/mix_records.h"

namespace vesk_audio {

enum class RampCurve : std::uint8_t { Linear = 0, Exponential = 1, Geometric = 2 };

// Command retargets glide over at least this many frames, so a 0-frame change does not click.
inline constexpr std::uint32_t kMinRampFrames = 64;

struct Ramp {
  float start = 0.0f;
  float target = 0.0f;
  std::uint32_t length = 0;
  std::uint32_t position = 0;
  RampCurve curve = RampCurve::Linear;

  static Ramp resting(float value, RampCurve curve) { return Ramp{value, value, 0, 0, curve}; }

  bool at_rest() const { return position >= length; }

  float value() const {
    if (at_rest()) return target;
    const float t = static_cast<float>(position) / static_cast<float>(length);
    const bool ratio = (curve == RampCurve::Exponential && start > 0.001f && target > 0.001f) ||
                       (curve == RampCurve::Geometric && start > 0.0f && target > 0.0f);
    if (ratio) return start * std::pow(target / start, t);
    return start + (target - start) * t;
  }

  void retarget(float next, std::uint32_t frames) {
    start = value();
    target = next;
    length = frames;
    position = 0;
  }

  // Resting at `value` at once, keeping the curve.
  void rest_at(float value_now) {
    start = value_now;
    target = value_now;
    length = 0;
    position = 0;
  }

  void advance() {
    if (position < length) position = length - position < kQuantumFrames ? length : position + kQuantumFrames;
  }
};

// Multiplies `buffer` in place by the line from g0 to g1 across the quantum.
inline void apply_gain_line(std::span<float, kQuantumFrames> buffer, float g0, float g1) {
  if (g0 != g1 || std::isnan(g0) || std::isnan(g1)) {
    const float step = (g1 - g0) / static_cast<float>(kQuantumFrames);
    for (std::size_t i = 0; i < kQuantumFrames; ++i) buffer[i] *= g0 + step * static_cast<float>(i);
  } else if (g0 != 1.0f) {
    for (float& s : buffer) s *= g0;
  }
}

// destination += source × the line from g0 to g1.
inline void add_with_gain_line(std::span<float, kQuantumFrames> destination,
                               std::span<const float, kQuantumFrames> source, float g0, float g1) {
  for (std::size_t i = 0; i < kQuantumFrames; ++i) {
    destination[i] += source[i] * (g0 + (g1 - g0) * static_cast<float>(i) / static_cast<float>(kQuantumFrames));
  }
}

}  // namespace vesk_audio
