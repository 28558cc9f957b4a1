/*
 * Splits UTF-8 text into word-boundary pieces and tells which pieces count as words. The text is
 * first decoded into units holding a byte offset and the properties the rules read. A second pass
 * picks the units that are not folded into the one before, and a pair-by-pair check over those
 * decides where to cut. The pieces are views into the caller's text, so they stay valid only as
 * long as its bytes do.
 */
#include "framework/text/unicode/word_bounds.h"

#include <cstddef>

#include "framework/base/utf8.h"
#include "framework/text/char_class.h"
#include "framework/text/unicode/properties.h"

namespace vesk_text {
namespace {

using W = WordBreak;

struct WordUnit {
  std::size_t offset;
  W property;
  bool pictographic;
};

bool is_newline(W w) { return w == W::Newline || w == W::CR || w == W::LF; }
bool is_ignorable(W w) { return w == W::Extend || w == W::Format || w == W::ZWJ; }
bool is_letter(W w) { return w == W::ALetter || w == W::Hebrew_Letter; }
// MidNumLet and Single_Quote are in this set and the next, so one mark can join letters as in
// "can't" or digits as in "3.14".
bool is_mid_letter(W w) { return w == W::MidLetter || w == W::MidNumLet || w == W::Single_Quote; }
bool is_mid_num(W w) { return w == W::MidNum || w == W::MidNumLet || w == W::Single_Quote; }

// Whether a boundary comes before unit `units[kept[k]]`, k ≥ 1. `kept` lists the units that WB4
// does not fold into the unit before them; the rules from WB5 on see only those.
bool breaks_before(const std::vector<WordUnit>& units, const std::vector<std::size_t>& kept, std::size_t k) {
  const std::size_t i = kept[k];
  // The unit directly before, folded or not: a ZWJ is normally folded, so WB3c can see it only
  // here, and a mark between two spaces keeps WB3d from joining them.
  const W raw_before = units[i - 1].property;
  const W c = units[i].property;
  // Must precede the newline rule below, which would split CR LF.
  if (raw_before == W::CR && c == W::LF) return false;                  // WB3
  if (is_newline(raw_before) || is_newline(c)) return true;             // WB3a, WB3b
  if (raw_before == W::ZWJ && units[i].pictographic) return false;      // WB3c
  if (raw_before == W::WSegSpace && c == W::WSegSpace) return false;    // WB3d
  const W p = units[kept[k - 1]].property;
  // Other stands in for a neighbour past either end and matches no joining rule, so the full stop
  // in "3." is cut off.
  const W p2 = k >= 2 ? units[kept[k - 2]].property : W::Other;
  const W n = k + 1 < kept.size() ? units[kept[k + 1]].property : W::Other;
  if (is_letter(p) && is_letter(c)) return false;                                      // WB5
  if (is_letter(p) && is_mid_letter(c) && is_letter(n)) return false;                  // WB6
  if (is_letter(p2) && is_mid_letter(p) && is_letter(c)) return false;                 // WB7
  if (p == W::Hebrew_Letter && c == W::Single_Quote) return false;                     // WB7a
  if (p == W::Hebrew_Letter && c == W::Double_Quote && n == W::Hebrew_Letter) return false;  // WB7b
  if (p2 == W::Hebrew_Letter && p == W::Double_Quote && c == W::Hebrew_Letter) return false; // WB7c
  if (p == W::Numeric && c == W::Numeric) return false;                                // WB8
  if (is_letter(p) && c == W::Numeric) return false;                                   // WB9
  if (p == W::Numeric && is_letter(c)) return false;                                   // WB10
  if (p2 == W::Numeric && is_mid_num(p) && c == W::Numeric) return false;              // WB11
  if (p == W::Numeric && is_mid_num(c) && n == W::Numeric) return false;               // WB12
  if (p == W::Katakana && c == W::Katakana) return false;                              // WB13
  if ((is_letter(p) || p == W::Numeric || p == W::Katakana || p == W::ExtendNumLet) && c == W::ExtendNumLet) {
    return false;  // WB13a
  }
  if (p == W::ExtendNumLet && (is_letter(c) || c == W::Numeric || c == W::Katakana)) return false;  // WB13b
  if (p == W::Regional_Indicator && c == W::Regional_Indicator) {  // WB15, WB16
    std::size_t run = 0;
    // Counts the indicators before this one, so flags pair from the start of their run: with three
    // in a row, the second sees 1 and joins, the third sees 2 and breaks.
    for (std::size_t j = k; j > 0 && units[kept[j - 1]].property == W::Regional_Indicator; --j) ++run;
    return run % 2 == 0;
  }
  return true;  // WB999
}

}  // namespace

std::vector<std::string_view> word_bounds(std::string_view text) {
  std::vector<WordUnit> units;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t at = pos;
    const char32_t c = vesk::next_char(text, pos);
    units.push_back({at, word_break(c), is_extended_pictographic(c)});
  }
  std::vector<std::size_t> kept;
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    // WB4: Extend, Format and ZWJ belong to the unit before them, unless that ends a line.
    if (i > 0 && is_ignorable(units[i].property) && !is_newline(units[i - 1].property)) continue;
    // Unit 0 is always kept, so the first piece starts at byte 0. A mark right after a line feed
    // is kept too and starts its own piece.
    kept.push_back(i);
  }
  for (std::size_t k = 1; k < kept.size(); ++k) {
    if (!breaks_before(units, kept, k)) continue;
    // Cuts fall only at kept units, so folded marks stay in the piece before them.
    const std::size_t at = units[kept[k]].offset;
    pieces.push_back(text.substr(start, at - start));
    start = at;
  }
  // The last piece has no boundary after it in the loop; the check keeps empty text from yielding
  // an empty piece.
  if (!text.empty()) pieces.push_back(text.substr(start));
  return pieces;
}

bool is_word_piece(std::string_view piece) {
  for (std::size_t pos = 0; pos < piece.size();) {
    const char32_t c = vesk::next_char(piece, pos);
    if (c == U'_' || c == U'\'' || is_letter_or_digit(c)) return true;
  }
  return false;
}

}  // namespace vesk_text
