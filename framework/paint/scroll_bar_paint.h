#pragma once
// The scroll bar a Scroll node draws over its children when its content is taller than its
// viewport: a track when the style gives it a colour, and a thumb whose length and position follow
// the viewport's share of the content and the scroll offset.
#include <vector>

#include "framework/ui/layout/layout_node.h"
#include "framework/ui/paint/paint_op.h"
#include "framework/ui/theme/theme.h"

namespace vesk_paint {

// Nothing for any other node, for a Scroll node without a scroll bar style or with width None, or
// when the content fits within 0.5 of the viewport.
void paint_scroll_bar(const vesk_ui::LayoutNode& node, std::vector<vesk_ui::PaintOp>& ops,
                      const vesk_ui::theme::Theme& theme, float alpha);

}  // namespace vesk_paint
