#pragma once
// The width of one line of text in a font, from its itemised and shaped glyphs.
#include <optional>
#include <string_view>

#include "framework/text/font_request.h"
#include "framework/text/fonts/font_stack.h"

namespace vesk_text {

// The sum of the glyph advances scaled to `size` (a face of 0 units per em counts 1); nothing when
// the stack has no font at all, upon which callers estimate with the cell font.
std::optional<float> measure_text_width(const FontStack& stack, std::string_view text, const FontRequest& request,
                                        float size);

}  // namespace vesk_text
