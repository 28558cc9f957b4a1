#pragma once
// The text side of the paint pass: the placed lines of a text node as text ops, a link's label
// with its underline, the underline or strike line over an inline text run, a node's text colour,
// and the context a custom widget paints itself with (a password field painting a masked copy of
// itself).
#include <optional>
#include <vector>

#include "framework/paint/paint_pass.h"
#include "framework/ui/layout/layout_node.h"
#include "framework/ui/paint/paint_op.h"
#include "framework/ui/paint/widget_paint_context.h"
#include "framework/ui/theme/theme.h"

namespace vesk_paint {

// The node's text colour (property 13 resolved, else `fallback`) state-blended with the states'
// `fg`; the node's alpha is not applied.
vesk_math::Srgba state_text_color(const vesk_ui::LayoutNode& node, const vesk_ui::theme::Theme& theme,
                                  const std::optional<NodeVisualState>& state, vesk_math::Srgba fallback);

// Palette and resolved theme colours as paint-op colours.
inline vesk_math::Srgba srgba_of(const vesk_ui::theme::Rgba& c) { return {c[0], c[1], c[2], c[3]}; }

// A text op of `text` with nothing else set: no family, weight 400, no motion or material.
vesk_ui::PaintOp::Text text_op(std::string text, float x, float y, float size, std::uint8_t anchor,
                               vesk_math::Srgba color);
// A text op with the node's family and its text motion and material, the weight and the rest left
// for the content step's overwrite.
vesk_ui::PaintOp::Text styled_text_op(const vesk_ui::LayoutNode& node, std::string text, float x, float y, float size,
                                      std::uint8_t anchor, vesk_math::Srgba color);

// One text op per placed line (`place_text_lines`), its baseline one font size below the line top.
void paint_text_lines(const vesk_ui::LayoutNode& node, vesk_math::Srgba color, std::vector<vesk_ui::PaintOp>& ops);

// A Link without children: its label at the vertical centre and an underline 2 below the
// baseline, 1.5 thick, as long as the label with its tracking, in the link colour (property 13,
// else the theme's Primary).
void paint_link_label(const vesk_ui::LayoutNode& node, const vesk_ui::theme::Theme& theme,
                      const std::optional<NodeVisualState>& state, float alpha, std::vector<vesk_ui::PaintOp>& ops);

enum class InlineLine { Underline, Strike };
// The line under or through one text run: max(size / 14, 1) thick, as long as the run's first line.
// The run's own colour when it sets one, else `color` (the enclosing Link's or Inline's).
void paint_inline_decoration(const vesk_ui::LayoutNode& run, InlineLine line, vesk_math::Srgba color,
                             const vesk_ui::theme::Theme& theme, float alpha, std::vector<vesk_ui::PaintOp>& ops);
// `paint_inline_decoration` for every text run among the node's descendants, in paint order.
void paint_inline_decorations(const vesk_ui::LayoutNode& node, InlineLine line, vesk_math::Srgba color,
                              const vesk_ui::theme::Theme& theme, float alpha, std::vector<vesk_ui::PaintOp>& ops);

// The context a custom widget on `node` paints with: its text colour from the node's property 13
// (else the default it is asked with), its other colours from the one it is given, both
// state-blended with the states' `fg` and times `alpha`.
vesk_ui::WidgetPaintContext widget_paint_context(const vesk_ui::LayoutNode& node, const vesk_ui::theme::Theme& theme,
                                                 const std::optional<NodeVisualState>& state, float alpha);

// A Leaf's widget painted into the node rectangle; a password text input paints a copy whose value
// is the mask, so its plain value never reaches an op.
void paint_custom_widget(const vesk_ui::LayoutNode& node, const vesk_ui::CustomWidget& widget,
                         const vesk_ui::theme::Theme& theme, const std::optional<NodeVisualState>& state, float alpha,
                         std::vector<vesk_ui::PaintOp>& ops);

}  // namespace vesk_paint
