/*
 * Most lookups here bisect a sorted range table: a hit gives the range's value, or true for a
 * plain set, and a miss gives the property's default. The only state is an ASCII copy of line
 * break classes, filled on first use and only read after that. Some lookups answer low code points
 * before any search, so those cutoffs have to agree with the tables.
 */
#include "framework/text/unicode/properties.h"

#include <algorithm>
#include <array>

#include "framework/text/unicode/tables.h"

namespace vesk_text {
namespace {

template <class Range>
const Range* find_range(std::span<const Range> table, char32_t c) {
  // Finds the first range whose last is not below c; since ranges are sorted and never overlap, no
  // other range can hold c.
  const auto it = std::lower_bound(table.begin(), table.end(), c,
                                   [](const Range& r, char32_t value) { return r.last < value; });
  // c may still lie in the gap before the range found: with ranges 10-20 and 30-40, 25 lands on
  // 30-40 and only the check of first rejects it.
  return it != table.end() && it->first <= c ? &*it : nullptr;
}

template <class Value>
Value value_of(std::span<const PropertyRange<Value>> table, char32_t c, Value fallback) {
  const auto* r = find_range(table, c);
  return r != nullptr ? r->value : fallback;
}

bool contains(std::span<const CodePointRange> table, char32_t c) { return find_range(table, c) != nullptr; }

}  // namespace

LineBreakClass line_break_class(char32_t c) {
  // ASCII, most of most texts, from a copy of the table's first ranges.
  static const auto ascii = [] {
    std::array<LineBreakClass, 0x80> out{};
    for (char32_t a = 0; a < 0x80; ++a) out[a] = value_of(unicode_tables::line_break, a, LineBreakClass::XX);
    return out;
  }();
  if (c < 0x80) return ascii[c];
  if (const auto* r = find_range(unicode_tables::line_break, c)) return r->value;
  // Only a table miss gets here, so a class listed in the table wins over these block defaults.
  if (in_range(c, 0x20A0, 0x20CF)) return LineBreakClass::PR;
  // U+1F800 to U+1F8FF lies in none of these ranges, so a miss there ends as XX.
  if (in_range(c, 0x3400, 0x4DBF) || in_range(c, 0x4E00, 0x9FFF) || in_range(c, 0xF900, 0xFAFF) ||
      in_range(c, 0x1F000, 0x1F7FF) || in_range(c, 0x1F900, 0x1FAFF) || in_range(c, 0x1FC00, 0x1FFFD) ||
      in_range(c, 0x20000, 0x2FFFD) || in_range(c, 0x30000, 0x3FFFD)) {
    return LineBreakClass::ID;
  }
  return LineBreakClass::XX;
}

GraphemeBreak grapheme_break(char32_t c) {
  // Plain ASCII decides most texts without a search.
  if (c < 0x80) {
    if (c == U'\r') return GraphemeBreak::CR;
    if (c == U'\n') return GraphemeBreak::LF;
    return c < 0x20 || c == 0x7F ? GraphemeBreak::Control : GraphemeBreak::Other;
  }
  return value_of(unicode_tables::grapheme_break, c, GraphemeBreak::Other);
}

IndicConjunctBreak indic_conjunct_break(char32_t c) {
  // Correct only while the table has no range below U+0300; this cutoff would hide one.
  if (c < 0x300) return IndicConjunctBreak::None;
  return value_of(unicode_tables::indic_conjunct_break, c, IndicConjunctBreak::None);
}

WordBreak word_break(char32_t c) { return value_of(unicode_tables::word_break, c, WordBreak::Other); }

bool is_extended_pictographic(char32_t c) { return c >= 0xA9 && contains(unicode_tables::extended_pictographic, c); }
bool is_unassigned_pictographic(char32_t c) { return contains(unicode_tables::unassigned_pictographic, c); }
bool is_east_asian_wide(char32_t c) { return contains(unicode_tables::east_asian_wide, c); }
bool is_initial_punctuation(char32_t c) { return contains(unicode_tables::initial_punctuation, c); }
bool is_final_punctuation(char32_t c) { return contains(unicode_tables::final_punctuation, c); }
bool is_combining_mark(char32_t c) { return c >= 0x300 && contains(unicode_tables::combining_marks, c); }
bool has_emoji_presentation(char32_t c) { return contains(unicode_tables::emoji_presentation, c); }
bool has_alphabetic_property(char32_t c) { return contains(unicode_tables::alphabetic, c); }
bool is_numeric(char32_t c) { return contains(unicode_tables::numeric, c); }

}  // namespace vesk_text
