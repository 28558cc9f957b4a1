/*
 * Turns a mode into its short text; only a translation adds its payload, so target "de" gives
 * "translate:de", while selected text is left out.
 */
#include "core/dictation/utterance_mode.h"

namespace murmel {

std::string to_string(const UtteranceMode& mode) {
  struct Text {
    std::string operator()(const UtteranceMode::Dictate&) const { return "dictate"; }
    std::string operator()(const UtteranceMode::Translate& t) const { return "translate:" + t.target; }
    std::string operator()(const UtteranceMode::Command&) const { return "command"; }
    std::string operator()(const UtteranceMode::Ask&) const { return "ask"; }
  };
  return std::visit(Text{}, mode.kind);
}

}  // namespace murmel
