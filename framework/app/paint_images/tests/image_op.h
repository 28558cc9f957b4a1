#pragma once
// The image_rect the paint-image tests name images with: untinted, at the origin.
#include <string>

#include "framework/ui/paint/paint_op.h"

namespace vesk_app::testing {

inline vesk_ui::PaintOp image_op(std::string src, float w = 10, float h = 10, float opacity = 1.0f) {
  vesk_ui::PaintOp::ImageRect rect;
  rect.w = w;
  rect.h = h;
  rect.opacity = opacity;
  rect.src = std::move(src);
  rect.tint = {1.0f, 1.0f, 1.0f, 1.0f};
  return rect;
}

}  // namespace vesk_app::testing
