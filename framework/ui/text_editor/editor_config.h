#pragma once
// The rules of one text field, fixed for the life of its editor: a length limit, a character
// filter, an input mask, and whether it holds lines, secrets or is read-only.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vesk_ui {

namespace char_filter {
struct Digits {};        // ASCII "0" to "9"
struct Decimal {};       // ASCII digits, "-" and "."
struct Alphanumeric {};  // ASCII letters and digits, and Unicode Alphabetic or numeric characters
struct Custom {          // the field owner's predicate; without one nothing passes
  std::shared_ptr<const std::function<bool(char32_t)>> accepts;
};
}  // namespace char_filter
using CharFilter = std::variant<char_filter::Digits, char_filter::Decimal, char_filter::Alphanumeric, char_filter::Custom>;

namespace mask_slot {
struct Literal {  // written out as is
  char32_t character = 0;
};
struct DigitSlot {};   // one ASCII digit
struct LetterSlot {};  // one ASCII letter or Unicode Alphabetic character
struct AlnumSlot {};   // one character that the Alphanumeric filter accepts
}  // namespace mask_slot
using MaskSlot = std::variant<mask_slot::Literal, mask_slot::DigitSlot, mask_slot::LetterSlot, mask_slot::AlnumSlot>;

struct EditorConfig {
  std::optional<std::size_t> max_graphemes;
  std::optional<CharFilter> char_filter;
  // When present, every insertion re-formats the whole text through it.
  std::optional<std::vector<MaskSlot>> mask;
  bool multiline = false;  // line breaks stay; Enter inserts "\n"
  bool secure = false;     // copy and cut do nothing
  bool read_only = false;  // every command that changes the text does nothing
};

bool char_filter_accepts(const CharFilter& filter, char32_t c);

// The end of the first `count` grapheme clusters of `text` (its length when it has fewer).
std::size_t grapheme_prefix_end(std::string_view text, std::size_t count);

// Incoming text under the field's rules: line breaks, then the filter, then the length limit.
std::string sanitize_text(const EditorConfig& config, std::string_view text);

// The mask applied to `candidate`: the formatted text, and for every candidate character that a
// slot accepted, its index among the candidate's characters and the output length after it.
struct MaskedInput {
  struct Accepted {
    std::size_t candidate_index;
    std::size_t output_end;
  };
  std::string output;
  std::vector<Accepted> accepted;
};
MaskedInput apply_mask(const std::vector<MaskSlot>& mask, std::string_view candidate);

}  // namespace vesk_ui
