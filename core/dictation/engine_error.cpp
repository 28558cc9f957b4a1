/*
 * Turns an engine failure into text by visiting its variant, so a new kind without an overload
 * here fails to compile. Journal errors supply their own wording.
 */
#include "core/dictation/engine_error.h"

namespace murmel {

std::string to_string(const EngineError& error) {
  struct Text {
    std::string operator()(const EngineError::Journal& e) const { return to_string(e.error); }
    std::string operator()(const EngineError::UtteranceMissing& e) const {
      return fmt::format("utterance {} is not in the journal", e.id);
    }
    std::string operator()(const EngineError::NoSpeechService&) const { return "no speech service is configured"; }
  };
  return std::visit(Text{}, error.kind);
}

}  // namespace murmel
