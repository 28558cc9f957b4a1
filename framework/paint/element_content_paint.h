#pragma once
// What a node's element kind shows, drawn after its background, border and lower decorations and
// before its children: text lines, labels, links, icons, images, radial light, list markers, the
// select box, the switch and custom widgets.
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/paint/paint_pass.h"
#include "framework/ui/layout/layout_node.h"
#include "framework/ui/paint/paint_op.h"
#include "framework/ui/theme/theme.h"

namespace vesk_paint {

// The text look a node's content is drawn with.
struct TextAttributes {
  vesk_math::Srgba color;  // property 13, else the theme's OnSurface, state-blended, times alpha
  float size = 16.0f;      // property 20 when positive
  std::uint16_t weight = 0;
  std::uint8_t italic = 0;
  std::int32_t tracking = 0;
  std::uint32_t leading = 0;
  std::uint8_t tabular_figures = 0;  // property 29, else the text properties' flag
};

TextAttributes text_attributes(const vesk_ui::LayoutNode& node, const vesk_ui::theme::Theme& theme,
                               const std::optional<NodeVisualState>& state, float alpha);

// Whether `paint_element_content` draws anything for a node of the kind: the kinds it leaves out
// (boxes, flex and grid containers, scroll views, ...) add no ops, so their text look goes unread.
bool kind_paints_content(const vesk_ui::ElementKind& kind);

// Appends the content ops of the node's kind, then writes the node's family, weight, italic,
// tracking, leading, tabular figures and text material over every text op among them.
void paint_element_content(const vesk_ui::LayoutNode& node, std::vector<vesk_ui::PaintOp>& ops,
                           const vesk_ui::theme::Theme& theme, float alpha,
                           const std::optional<NodeVisualState>& state, const TextAttributes& text);

}  // namespace vesk_paint
