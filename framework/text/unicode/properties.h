#pragma once
// Unicode 16.0 character properties that segmentation, line breaking and the character classes
// read, answered from the generated tables (tables.cpp) by bisection.
#include <cstdint>

namespace vesk_text {

// The 48 Line_Break classes, numbered in the alphabetical order of their abbreviations with XX
// first; the byte values are what callers compare and store.
enum class LineBreakClass : std::uint8_t {
  XX, AI, AK, AL, AP, AS, B2, BA, BB, BK, CB, CJ, CL, CM, CP, CR,
  EB, EM, EX, GL, H2, H3, HL, HY, ID, IN, IS, JL, JT, JV, LF, NL,
  NS, NU, OP, PO, PR, QU, RI, SA, SG, SP, SY, VF, VI, WJ, ZW, ZWJ,
};
inline constexpr int kLineBreakClassCount = 48;
static_assert(static_cast<int>(LineBreakClass::ZWJ) + 1 == kLineBreakClassCount);

// Grapheme_Cluster_Break values, named as the data names them.
enum class GraphemeBreak : std::uint8_t {
  Other, CR, LF, Control, Extend, ZWJ, Regional_Indicator, Prepend, SpacingMark, L, V, T, LV, LVT,
};

// Indic_Conjunct_Break values (for the conjunct rule of grapheme clusters).
enum class IndicConjunctBreak : std::uint8_t { None, Linker, Consonant, Extend };

// Word_Break values, named as the data names them.
enum class WordBreak : std::uint8_t {
  Other, CR, LF, Newline, Extend, ZWJ, Regional_Indicator, Format, Katakana, Hebrew_Letter, ALetter,
  Single_Quote, Double_Quote, MidNumLet, MidLetter, MidNum, Numeric, ExtendNumLet, WSegSpace,
};

// first ≤ c ≤ last, for the fixed code point ranges that rules name.
constexpr bool in_range(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

// a-z or A-Z.
constexpr bool is_ascii_letter(char32_t c) { return in_range(c, U'a', U'z') || in_range(c, U'A', U'Z'); }

// The raw Line_Break class: the table's range, else the default of unassigned code points in the
// ranges the data names (PR for the currency block, ID for the ideograph and pictograph planes),
// else XX.
LineBreakClass line_break_class(char32_t c);

GraphemeBreak grapheme_break(char32_t c);
IndicConjunctBreak indic_conjunct_break(char32_t c);
WordBreak word_break(char32_t c);

bool is_extended_pictographic(char32_t c);
// Extended_Pictographic and unassigned (reserved for future emoji).
bool is_unassigned_pictographic(char32_t c);
// East_Asian_Width F, W or H.
bool is_east_asian_wide(char32_t c);
// General category Pi / Pf (initial and final quotation punctuation).
bool is_initial_punctuation(char32_t c);
bool is_final_punctuation(char32_t c);
// General category Mn or Mc.
bool is_combining_mark(char32_t c);
bool has_emoji_presentation(char32_t c);
// The Alphabetic property, and the numeric categories Nd, Nl and No.
bool has_alphabetic_property(char32_t c);
bool is_numeric(char32_t c);

}  // namespace vesk_text
