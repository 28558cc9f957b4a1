/*
 * Packs the inputs that decide a text's display lines into one comparable value.
 */
#include "framework/ui/layout/text/text_lines_key.h"

namespace vesk_ui {

// The key borrows the address and owns no bytes: different text later placed at the same address
// with the same length gives an equal key, so entries must not outlive the text.
TextLinesKey text_lines_key(std::string_view text, const vesk_text::FontRequest& font, float width,
                            std::uint32_t max_lines, const TextProperties& props) {
  return TextLinesKey{
      .text_address = text.data(),
      .text_length = text.size(),
      .width_bits = std::bit_cast<std::uint32_t>(width),
      .size_bits = std::bit_cast<std::uint32_t>(font.size),
      .weight = font.weight,
      .italic = font.italic,
      .tabular = font.tabular,
      .family_key = font.family_key,
      .max_lines = max_lines,
      .props = props,
  };
}

bool text_lines_key_eq(const TextLinesKey& a, const TextLinesKey& b) { return a == b; }

}  // namespace vesk_ui
