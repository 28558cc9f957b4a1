/*
 * Implements the state-variable filter, whose cutoff can glide within a buffer, and the biquad,
 * whose coefficients stay fixed for a buffer. Both work in place and carry two floats of state per
 * channel from one call to the next, so each channel needs its own state and consecutive buffers
 * must arrive in order. cookbook_coefficients supplies what biquad runs on.
 */
#include "framework/audio/engine/effect/filters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk_audio {

void state_variable_filter(std::array<float, 2>& state, std::span<float, kQuantumFrames> buffer, std::uint32_t mode,
                           float cutoff_start, float cutoff_end, float q, float sample_rate) {
  constexpr std::size_t kStep = 16;
  const float a = std::max(cutoff_start, 10.0f);
  // Both ends are floored at 10 Hz, so the ratio is finite and positive.
  const float r = std::max(cutoff_end, 10.0f) / a;
  const float k = 1.0f / std::max(q, 0.05f);
  float& ic1 = state[0];
  float& ic2 = state[1];
  for (std::size_t j = 0; j < kQuantumFrames / kStep; ++j) {
    // Step j uses the exponent j/8, so the end value itself is first reached by the next buffer.
    // From 1000 to 2000 Hz, step 4 runs at about 1414 Hz. The upper bound keeps the tangent below
    // away from its pole at half the sample rate.
    const float f = std::clamp(a * std::pow(r, static_cast<float>(kStep * j) / kQuantumFrames), 10.0f,
                               0.49f * sample_rate);
    const float g = std::tan(std::numbers::pi_v<float> * f / sample_rate);
    const float a1 = 1.0f / (1.0f + g * (g + k));
    const float a2 = g * a1;
    const float a3 = g * a2;
    for (std::size_t i = j * kStep; i < (j + 1) * kStep; ++i) {
      const float x = buffer[i];
      const float band = a1 * ic1 + a2 * (x - ic2);
      const float low = ic2 + a2 * ic1 + a3 * (x - ic2);
      // Both outputs are computed from the old state before either integrator is updated.
      ic1 = 2.0f * band - ic1;
      ic2 = 2.0f * low - ic2;
      switch (mode) {
        case 1: buffer[i] = x - k * band - low; break;
        case 2: buffer[i] = k * band; break;
        case 3: buffer[i] = x - k * band; break;
        default: buffer[i] = low; break;
      }
    }
  }
}

void biquad(std::array<float, 2>& state, const BiquadCoefficients& c, std::span<float, kQuantumFrames> buffer) {
  float& z1 = state[0];
  float& z2 = state[1];
  for (float& sample : buffer) {
    const float x = sample;
    const float y = c.b0 * x + z1;
    // z1 takes the previous z2, so it must be updated first.
    z1 = c.b1 * x - c.a1 * y + z2;
    z2 = c.b2 * x - c.a2 * y;
    sample = y;
  }
}

BiquadCoefficients cookbook_coefficients(std::uint8_t shape, float frequency, float q, float gain_db,
                                         float sample_rate) {
  const float f = std::clamp(frequency, 10.0f, 0.495f * sample_rate);
  const float qq = std::max(q, 0.05f);
  const float w = 2.0f * std::numbers::pi_v<float> * f / sample_rate;
  const float cw = std::cos(w);
  const float sw = std::sin(w);
  const float alpha = sw / (2.0f * qq);
  // The exponent divides by 40 rather than 20 because the peaking shape applies A twice, in
  // numerator and denominator: 6 dB gives A of about 1.41 and a centre gain of about 2.
  const float A = std::pow(10.0f, gain_db / 40.0f);
  float b0, b1, b2;
  // Shapes 0 to 3 share this denominator; peaking replaces a0 and a2, and the shelves replace all
  // three. The gain has no effect on shapes 0 to 3.
  float a0 = 1.0f + alpha;
  float a1 = -2.0f * cw;
  float a2 = 1.0f - alpha;
  switch (shape) {
    case 1:
      b0 = b2 = (1.0f + cw) / 2.0f;
      b1 = -(1.0f + cw);
      break;
    case 2:
      b0 = alpha;
      b1 = 0.0f;
      b2 = -alpha;
      break;
    case 3:
      b0 = 1.0f;
      b1 = -2.0f * cw;
      b2 = 1.0f;
      break;
    case 4:
      b0 = 1.0f + alpha * A;
      b1 = -2.0f * cw;
      b2 = 1.0f - alpha * A;
      a0 = 1.0f + alpha / A;
      a2 = 1.0f - alpha / A;
      break;
    case 5: {
      const float s = 2.0f * std::sqrt(A) * alpha;
      b0 = A * ((A + 1.0f) - (A - 1.0f) * cw + s);
      b1 = 2.0f * A * ((A - 1.0f) - (A + 1.0f) * cw);
      b2 = A * ((A + 1.0f) - (A - 1.0f) * cw - s);
      a0 = (A + 1.0f) + (A - 1.0f) * cw + s;
      a1 = -2.0f * ((A - 1.0f) + (A + 1.0f) * cw);
      a2 = (A + 1.0f) + (A - 1.0f) * cw - s;
      break;
    }
    case 6: {
      const float s = 2.0f * std::sqrt(A) * alpha;
      b0 = A * ((A + 1.0f) + (A - 1.0f) * cw + s);
      b1 = -2.0f * A * ((A - 1.0f) + (A + 1.0f) * cw);
      b2 = A * ((A + 1.0f) + (A - 1.0f) * cw - s);
      a0 = (A + 1.0f) - (A - 1.0f) * cw + s;
      a1 = 2.0f * ((A - 1.0f) - (A + 1.0f) * cw);
      a2 = (A + 1.0f) - (A - 1.0f) * cw - s;
      break;
    }
    default:
      b0 = b2 = (1.0f - cw) / 2.0f;
      b1 = 1.0f - cw;
      break;
  }
  // Dividing by a0 makes it 1, which is why biquad has no term for it.
  return BiquadCoefficients{b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

}  // namespace vesk_audio
