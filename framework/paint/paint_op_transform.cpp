/*
 * Rewrites paint ops so that they draw as if under an affine matrix. Kinds that can be expressed
 * as a path keep their geometry and take the matrix along, so rotation and skew survive exactly.
 * Kinds without a matrix are scaled evenly and moved, or replaced by a bounding box, which only
 * approximates a rotation. `scale` and `rotation_deg` are not derived here, so the caller must
 * pass values that agree with the matrix. Ops are appended in order, and one input may yield
 * several outputs or none.
 */
#include "framework/paint/paint_op_transform.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/paint/icon_layers.h"
#include "framework/ui/style/effect.h"
#include "framework/vector/path_builder.h"

namespace vesk_paint {
namespace {

using vesk_math::Affine2d;
using vesk_math::Vec2;
using vesk_ui::PaintOp;

// The radius held to 0 .. half the smaller side, NaN as 0.
float fitted_radius(float w, float h, float radius) {
  const float limit = std::max(0.0f, std::min(std::fabs(w), std::fabs(h)) / 2.0f);
  // NaN has to be replaced first, because `std::clamp` would hand it straight back.
  return std::clamp(std::isnan(radius) ? 0.0f : radius, 0.0f, limit);
}

vesk_ui::VectorPath rounded_rect(float x, float y, float w, float h, float radius) {
  return vesk_vector::rounded_rect_path(x, y, w, h, fitted_radius(w, h, radius));
}

PaintOp solid_path(vesk_ui::VectorPath path, vesk_ui::PathStyle style, vesk_math::Srgba color, const Affine2d& m) {
  vesk_ui::PathDraw draw;
  draw.path = std::move(path);
  draw.style = std::move(style);
  draw.paint = vesk_ui::PathPaint{vesk_ui::PathPaint::Solid{color}};
  draw.transform = m;
  return PaintOp::path(std::move(draw));
}

// Scaled by `scale` about (cx, cy), then moved so that point lands where the matrix maps it.
PaintOp scaled_about(const PaintOp& op, const Affine2d& m, float scale, float cx, float cy) {
  const Vec2 target = m.apply({cx, cy});
  // The offset cx - scale * cx holds the pivot still while scaling: with scale 2 and cx = 10, 2 *
  // 10 - 10 is 10 again. The translation then only has to cover the way from the pivot to its
  // target.
  return op.scaled(scale, scale, cx - scale * cx, cy - scale * cy).translated(target.x - cx, target.y - cy);
}

// The bounding box of the rectangle's four mapped corners.
void map_box(const Affine2d& m, float& x, float& y, float& w, float& h) {
  // All four corners are needed, since a rotation can make any of them the outermost. A 10 by 10
  // square turned by 45 degrees gets a box about 14.14 wide, larger than the shape itself. The
  // corners are read before x, y, w and h are overwritten.
  const Vec2 corners[4] = {m.apply({x, y}), m.apply({x + w, y}), m.apply({x, y + h}), m.apply({x + w, y + h})};
  float left = corners[0].x, right = corners[0].x, top = corners[0].y, bottom = corners[0].y;
  for (const Vec2& c : corners) {
    left = std::min(left, c.x);
    right = std::max(right, c.x);
    top = std::min(top, c.y);
    bottom = std::max(bottom, c.y);
  }
  x = left;
  y = top;
  w = right - left;
  h = bottom - top;
}

// Calls back into `transform_paint_op`, so transitions nested in a transition are handled too.
std::vector<PaintOp> transform_list(const std::vector<PaintOp>& ops, const Affine2d& m, float scale, float rotation) {
  std::vector<PaintOp> out;
  out.reserve(ops.size());
  for (const PaintOp& op : ops) transform_paint_op(op, m, out, scale, rotation);
  return out;
}

}  // namespace

void transform_paint_op(const PaintOp& op, const Affine2d& m, std::vector<PaintOp>& out, float scale,
                        float rotation_deg) {
  using vesk_ui::PathStyle;
  const vesk_ui::PathStyle non_zero{PathStyle::Fill{vesk_ui::FillRule::NonZero}};
  std::visit(
      [&]<class Kind>(const Kind& k) {
        if constexpr (std::is_same_v<Kind, PaintOp::FillRect>) {
          // A fill rectangle has no matrix of its own; as a path it can be turned or skewed.
          out.push_back(solid_path(rounded_rect(k.x, k.y, k.w, k.h, k.radius), non_zero, k.color, m));
        } else if constexpr (std::is_same_v<Kind, PaintOp::StrokeRect>) {
          vesk_ui::Stroke stroke;
          // Left unscaled because the matrix goes with the draw; multiplying by `scale` as well
          // would apply the scaling twice.
          stroke.width = k.width;
          stroke.join = vesk_ui::LineJoin::Miter;
          stroke.miter_limit = 10.0f;
          stroke.cap = vesk_ui::LineCap::Butt;
          out.push_back(
              solid_path(rounded_rect(k.x, k.y, k.w, k.h, k.radius), PathStyle{PathStyle::Stroke{stroke}}, k.color, m));
        } else if constexpr (std::is_same_v<Kind, PaintOp::GradientRect>) {
          // Fewer than two stops give no gradient, so no op is emitted.
          if (k.stops.size() < 2) return;
          vesk_ui::Gradient gradient;
          if (k.radial != 0) {
            // The radial form grows from (x0, y0) out to the distance of (x1, y1): from (0, 0) to
            // (3, 4) the radius is 5.
            const float reach = std::hypot(k.x1 - k.x0, k.y1 - k.y0);
            gradient.shape.value = vesk_ui::GradientShape::Radial{{k.x0, k.y0}, 0.0f, {k.x0, k.y0}, reach};
          } else {
            gradient.shape.value = vesk_ui::GradientShape::Linear{{k.x0, k.y0}, {k.x1, k.y1}};
          }
          // The gradient's points, like the path, stay in the op's original coordinates; only
          // `draw.transform` holds the mapping.
          gradient.stops = k.stops;
          gradient.extend = vesk_ui::GradientExtend::Pad;
          vesk_ui::PathDraw draw;
          draw.path = rounded_rect(k.x, k.y, k.w, k.h, k.radius);
          draw.style = non_zero;
          draw.paint = vesk_ui::PathPaint{vesk_ui::PathPaint::Gradient{std::move(gradient)}};
          draw.transform = m;
          out.push_back(PaintOp::path(std::move(draw)));
        } else if constexpr (std::is_same_v<Kind, PaintOp::Elevation> || std::is_same_v<Kind, PaintOp::BackdropBlur> ||
                             std::is_same_v<Kind, PaintOp::TiltShift> || std::is_same_v<Kind, PaintOp::ImageRect>) {
          // These kinds keep an upright rectangle around their mapped centre. Scaling and moving
          // cannot turn anything, so the two kinds that store an angle get the rotation added to
          // it.
          PaintOp moved = scaled_about(op, m, scale, k.x + k.w / 2.0f, k.y + k.h / 2.0f);
          if (auto* tilt = std::get_if<PaintOp::TiltShift>(&moved.value)) tilt->shift.angle_deg += rotation_deg;
          if (auto* image = std::get_if<PaintOp::ImageRect>(&moved.value)) image->rotation_deg += rotation_deg;
          out.push_back(std::move(moved));
        } else if constexpr (std::is_same_v<Kind, PaintOp::RadialRect>) {
          const vesk_ui::RadialRectSpec& spec = *k.spec;
          out.push_back(scaled_about(op, m, scale, spec.x + spec.w / 2.0f, spec.y + spec.h / 2.0f));
        } else if constexpr (std::is_same_v<Kind, PaintOp::Text>) {
          // Pivots on the text's own origin, not on a centre, so the width of the text need not be
          // known.
          out.push_back(scaled_about(op, m, scale, k.x, k.y));
        } else if constexpr (std::is_same_v<Kind, PaintOp::Line>) {
          PaintOp::Line line = k;
          const Vec2 a = m.apply({k.x0, k.y0});
          const Vec2 b = m.apply({k.x1, k.y1});
          line.x0 = a.x;
          line.y0 = a.y;
          line.x1 = b.x;
          line.y1 = b.y;
          // Mapping the end points does not touch plain lengths. Width and dashes are scaled
          // together, so the dash pattern keeps its proportions along the line.
          line.width *= scale;
          for (float& length : line.dash) length *= scale;
          out.push_back(std::move(line));
        } else if constexpr (std::is_same_v<Kind, PaintOp::Path>) {
          // The payload is copied because the input op is const and must keep its old transform.
          vesk_ui::PathDraw draw = *k.draw;
          // The matrix is the first argument in every composition in this function. Matrix
          // products depend on order, so a new branch has to keep to it.
          draw.transform = vesk_math::compose_transforms(m, draw.transform);
          out.push_back(PaintOp::path(std::move(draw)));
        } else if constexpr (std::is_same_v<Kind, PaintOp::ClipPath>) {
          vesk_ui::ClipPath clip = *k.clip;
          clip.transform = vesk_math::compose_transforms(m, clip.transform);
          out.push_back(PaintOp::clip_path(std::move(clip)));
        } else if constexpr (std::is_same_v<Kind, PaintOp::Icon>) {
          // Built at the untransformed place and size, with the matrix composed onto each layer
          // below. An icon that cannot be built stays an icon op, so its placeholder is still
          // drawn at the mapped centre; an empty layer list emits nothing.
          const auto layers = build_icon_layers(k.color, k.paths, k.view_box, k.x, k.y, k.size);
          if (!layers) {
            out.push_back(scaled_about(op, m, scale, k.x + k.size / 2.0f, k.y + k.size / 2.0f));
            return;
          }
          for (vesk_ui::PathDraw layer : *layers) {
            layer.transform = vesk_math::compose_transforms(m, layer.transform);
            out.push_back(PaintOp::path(std::move(layer)));
          }
        } else if constexpr (std::is_same_v<Kind, PaintOp::ImageTri>) {
          PaintOp::ImageTri tri = k;
          // Three mapped corners describe an affine image of a triangle exactly, so no scale or
          // angle is needed.
          tri.p0 = m.apply(k.p0);
          tri.p1 = m.apply(k.p1);
          tri.p2 = m.apply(k.p2);
          out.push_back(std::move(tri));
        } else if constexpr (std::is_same_v<Kind, PaintOp::ClipPush>) {
          vesk_ui::ClipPath clip;
          // Fitted once and used for both the path and `clip.rounded`, so the two descriptions of
          // the clip agree.
          const float radius = fitted_radius(k.w, k.h, k.radius);
          clip.path = vesk_vector::rounded_rect_path(k.x, k.y, k.w, k.h, radius);
          clip.rule = vesk_ui::FillRule::NonZero;
          clip.transform = m;
          clip.rounded = vesk_ui::RoundedRect{k.x, k.y, k.w, k.h, radius};
          // The clip changes kind, but `ClipPop` closes a path clip as well, so the matching pop
          // can pass through the last branch as it is.
          out.push_back(PaintOp::clip_path(std::move(clip)));
        } else if constexpr (std::is_same_v<Kind, PaintOp::SoftClipPush>) {
          PaintOp::SoftClipPush clip = k;
          // A soft clip has no matrix, so under a rotation it becomes the upright box around the
          // turned one.
          map_box(m, clip.x, clip.y, clip.w, clip.h);
          clip.radius *= scale;
          clip.softness *= scale;
          out.push_back(clip);
        } else if constexpr (std::is_same_v<Kind, PaintOp::Transition>) {
          vesk_ui::TransitionOp transition;
          // Copied field by field so that the two op lists, rebuilt below, are not duplicated
          // first. A field added to `TransitionOp` has to be copied here too, or it falls back to
          // its default.
          transition.name = k.transition->name;
          transition.mode = k.transition->mode;
          transition.progress = k.transition->progress;
          transition.x = k.transition->x;
          transition.y = k.transition->y;
          transition.w = k.transition->w;
          transition.h = k.transition->h;
          map_box(m, transition.x, transition.y, transition.w, transition.h);
          // Both lists take the same matrix as the transition's rectangle, so the content moves
          // along with the area it is shown in.
          transition.outgoing = transform_list(k.transition->outgoing, m, scale, rotation_deg);
          transition.incoming = transform_list(k.transition->incoming, m, scale, rotation_deg);
          out.push_back(PaintOp::transition(std::move(transition)));
        } else if constexpr (std::is_same_v<Kind, PaintOp::EffectPush>) {
          // A lighting transform places its lights in the node's frame, so the whole matrix
          // carries it (rotation included); every other effect only has lengths to scale.
          vesk_ui::EffectGroup group = *k.group;
          for (vesk_ui::Effect& effect : group.effects) {
            if (auto* lighting = std::get_if<vesk_ui::Effect::Lighting2d>(&effect.value)) {
              lighting->value.transform = vesk_math::compose_transforms(m, lighting->value.transform);
            } else {
              vesk_ui::scale_effect(effect, scale);
            }
          }
          // The group must still enclose its content after a rotation, hence the bounding box of
          // the mapped corners.
          map_box(m, group.x, group.y, group.w, group.h);
          out.push_back(PaintOp::effect_push(std::move(group)));
        } else {
          // Ops such as `ClipPop` and `EffectPop` pass through unchanged, which keeps pushes and
          // pops paired. A new op kind with coordinates would also end up here and stay unmoved
          // until it gets a branch.
          out.push_back(op);
        }
      },
      op.value);
}

}  // namespace vesk_paint
