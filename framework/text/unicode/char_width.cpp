/*
 * Measures text in terminal-like cells. The text is split into grapheme clusters, and each cluster
 * counts once, with the width of its first character that has any, so marks and joined emoji add
 * nothing.
 */
#include "framework/text/unicode/char_width.h"

#include "framework/base/utf8.h"
#include "framework/text/unicode/grapheme.h"
#include "framework/text/unicode/properties.h"

namespace vesk_text {

bool in_emoji_blocks(char32_t c) {
  return in_range(c, 0x2B50, 0x2B55) || in_range(c, 0x2300, 0x23FF) || in_range(c, 0x2600, 0x27BF) ||
         in_range(c, 0x1F300, 0x1F9FF);
}

std::uint32_t char_width_class(char32_t c) {
  // The zero widths must be tested first, since some lie inside wide ranges below: the modifiers
  // U+1F3FB to U+1F3FF are within the emoji blocks, and U+FE20 to U+FE2F within U+FE10 to U+FE6F.
  if (c == U'\n' || in_range(c, 0x0300, 0x036F) || in_range(c, 0x1AB0, 0x1AFF) || in_range(c, 0x1DC0, 0x1DFF) ||
      in_range(c, 0x20D0, 0x20FF) || in_range(c, 0xFE20, 0xFE2F) || in_range(c, 0x200B, 0x200F) || c == 0xFEFF ||
      c == 0xFE0E || c == 0xFE0F || in_range(c, 0x1F3FB, 0x1F3FF) || c == 0x20E3) {
    return 0;
  }
  if (in_range(c, 0xFF01, 0xFF60) || in_range(c, 0xFE10, 0xFE6F) || in_range(c, 0xF900, 0xFAFF) ||
      in_range(c, 0xAC00, 0xD7A3) || in_range(c, 0xA960, 0xA97F) || in_range(c, 0x2E80, 0x9FFF) ||
      in_range(c, 0x1100, 0x115F) || in_range(c, 0xFFE0, 0xFFE6) || in_emoji_blocks(c) ||
      in_range(c, 0x1F1E6, 0x1F1FF)) {
    return 2;
  }
  return 1;
}

// The selector U+FE0E asks for the text form: U+2764 followed by it takes one column, where U+2764
// alone takes two.
bool is_text_presentation_emoji(std::string_view cluster) {
  if (cluster.empty()) return false;
  std::size_t pos = 0;
  if (!in_emoji_blocks(vesk::next_char(cluster, pos))) return false;
  while (pos < cluster.size()) {
    if (vesk::next_char(cluster, pos) == 0xFE0E) return true;
  }
  return false;
}

std::uint32_t display_columns(std::string_view text) {
  std::uint32_t columns = 0;
  for_each_grapheme(text, [&](std::size_t start, std::size_t end) {
    // A printable ASCII character alone, most clusters of most texts, takes one cell.
    if (end - start == 1 && is_printable_ascii(text[start])) {
      ++columns;
      return;
    }
    const auto cluster = text.substr(start, end - start);
    if (is_text_presentation_emoji(cluster)) {
      ++columns;
      return;
    }
    for (std::size_t pos = 0; pos < cluster.size();) {
      // Two people joined by U+200D take 2 columns, not 4. The return leaves only the lambda, so
      // counting goes on with the next cluster; one made up of zero widths adds nothing.
      if (const auto width = char_width_class(vesk::next_char(cluster, pos)); width != 0) {
        columns += width;
        return;
      }
    }
  });
  return columns;
}

}  // namespace vesk_text
