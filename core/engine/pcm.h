#pragma once
// Microphone samples as the engine keeps them: 32-bit floats in −1..1 become signed 16-bit values.
#include <cstdint>
#include <span>
#include <vector>

namespace murmel {

// Clamp to −1..1, scale by 32,767, round half away from zero, clamp to the 16-bit range.
// NaN becomes 0.
std::int16_t to_pcm16(float sample);

// Converts a block.
std::vector<std::int16_t> to_pcm16(std::span<const float> samples);

// 16 kHz: audio milliseconds are the sample count divided by 16, rounded down.
inline constexpr std::uint64_t SAMPLE_RATE = 16000;
inline constexpr std::uint64_t SAMPLES_PER_MS = 16;

}  // namespace murmel
