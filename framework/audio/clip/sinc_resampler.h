#pragma once
// Converts a clip to the engine rate once, at registration, with a windowed-sinc filter whose
// table stays bounded whatever the two rates are.
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "framework/audio/engine/audio_error.h"

namespace vesk_audio {

struct ResamplePlan {
  double ratio = 1.0;   // min(out / in, 1)
  double cutoff = 0.95; // of the input Nyquist band
  std::uint32_t taps = 0;
  std::uint32_t half = 0;
  std::uint64_t gcd = 1;
  std::uint64_t phases = 0;  // exact phases: out / gcd
  std::uint32_t rows = 0;
  std::uint64_t row_step = 0;
  bool exact = true;  // one row per phase; otherwise neighbouring rows are interpolated
};

// The filter for `in_rate` to `out_rate` (both positive), or a refusal when it would need more
// than 524,288 taps.
std::expected<ResamplePlan, AudioError> plan_resample(std::uint32_t in_rate, std::uint32_t out_rate);

// The plan's coefficient table, rows × taps, each row normalised to unit sum.
std::vector<float> build_sinc_table(const ResamplePlan& plan);

// Interleaved `input` of `channels` at `in_rate` as ceil(out × frames / in) frames at `out_rate`.
std::expected<std::vector<float>, AudioError> resample_clip(std::span<const float> input, std::uint16_t channels,
                                                            std::uint32_t in_rate, std::uint32_t out_rate);

}  // namespace vesk_audio
