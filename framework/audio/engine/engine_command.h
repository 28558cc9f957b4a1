/*
 * Gives each control action its own plain struct and joins them in EngineCommand, so a ring slot
 * has one fixed size, large enough for the largest alternative. Commands for a voice name it by
 * slot and generation, bus commands carry a bus index, and SetListener and SetRouting name neither
 * a voice nor a bus. The structs hold data and defaults without behaviour; the receiver picks the
 * action from the variant's active type.
 */
#pragma once
// The commands the control side sends to the render step: fixed-size records copied into the
// preallocated slots of the command ring, so sending one never allocates on the audio thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

#include "framework/audio/engine/effect_chain.h"
#include "framework/audio/engine/mix_records.h"
#include "framework/audio/engine/spatial_params.h"
#include "framework/audio/engine/voice_source.h"

namespace vesk_audio {

namespace command {

struct Play {
  VoiceSource source;
  SendSlots sends{};
  std::optional<SpatialParams> spatial;  // none: a plain voice
  std::uint64_t loop_start = 0;
  std::uint64_t loop_end = 0;
  std::uint64_t start_time = 0;  // stream time in frames; 0 = now
  std::uint16_t spatializer = 0;  // 1: the voice holds `spatializer_voice`
  std::uint16_t spatializer_voice = 0;
  float gain = 1.0f;
  float rate = 1.0f;
  std::uint32_t fade_in_frames = 0;
  bool looping = false;
  std::uint8_t bus = 0;
  // The same pair that VoiceId packs into one number: slot 2 with generation 1 is id 4294967298.
  // Later commands repeat both, since the slot alone would also match a newer voice that reuses
  // it.
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
};

struct Stop {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
  std::uint32_t fade_frames = 0;
};
struct Pause {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
  std::uint32_t fade_frames = 0;
};
struct Resume {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
  std::uint32_t fade_frames = 0;
};
struct Seek {
  std::uint64_t frame = 0;
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
};
struct SetGain {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
  float gain = 1.0f;
  std::uint32_t frames = 0;
};
struct SetRate {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
  float rate = 1.0f;
  std::uint32_t frames = 0;
};
struct SetSpatial {
  SpatialParams params;
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
};

struct GrainParams {
  float speed = 1.0f;
  float density = 0.0f;
  float grain_seconds = 0.0f;
  float length_jitter = 0.0f;
  float position_jitter = 0.0f;
  float pitch = 1.0f;
  float pitch_jitter = 0.0f;
  float interval_jitter = 0.0f;
  float pan_spread = 0.0f;
};
struct SetGrain {
  std::uint32_t window_shape = 0;
  float taper = 0.0f;
  GrainParams params;
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
};

// Changes one send slot, where send_index runs from 0 to 3 to fit SendSlots. SetBusSends carries
// the whole array of four instead.
struct SetVoiceSend {
  SendSlot send;  // absent: switch the send off
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
  std::uint32_t frames = 0;
  std::uint8_t send_index = 0;
};
struct SetListener {
  Listener listener;
};
struct SetBusGain {
  float gain = 1.0f;
  std::uint32_t frames = 0;
  std::uint8_t bus = 0;
};
struct SetBusMute {
  std::uint32_t frames = 0;
  std::uint8_t bus = 0;
  bool muted = false;
};
struct SetBusLevel {
  float level = 1.0f;
  std::uint32_t frames = 0;
  std::uint8_t bus = 0;
};
struct SetBusSends {
  SendSlots sends{};
  std::uint32_t frames = 0;
  std::uint8_t bus = 0;
};
// Owns the new chain while in transit. The unique_ptr makes EngineCommand move-only, so a command
// has to be moved into and out of the ring.
struct SetBusEffects {
  std::unique_ptr<EffectChain> chain;
  std::uint8_t bus = 0;
};
// Names the effect by bus and index, not by pointer, so a queued change cannot dangle when a
// SetBusEffects ahead of it replaces the chain.
struct SetEffectParam {
  EffectParam param;
  std::uint8_t bus = 0;
  std::uint8_t effect_index = 0;
};
// Order and parents travel in one record, because an order is valid just for the parents and sends
// it was computed from.
struct SetRouting {
  Routing routing;
};

}  // namespace command

using EngineCommand =
    std::variant<command::Play, command::Stop, command::Pause, command::Resume, command::Seek, command::SetGain,
                 command::SetRate, command::SetSpatial, command::SetGrain, command::SetVoiceSend,
                 command::SetListener, command::SetBusGain, command::SetBusMute, command::SetBusLevel,
                 command::SetBusSends, command::SetBusEffects, command::SetEffectParam, command::SetRouting>;

}  // namespace vesk_audio
