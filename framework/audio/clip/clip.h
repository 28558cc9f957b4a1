#pragma once
// Short sounds held in memory: checked, converted to the engine rate and registered under an
// asset slot; and the engine's built-in cue tones.
#include <cstdint>
#include <expected>
#include <optional>

#include "framework/audio/engine/audio_engine.h"

namespace vesk_audio {

// The clip's frames, or why it cannot be played: 1 or 2 channels, a rate, whole frames.
std::expected<std::uint64_t, AudioError> validate_clip(const SampleData& clip);

// Stores `clip` under `slot`, at the engine rate, replacing what the slot held; a refused clip
// changes nothing. Sends no command.
std::expected<void, AudioError> register_clip(AudioEngine& engine, std::uint32_t slot, SampleData clip);

// The mono cue tone of `kind` (1 to 10) at `sample_rate`; none for kind 0 or an unknown kind.
std::optional<SampleData> cue_sound(std::uint8_t kind, std::uint32_t sample_rate);

}  // namespace vesk_audio
