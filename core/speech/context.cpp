/*
 * Builds what the speech services are told about an utterance: language hints, a term list and a
 * prompt. service_hint_languages selects the hints for one service; context_terms adds their terms
 * to the vocabulary, and context_prompt joins both with the application, the window and the end of
 * the existing text. Lengths are counted in characters, not bytes, and no state is kept between
 * calls.
 */
#include "core/speech/context.h"

#include <fmt/format.h>

#include <algorithm>

#include "framework/base/white_space.h"
#include "framework/base/utf8.h"

namespace murmel {
ServiceHintLanguages service_hint_languages(std::span<const SpeechLanguage> languages, SpeechService service) {
  ServiceHintLanguages out;
  for (const SpeechLanguage& row : languages) {
    const auto hint = std::find_if(row.hints.begin(), row.hints.end(),
                                   [&](const ServiceHint& h) { return h.service == service; });
    if (hint == row.hints.end()) continue;
    // Languages and contexts are checked for repeats separately, so two rows with the same
    // language but different contexts give one language and two contexts.
    if (std::find(out.languages.begin(), out.languages.end(), hint->language) == out.languages.end())
      out.languages.push_back(hint->language);
    if (hint->context && std::find(out.contexts.begin(), out.contexts.end(), *hint->context) == out.contexts.end())
      out.contexts.push_back(*hint->context);
  }
  return out;
}

// Removal comes before trimming so that spaces inside brackets go too: "< word >" becomes " word "
// and then "word". The removed characters are ASCII, so dropping single bytes cannot split a UTF-8
// sequence.
std::string clean_term(std::string_view term) {
  std::string kept;
  kept.reserve(term.size());
  for (char c : term)
    if (c != '\n' && c != '\r' && c != '<' && c != '>') kept += c;
  return std::string(vesk::trim_white_space(kept));
}

std::vector<std::string> context_terms(const UtteranceContext& context, SpeechService service) {
  std::vector<std::string> out;
  auto add = [&](std::string_view candidate) {
    std::string term = clean_term(candidate);
    // Repeats are compared after cleaning, so "a<b" and "ab" count as one term. The first
    // occurrence keeps its place, which puts vocabulary terms ahead of hint terms.
    if (!term.empty() && std::find(out.begin(), out.end(), term) == out.end()) out.push_back(std::move(term));
  };
  for (const std::string& term : context.vocabulary_terms) add(term);
  for (const RealtimeContext& rc : service_hint_languages(context.languages, service).contexts)
    for (const std::string& term : rc.terms) add(term);
  return out;
}

std::string context_prompt(const UtteranceContext& context, bool with_vocabulary, std::size_t limit) {
  std::vector<std::string> parts;
  for (const RealtimeContext& rc : service_hint_languages(context.languages, SpeechService::MurmelFile).contexts) {
    std::vector<std::string> lines;
    for (const auto& [key, value] : rc.general) lines.push_back(key + ": " + value);
    lines.push_back(rc.text);
    parts.push_back(fmt::format("{}", fmt::join(lines, "\n")));
  }
  if (with_vocabulary) {
    const std::vector<std::string> terms = context_terms(context, SpeechService::MurmelFile);
    if (!terms.empty()) parts.push_back(fmt::format("Vocabulary: {}.", fmt::join(terms, ", ")));
  }
  if (context.app_name) parts.push_back("App: " + *context.app_name + ".");
  if (context.window_title) parts.push_back("Window: " + *context.window_title + ".");

  // Invalid bytes are replaced before counting, so the count and the later cut work on the same
  // characters.
  std::string prompt = vesk::utf8_lossy(fmt::format("{}", fmt::join(parts, " ")));
  const std::size_t c = vesk::char_count(prompt);
  // Only 12 characters are reserved for the 14 of the label, so the final cut may take up to two
  // characters off the end of the tail.
  const std::size_t room = c + 12 < limit ? limit - (c + 12) : 0;
  // With a limit of 1000 and 900 characters so far, room is 88; label and tail bring the prompt to
  // 1002, and the final cut to 1000. The guard on room keeps the unsigned subtraction from
  // wrapping when the prompt already fills the limit.
  const std::optional<std::string> tail = tail_chars(context.text_so_far, room);
  if (tail && c + 12 < limit && !tail->empty()) prompt += " Text so far: " + *tail;
  // Trimming comes last because the cut can end on a space, and because a prompt with no parts
  // before the tail starts with the label's leading space.
  return std::string(vesk::trim_white_space(vesk::truncate_chars(prompt, limit)));
}

std::optional<std::string> tail_chars(const std::optional<std::string>& text, std::size_t n) {
  if (!text) return std::nullopt;
  const std::string valid = vesk::utf8_lossy(*text);
  const std::size_t count = vesk::char_count(valid);
  if (n >= count) return valid;
  std::size_t pos = 0;
  // Steps over whole characters from the front: for "añb" and n = 2 it skips one and returns "ñb".
  // With n = 0 it reaches the end, where substr gives an empty string.
  for (std::size_t skipped = 0; skipped < count - n; ++skipped) vesk::next_char(valid, pos);
  return valid.substr(pos);
}

}  // namespace murmel
