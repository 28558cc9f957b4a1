#pragma once
// What the render step hands back to be freed on the control side.
#include <cstdint>
#include <memory>
#include <variant>

#include "framework/audio/engine/effect_chain.h"
#include "framework/audio/engine/voice_source.h"

namespace vesk_audio {

// A voice that ended (or was replaced), with the slot and generation it had: the control side
// frees the slot only when the generation still matches.
struct ReturnedVoice {
  VoiceSource source;
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
};

using ReturnedItem = std::variant<ReturnedVoice, std::unique_ptr<EffectChain>>;

}  // namespace vesk_audio
