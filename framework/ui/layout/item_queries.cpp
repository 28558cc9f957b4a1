/*
 * Reads an item's cross alignment from its style's box, and its baseline by walking the laid-out
 * subtree for the first text line.
 */
#include "framework/ui/layout/item_queries.h"

namespace vesk_ui {

AlignItems effective_cross_alignment(const Style& style, std::uint8_t cross_margins, AlignItems container) {
  return effective_cross_alignment(style.box_style(), cross_margins, container);
}

float item_baseline(const LayoutNode& item) {
  FirstTextBaseline baseline{item};
  visit_text_nodes(item, baseline);
  return baseline.found ? baseline.offset : item.height();
}

}  // namespace vesk_ui
