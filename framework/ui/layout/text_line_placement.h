#pragma once
// Where the laid-out lines of a text node sit inside its padding box: the paint pass draws each
// placed line as a text op and reader selection measures its grapheme stops against the same box,
// so both agree on where every character is.
#include <string_view>
#include <vector>

#include "framework/ui/layout/layout_node.h"

namespace vesk_ui {

struct TextLine {
  std::string_view text;  // borrowed from the node's line
  // The line's box: x1 = x0 + its width (tracking included), y1 = y0 + the line height.
  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 0.0f;
  float y1 = 0.0f;
};

// The lines of a Text, Heading, TableHeader or TableCell node at its font size (16 when not
// positive), one line height apart from the top padding down: the height from the leading when it
// is set, else that of "Hg". Aligned by the text properties within the content box; a line wider
// than the box starts at its start edge. A right-to-left start line ends at x1 less the left
// padding and its width without tracking.
std::vector<TextLine> place_text_lines(const LayoutNode& node);

}  // namespace vesk_ui
