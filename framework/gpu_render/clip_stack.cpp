/*
 * Decides whether a transform is a similarity, builds the record that describes a
 * rounded-rectangle clip in device units, and measures the device bounds of paths. The scale from
 * similarity_scale is what analytic_clip_record expects: with it, the matrix in the record only
 * turns or mirrors, so lengths stay in pixels.
 */
#include "framework/gpu_render/clip_stack.h"

#include <cmath>

#include "framework/vector/rasterize.h"
#include "framework/vector/flatten.h"
#include "framework/vector/tessellate.h"

namespace vesk_render {

std::optional<float> similarity_scale(const vesk_math::Affine2d& t) {
  // Rows of the 2 x 2 part: the image of a point is (m00 x + m01 y, m10 x + m11 y).
  const double m00 = t.x_axis.x, m01 = t.y_axis.x, m10 = t.x_axis.y, m11 = t.y_axis.y;
  for (double v : {m00, m01, m10, m11, double{t.translation.x}, double{t.translation.y}}) {
    if (!std::isfinite(v)) return std::nullopt;
  }
  // The rows must have equal length and be perpendicular, each within a relative 1e-4. The
  // determinant's sign is not tested, so mirrored transforms pass as well.
  const double o = std::hypot(m00, m01);
  if (!(o > 1e-6)) return std::nullopt;
  if (std::abs(std::hypot(m10, m11) - o) > 1e-4 * o) return std::nullopt;
  if (std::abs(m00 * m10 + m01 * m11) > 1e-4 * o * o) return std::nullopt;
  return static_cast<float>(o);
}

AnalyticClipRecord analytic_clip_record(const vesk_math::Affine2d& t, float scale, const vesk_ui::RoundedRect& rect,
                                        std::int32_t parent_slot) {
  const double m00 = t.x_axis.x, m01 = t.y_axis.x, m10 = t.x_axis.y, m11 = t.y_axis.y;
  const double det = m00 * m11 - m01 * m10;
  const double o = scale;
  // This is the inverse of the 2 x 2 part times the scale, so the determinant must not be zero.
  // For scale 2, translation x 10 and a rectangle from 0 to 20, r00 is 1 and the x offset is -10 -
  // 20 = -30, which takes the centre's device x of 30 to 0.
  const double r00 = o * m11 / det, r01 = -o * m01 / det, r10 = -o * m10 / det, r11 = o * m00 / det;
  const double tx = t.translation.x, ty = t.translation.y;
  const double cx = rect.x + rect.w / 2.0, cy = rect.y + rect.h / 2.0;
  AnalyticClipRecord record;
  record.values = {
      static_cast<float>(r00),
      static_cast<float>(r01),
      static_cast<float>(r10),
      static_cast<float>(r11),
      static_cast<float>(-(r00 * tx + r01 * ty) - cx * o),
      static_cast<float>(-(r10 * tx + r11 * ty) - cy * o),
      static_cast<float>(std::abs(rect.w) / 2.0 * o),
      static_cast<float>(std::abs(rect.h) / 2.0 * o),
      static_cast<float>(rect.radius * o),
      static_cast<float>(parent_slot),
      0.0f,
      0.0f,
  };
  return record;
}

std::optional<std::array<double, 4>> outline_device_bounds(const vesk_ui::VectorPath& path, const vesk_ui::PathStyle& style,
                                                           const vesk_math::Affine2d& transform) {
  const auto outline = vesk_vector::device_outline(path, style, transform, vesk_vector::kTessellationTolerance);
  if (!outline) return std::nullopt;
  const auto polylines = vesk_vector::flatten_path(outline->elements(), vesk_vector::kTessellationTolerance);
  const auto b = vesk_vector::outline_bounds(polylines);
  // Bounds that are not finite count as no bounds, so a returned array holds only finite numbers.
  if (!std::isfinite(b.x0) || !std::isfinite(b.y0) || !std::isfinite(b.x1) || !std::isfinite(b.y1)) {
    return std::nullopt;
  }
  return std::array<double, 4>{b.x0, b.y0, b.x1, b.y1};
}

std::optional<std::array<double, 4>> vector_path_bounds(const vesk_ui::ClipPath& clip) {
  return outline_device_bounds(clip.path, vesk_ui::PathStyle{vesk_ui::PathStyle::Fill{clip.rule}}, clip.transform);
}

}  // namespace vesk_render
