/*
 * Turns one decoration paint into ops for the rectangle from (x0, y0) to (x1, y1). Unusable
 * rectangles and opacities are turned away first, then a visit on the paint's kind pushes a single
 * rectangle op for a solid, gradient or image, or a run of path and clip ops for a vector scene.
 * Opacity goes into the alpha of colours and gradient stops, while an image carries it in a field
 * of its own.
 */
#include "framework/paint/decoration_paint_ops.h"

#include <algorithm>
#include <cmath>

#include "framework/base/overloaded.h"
#include "framework/ui/paint/effect_ops.h"

namespace vesk_paint {
namespace {

using vesk_ui::PaintOp;

std::vector<vesk_ui::GradientStop> faded_stops(const std::vector<std::pair<vesk_ui::Srgba, float>>& stops, float opacity) {
  std::vector<vesk_ui::GradientStop> out;
  out.reserve(stops.size());
  for (const auto& [colour, offset] : stops) {
    vesk_ui::GradientStop stop;
    stop.offset = offset;
    stop.color = colour;
    stop.color.a *= opacity;
    out.push_back(stop);
  }
  return out;
}

}  // namespace

std::vector<PaintOp> decoration_paint_ops(const vesk_ui::DecorationPaint& paint, float x0, float y0, float x1, float y1,
                                          float opacity) {
  const float w = x1 - x0, h = y1 - y0;
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(opacity)) {
    return {};
  }
  if (!(w > 0.0f) || !(h > 0.0f) || !(opacity > 0.0f)) return {};
  opacity = std::min(opacity, 1.0f);
  std::vector<PaintOp> ops;
  std::visit(
      vesk::Overloaded{
          [&](const vesk_ui::DecorationPaint::Solid& solid) {
            vesk_ui::Srgba colour = solid.value;
            colour.a *= opacity;
            ops.push_back(PaintOp::FillRect{x0, y0, w, h, 0.0f, colour});
          },
          [&](const vesk_ui::DecorationPaint::Linear& linear) {
            // 0 degrees runs upwards, 90 to the right.
            const float a = linear.angle_deg * 0.017453292f;
            // Half the length of the gradient line, chosen so that its ends line up with the box's
            // corners at slanted angles. In a 200 by 100 box, 90 degrees gives half = 100 and a
            // line from the left edge to the right; 0 degrees gives 50 and runs from the bottom
            // edge to the top.
            const float half = (std::fabs(h * std::cos(a)) + std::fabs(w * std::sin(a))) / 2.0f;
            const float cx = x0 + w / 2.0f, cy = y0 + h / 2.0f;
            const float sx = std::sin(a) * half, sy = std::cos(a) * half;
            ops.push_back(PaintOp::GradientRect{x0, y0, w, h, 0.0f, cx - sx, cy + sy, cx + sx, cy - sy, 0,
                                                faded_stops(linear.stops, opacity)});
          },
          [&](const vesk_ui::DecorationPaint::Radial& radial) {
            const float sx = x0 + w * radial.center[0], sy = y0 + h * radial.center[1];
            // The second point lies one radius to the right of the centre. The centre is given as
            // a fraction of the box, but the radius is used as it stands, and a negative one
            // becomes 0.
            ops.push_back(PaintOp::GradientRect{x0, y0, w, h, 0.0f, sx, sy, sx + std::max(radial.radius, 0.0f), sy, 1,
                                                faded_stops(radial.stops, opacity)});
          },
          [&](const vesk_ui::DecorationPaint::Image& image) {
            PaintOp::ImageRect op;
            op.x = x0, op.y = y0, op.w = w, op.h = h;
            op.sw = image.size[0], op.sh = image.size[1];
            op.opacity = opacity;
            op.scale_x = 1.0f;
            op.src = image.src;
            op.tint = {1, 1, 1, 1};
            op.slice = image.slice;
            op.position = {0.5f, 0.5f};
            ops.push_back(std::move(op));
          },
          [&](const vesk_ui::DecorationPaint::Vector& vector) {
            const auto usable = [](float v) { return std::isfinite(v) && v > 0.0f; };
            // These sizes become divisors below; an unusable one draws nothing.
            if (!usable(vector.size[0]) || !usable(vector.size[1])) return;
            // Each axis has its own scale, so a 24 by 24 scene in a 48 by 12 box is stretched by 2
            // across and squeezed to 0.5 down.
            const float sx = w / vector.size[0], sy = h / vector.size[1];
            std::size_t open_clips = 0;
            for (const vesk_ui::SceneOp& item : vector.scene.ops) {
              if (const auto* draw = std::get_if<vesk_ui::SceneOp::Draw>(&item.value)) {
                // The path op takes over the draw but not its blend, so an erasing item would
                // paint its shape instead of cutting it out.
                if (draw->blend == vesk_ui::SceneBlend::DestinationOut) continue;
                vesk_ui::PathDraw placed = draw->draw;
                vesk_ui::scale_transform(placed.transform, sx, sy, x0, y0);
                if (auto* solid = std::get_if<vesk_ui::PathPaint::Solid>(&placed.paint.value)) {
                  solid->value.a *= opacity;
                } else if (auto* gradient = std::get_if<vesk_ui::PathPaint::Gradient>(&placed.paint.value)) {
                  for (vesk_ui::GradientStop& stop : gradient->value.stops) stop.color.a *= opacity;
                }
                ops.push_back(PaintOp::path(std::move(placed)));
              } else if (const auto* push = std::get_if<vesk_ui::SceneOp::PushClip>(&item.value)) {
                vesk_ui::ClipPath clip = push->value;
                vesk_ui::scale_transform(clip.transform, sx, sy, x0, y0);
                ops.push_back(PaintOp::clip_path(std::move(clip)));
                ++open_clips;
              } else if (open_clips > 0) {
                // Whatever is neither a draw nor a clip start is taken as a clip end.
                ops.push_back(PaintOp::ClipPop{});
                --open_clips;
              }
            }
            for (; open_clips > 0; --open_clips) ops.push_back(PaintOp::ClipPop{});
          },
      },
      paint.value);
  return ops;
}

}  // namespace vesk_paint
