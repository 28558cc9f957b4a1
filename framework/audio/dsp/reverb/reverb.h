#pragma once
// A feedback-delay-network reverb: a pre-delay, all-pass diffusion, and eight damped feedback
// lines mixed through a Householder matrix.
//
// Defaults of `make_reverb_state`: line delays of 29.7, 37.1, 41.1, 43.7, 47.9, 53.3, 59.9 and
// 67.1 ms, each line one sample longer than its delay; all-pass stages of 5.0, 1.7 and 0.6 ms;
// a pre-delay line of up to 100 ms; line gains from the decay time (1.5 s unless given).
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "framework/audio/dsp/delay/delay_line.h"
#include "framework/audio/engine/mix_records.h"

namespace vesk_audio {

inline constexpr std::size_t kReverbLines = 8;

struct AllPassStage {
  DelayLine line;
  std::uint64_t delay = 0;
};

struct ReverbState {
  std::array<DelayLine, kReverbLines> lines;
  std::vector<AllPassStage> all_pass;
  DelayLine predelay;
  std::array<std::uint64_t, kReverbLines> line_delays{};
  std::array<float, kReverbLines> line_gains{};
  std::array<float, kReverbLines> line_states{};
  float sample_rate = 48000.0f;
  float damping = 0.7f;  // 1: no damping
  float predelay_frames = 1.0f;
  float decay_seconds = 1.5f;
};

struct ReverbSettings {
  float decay_seconds = 1.5f;
  float predelay_seconds = 0.01f;  // at most 0.1 s
  float damping = 0.7f;
};

ReverbState make_reverb_state(float sample_rate, const ReverbSettings& settings = {});

// Clamps the decay to 0.05 .. 30 s and gives every line the gain that decays by 60 dB in it.
void set_reverb_decay(ReverbState& state, float seconds);

void process_reverb(ReverbState& state, std::span<const float, kQuantumFrames> left,
                    std::span<const float, kQuantumFrames> right, std::span<float, kQuantumFrames> wet_left,
                    std::span<float, kQuantumFrames> wet_right);

}  // namespace vesk_audio
