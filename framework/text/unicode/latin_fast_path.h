#pragma once
// The Latin fast path: a cheap segmentation of one line into grapheme clusters with cell widths,
// script classes and a built-in pair-kerning table, which the style system's font-less estimate
// measures with; and the presentation of a cluster, which itemisation chooses faces by.
#include <cstdint>
#include <string_view>
#include <vector>

namespace vesk_text {

// 1 ASCII letter, 2 Han, 3 Hangul, 4 Hiragana, 5 Katakana, 6 Arabic, 7 Hebrew, 0 other ASCII and
// the emoji blocks, 8 everything else.
std::uint8_t script_class(char32_t c);

// The pair adjustment of two code points in thousandths of an em ("pure_latin_pair_table"): a
// few capital pairs such as A V; 0 for every pair it does not list.
std::int32_t pair_kerning(char32_t left, char32_t right);

inline constexpr std::string_view kPureLatinPairTable = "pure_latin_pair_table";

struct LatinCluster {
  std::uint64_t start = 0;  // byte range in the line
  std::uint64_t end = 0;
  std::uint32_t width_class = 0;
  std::uint8_t script = 0;  // script_class of the first code point

  bool operator==(const LatinCluster&) const = default;
};

struct LatinSegments {
  std::vector<LatinCluster> clusters;  // line breaks (clusters of CR and LF alone) left out
  std::string_view pair_table = kPureLatinPairTable;
  std::uint32_t total_width = 0;       // sum of the width classes, saturating
  std::int32_t kerning = 0;            // thousandths of an em
  std::uint32_t kerned_pairs = 0;
  bool right_to_left = false;          // the dominant script is Arabic or Hebrew
  std::uint8_t dominant_script = 0;

  bool operator==(const LatinSegments&) const = default;
};

LatinSegments shape_pure_latin(std::string_view line);

enum class Presentation : std::uint8_t { text, emoji };

// U+FE0E asks for text, else U+FE0F for emoji, else the first code point's Emoji_Presentation
// decides.
Presentation cluster_presentation(std::string_view cluster);

}  // namespace vesk_text
