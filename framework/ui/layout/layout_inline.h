#pragma once
// The inline formatting context of Paragraph, Inline and CodeBlock: the children's items are
// placed left to right on lines that wrap at the content width (a code block never wraps), each
// line aligned on the largest ascent of its items, and every child element gets its node back.
#include <cstddef>
#include <utility>
#include <vector>

#include "framework/ui/layout/inline_items.h"
#include "framework/ui/layout/layout_driver.h"
#include "framework/ui/layout/layout_node.h"

namespace vesk_ui {

struct InlinePosition {
  float x = 0.0f;  // relative to the content origin
  float y = 0.0f;
};

struct InlineLines {
  std::vector<InlinePosition> positions;  // one per item
  float max_x = 0.0f;                     // the widest line's end
  float height = 0.0f;                    // the content height
};

// Places the items on lines of width `line_width`; `strut` is what a line break on an empty line
// adds.
InlineLines place_inline_items(const InlineItems& items, bool wraps, float line_width, float strut);

// The nodes of `children` from the positioned items, consumed in the order they were collected,
// relative to the content origin (ox, oy). Covering children get no node.
std::vector<LayoutNode> build_inline_children(const std::vector<Element>& children, InlineItems& items,
                                              const std::vector<InlinePosition>& positions, std::size_t& next, float ox,
                                              float oy, float inherited_size);

LayoutNode layout_inline(const PassRequest& request);

}  // namespace vesk_ui
