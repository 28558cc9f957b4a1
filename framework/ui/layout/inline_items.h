#pragma once
// The items of an inline formatting context: text runs already wrapped to the line width, atomic
// boxes already laid out, and forced line breaks, collected from a flow of child elements in
// order. Inline marks and links with children are transparent: their children join the flow.
#include <cstddef>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "framework/text/font_request.h"
#include "framework/ui/element/element.h"
#include "framework/ui/layout/layout_cache.h"
#include "framework/ui/layout/layout_node.h"
#include "framework/ui/style/style.h"

namespace vesk_ui {

struct InlineItem {
  struct TextRun {
    std::vector<std::string> lines;
    vesk_text::FontRequest font;
    Style style;          // the run's own, with its font family resolved
    float width = 0.0f;   // the widest line, tracking included
    float height = 0.0f;  // the line count (at least 1) times the run's line height
    float ascent = 0.0f;  // the run's font size
  };
  struct InlineBox {
    LayoutNode node;  // laid out at (0, 0)
  };
  struct LineBreak {};
  std::variant<TextRun, InlineBox, LineBreak> value;
};

using InlineItems = std::vector<InlineItem>;

// Appends the items of `element`. `wraps` breaks text runs wider than `available_width`;
// `inherited_size` is the font size of a run whose style sets none.
void collect_inline_items(const Element& element, const ThemeHandle& theme, LayoutCache& cache, bool wraps,
                          InlineItems& items, float inherited_size, float available_width);

// Whether the element's children join the flow of its parent instead of making items of their own.
bool is_transparent_inline(const Element& element);

// A run's width and height; a box's outer size (margins included); (0, 0) for a line break.
std::pair<float, float> inline_item_extent(const InlineItem& item);
// How far above its bottom an item stands on the baseline: a run's font size, a box's outer height.
float inline_item_ascent(const InlineItem& item);
// The largest ascent over the items of one line; 0 for an empty line. An index outside the items
// stops the program.
float line_baseline(const InlineItems& items, const std::vector<std::size_t>& line);

}  // namespace vesk_ui
