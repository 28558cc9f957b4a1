#pragma once
// The text node: a text wrapped to the content width through the pass's lines cache, as wide as
// its widest line and as high as its lines. The Text kind and the text mode of the container
// routine lay out this way, and so does a Heading with its own default size.
#include <cstdint>
#include <string_view>

#include "framework/ui/layout/layout_driver.h"
#include "framework/ui/layout/layout_node.h"

namespace vesk_ui {

inline constexpr float kTextDefaultSize = 16.0f;

// The lines of a text block and the height they take, under the content constraint `c` with the
// padding: what the text pass lays out and what a restyle in place reflows, so both agree.
struct TextBlockLines {
  TextLines lines;
  float height = 0.0f;
};
TextBlockLines text_block_lines(LayoutCache& cache, const Style& style, std::string_view text, std::uint32_t max_lines,
                                float default_size, const LayoutConstraint& c, const Edges& p);

// `text` laid out under the request's constraint with at most `max_lines` lines, at the style's
// font size or `default_size` when that is not positive. The constraint's maximum height does not
// cap it; only the style's own `max_height` does.
LayoutNode layout_text_block(const PassRequest& request, std::string_view text, std::uint32_t max_lines,
                             float default_size);

// The text pass: the text and most lines the request's parameters carry, at the default size.
LayoutNode layout_text_node(const PassRequest& request);

// The height of one line at `size`: `leading` thousandths of the size, or the line height of "Hg"
// at that size when leading is 0.
float text_line_height(LayoutCache& cache, const Style& style, float size);

}  // namespace vesk_ui
