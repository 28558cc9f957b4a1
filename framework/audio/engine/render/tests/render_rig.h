#pragma once
// An engine's control side and the render state it feeds, with the test as the audio thread.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/audio/engine/audio_engine.h"
#include "framework/audio/engine/render/render_state.h"

namespace vesk_audio::testing {

inline EngineConfig small_config(std::uint64_t command_capacity = 4096) {
  EngineConfig config;
  config.max_voices = 4;
  config.command_capacity = command_capacity;
  return config;
}

struct RenderRig {
  explicit RenderRig(EngineConfig config = small_config())
      : parts(build(std::move(config))), engine(std::move(parts.engine)), state(std::move(parts.render)) {}

  static EngineControlParts build(EngineConfig config) {
    auto built = engine_control_new(std::move(config), 48000.0);
    if (!built) ADD_FAILURE() << to_string(built.error());
    return std::move(built).value();
  }

  // One quantum of stereo output.
  std::vector<float> quantum() {
    std::vector<float> out(2 * kQuantumFrames);
    EXPECT_EQ(state.render(out, 2), kQuantumFrames);
    return out;
  }

  VoiceId play(std::shared_ptr<const SampleData> data, PlayParams params = ui()) {
    auto id = engine.play(params, VoiceSource::sample(std::move(data)));
    EXPECT_TRUE(id.has_value()) << to_string(id.error());
    return id.value_or(VoiceId{});
  }

  static PlayParams ui() {
    PlayParams params;
    params.bus = BusId{3};
    return params;
  }

  EngineControlParts parts;
  AudioEngine engine;
  RenderState state;
};

// A sample of `frames` frames at one level (and `right` on the second channel of a stereo one).
inline std::shared_ptr<const SampleData> constant(float value, std::size_t frames, std::uint16_t channels = 1,
                                           float right = 0.0f) {
  SampleData data{{}, 48000, channels};
  for (std::size_t i = 0; i < frames; ++i) {
    data.samples.push_back(value);
    if (channels == 2) data.samples.push_back(right);
  }
  return std::make_shared<const SampleData>(std::move(data));
}

}  // namespace vesk_audio::testing
