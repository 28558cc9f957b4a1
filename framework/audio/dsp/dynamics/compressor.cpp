/*
 * Per frame, the louder key channel becomes a dB level, the static curve says how far that level
 * should drop, and the smoothed drop becomes one gain for both channels, so the stereo image stays
 * put. Only envelope_db carries over from one call to the next.
 */
#include "framework/audio/dsp/dynamics/compressor.h"

#include <algorithm>
#include <cmath>

namespace vesk_audio {

float detector_level_db(float x) {
  // The negated test also catches NaN, which reads as silence.
  if (!(x > 0.000001f)) return -120.0f;
  return std::max(20.0f * std::log10(x), -120.0f);
}

float compressed_level_db(const CompressorState& s, float level) {
  const float d = level - s.threshold_db;
  const float K = std::max(s.knee_db, 0.0f);
  // With ratio 4 and threshold −18, a level of −6 is 12 over and comes out at −15. An infinite
  // ratio gives R = 0, a flat ceiling.
  const float R = std::isfinite(s.ratio) ? 1.0f / std::max(s.ratio, 1.0f) : 0.0f;
  if (2.0f * d < -K) return level;
  if (K > 0.0f && 2.0f * std::fabs(d) <= K) return level + (R - 1.0f) * (d + K / 2.0f) * (d + K / 2.0f) / (2.0f * K);
  return s.threshold_db + d * R;
}

void process_compressor(CompressorState& s, std::span<const float, kQuantumFrames> left,
                        std::span<const float, kQuantumFrames> right, std::span<const float, kQuantumFrames> key_left,
                        std::span<const float, kQuantumFrames> key_right, std::span<float, kQuantumFrames> wet_left,
                        std::span<float, kQuantumFrames> wet_right) {
  for (std::size_t i = 0; i < kQuantumFrames; ++i) {
    const float a = std::fabs(key_left[i]);
    const float b = std::fabs(key_right[i]);
    const float x = std::isnan(b) ? a : std::max(a, b);
    const float level = detector_level_db(x);
    const float reduction = std::max(level - compressed_level_db(s, level), 0.0f);
    // A coefficient of 0 jumps straight to the target; nearer 1 moves slower.
    const float c = reduction > s.envelope_db ? s.attack_coeff : s.release_coeff;
    s.envelope_db = s.envelope_db * c + (1.0f - c) * reduction;
    const float gain = std::pow(10.0f, (s.makeup_db - s.envelope_db) / 20.0f);
    wet_left[i] = left[i] * gain;
    wet_right[i] = right[i] * gain;
  }
}

}  // namespace vesk_audio
