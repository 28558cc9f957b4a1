/*
 * Applies a field's rules to text without touching an editor. sanitize_text cleans incoming text
 * in three passes, each working on the output of the one before, while apply_mask fits a candidate
 * into a slot pattern and records where each accepted character landed. Both test characters with
 * the same digit and letter predicates, and both build new strings, leaving their input as it was.
 */
#include "framework/ui/text_editor/editor_config.h"

#include "framework/base/overloaded.h"
#include "framework/base/utf8.h"
#include "framework/text/char_class.h"
#include "framework/text/unicode/grapheme.h"

namespace vesk_ui {
namespace {

bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Step 1 of sanitising: a single-line field turns every line break into one space.
std::string normalise_line_breaks(std::string_view text, bool multiline) {
  const char replacement = multiline ? '\n' : ' ';
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char byte = text[i];
    if (byte == '\r') {
      // Skipping the "\n" of a "\r\n" pair makes it count as one break: "a\r\nb" becomes "a b" in
      // a single-line field, not "a  b".
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out.push_back(replacement);
    } else if (byte == '\n') {
      out.push_back(replacement);
    } else {
      out.push_back(byte);
    }
  }
  return out;
}

bool slot_accepts(const MaskSlot& slot, char32_t c) {
  return std::visit(vesk::Overloaded{
                        [](const mask_slot::Literal&) { return false; },
                        [&](const mask_slot::DigitSlot&) { return is_ascii_digit(c); },
                        [&](const mask_slot::LetterSlot&) { return vesk_text::is_alphabetic(c); },
                        [&](const mask_slot::AlnumSlot&) { return vesk_text::is_letter_or_digit(c); },
                    },
                    slot);
}

}  // namespace

bool char_filter_accepts(const CharFilter& filter, char32_t c) {
  return std::visit(vesk::Overloaded{
                        [&](const char_filter::Digits&) { return is_ascii_digit(c); },
                        [&](const char_filter::Decimal&) { return is_ascii_digit(c) || c == U'-' || c == U'.'; },
                        [&](const char_filter::Alphanumeric&) { return vesk_text::is_letter_or_digit(c); },
                        [&](const char_filter::Custom& custom) {
                          // Both the pointer and the function it holds may be empty; calling an
                          // empty std::function would throw.
                          return custom.accepts != nullptr && *custom.accepts && (*custom.accepts)(c);
                        },
                    },
                    filter);
}

// The result always falls on a cluster boundary, so cutting there never splits a character. A
// count of 0 gives 0.
std::size_t grapheme_prefix_end(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t clusters = 0; clusters < count && end < text.size(); ++clusters) {
    end = vesk_text::next_grapheme_boundary(text, end);
  }
  return end;
}

std::string sanitize_text(const EditorConfig& config, std::string_view text) {
  std::string out = normalise_line_breaks(text, config.multiline);
  if (config.char_filter) {
    std::string kept;
    kept.reserve(out.size());
    for (std::size_t pos = 0; pos < out.size();) {
      const char32_t c = vesk::next_char(out, pos);
      // In a multiline field breaks pass whatever the filter says. In a single-line field they are
      // spaces by now and must pass like other characters, so a digits filter drops them.
      if ((config.multiline && c == U'\n') || char_filter_accepts(*config.char_filter, c)) vesk::append_utf8(kept, c);
    }
    out = std::move(kept);
  }
  // The limit comes last so that characters the filter dropped do not use up any of it.
  if (config.max_graphemes) out.resize(grapheme_prefix_end(out, *config.max_graphemes));
  return out;
}

// For the mask digit, "-", digit and the candidate "1x2", the "1" is accepted as {0, 1}, "x" is
// skipped, and "2" brings the waiting "-" with it as {2, 3}, giving "1-2". Feeding "1-2" back in
// yields the same text, because the digit slot skips the "-". Candidate characters left after the
// last slot are dropped.
MaskedInput apply_mask(const std::vector<MaskSlot>& mask, std::string_view candidate) {
  MaskedInput result;
  std::string pending_literals;
  std::size_t pos = 0;
  std::size_t index = 0;
  for (const MaskSlot& slot : mask) {
    if (const auto* literal = std::get_if<mask_slot::Literal>(&slot)) {
      vesk::append_utf8(pending_literals, literal->character);
      continue;
    }
    bool filled = false;
    while (!filled) {
      if (pos >= candidate.size()) return result;  // literals after the last filled slot stay unwritten
      const char32_t c = vesk::next_char(candidate, pos);
      if (slot_accepts(slot, c)) {
        result.output += pending_literals;
        pending_literals.clear();
        vesk::append_utf8(result.output, c);
        result.accepted.push_back({index, result.output.size()});
        filled = true;
      }
      // Rejected characters are counted too, so the index refers to the candidate and not to the
      // accepted characters.
      ++index;
    }
  }
  return result;
}

}  // namespace vesk_ui
