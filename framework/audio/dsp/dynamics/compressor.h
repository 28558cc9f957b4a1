#pragma once
// A feed-forward compressor with a soft knee, detecting on the louder channel of its own input or
// of a sidechain, with the gain reduction smoothed by per-sample attack and release factors.
#include <span>

#include "framework/audio/engine/mix_records.h"

namespace vesk_audio {

struct CompressorState {
  float threshold_db = -18.0f;
  float ratio = 4.0f;  // infinite: a limiter
  float knee_db = 6.0f;
  float makeup_db = 0.0f;
  float attack_coeff = 0.0f;
  float release_coeff = 0.0f;
  float envelope_db = 0.0f;  // gain reduction now
};

// The detector's level in dB: −120 at or below 0.000001.
float detector_level_db(float x);
// The static curve: the output level for an input level.
float compressed_level_db(const CompressorState& state, float level_db);

// Writes the compressed input into `wet_left`/`wet_right`; the detector reads `key_left` and
// `key_right` (the input itself, or a sidechain).
void process_compressor(CompressorState& state, std::span<const float, kQuantumFrames> left,
                        std::span<const float, kQuantumFrames> right, std::span<const float, kQuantumFrames> key_left,
                        std::span<const float, kQuantumFrames> key_right, std::span<float, kQuantumFrames> wet_left,
                        std::span<float, kQuantumFrames> wet_right);

}  // namespace vesk_audio
