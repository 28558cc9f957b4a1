#pragma once
// Line breaking: where a text may or must be broken into lines (UAX #14 of Unicode 16.0,
// untailored, reported only at extended grapheme cluster boundaries), and wrapping a text into
// lines of a number of cells of the built-in cell font.
//
// Wrapping and a space that overflows a full line: a U+0020 never forces the break that an
// overflowing character would; it hangs past the maximum and is trimmed with its line, so three
// five-letter words at a maximum of 5 cells give three lines, not the words with empty lines
// between them. A leading space still yields an empty first line (" aaaaa" at 5 gives "" and
// "aaaaa"), since the break after it is the only one before the overflow.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/text/unicode/properties.h"

namespace vesk_text {

// The class after rule LB1: AI, SG and XX become AL; SA becomes CM for a combining mark (Mn, Mc)
// and AL otherwise; CJ becomes NS.
LineBreakClass resolved_line_break_class(char32_t c);

// Break actions before a code point.
inline constexpr std::uint8_t kBreakProhibited = 0;
inline constexpr std::uint8_t kBreakAllowed = 1;
inline constexpr std::uint8_t kBreakMandatory = 2;

// One per code point of the scanned text, in text order.
struct BreakEntry {
  std::uint64_t offset = 0;       // byte offset of the code point
  std::uint32_t width_class = 0;  // char_width_class
  std::uint8_t action = kBreakProhibited;  // the break before it
  bool starts_cluster = false;    // an extended grapheme cluster starts here

  bool operator==(const BreakEntry&) const = default;
};

struct BreakOpportunity {
  std::uint64_t offset = 0;
  std::uint8_t action = kBreakAllowed;  // kBreakAllowed or kBreakMandatory

  bool operator==(const BreakOpportunity&) const = default;
};

// A break entry for every code point of valid UTF-8 `text` (none for the empty text). Combining
// marks and ZWJ that attach to the code point before them (LB9) keep action 0.
std::vector<BreakEntry> scan_break_opportunities(std::string_view text);

// The positions after the first code point where a cluster starts and a break is allowed or
// mandatory, ascending, always ending with (text length, mandatory).
std::vector<BreakOpportunity> line_break_opportunities(std::string_view text);

// The same opportunities with every position decided by the pair rules themselves, none read off
// the tables that shortcut them: what `line_break_opportunities` must agree with.
std::vector<BreakOpportunity> line_break_opportunities_by_rules(std::string_view text);

// `text` wrapped into lines of at most `max_cells` cells, each without its trailing hard line
// breaks, or trailing spaces where a line was broken at an allowed break. A single cluster wider
// than the line stays whole. The empty text is one empty line.
std::vector<std::string> break_lines(std::string_view text, std::uint32_t max_cells);

}  // namespace vesk_text
