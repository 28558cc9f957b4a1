/*
 * Runs the ordinary draw_text against an emission that keeps rectangles and queues nothing, so the
 * boxes come from the very quads that drawing would emit. Runs and rasters fetched while measuring
 * stay in the shared text context for the draw that follows.
 */
#include "framework/gpu_render/ui_text_bounds.h"

#include <cmath>

namespace vesk_render {
namespace {

// Keeps only where each quad lands.
struct BoxEmission final : UiEmission {
  std::vector<TextGlyphBox>& boxes;
  explicit BoxEmission(std::vector<TextGlyphBox>& out) : boxes(out) {}
  void add(const UiInstance& instance) {
    const auto& r = instance.rect;
    // Left and top round down, right and bottom up: a quad from 3.2 to 7.1 becomes 3 to 8, so a
    // partly covered pixel still counts.
    boxes.push_back({{saturated_edge(std::floor(r[0])), saturated_edge(std::floor(r[1])),
                      saturated_edge(std::ceil(r[2])), saturated_edge(std::ceil(r[3]))},
                     false});
  }
  void emit_instance(const UiInstance& instance, bool, std::uint32_t, std::optional<GlyphKey>) override {
    add(instance);
  }
  void emit_in_regions(const UiInstance& instance, PixelRect, UiBatchKind) override { add(instance); }
  void queue_vector_item(vesk_vector::VectorItem) override {}
  void flush_vector_batch() override {}
  std::uint32_t target_width() const override { return 1; }
  std::uint32_t target_height() const override { return 1; }
};

}  // namespace

TextBoxes EncodedTextBoxes::text_boxes(const vesk_ui::PaintOp::Text& op, float) {
  TextBoxes boxes;
  BoxEmission out(boxes.glyphs);
  draw_text(out, text_, op);
  return boxes;
}

}  // namespace vesk_render
