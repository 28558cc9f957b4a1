/*
 * Turns a node's laid-out lines into boxes stacked down from the top padding. Each line is
 * measured again in the node's font, and the space it leaves free decides its x. The boxes view
 * the node's own strings, so they hold only while those lines stay unchanged.
 */
#include "framework/ui/layout/text_line_placement.h"

#include <algorithm>

#include "framework/ui/measure/text_measure.h"

namespace vesk_ui {

std::vector<TextLine> place_text_lines(const LayoutNode& node) {
  const Style& style = node.style;
  const float fs = style.font_size_or_default(16.0f);
  const vesk_text::FontRequest request = style.font_request(fs);
  const Edges& padding = style.padding();  // left, top, right, bottom
  const float left = node.x0 + padding[0];
  const float available = std::max(node.width() - (padding[0] + padding[2]), 0.0f);
  const float top = node.y0 + padding[1];
  // Leading counts in thousandths of the font size: 1500 at size 16 gives 24.
  const float line_height = style.leading() != 0 ? static_cast<float>(style.leading()) / 1000.0f * fs
                                                 : measure_text_layout("Hg", fs).height;
  const bool right_to_left = style.direction() == 1;
  const std::optional<TextAlign>& align = style.text_properties().align;

  std::vector<TextLine> placed;
  placed.reserve(node.lines.size());
  for (std::size_t i = 0; i < node.lines.size(); ++i) {
    const std::string_view text = node.lines[i];
    const float measured = measure_text_run(text, request).width;
    const float width = measured + tracking_extent(text, style.tracking(), fs);
    // With 100 available and a width of 60, 40 is free: Center starts 20 in, a left-to-right End
    // 40 in.
    const float free = std::max(available - width, 0.0f);
    float x = left;
    if (align == TextAlign::Center) {
      x = left + free / 2.0f;
    } else if (align == TextAlign::End) {
      // In right-to-left text the end edge is the left one, so x stays there.
      if (!right_to_left) x = left + free;
    } else if (right_to_left) {
      x = node.x1 - padding[0] - measured;
    }
    const float y = top + static_cast<float>(i) * line_height;
    placed.push_back({text, x, y, x + width, y + line_height});
  }
  return placed;
}

}  // namespace vesk_ui
