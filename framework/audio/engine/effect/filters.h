#pragma once
// The two filters the bus effects and the occlusion low-pass of spatial voices are built from,
// each over one 128-frame buffer in place.
#include <array>
#include <cstdint>
#include <span>

#include "framework/audio/engine/mix_records.h"

namespace vesk_audio {

enum class FilterMode : std::uint32_t { LowPass = 0, HighPass = 1, BandPass = 2, Notch = 3 };

// Trapezoidal state-variable filter; `state` is (ic1, ic2). The cutoff glides geometrically from
// `cutoff_start` to `cutoff_end` over eight 16-frame steps, held within 10 Hz .. 0.49 × rate.
// Any mode number past 3 acts as a low-pass.
void state_variable_filter(std::array<float, 2>& state, std::span<float, kQuantumFrames> buffer, std::uint32_t mode,
                           float cutoff_start, float cutoff_end, float q, float sample_rate);

// Normalised direct-form-II-transposed coefficients.
struct BiquadCoefficients {
  float b0 = 1.0f;
  float b1 = 0.0f;
  float b2 = 0.0f;
  float a1 = 0.0f;
  float a2 = 0.0f;
  bool operator==(const BiquadCoefficients&) const = default;
};

// `state` is (z1, z2).
void biquad(std::array<float, 2>& state, const BiquadCoefficients& c, std::span<float, kQuantumFrames> buffer);

// The audio-EQ cookbook's coefficients: shapes 0 low-pass, 1 high-pass, 2 band-pass, 3 notch,
// 4 peaking, 5 low shelf, 6 high shelf (any other acts as low-pass). The frequency is held within
// 10 Hz .. 0.495 × rate and q at 0.05 or more.
BiquadCoefficients cookbook_coefficients(std::uint8_t shape, float frequency, float q, float gain_db,
                                         float sample_rate);

}  // namespace vesk_audio
