#include "framework/ui/layout/node_transform.h"

#include <cmath>

namespace vesk_ui {

vesk_math::Affine2d node_transform_matrix(const Transform2d& transform, float x0, float y0, float x1, float y1) {
  const float px = x0 + (x1 - x0) * transform.origin[0];
  const float py = y0 + (y1 - y0) * transform.origin[1];
  const float theta = transform.rotation * 0.017453292f;
  const float s = transform.scale;
  const float a = s * std::cos(theta);
  const float b = s * std::sin(theta);
  const float c = -s * std::sin(theta);
  const float d = s * std::cos(theta);
  const float e = transform.translate[0] + px - (a * px + c * py);
  const float f = transform.translate[1] + py - (b * px + d * py);
  return vesk_math::Affine2d{{a, b}, {c, d}, {e, f}};
}

std::optional<vesk_math::Vec2> inverse_map_point(const vesk_math::Affine2d& matrix, vesk_math::Vec2 point) {
  const float a = matrix.x_axis.x;
  const float b = matrix.x_axis.y;
  const float c = matrix.y_axis.x;
  const float d = matrix.y_axis.y;
  const float det = a * d - b * c;
  if (det == 0.0f || !std::isfinite(det)) return std::nullopt;
  const float dx = point.x - matrix.translation.x;
  const float dy = point.y - matrix.translation.y;
  const vesk_math::Vec2 local{(d * dx - c * dy) / det, (a * dy - b * dx) / det};
  if (!std::isfinite(local.x) || !std::isfinite(local.y)) return std::nullopt;
  return local;
}

}  // namespace vesk_ui
