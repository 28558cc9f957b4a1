#include "app/sounds/interaction_sounds.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "framework/assets/asset_id.h"
#include "framework/audio/engine/engine_new.h"

namespace murmel_app {
namespace {

struct ToneSpec {
  std::uint32_t duration_ms;
  float f0;
  float f1;
  float gain;
};

constexpr std::array<ToneSpec, 3> kTones = {{
    {70, 660.0f, 990.0f, 0.18f},
    {70, 880.0f, 590.0f, 0.15f},
    {160, 330.0f, 250.0f, 0.18f},
}};

std::uint32_t tone_slot(std::uint8_t tone) { return vesk_assets::synthetic_asset_id(tone).sample_slot(); }

}  // namespace

std::vector<float> synthesize_tone(std::uint32_t duration_ms, float f0, float f1, float gain) {
  const std::uint32_t n = duration_ms * (kToneRate / 1000);
  std::vector<float> samples(n);
  float phase = 0.0f;
  for (std::uint32_t j = 0; j < n; ++j) {
    const float frequency = f0 + (f1 - f0) * (static_cast<float>(j) / static_cast<float>(n));
    phase += frequency * 6.2831855f / static_cast<float>(kToneRate);
    const float envelope = std::min(static_cast<float>(std::min(j, n - j)) / 240.0f, 1.0f);
    samples[j] = std::sin(phase) * envelope * gain;
  }
  return samples;
}

std::vector<float> cue_tone(std::uint8_t tone) {
  const ToneSpec& spec = kTones.at(tone);
  return synthesize_tone(spec.duration_ms, spec.f0, spec.f1, spec.gain);
}

InteractionSounds::InteractionSounds(std::shared_ptr<const vesk_audio::AudioHost> host,
                                     std::shared_ptr<const vesk::Clock> clock)
    : host_(std::move(host)), clock_(std::move(clock)), last_used_(clock_->now()) {}

void InteractionSounds::play_sound(std::uint8_t tone) {
  if (tone >= kTones.size()) return;
  if (!engine_) {
    vesk_audio::EngineConfig config;
    config.sample_rate = kToneRate;
    config.max_voices = 4;
    config.command_capacity = 4096;
    auto opened = vesk_audio::engine_new(config, *host_);
    if (!opened) return;
    engine_.emplace(std::move(*opened));
    for (std::uint8_t i = 0; i < kTones.size(); ++i) {
      engine_->store_sample(tone_slot(i), engine_->register_sample({cue_tone(i), kToneRate, 1}));
    }
  }
  engine_->drain_returns();
  if (auto sample = engine_->sample_for_slot(tone_slot(tone))) {
    vesk_audio::PlayParams params;
    params.gain = 1.0f;
    params.pitch = 1.0f;
    (void)engine_->play(params, vesk_audio::VoiceSource::sample(sample->data));
  }
  last_used_ = clock_->now();
}

void InteractionSounds::release_idle_sounds() {
  if (clock_->now() - last_used_ > kSoundsIdleLimit) engine_.reset();
}

}  // namespace murmel_app
