#include "framework/paint/scroll_bar_paint.h"

#include <algorithm>

#include "framework/paint/paint_pass.h"
#include "framework/paint/text_paint.h"
#include "framework/ui/layout/layout_constraint.h"

namespace vesk_paint {

void paint_scroll_bar(const vesk_ui::LayoutNode& node, std::vector<vesk_ui::PaintOp>& ops,
                      const vesk_ui::theme::Theme& theme, float alpha) {
  const auto* scroll = std::get_if<vesk_ui::ElementKind::Scroll>(&node.kind.value);
  if (scroll == nullptr) return;
  const std::optional<vesk_ui::Scrollbar>& bar = node.style.box_style().scrollbar;
  if (!bar || bar->width == vesk_ui::ScrollbarWidth::None) return;
  float content_bottom = node.y0;
  for (const vesk_ui::LayoutNode& child : node.children) content_bottom = std::max(content_bottom, child.y1);
  const float viewport = node.height();
  const float offset = scroll->offset_y;
  const float content = std::max(offset, 0.0f) + content_bottom - node.y0;
  if (!(viewport + 0.5f < content)) return;
  const float bw = bar->width == vesk_ui::ScrollbarWidth::Thin ? 6.0f : 12.0f;
  const float x = node.x1 - bw;
  if (bar->track) {
    ops.push_back(vesk_ui::PaintOp::FillRect{x, node.y0, bw, viewport, 0.0f, times_alpha(*bar->track, alpha)});
  }
  // A viewport shorter than twice the bar's width would ask for a thumb longer than the viewport:
  // the clamp lets the upper bound win, so the thumb fills the viewport.
  const float length = vesk_ui::clamp_extent(viewport * viewport / content, 2.0f * bw, viewport);
  const float top = node.y0 + (viewport - length) * vesk_ui::clamp_extent(offset / (content - viewport), 0.0f, 1.0f);
  vesk_math::Srgba thumb{};
  if (bar->thumb) {
    thumb = *bar->thumb;
  } else {
    thumb = srgba_of(theme.color(vesk_ui::ColorRole::OnSurfaceVariant));
    thumb.a = 0.5f;
  }
  ops.push_back(vesk_ui::PaintOp::FillRect{x, top, bw, length, bw / 2.0f, times_alpha(thumb, alpha)});
}

}  // namespace vesk_paint
