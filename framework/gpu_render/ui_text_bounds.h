#pragma once
// The glyph boxes of a text op as the UI encoding draws it: every quad the encoding would emit for
// the op (the halo pass under the glyphs, then colour, coverage or distance-field glyphs), taken
// from the same run and glyph caches, so the bounds can never fall short of the drawn pixels and
// measuring a text op that is then drawn costs no second shaping.
#include "framework/gpu_render/op_pixel_bounds.h"
#include "framework/gpu_render/ui_text_encoding.h"

namespace vesk_render {

class EncodedTextBoxes final : public TextBoxSource {
 public:
  explicit EncodedTextBoxes(UiTextContext& text) : text_(text) {}
  // Each emitted quad is one box; the halo is already among them, so no shadow offset is given.
  TextBoxes text_boxes(const vesk_ui::PaintOp::Text& op, float scale) override;

 private:
  UiTextContext& text_;
};

}  // namespace vesk_render
