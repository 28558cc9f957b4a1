/*
 * Turns each engine error into one sentence for display. The error is a variant of small records,
 * and to_string picks the text by visiting whichever record is held.
 */
#include "framework/audio/engine/audio_error.h"

namespace vesk_audio {

// The alternative arrives by value and is moved on, so a text handed over by one of the factory
// functions is not copied again.
AudioError::AudioError(Kind k) : kind(std::move(k)) {}
AudioError::AudioError(const AudioError& other) = default;
AudioError::AudioError(AudioError&& other) noexcept = default;
AudioError& AudioError::operator=(const AudioError& other) = default;
AudioError& AudioError::operator=(AudioError&& other) noexcept = default;
AudioError::~AudioError() = default;

std::string to_string(const AudioError& error) {
  using E = AudioError;
  struct Visitor {
    std::string operator()(const E::VoiceNotPlaying& e) const {
      return fmt::format("voice {} is not playing", tuple_form(e.voice));
    }
    std::string operator()(const E::UnknownBus& e) const {
      return fmt::format("bus {} does not exist on this backend", tuple_form(e.bus));
    }
    std::string operator()(const E::NoSample& e) const {
      return fmt::format("no sample registered for asset slot {}; call register_sample first", e.slot);
    }
    std::string operator()(const E::InvalidArgument& e) const {
      return fmt::format("invalid audio argument: {}", e.text);
    }
    std::string operator()(const E::BusCycle& e) const {
      return fmt::format("bus routing would create a cycle through bus {}; route it to a bus processed later",
                         tuple_form(e.bus));
    }
    std::string operator()(const E::AtCapacity& e) const {
      return fmt::format("audio engine is at capacity: {}", e.text);
    }
    // Only the message is printed: two Backend errors that differ in context alone read the same
    // yet compare unequal.
    std::string operator()(const E::Backend& e) const { return fmt::format("audio backend: {}", e.message); }
    std::string operator()(const E::Unavailable&) const { return "audio is unavailable on this host"; }
    std::string operator()(const E::Decode& e) const { return fmt::format("audio decode: {}", e.text); }
  };
  // The visitor has no catch-all overload, so a new alternative in Kind fails to compile here
  // until it gets its own text.
  return std::visit(Visitor{}, error.kind);
}

}  // namespace vesk_audio
