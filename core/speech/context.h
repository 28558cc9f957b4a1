#pragma once
// The request context of one utterance: copied into every speech and cleanup request it makes,
// and turned here into language hints, a term list and a prompt text for the speech services.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/languages.h"
#include "core/settings/settings.h"

namespace murmel {

struct UtteranceContext {
  // The catalogue rows of the settings' languages, in that order (unknown tags passed over).
  std::vector<SpeechLanguage> languages{};
  // The vocabulary terms for recognition.
  std::vector<std::string> vocabulary_terms{};
  // Display name of the focused application.
  std::optional<std::string> app_name{};
  // Title of the focused window.
  std::optional<std::string> window_title{};
  // The text already in the focused field; prompts use its last characters.
  std::optional<std::string> text_so_far{};
  // Sent as "x-murmel-dictation": the engine label, "-" and the utterance id in decimal.
  std::optional<std::string> dictation_header{};

  bool operator==(const UtteranceContext&) const = default;
};

struct ServiceHintLanguages {
  std::vector<std::string> languages;       // distinct hint texts, in row order
  std::vector<RealtimeContext> contexts;    // distinct realtime contexts of those hints
};

// For each row, its first hint for `service`: the language text unless already listed, and its
// context, if any, unless the same record is already listed.
ServiceHintLanguages service_hint_languages(std::span<const SpeechLanguage> languages, SpeechService service);

// A vocabulary term as the services take it: line feeds, carriage returns, "<" and ">" removed,
// then white space trimmed at both ends. May be empty.
std::string clean_term(std::string_view term);

// The context's vocabulary terms, then the terms of the realtime contexts of `service`; cleaned,
// empty ones and repeats dropped.
std::vector<std::string> context_terms(const UtteranceContext& context, SpeechService service);

// The prompt for file transcription and for realtime models that take one, at most `limit`
// characters, from the file service's hints. Callers use 1000 (file) and 1500 (realtime).
std::string context_prompt(const UtteranceContext& context, bool with_vocabulary, std::size_t limit);

// The last `n` characters of the text (all of it when shorter, empty when n is 0); none for none.
std::optional<std::string> tail_chars(const std::optional<std::string>& text, std::size_t n);

}  // namespace murmel
