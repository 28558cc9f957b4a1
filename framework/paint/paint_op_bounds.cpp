/*
 * Estimates the area an op touches by visiting its kind. Plain rectangles are returned as they
 * stand, kinds that paint past their geometry are grown to cover that, and paths go through the
 * rasteriser's own outline code. An empty result means that no rectangle is known, as when a
 * payload pointer is null or an outline is empty. Each op is judged alone, with no regard to clips
 * or effect groups around it.
 */
#include "framework/paint/paint_op_bounds.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "framework/base/overloaded.h"
#include "framework/ui/paint/effect_ops.h"
#include "framework/vector/rasterize.h"

namespace vesk_paint {
namespace {

using vesk_ui::PaintOp;

template <class Rect>
OpBounds rect_of(const Rect& r) {
  return {r.x, r.y, r.x + r.w, r.y + r.h};
}

OpBounds grown(OpBounds b, float by) { return {b.x0 - by, b.y0 - by, b.x1 + by, b.y1 + by}; }

// Needs at least one point, since the box starts from the first.
OpBounds box_of(std::initializer_list<vesk_ui::Vector2> points) {
  OpBounds b{points.begin()->x, points.begin()->y, points.begin()->x, points.begin()->y};
  for (const vesk_ui::Vector2& p : points) {
    b.x0 = std::min(b.x0, p.x);
    b.y0 = std::min(b.y0, p.y);
    b.x1 = std::max(b.x1, p.x);
    b.y1 = std::max(b.y1, p.y);
  }
  return b;
}

std::size_t code_points(std::string_view text) {
  // Counts the bytes that do not continue a UTF-8 sequence: the two bytes C3 A9 make one code
  // point, because A9 & C0 is 80.
  return static_cast<std::size_t>(std::ranges::count_if(text, [](char c) { return (c & 0xC0) != 0x80; }));
}

std::optional<OpBounds> outline_box(const vesk_ui::VectorPath& path, const vesk_ui::PathStyle& style,
                                    const vesk_math::Affine2d& transform, float grow) {
  const auto outline = vesk_vector::prepare_outline(path, style, transform);
  if (!outline || outline->empty()) return std::nullopt;
  const vesk_vector::Bounds b = vesk_vector::outline_bounds(*outline);
  const OpBounds box = grown({static_cast<float>(b.x0), static_cast<float>(b.y0), static_cast<float>(b.x1),
                              static_cast<float>(b.y1)},
                             grow);
  // Tested after the narrowing to float, so a double too large for a float is caught as well.
  if (!std::isfinite(box.x0) || !std::isfinite(box.y0) || !std::isfinite(box.x1) || !std::isfinite(box.y1)) {
    return std::nullopt;
  }
  return box;
}

}  // namespace

std::optional<OpBounds> op_bounds(const PaintOp& op) {
  using R = std::optional<OpBounds>;
  // On an equal match a plain handler wins over the generic one at the end. A new op kind
  // therefore compiles without a handler of its own and reports no bounds until it is given one.
  return std::visit(
      vesk::Overloaded{
          [](const PaintOp::FillRect& o) -> R { return rect_of(o); },
          [](const PaintOp::StrokeRect& o) -> R {
            // The line is drawn across the edge, so half of it lies outside the rectangle.
            const float half = std::max(o.width, 1.0f) / 2.0f;
            // A width below 1 counts as 1, so even a hairline grows the box by 0.5 on each side.
            const OpBounds r = rect_of(o);
            return OpBounds{r.x0 - half, r.y0 - half, r.x1 + half, r.y1 + half};
          },
          [](const PaintOp::GradientRect& o) -> R { return rect_of(o); },
          [](const PaintOp::BackdropBlur& o) -> R { return rect_of(o); },
          [](const PaintOp::TiltShift& o) -> R { return rect_of(o); },
          [](const PaintOp::ImageRect& o) -> R { return rect_of(o); },
          [](const PaintOp::ClipPush& o) -> R { return rect_of(o); },
          [](const PaintOp::Icon& o) -> R {
            const float side = icon_placeholder_side(o.size);
            return OpBounds{o.x, o.y, o.x + std::max(o.size, side), o.y + std::max(o.size, side)};
          },
          [](const PaintOp::RadialRect& o) -> R {
            if (!o.spec) return std::nullopt;
            return rect_of(*o.spec);
          },
          [](const PaintOp::Transition& o) -> R {
            if (!o.transition) return std::nullopt;
            return rect_of(*o.transition);
          },
          [](const PaintOp::Elevation& o) -> R {
            const OpBounds rect = rect_of(o);
            // The op has no sideways offset, so only top and bottom are stretched to take in the
            // shifted shadow. For y = 10, h = 20, dy = 3, blur 8 and spread 0 the span is 10 to
            // 33, then grows by 3 * 4 + 1 = 13 to -3 and 46.
            const OpBounds united{rect.x0, std::min(rect.y0, rect.y0 + o.dy), rect.x1, std::max(rect.y1, rect.y1 + o.dy)};
            return grown(united, std::max(o.spread, 0.0f) + 3.0f * std::ceil(std::max(o.blur, 0.0f) / 2.0f) + 1.0f);
          },
          [](const PaintOp::Text& o) -> R {
            // The width is a guess that needs no font: 0.55 of the size for each code point, so
            // ten of them at size 16 count as 88 wide.
            return OpBounds{o.x, o.y - o.size,
                            o.x + static_cast<float>(code_points(o.text)) * o.size * 0.55f, o.y};
          },
          [](const PaintOp::Line& o) -> R {
            // Grown by the full width, not half, which leaves room for the corners of a thick
            // slanted line.
            return grown(box_of({{o.x0, o.y0}, {o.x1, o.y1}}), std::max(o.width, 1.0f));
          },
          [](const PaintOp::Path& o) -> R {
            if (!o.draw) return std::nullopt;
            return outline_box(o.draw->path, o.draw->style, o.draw->transform, 1.0f);
          },
          [](const PaintOp::ClipPath& o) -> R {
            if (!o.clip) return std::nullopt;
            return outline_box(o.clip->path, vesk_ui::PathStyle{vesk_ui::PathStyle::Fill{o.clip->rule}},
                               o.clip->transform, 0.0f);
          },
          [](const PaintOp::ImageTri& o) -> R { return box_of({o.p0, o.p1, o.p2}); },
          [](const PaintOp::SoftClipPush& o) -> R { return grown(rect_of(o), std::max(o.softness, 0.0f)); },
          [](const PaintOp::EffectPush& o) -> R {
            if (!o.group) return std::nullopt;
            OpBounds b = rect_of(*o.group);
            // Outsets add up instead of the largest winning: two effects reaching 4 and 6 to the
            // left move x0 by 10.
            for (const vesk_ui::Effect& effect : o.group->effects) {
              const vesk_ui::EffectOutset out = vesk_ui::effect_outset(effect);
              b.x0 -= out.left;
              b.y0 -= out.top;
              b.x1 += out.right;
              b.y1 += out.bottom;
            }
            return b;
          },
          [](const auto&) -> R { return std::nullopt; },
      },
      op.value);
}

}  // namespace vesk_paint
