#pragma once
// The damage tracking's view of text on the CPU path: a text op's glyph boxes as the software
// canvas lays them out and draws them.
#include "framework/gpu_render/op_pixel_bounds.h"
#include "framework/paint/software/software_canvas.h"

namespace vesk_app {

class CanvasTextBoxes final : public vesk_render::TextBoxSource {
 public:
  explicit CanvasTextBoxes(vesk_paint::software::SoftwareCanvas& canvas) : canvas_(canvas) {}
  // A run the canvas moves or paints beyond its glyphs is given the whole canvas, so a change of
  // it redraws everything.
  vesk_render::TextBoxes text_boxes(const vesk_ui::PaintOp::Text& op, float scale) override;

 private:
  vesk_paint::software::SoftwareCanvas& canvas_;
};

}  // namespace vesk_app
