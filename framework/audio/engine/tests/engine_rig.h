#pragma once
// Builds an engine's control side and holds the audio thread's ends of its rings, so a test can
// read what the engine sent and hand voices back as the render step would.
#include <gtest/gtest.h>

#include <vector>

#include "framework/audio/engine/audio_engine.h"

namespace vesk_audio::testing {

inline EngineConfig app_config() {
  EngineConfig config;
  config.max_voices = 4;
  config.spatial_voices = 0;
  config.command_capacity = 4096;
  config.sample_rate = 48000;
  return config;
}

struct EngineRig {
  explicit EngineRig(EngineConfig config = app_config(), double device_rate = 48000.0)
      : parts(take(engine_control_new(std::move(config), device_rate))) {}

  AudioEngine& engine() { return parts.engine; }

  // Everything the engine sent since the last call, in order.
  std::vector<EngineCommand> sent() {
    std::vector<EngineCommand> out;
    while (auto command = parts.render.commands.pop()) out.push_back(std::move(*command));
    return out;
  }

  // What the render step does once a voice has ended.
  void hand_back(VoiceId voice) {
    ASSERT_TRUE(parts.render.returns.push(ReturnedVoice{VoiceSource{}, voice.slot(), voice.generation()}).has_value());
  }

  // Queues `n` commands that name no voice, as if the audio thread had stalled behind them.
  void queue_filler(std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) ASSERT_TRUE(engine().push_command(command::SetListener{}).has_value());
  }

  EngineControlParts parts;

 private:
  static EngineControlParts take(std::expected<EngineControlParts, AudioError> built) {
    if (!built) ADD_FAILURE() << "engine_control_new: " << to_string(built.error());
    return std::move(built).value();
  }
};

inline PlayParams ui_play(std::int16_t priority = 0) {
  PlayParams params;
  params.bus = BusId{3};
  params.priority = priority;
  return params;
}

}  // namespace vesk_audio::testing
