#pragma once
// The generated Unicode 16.0 tables (tables.cpp, written by scripts/generate_unicode_tables.mjs).
// Each is sorted by first code point with ranges that never overlap; code points in no range have
// the property's default value.
#include <span>

#include "framework/text/unicode/properties.h"

namespace vesk_text {

struct CodePointRange {
  char32_t first;
  char32_t last;
};

template <class Value>
struct PropertyRange {
  char32_t first;
  char32_t last;
  Value value;
};

namespace unicode_tables {

// Line_Break from the derived file, neighbours of equal class merged, XX left to the defaults.
extern const std::span<const PropertyRange<LineBreakClass>> line_break;
extern const std::span<const PropertyRange<GraphemeBreak>> grapheme_break;
extern const std::span<const PropertyRange<IndicConjunctBreak>> indic_conjunct_break;
extern const std::span<const PropertyRange<WordBreak>> word_break;

// East_Asian_Width F, W and H as one set.
extern const std::span<const CodePointRange> east_asian_wide;
extern const std::span<const CodePointRange> unassigned_pictographic;
extern const std::span<const CodePointRange> initial_punctuation;
extern const std::span<const CodePointRange> final_punctuation;
// Mn and Mc as one set.
extern const std::span<const CodePointRange> combining_marks;
// Unmerged, line for line as emoji-data lists them.
extern const std::span<const CodePointRange> emoji_presentation;
extern const std::span<const CodePointRange> extended_pictographic;
extern const std::span<const CodePointRange> alphabetic;
// Nd, Nl and No as one set.
extern const std::span<const CodePointRange> numeric;

}  // namespace unicode_tables
}  // namespace vesk_text
