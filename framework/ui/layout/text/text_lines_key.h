#pragma once
// The key of a layout pass's cache of display lines. The text is identified by its address and
// length, never by its contents, so a lookup costs no text comparison; two equal texts in two
// elements are two keys. Width and size are compared as bit patterns: 0.0 and -0.0 differ, and a
// NaN equals the same NaN, so every key equals itself.
#include <bit>
#include <cstdint>
#include <string_view>

#include "framework/text/font_request.h"
#include "framework/ui/style/records.h"

namespace vesk_ui {

struct TextLinesKey {
  const char* text_address = nullptr;
  std::size_t text_length = 0;
  std::uint32_t width_bits = 0;
  std::uint32_t size_bits = 0;
  std::uint16_t weight = 400;
  std::uint8_t italic = 0;
  std::uint8_t tabular = 0;
  std::uint64_t family_key = 0;
  std::uint32_t max_lines = 0;
  TextProperties props;
  // Member-wise: the floats are held as their bit patterns already.
  bool operator==(const TextLinesKey&) const = default;
};

TextLinesKey text_lines_key(std::string_view text, const vesk_text::FontRequest& font, float width,
                            std::uint32_t max_lines, const TextProperties& props);

bool text_lines_key_eq(const TextLinesKey& a, const TextLinesKey& b);

}  // namespace vesk_ui
