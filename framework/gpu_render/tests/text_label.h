#pragma once
// A label in dark ink, as settings-like test lists and benchmarks place their text.
#include <string>

#include "framework/ui/paint/paint_op.h"

namespace vesk_render_testing {

inline vesk_ui::PaintOp text_label(float x, float baseline, float size, std::string text) {
  vesk_ui::PaintOp::Text op;
  op.x = x;
  op.y = baseline;
  op.size = size;
  op.text = std::move(text);
  op.color = {0.1f, 0.1f, 0.12f, 1};
  return op;
}

}  // namespace vesk_render_testing
