/*
 * Keeps one entry per voice slot and hands out slots and spatializer voices from two stacks of
 * free numbers. For a new voice the caller may ask steal_candidate for a victim, then next_slot
 * for a place, and passes that slot to take. The choosing methods change nothing, and take does
 * not fill in the entry: state, generation and sequence are the caller's to set.
 */
#include "framework/audio/engine/voice_table.h"

#include <utility>

#include "framework/base/fatal.h"

namespace vesk_audio {

// Pushes the numbers in descending order so that 0 ends up on top. Counting down to 1 and storing
// i - 1 keeps the unsigned index from passing below zero.
VoiceTable::VoiceTable(std::uint32_t slots, std::uint16_t spatializer_voices) : entries_(slots) {
  free_slots_.reserve(slots);
  for (std::uint32_t i = slots; i > 0; --i) free_slots_.push_back(i - 1);
  free_spatializer_voices_.reserve(spatializer_voices);
  for (std::uint32_t v = spatializer_voices; v > 0; --v) {
    free_spatializer_voices_.push_back(static_cast<std::uint16_t>(v - 1));
  }
}

bool VoiceTable::holds(VoiceId voice) const {
  if (voice.slot() >= entries_.size()) return false;
  const VoiceEntry& e = entries_[voice.slot()];
  // A released entry keeps its generation, so the state has to be checked too.
  return e.generation == voice.generation() && e.state != VoiceEntryState::Free;
}

std::uint64_t VoiceTable::playing_count() const {
  std::uint64_t n = 0;
  for (const VoiceEntry& e : entries_) n += e.state == VoiceEntryState::Playing ? 1 : 0;
  return n;
}

std::optional<std::uint32_t> VoiceTable::steal_candidate() const {
  std::optional<std::uint32_t> best;
  for (std::uint32_t i = 0; i < entries_.size(); ++i) {
    const VoiceEntry& e = entries_[i];
    if (e.state != VoiceEntryState::Playing) continue;
    if (!best) {
      best = i;
      continue;
    }
    const VoiceEntry& b = entries_[*best];
    if (e.priority < b.priority || (e.priority == b.priority && e.sequence < b.sequence)) best = i;
  }
  return best;
}

std::optional<std::uint32_t> VoiceTable::next_slot(std::optional<std::uint32_t> also_stopping) const {
  if (!free_slots_.empty()) return free_slots_.back();
  std::optional<std::uint32_t> oldest;
  for (std::uint32_t i = 0; i < entries_.size(); ++i) {
    // An empty also_stopping equals no index, so then only the stored states count.
    const bool stopping = entries_[i].state == VoiceEntryState::Stopping || also_stopping == i;
    if (!stopping) continue;
    if (!oldest || entries_[i].sequence < entries_[*oldest].sequence) oldest = i;
  }
  return oldest;
}

void VoiceTable::take(std::uint32_t slot) {
  if (!free_slots_.empty()) {
    if (free_slots_.back() != slot) vesk::fatal("vesk_audio::VoiceTable: took a slot other than the next free one");
    free_slots_.pop_back();
    return;
  }
  VoiceEntry& e = entry(slot);
  // A victim that is reclaimed at once must be marked as stopping first.
  if (e.state != VoiceEntryState::Stopping) vesk::fatal("vesk_audio::VoiceTable: reclaimed a slot that is not stopping");
  give_back_spatializer_voice(e);
}

// Does not check the state: releasing a slot twice would list it as free twice.
void VoiceTable::release(std::uint32_t slot) {
  VoiceEntry& e = entry(slot);
  e.state = VoiceEntryState::Free;
  give_back_spatializer_voice(e);
  free_slots_.push_back(slot);
}

std::optional<std::uint16_t> VoiceTable::take_spatializer_voice() {
  if (free_spatializer_voices_.empty()) return std::nullopt;
  const std::uint16_t v = free_spatializer_voices_.back();
  free_spatializer_voices_.pop_back();
  return v;
}

void VoiceTable::give_back_spatializer_voice(VoiceEntry& entry) {
  // The exchange empties the field, so the same number cannot be given back again.
  if (entry.spatializer_voice) free_spatializer_voices_.push_back(*std::exchange(entry.spatializer_voice, std::nullopt));
}

}  // namespace vesk_audio
