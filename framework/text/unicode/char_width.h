#pragma once
// How many terminal-style cells characters and texts take in the built-in cell font: the width
// classes that the font-less estimates, line wrapping and the Latin fast path share.
#include <cstdint>
#include <string_view>

namespace vesk_text {

// U+2300..U+23FF, U+2600..U+27BF, U+2B50..U+2B55 and U+1F300..U+1F9FF: the blocks whose
// characters are wide and may ask for text presentation.
bool in_emoji_blocks(char32_t c);

// 0 (takes no room: line feed, combining marks, zero-width characters, variation selectors, skin
// tone modifiers, the enclosing keycap), 2 (wide: East Asian blocks and the emoji blocks) or 1.
std::uint32_t char_width_class(char32_t c);

// One grapheme cluster that starts with a character of the emoji blocks and asks for text
// presentation with U+FE0E later on. The empty cluster is not one.
bool is_text_presentation_emoji(std::string_view cluster);

// U+0020..U+007E: one cell each, no emoji, no part of any longer sequence of their own.
constexpr bool is_printable_ascii(char byte) { return byte >= 0x20 && byte < 0x7F; }

// The cells of `text`: per grapheme cluster 1 for a text-presentation emoji, else the width class
// of its first character that takes room, else 0.
std::uint32_t display_columns(std::string_view text);

}  // namespace vesk_text
