#pragma once
// Clip paths the UI renderer's tests push.
#include "framework/math/affine2d.h"
#include "framework/ui/paint/paint_op.h"
#include "framework/vector/path_builder.h"

namespace vesk_render_testing {

// A rounded rectangle under `transform`, carrying the rectangle for the analytic form.
inline vesk_ui::ClipPath rounded_clip(vesk_math::Affine2d transform, vesk_ui::RoundedRect rect) {
  vesk_ui::ClipPath clip;
  clip.path = vesk_vector::rounded_rect_path(rect.x, rect.y, rect.w, rect.h, rect.radius);
  clip.transform = transform;
  clip.rounded = rect;
  return clip;
}

}  // namespace vesk_render_testing
