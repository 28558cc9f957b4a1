/*
 * Turns text-bearing nodes into paint ops appended to the caller's list. Colours are resolved
 * first, from the node's own colour or a fallback, then blended with the visual state and
 * multiplied by alpha, and the finished colour goes into the op. Positions come from the node's
 * rectangle, padding and font size, so layout must have run before. Custom widgets get the same
 * colour rules through callbacks in a context and append their own ops.
 */
#include "framework/paint/text_paint.h"

#include <algorithm>
#include <utility>

#include "framework/ui/layout/item_queries.h"
#include "framework/ui/layout/leaf_measures.h"
#include "framework/ui/layout/text_line_placement.h"
#include "framework/ui/measure/text_measure.h"
#include "framework/ui/theme/color_resolution.h"

namespace vesk_paint {

using vesk_math::Srgba;
using vesk_ui::LayoutNode;
using vesk_ui::PaintOp;
using vesk_ui::theme::Theme;

Srgba state_text_color(const LayoutNode& node, const Theme& theme, const std::optional<NodeVisualState>& state,
                       Srgba fallback) {
  const vesk_ui::ColorValue& fg = node.style.fg();
  // The fallback is used as given, while a set colour may be a theme reference and needs the theme
  // to resolve it.
  const Srgba base = fg.is_set() ? srgba_of(vesk_ui::theme::resolve_color_value(fg, theme)) : fallback;
  return state_blended(state, base, &vesk_ui::SurfaceState::fg);
}

PaintOp::Text text_op(std::string text, float x, float y, float size, std::uint8_t anchor, Srgba color) {
  PaintOp::Text op;
  op.x = x;
  op.y = y;
  op.size = size;
  op.anchor = anchor;
  op.text = std::move(text);
  op.color = color;
  return op;
}

PaintOp::Text styled_text_op(const LayoutNode& node, std::string text, float x, float y, float size,
                             std::uint8_t anchor, Srgba color) {
  PaintOp::Text op = text_op(std::move(text), x, y, size, anchor, color);
  op.family = node.style.font_family();
  op.text_motion = node.style.text_motion();
  op.text_paint = node.style.text_paint();
  return op;
}

void paint_text_lines(const LayoutNode& node, Srgba color, std::vector<PaintOp>& ops) {
  const float fs = node.style.font_size_or_default(16.0f);
  for (const vesk_ui::TextLine& line : vesk_ui::place_text_lines(node)) {
    // The op's y is a baseline, not a top edge: a line placed at 10 with a 16 font is drawn at 26.
    ops.push_back(styled_text_op(node, std::string(line.text), line.x0, line.y0 + fs, fs, 0, color));
  }
}

void paint_link_label(const LayoutNode& node, const Theme& theme, const std::optional<NodeVisualState>& state,
                      float alpha, std::vector<PaintOp>& ops) {
  const auto* link = std::get_if<vesk_ui::ElementKind::Link>(&node.kind.value);
  // Nodes of another kind add no ops.
  if (link == nullptr) return;
  const vesk_ui::Style& style = node.style;
  const float fs = style.font_size_or_default(16.0f);
  const float label_width = vesk_ui::measure_text_run(link->label, style.font_request(fs)).width;
  const float tracking = vesk_ui::tracking_extent(link->label, style.tracking(), fs);
  const Srgba color =
      times_alpha(state_text_color(node, theme, state, srgba_of(theme.color(vesk_ui::ColorRole::Primary))), alpha);
  const float x = node.x0 + style.padding()[0];
  // The 0.35 em shift puts the middle of the letters, rather than the baseline, near the centre.
  // For a node from 0 to 44 with a 16 font this gives 22 + 5.6 = 27.6, and the underline starts at
  // 29.6.
  const float baseline = node.y0 + node.height() / 2.0f + 0.35f * fs;
  ops.push_back(styled_text_op(node, link->label, x, baseline, fs, 0, color));
  ops.push_back(PaintOp::FillRect{x, baseline + 2.0f, label_width + tracking, 1.5f, 0.0f, color});
}

void paint_inline_decoration(const LayoutNode& run, InlineLine line, Srgba color, const Theme& theme, float alpha,
                             std::vector<PaintOp>& ops) {
  const vesk_ui::Style& style = run.style;
  const float size = style.font_size_or_default(16.0f);
  const vesk_ui::ColorValue& fg = style.fg();
  // Alpha is applied here to the run's own colour alone; `color` is used as it comes, so the
  // caller must already have multiplied it by alpha.
  const Srgba line_color =
      fg.is_set() ? times_alpha(srgba_of(vesk_ui::theme::resolve_color_value(fg, theme)), alpha) : color;
  // The check keeps front() off an empty vector; a run without lines still adds a rectangle, of
  // zero width.
  const float width =
      run.lines.empty() ? 0.0f : vesk_ui::measure_text_run(run.lines.front(), style.font_request(size)).width;
  const float x = run.x0 + style.padding()[0];
  const float baseline = run.y0 + style.padding()[1] + size;
  const float y = line == InlineLine::Underline ? baseline + 2.0f : baseline - 0.3f * size;
  // The thickness grows with the font, 2 at size 28, and stops shrinking at 1 for sizes under 14.
  ops.push_back(PaintOp::FillRect{x, y, width, std::max(size / 14.0f, 1.0f), 0.0f, line_color});
}

void paint_inline_decorations(const LayoutNode& node, InlineLine line, Srgba color, const Theme& theme, float alpha,
                              std::vector<PaintOp>& ops) {
  for (const LayoutNode& child : node.children) {
    if (vesk_ui::is_text_node(child)) paint_inline_decoration(child, line, color, theme, alpha, ops);
    // Descends into text runs as well as containers, so nested runs get their own line after their
    // parent's.
    paint_inline_decorations(child, line, color, theme, alpha, ops);
  }
}

// The callbacks hold `node` and `theme` by reference and copy `state` and `alpha`, so the context
// must not outlive the node or the theme.
vesk_ui::WidgetPaintContext widget_paint_context(const LayoutNode& node, const Theme& theme,
                                                 const std::optional<NodeVisualState>& state, float alpha) {
  return vesk_ui::WidgetPaintContext{
      theme,
      node,
      [&node, &theme, state, alpha](Srgba fallback) {
        return times_alpha(state_text_color(node, theme, state, fallback), alpha);
      },
      [state, alpha](Srgba color) {
        return times_alpha(state_blended(state, color, &vesk_ui::SurfaceState::fg), alpha);
      },
      alpha,
  };
}

void paint_custom_widget(const LayoutNode& node, const vesk_ui::CustomWidget& widget, const Theme& theme,
                         const std::optional<NodeVisualState>& state, float alpha, std::vector<PaintOp>& ops) {
  const vesk_ui::WidgetPaintContext context = widget_paint_context(node, theme, state, alpha);
  // Null when there is nothing to mask, and then the widget itself paints. The local pointer keeps
  // the copy alive until paint returns.
  const std::shared_ptr<const vesk_ui::CustomWidget> masked = vesk_ui::masked_password_copy(widget, node.style);
  (masked ? *masked : widget).paint(context, node.x0, node.y0, node.x1, node.y1, ops);
}

}  // namespace vesk_paint
