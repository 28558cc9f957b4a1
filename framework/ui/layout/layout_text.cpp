#include "framework/ui/layout/layout_text.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "framework/ui/layout/leaf_node.h"
#include "framework/ui/layout/text_caches.h"
#include "framework/ui/measure/text_measure.h"

namespace vesk_ui {

float text_line_height(LayoutCache& cache, const Style& style, float size) {
  if (const std::uint32_t leading = style.leading(); leading != 0) {
    return static_cast<float>(leading) / 1000.0f * size;
  }
  // `measure_text_layout` of "Hg" at the size: the default family, upright, weight 400, here
  // through the pass's width cache.
  vesk_text::FontRequest layout_font;
  layout_font.size = size;
  return cached_text_width(cache, "Hg", layout_font).height;
}

TextBlockLines text_block_lines(LayoutCache& cache, const Style& style, std::string_view text, std::uint32_t max_lines,
                                float default_size, const LayoutConstraint& c, const Edges& p) {
  const float size = style.font_size_or_default(default_size);
  const vesk_text::FontRequest font = style.font_request(size);
  float avail = std::fmax(c.max_width - (p[0] + p[2]), 0.0f);
  // Tracking widens every line, so the wrap leaves room for it, but never below one font size.
  if (style.tracking() != 0) {
    avail = std::fmax(avail - std::fmax(tracking_extent(text, style.tracking(), size), 0.0f), size);
  }
  TextBlockLines block{layout_text_lines(cache, text, font, avail, max_lines, style.text_properties()), 0.0f};
  const float line_height = text_line_height(cache, style, size);
  const float line_count = static_cast<float>(std::max<std::size_t>(block.lines.size(), 1));
  float height = std::fmax(std::fmax(p[1] + p[3] + line_height * line_count, c.min_height), 0.0f);
  if (const auto& max_height = style.max_height()) {
    height = std::fmin(height, std::fmax(c.min_height, std::fmax(*max_height, 0.0f)));
  }
  block.height = height;
  return block;
}

LayoutNode layout_text_block(const PassRequest& request, std::string_view text, std::uint32_t max_lines,
                             float default_size) {
  const Style& style = request.style;
  const LayoutConstraint& c = request.constraint;
  const Edges& p = request.padding;  // left, top, right, bottom
  TextBlockLines block = text_block_lines(request.cache, style, text, max_lines, default_size, c, p);
  const float size = style.font_size_or_default(default_size);
  const float widest =
      widest_line_width(request.cache, block.lines, style.font_request(size), style, size);
  const float width = clamp_extent(p[0] + p[2] + widest, c.min_width, c.max_width);
  return leaf_node(request, width, block.height, std::move(block.lines));
}

LayoutNode layout_text_node(const PassRequest& request) {
  const auto* text = std::get_if<ContainerParams::Text>(&request.params.value);
  if (text == nullptr) return layout_text_block(request, {}, 0, kTextDefaultSize);
  return layout_text_block(request, text->text, text->max_lines, kTextDefaultSize);
}

}  // namespace vesk_ui
