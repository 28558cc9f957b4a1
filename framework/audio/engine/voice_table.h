#pragma once
// The control side's record of every voice slot: who plays where, how old each voice is, and
// which slots and spatializer voices are free.
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/audio/engine/engine_ids.h"

namespace vesk_audio {

enum class VoiceEntryState : std::uint8_t {
  Free = 0,
  Playing = 1,
  Stopping = 2,  // a Stop was sent and the audio thread has not yet returned the voice
};

struct VoiceEntry {
  std::uint64_t sequence = 0;  // the play sequence at allocation; smaller = older
  std::optional<std::uint16_t> spatializer_voice;
  std::uint32_t generation = 0;
  std::int16_t priority = 0;
  bool spatial = false;
  VoiceEntryState state = VoiceEntryState::Free;
};

class VoiceTable {
 public:
  VoiceTable(std::uint32_t slots, std::uint16_t spatializer_voices);

  std::uint32_t size() const { return static_cast<std::uint32_t>(entries_.size()); }
  const VoiceEntry& entry(std::uint32_t slot) const { return entries_.at(slot); }
  VoiceEntry& entry(std::uint32_t slot) { return entries_.at(slot); }

  // The id names a voice that is playing or stopping in this table.
  bool holds(VoiceId voice) const;
  std::uint64_t playing_count() const;

  // The playing voice to stop for a new one: lowest priority, then oldest.
  std::optional<std::uint32_t> steal_candidate() const;

  // The slot a new voice would get: the top free slot, else the oldest stopping entry (ties: the
  // lowest index), counting `also_stopping` as stopping since a steal will stop it first.
  std::optional<std::uint32_t> next_slot(std::optional<std::uint32_t> also_stopping) const;

  // Takes the slot `next_slot` chose. A reclaimed stopping entry gives its spatializer voice back;
  // the audio thread replaces the old voice when the new Play arrives.
  void take(std::uint32_t slot);

  // The slot is free again: its spatializer voice and the slot go back on their stacks.
  void release(std::uint32_t slot);

  std::optional<std::uint16_t> take_spatializer_voice();

 private:
  void give_back_spatializer_voice(VoiceEntry& entry);

  std::vector<VoiceEntry> entries_;
  std::vector<std::uint32_t> free_slots_;  // top last: slot 0 is taken first
  std::vector<std::uint16_t> free_spatializer_voices_;
};

}  // namespace vesk_audio
