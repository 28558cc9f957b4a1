#pragma once
// The deterministic half of cleanup: script and spelling, hesitation fillers, the capital of a
// sentence whose first word went, full-width punctuation after Chinese, Japanese or Korean text,
// the spacing choice, and whether the language model is needed. Sentence punctuation and other
// capitals are left to the model.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/rules/char_classes.h"  // is_sentence_end
#include "core/settings/languages.h"
#include "core/settings/settings.h"

namespace murmel {

struct RulesOptions {
  std::uint64_t short_utterance_units = 24;
  ChineseVariant chinese_variant = ChineseVariant::None;
  EnglishSpelling english_spelling = EnglishSpelling::None;
  Spacing spacing = Spacing::Add;
  ChineseStyle chinese_style = ChineseStyle::Colloquial;
};

struct RulesResult {
  std::string text;
  std::vector<std::string> markers;  // correction markers of the input, in list order
  bool needs_model = false;
};

RulesResult apply_text_rules(std::string_view text, const RulesOptions& options);

}  // namespace murmel
