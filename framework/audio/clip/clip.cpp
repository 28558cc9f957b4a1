/*
 * Checks in-memory clips, brings them to the engine's rate and hands them to the engine, and
 * synthesises short cue tones from small tables of decaying sines. Registration runs in a fixed
 * order: validate, resample if the rates differ, then store. The engine is modified at the last
 * step, so an earlier error leaves it untouched. Cue tones come back as ordinary clips and are not
 * registered here.
 */
#include "framework/audio/clip/clip.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

#include <fmt/format.h>

#include "framework/audio/clip/sinc_resampler.h"

namespace vesk_audio {

std::expected<std::uint64_t, AudioError> validate_clip(const SampleData& clip) {
  if (clip.sample_rate == 0) return std::unexpected(AudioError::invalid_argument("clip sample rate must be positive"));
  // Zero channels must be refused before the modulo and division below, which would otherwise
  // divide by zero. An empty clip passes with 0 frames.
  if (clip.channels == 0 || clip.channels > 2) {
    return std::unexpected(AudioError::invalid_argument(
        fmt::format("clip has {} channels; downmix to mono or stereo first", clip.channels)));
  }
  if (clip.samples.size() % clip.channels != 0) {
    return std::unexpected(AudioError::invalid_argument("clip sample count is not a whole number of frames"));
  }
  return clip.samples.size() / clip.channels;
}

std::expected<void, AudioError> register_clip(AudioEngine& engine, std::uint32_t slot, SampleData clip) {
  if (auto frames = validate_clip(clip); !frames) return std::unexpected(frames.error());
  if (clip.sample_rate != engine.sample_rate()) {
    auto converted = resample_clip(clip.samples, clip.channels, clip.sample_rate, engine.sample_rate());
    if (!converted) return std::unexpected(converted.error());
    // Samples and rate change together, because the stored clip carries its own rate.
    clip.samples = std::move(*converted);
    clip.sample_rate = engine.sample_rate();
  }
  engine.store_sample(slot, engine.register_sample(std::move(clip)));
  return {};
}

namespace {

struct Partial {
  float frequency;
  float start;
  float duration;
  float amplitude;
};

// The tables are static, so the returned span stays valid after the call. An unlisted kind gives
// an empty span, which cue_sound turns into no sound.
std::span<const Partial> cue_partials(std::uint8_t kind) {
  static constexpr Partial k1[] = {{440.0f, 0.0f, 0.15f, 1.0f}, {660.0f, 0.04f, 0.12f, 0.45f}};
  static constexpr Partial k3[] = {{196.0f, 0.0f, 0.12f, 1.0f}, {174.61f, 0.08f, 0.13f, 0.8f}};
  static constexpr Partial k4[] = {{440.0f, 0.0f, 0.045f, 1.0f}};
  static constexpr Partial k5[] = {{329.63f, 0.0f, 0.12f, 1.0f}, {392.0f, 0.1f, 0.14f, 0.8f}};
  static constexpr Partial k6[] = {{523.25f, 0.0f, 0.11f, 1.0f}, {587.33f, 0.09f, 0.12f, 0.8f}};
  static constexpr Partial k7[] = {{392.0f, 0.0f, 0.12f, 1.0f}, {523.25f, 0.1f, 0.14f, 0.9f}};
  static constexpr Partial k8[] = {{261.63f, 0.0f, 0.14f, 1.0f}, {329.63f, 0.11f, 0.16f, 0.8f}};
  static constexpr Partial k9[] = {{523.25f, 0.0f, 0.06f, 0.6f}};
  static constexpr Partial k10[] = {{392.0f, 0.0f, 0.13f, 1.0f}, {440.0f, 0.16f, 0.14f, 0.9f}, {523.25f, 0.34f, 0.16f, 0.8f}};
  switch (kind) {
    case 1:
    case 2: return k1;
    case 3: return k3;
    case 4: return k4;
    case 5: return k5;
    case 6: return k6;
    case 7: return k7;
    case 8: return k8;
    case 9: return k9;
    case 10: return k10;
    default: return {};
  }
}

}  // namespace

std::optional<SampleData> cue_sound(std::uint8_t kind, std::uint32_t sample_rate) {
  const std::span<const Partial> partials = cue_partials(kind);
  if (partials.empty()) return std::nullopt;
  const auto rate = static_cast<float>(sample_rate);
  // Partials may overlap, so the length follows the latest end, not the sum of durations.
  float end = 0.0f;
  for (const Partial& p : partials) {
    const float partial_end = p.start + p.duration;
    if (!std::isnan(partial_end)) end = std::max(end, partial_end);
  }
  SampleData cue{std::vector<float>(static_cast<std::size_t>(std::ceil(end * rate)) + 1, 0.0f), sample_rate, 1};
  constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
  for (const Partial& p : partials) {
    const auto frames = static_cast<std::size_t>(std::floor(p.duration * rate));
    const auto first = static_cast<std::size_t>(std::floor(p.start * rate));
    // The fade-in lasts 30% of the partial or 20 ms, whichever is shorter. It is zero only when
    // there are no frames, and then the loop that divides by it does not run.
    const float attack = std::min(static_cast<float>(frames) * 0.3f, 0.02f * rate);
    for (std::size_t j = 0; j < frames && first + j < cue.samples.size(); ++j) {
      const float t = static_cast<float>(j) / rate;
      // Adding lets overlapping partials mix. The decay reaches about exp(-5), or 0.7%, by the
      // partial's end, and the 0.25 keeps even kind 10, whose amplitudes total 2.7, below 0.675.
      cue.samples[first + j] += std::sin(kTwoPi * p.frequency * t) * std::exp(-5.0f * t / p.duration) *
                                std::min(static_cast<float>(j) / attack, 1.0f) * p.amplitude * 0.25f;
    }
  }
  return cue;
}

}  // namespace vesk_audio
