#include "framework/app/surface_frame/canvas_text_boxes.h"

#include <algorithm>
#include <limits>

#include "framework/paint/software/text_extent.h"

namespace vesk_app {
namespace {

std::int32_t edge(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

vesk_render::TextBoxes CanvasTextBoxes::text_boxes(const vesk_ui::PaintOp::Text& op, float) {
  vesk_render::TextBoxes boxes;
  const auto extents = vesk_paint::software::text_glyph_extents(canvas_, op);
  if (!extents) {
    boxes.glyphs.push_back({{0, 0, edge(canvas_.width), edge(canvas_.height)}, false});
    return boxes;
  }
  boxes.glyphs.reserve(extents->size());
  for (const auto& e : *extents) boxes.glyphs.push_back({{edge(e.x0), edge(e.y0), edge(e.x1), edge(e.y1)}, false});
  return boxes;
}

}  // namespace vesk_app
