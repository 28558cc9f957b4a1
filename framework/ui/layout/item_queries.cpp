#include "framework/ui/layout/item_queries.h"

namespace vesk_ui {

AlignItems effective_cross_alignment(const Style& style, std::uint8_t cross_margins, AlignItems container) {
  return effective_cross_alignment(style.box_style(), cross_margins, container);
}

AlignItems effective_cross_alignment(const BoxStyle& box, std::uint8_t cross_margins, AlignItems container) {
  const bool start = cross_margins == 0 ? box.margin_auto.left : box.margin_auto.top;
  const bool end = cross_margins == 0 ? box.margin_auto.right : box.margin_auto.bottom;
  if (start) return end ? AlignItems::Center : AlignItems::End;
  if (end) return AlignItems::Start;
  return box.align_self.value_or(container);
}

float item_baseline(const LayoutNode& item) {
  FirstTextBaseline baseline{item};
  visit_text_nodes(item, baseline);
  return baseline.found ? baseline.offset : item.height();
}

}  // namespace vesk_ui
