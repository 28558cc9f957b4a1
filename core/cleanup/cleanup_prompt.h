#pragma once
// The instructions and the input of one language-model cleanup: what the model is told to do for
// each dictation mode, with the per-language writing rules, the user's vocabulary and the name of
// the application the text goes into.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/dictation/utterance_mode.h"
#include "core/settings/languages.h"
#include "core/settings/settings.h"

namespace murmel {

struct CleanupPrompt {
  std::string instructions;
  std::string input;
  bool operator==(const CleanupPrompt&) const = default;
};

// `text` is the rules' text, `rows` the resolved speech languages in the user's order, `terms`
// the vocabulary offered to the model, `chinese_style` the style chosen for the application.
// Equal language rules are given once; the Translate target is named by the tag of the first
// row with that base language, or by the code itself when no row has it.
CleanupPrompt build_cleanup_prompt(const UtteranceMode& mode, std::string_view text,
                                   std::span<const SpeechLanguage* const> rows, std::span<const std::string> terms,
                                   const std::optional<std::string>& app_name, ChineseStyle chinese_style);

}  // namespace murmel
