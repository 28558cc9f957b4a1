#pragma once
// The arguments of `play` and `control_voice`.
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "framework/audio/engine/engine_ids.h"
#include "framework/audio/engine/spatial_params.h"

namespace vesk_audio {

struct PlayParams {
  BusId bus{0};
  std::vector<AuxSend> sends;  // at most 4
  float gain = 1.0f;
  float pitch = 1.0f;    // playback-rate factor, positive and finite
  float fade_in = 0.0f;  // seconds
  std::int16_t priority = 0;
  std::optional<SpatialParams> spatial;
  std::optional<std::uint64_t> start_at;  // stream time in frames; none = now
  std::uint64_t start_frame = 0;
  std::uint64_t loop_start = 0;
  std::uint64_t loop_end = 0;
  bool looping = false;
};

namespace voice_control {
struct Stop {
  float fade = 0.0f;  // seconds
};
struct Pause {
  float fade = 0.0f;
};
struct Resume {
  float fade = 0.0f;
};
struct Seek {
  std::uint64_t frame = 0;
};
struct SetGain {
  float gain = 1.0f;
  float ramp = 0.0f;
};
struct SetPitch {
  float pitch = 1.0f;
  float ramp = 0.0f;
};
struct SetSpatial {
  SpatialParams params;
};
struct SetSend {
  std::uint8_t index = 0;
  std::optional<AuxSend> send;  // none: switch the send off
  float ramp = 0.0f;
};
}  // namespace voice_control

using VoiceControl = std::variant<voice_control::Stop, voice_control::Pause, voice_control::Resume,
                                  voice_control::Seek, voice_control::SetGain, voice_control::SetPitch,
                                  voice_control::SetSpatial, voice_control::SetSend>;

}  // namespace vesk_audio
