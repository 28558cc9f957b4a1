/*
 * Appends a track, if it has a colour, and a thumb as filled rectangles, once the width and
 * geometry helpers both report a bar.
 */
#include "framework/paint/scroll_bar_paint.h"

#include <algorithm>

#include "framework/paint/paint_pass.h"
#include "framework/paint/text_paint.h"
#include "framework/ui/layout/element_scroll.h"

namespace vesk_paint {

void paint_scroll_bar(const vesk_ui::LayoutNode& node, std::vector<vesk_ui::PaintOp>& ops,
                      const vesk_ui::theme::Theme& theme, float alpha) {
  const std::optional<float> bw = vesk_ui::scroll_bar_width(node);
  if (!bw) return;
  const std::optional<vesk_ui::ScrollBarGeometry> geometry = vesk_ui::scroll_bar_geometry(node, *bw);
  if (!geometry) return;
  // Dereferenced without a check: this relies on scroll_bar_width giving nothing when the style
  // has no scroll bar.
  const vesk_ui::Scrollbar& bar = *node.style.box_style().scrollbar;
  if (bar.track) {
    ops.push_back(vesk_ui::PaintOp::FillRect{geometry->x, geometry->track_top, *bw, geometry->track_height, 0.0f,
                                             times_alpha(*bar.track, alpha)});
  }
  vesk_math::Srgba thumb{};
  if (bar.thumb) {
    thumb = *bar.thumb;
  } else {
    thumb = srgba_of(theme.color(vesk_ui::ColorRole::OnSurfaceVariant));
    // Half strength before the node's alpha: at alpha 0.6 the thumb paints at 0.3.
    thumb.a = 0.5f;
  }
  // A radius of half the width rounds the thumb's ends fully.
  ops.push_back(vesk_ui::PaintOp::FillRect{geometry->x, geometry->thumb_top, *bw, geometry->thumb_length, *bw / 2.0f,
                                           times_alpha(thumb, alpha)});
}

}  // namespace vesk_paint
