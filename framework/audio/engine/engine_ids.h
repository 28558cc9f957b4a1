#pragma once
// Identities of the playback engine's voices and buses, and the aux send that names a bus.
#include <cstdint>
#include <string>

#include <fmt/format.h>

namespace vesk_audio {

// A bus of the fixed 32-entry bus table.
struct BusId {
  std::uint8_t value = 0;
  bool operator==(const BusId&) const = default;
};

// A voice: the slot's generation in the high half, so an id outlives its voice harmlessly (a
// later voice in the same slot has another generation).
struct VoiceId {
  std::uint64_t value = 0;

  static constexpr VoiceId from(std::uint32_t slot, std::uint32_t generation) {
    return VoiceId{(static_cast<std::uint64_t>(generation) << 32) | slot};
  }
  constexpr std::uint32_t slot() const { return static_cast<std::uint32_t>(value & 0xffffffffu); }
  constexpr std::uint32_t generation() const { return static_cast<std::uint32_t>(value >> 32); }
  bool operator==(const VoiceId&) const = default;
};

// The forms error texts use: "BusId(9)", "VoiceId(4294967296)".
inline std::string tuple_form(BusId bus) { return fmt::format("BusId({})", bus.value); }
inline std::string tuple_form(VoiceId voice) { return fmt::format("VoiceId({})", voice.value); }

// An aux send: a copy of a signal mixed into another bus at `gain`.
struct AuxSend {
  float gain = 0.0f;
  BusId bus;
  bool operator==(const AuxSend&) const = default;
};

}  // namespace vesk_audio
