/*
 * Each frame's mono sum passes through the pre-delay and a chain of all-pass stages, then feeds
 * eight damped delay lines whose outputs are mixed back into their inputs and summed with
 * differing signs into left and right. Building the state fixes the delay lengths first, because
 * the feedback gains are derived from them. All buffers, write positions and filter states live in
 * ReverbState and continue from one call to the next.
 */
#include "framework/audio/dsp/reverb/reverb.h"

#include <algorithm>
#include <cmath>

#include "framework/base/fatal.h"

namespace vesk_audio {

namespace {

constexpr std::array<float, kReverbLines> kLineMs{29.7f, 37.1f, 41.1f, 43.7f, 47.9f, 53.3f, 59.9f, 67.1f};
constexpr std::array<float, 3> kAllPassMs{5.0f, 1.7f, 0.6f};
constexpr float kMaxPredelaySeconds = 0.1f;

// 29.7 ms at 48000 Hz is 1425.6, rounded to 1426 samples. The floor of 1 keeps a delay from
// becoming zero at very low rates.
std::uint64_t ms_to_samples(float ms, float rate) {
  return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::lround(ms * 0.001f * rate)));
}

// The stage's delay: 1 when unset, never past its buffer.
std::size_t stage_delay(std::uint64_t delay, std::size_t length) {
  if (delay == 0) return 1;
  return static_cast<std::size_t>(std::min<std::uint64_t>(delay, length - 1));
}

}  // namespace

ReverbState make_reverb_state(float sample_rate, const ReverbSettings& settings) {
  ReverbState s;
  s.sample_rate = sample_rate;
  for (std::size_t l = 0; l < kReverbLines; ++l) {
    s.line_delays[l] = ms_to_samples(kLineMs[l], sample_rate);
    s.lines[l] = DelayLine::with_length(s.line_delays[l] + 1, 2);
  }
  for (float ms : kAllPassMs) {
    const std::uint64_t delay = ms_to_samples(ms, sample_rate);
    s.all_pass.push_back(AllPassStage{DelayLine::with_length(delay + 1, 2), delay});
  }
  // At 48000 Hz this asks for 4802 samples, leaving room for the full 4800-frame delay and the
  // older neighbour used in interpolation.
  s.predelay = DelayLine::with_length(static_cast<std::size_t>(kMaxPredelaySeconds * sample_rate) + 2, 3);
  s.predelay_frames = std::clamp(settings.predelay_seconds, 0.0f, kMaxPredelaySeconds) * sample_rate;
  s.damping = std::clamp(settings.damping, 0.0f, 1.0f);
  // Must come after line_delays and sample_rate are set, since the gains are computed from both.
  set_reverb_decay(s, settings.decay_seconds);
  return s;
}

void set_reverb_decay(ReverbState& s, float seconds) {
  s.decay_seconds = std::clamp(seconds, 0.05f, 30.0f);
  for (std::size_t l = 0; l < kReverbLines; ++l) {
    // A line of 1426 samples at 48000 Hz with a 1.5 s decay gets about 0.872 per pass; some 50
    // passes in 1.5 s multiply to 0.001, which is −60 dB. Longer lines pass less often and so get
    // smaller gains.
    s.line_gains[l] =
        std::pow(10.0f, -3.0f * static_cast<float>(s.line_delays[l]) / (s.decay_seconds * s.sample_rate));
  }
}

void process_reverb(ReverbState& s, std::span<const float, kQuantumFrames> left,
                    std::span<const float, kQuantumFrames> right, std::span<float, kQuantumFrames> wet_left,
                    std::span<float, kQuantumFrames> wet_right) {
  constexpr float kOut = 0.35355338f;
  for (std::size_t i = 0; i < kQuantumFrames; ++i) {
    // Pre-delay.
    DelayLine& p = s.predelay;
    const std::size_t O = p.length();
    p.buffer[p.write] = (left[i] + right[i]) * 0.5f;
    p.write = (p.write + 1) % O;
    // The write position has already moved on, so a delay of 1 reads the sample just stored. The
    // fractional part blends in the sample one older.
    const float D = std::min(static_cast<float>(O - 2), std::max(1.0f, s.predelay_frames));
    const auto n = static_cast<std::size_t>(std::floor(D));
    const float phi = D - static_cast<float>(n);
    const std::size_t r1 = (p.write + O - n) % O;
    const std::size_t r2 = (O - 1 + r1) % O;
    float x = p.buffer[r1] + (p.buffer[r2] - p.buffer[r1]) * phi;

    // Diffusion.
    for (AllPassStage& stage : s.all_pass) {
      DelayLine& line = stage.line;
      const std::size_t U = line.length();
      const std::size_t e = stage_delay(stage.delay, U);
      // The delayed sample is read before the slot is overwritten. Using the same 0.6 in the
      // forward and feedback paths is what makes the stage all-pass: it smears the signal in time
      // but keeps the level of every frequency.
      const float z = line.buffer[(line.write + U - e) % U] - 0.6f * x;
      line.buffer[line.write] = z * 0.6f + x;
      line.write = (line.write + 1) % U;
      x = z;
    }
    const float W = x;

    // The damped lines.
    std::array<float, kReverbLines> y{};
    float S = 0.0f;
    // All lines are read before the next loop writes any, because the feedback of each needs the
    // sum S over all eight.
    for (std::size_t l = 0; l < kReverbLines; ++l) {
      DelayLine& line = s.lines[l];
      const std::size_t H = line.length();
      const std::size_t e = stage_delay(s.line_delays[l], H);
      // One-pole low-pass on the line's output: damping 1 passes it unchanged, and smaller values
      // let high frequencies die sooner.
      y[l] = s.line_states[l] + (line.buffer[(line.write + H - e) % H] * s.line_gains[l] - s.line_states[l]) * s.damping;
      s.line_states[l] = y[l];
      S += y[l];
    }
    // Householder feedback.
    for (std::size_t l = 0; l < kReverbLines; ++l) {
      DelayLine& line = s.lines[l];
      const float sigma = l % 2 == 0 ? 1.0f : -1.0f;
      // The factor is 2 / 8 for eight lines, which makes the mixing preserve energy, so the decay
      // comes from the line gains and the damping alone. With every y at 1, S is 8 and each line
      // gets back 1 − 2 = −1. A different line count would need a different factor.
      line.buffer[line.write] = W * sigma + y[l] - S * 0.25f;
      line.write = (line.write + 1) % line.length();
    }
    float a = 0.0f;
    float b = 0.0f;
    for (std::size_t l = 0; l < kReverbLines; ++l) {
      const float sigma = l % 2 == 0 ? 1.0f : -1.0f;
      // The left and right sign patterns are orthogonal over the eight lines, which keeps the two
      // outputs from being copies of each other.
      if (l < 4) {
        a += sigma * y[l];
        b += y[l];
      } else {
        a += y[l];
        b -= sigma * y[l];
      }
    }
    wet_left[i] = kOut * a;
    wet_right[i] = kOut * b;
  }
}

}  // namespace vesk_audio
