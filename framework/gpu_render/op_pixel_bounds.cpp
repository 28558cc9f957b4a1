/*
 * Computes, for each paint op of a list, the integer pixel rectangle its drawing may touch.
 * op_pixel_bounds walks the list, copies the old bounds of an op matched with the previous list,
 * and otherwise scales the op and hands it to measure_op, which picks a rule by op type. The
 * helpers round outwards or snap, and widen the box for strokes, blur and shadows. Two results
 * must stay apart: a known empty rectangle says the op touches nothing, while kNoExtent says it
 * may touch any pixel.
 */
#include "framework/gpu_render/op_pixel_bounds.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/base/fatal.h"
#include "framework/base/overloaded.h"
#include "framework/gpu_render/clip_extent_stack.h"
#include "framework/gpu_render/clip_stack.h"
#include "framework/gpu_render/effect_extents.h"
#include "framework/gpu_render/ui_shape_encoding.h"
#include "framework/paint/icon_layers.h"

namespace vesk_render {
namespace {

using vesk_ui::PaintOp;

// An i32 edge moved by one pixel without wrapping at the ends of the range.
std::int32_t step(std::int32_t v, std::int32_t by) {
  // The sum is made in 64 bits because INT32_MAX + 1 overflows in 32; here it clamps back to
  // INT32_MAX.
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(std::int64_t{v} + by, INT32_MIN, INT32_MAX));
}

// Low edges are floored and high edges ceiled, so partly covered pixels count: 1.2 to 3.1 becomes
// 1 to 4.
PixelRect saturated_rect(float x0, float y0, float x1, float y1) {
  return {saturated_edge(std::floor(x0)), saturated_edge(std::floor(y0)), saturated_edge(std::ceil(x1)),
          saturated_edge(std::ceil(y1))};
}

template <class Rect>
PixelRect snapped_box(const Rect& r) {
  return snap_rect(r.x, r.y, r.x + r.w, r.y + r.h);
}

std::optional<PixelRect> grown_outline(const vesk_ui::VectorPath& path, const vesk_ui::PathStyle& style,
                                       const vesk_math::Affine2d& transform) {
  const auto b = outline_device_bounds(path, style, transform);
  if (!b) return std::nullopt;
  // The margin is added in double, before narrowing and snapping, so for ordinary coordinates it
  // also absorbs what the float conversion rounds off.
  return snap_rect(static_cast<float>((*b)[0] - 1.0), static_cast<float>((*b)[1] - 1.0),
                   static_cast<float>((*b)[2] + 1.0), static_cast<float>((*b)[3] + 1.0));
}

// Half the stroke lies outside the rectangle, and widths under 1 count as 1. With x 10, w 20 and
// width 2, the half width is 1, the edges are 9 and 31, and the extra pixel on each side makes
// them 8 and 32.
OpBounds stroke_rect_bounds(const PaintOp::StrokeRect& o) {
  const float a = std::max(o.width, 1.0f) * 0.5f;
  const PixelRect r = saturated_rect(o.x - a, o.y - a, o.x + o.w + a, o.y + o.h + a);
  return known_bounds({step(r.x0, -1), step(r.y0, -1), step(r.x1, 1), step(r.y1, 1)});
}

// Negative spread and blur count as zero, and dy shifts only the vertical edges. For a 50 by 20
// box at (100, 100) with spread 2, blur 8 and dy 4, the padding p is 4 * 3 + 1 = 13, which gives
// (85, 89, 165, 139).
OpBounds elevation_bounds(const PaintOp::Elevation& o) {
  const float s = std::max(o.spread, 0.0f);
  const float p = std::ceil(std::max(o.blur, 0.0f) * 0.5f) * 3.0f + 1.0f;
  return known_bounds(saturated_rect(o.x - s - p, o.y - s + o.dy - p, o.x + o.w + s + p, o.y + o.h + s + o.dy + p));
}

OpBounds line_bounds(const PaintOp::Line& o) {
  // The reach is never under one pixel: a width of 1 gives 0.5 + 0.5, so a line from (2, 5) to
  // (10, 5) is bounded by (1, 4, 11, 6).
  const float a = std::max(o.width * 0.5f, 0.5f) + 0.5f;
  // fmin and fmax take the other operand when one is NaN.
  return known_bounds(saturated_rect(std::fmin(o.x0, o.x1) - a, std::fmin(o.y0, o.y1) - a, std::fmax(o.x0, o.x1) + a,
                                     std::fmax(o.y0, o.y1) + a));
}

OpBounds icon_bounds(const PaintOp::Icon& o) {
  // The base box is at least 8 pixels wide and high, while the layers below are built from the
  // op's real size. Layer outlines can only enlarge this box; a layer without an outline adds
  // nothing, and if no layers can be built the box stands alone.
  const float side = std::max(o.size, 8.0f);
  PixelRect r = snap_rect(o.x, o.y, o.x + side, o.y + side);
  if (const auto layers = vesk_paint::build_icon_layers(o.color, o.paths, o.view_box, o.x, o.y, o.size)) {
    for (const vesk_ui::PathDraw& layer : *layers) {
      if (const auto b = grown_outline(layer.path, layer.style, layer.transform)) r = united(r, *b);
    }
  }
  return known_bounds(r);
}

OpBounds image_tri_bounds(const PaintOp::ImageTri& o) {
  const float x0 = std::fmin(std::fmin(o.p0.x, o.p1.x), o.p2.x), y0 = std::fmin(std::fmin(o.p0.y, o.p1.y), o.p2.y);
  const float x1 = std::fmax(std::fmax(o.p0.x, o.p1.x), o.p2.x), y1 = std::fmax(std::fmax(o.p0.y, o.p1.y), o.p2.y);
  return known_bounds(saturated_rect(x0, y0, x1, y1));
}

OpBounds transition_bounds(const PaintOp::Transition& o) {
  // No transition data means nothing is touched, so this is an empty rectangle and not kNoExtent,
  // which would stand for every pixel.
  if (!o.transition) return known_bounds({});
  const vesk_ui::TransitionOp& t = *o.transition;
  // std::round rounds half away from zero.
  return known_bounds({saturated_edge(std::round(t.x)), saturated_edge(std::round(t.y)),
                       saturated_edge(std::round(t.x + std::max(t.w, 0.0f))),
                       saturated_edge(std::round(t.y + std::max(t.h, 0.0f)))});
}

OpBounds effect_push_bounds(const PaintOp::EffectPush& o) {
  if (!o.group) return known_bounds({});
  const vesk_ui::EffectGroup& g = *o.group;
  // The reach is given per side, so the box may grow by different amounts left, top, right and
  // bottom.
  const vesk_ui::EffectOutset r = blur_group_reach(g);
  return known_bounds(saturated_rect(g.x - r.left, g.y - r.top, g.x + g.w + r.right, g.y + g.h + r.bottom));
}

}  // namespace

std::optional<PixelRect> path_op_bounds(const vesk_ui::PathDraw& draw) {
  return grown_outline(draw.path, draw.style, draw.transform);
}

PixelRect text_op_bounds(const TextBoxes& boxes, float scale) {
  // The union starts unset because united does not skip empty rectangles: starting from (0, 0, 0,
  // 0), a glyph box (50, 50, 60, 60) would stretch to (0, 0, 60, 60).
  std::optional<PixelRect> u;
  const auto add = [&u](PixelRect r) { u = u ? united(*u, r) : r; };
  for (const TextGlyphBox& g : boxes.glyphs) {
    add(g.box);
    if (!boxes.shadow_offset || !g.takes_shadow) continue;
    // Every glyph the painter shadows reaches the moved box too, whatever branch gave its box.
    const float dx = (*boxes.shadow_offset)[0] * 64.0f * scale, dy = (*boxes.shadow_offset)[1] * 64.0f * scale;
    // The shadow box joins the glyph's own box and does not replace it. An x offset of 0.03125 at
    // scale 2 moves by 4 pixels, so a box from 10 to 20 also covers 14 to 24, together 10 to 24.
    add(saturated_rect(static_cast<float>(g.box.x0) + dx, static_cast<float>(g.box.y0) + dy,
                       static_cast<float>(g.box.x1) + dx, static_cast<float>(g.box.y1) + dy));
  }
  return u.value_or(PixelRect{});
}

// The generic lambda at the end takes every op type without a lambda of its own, so a newly added
// type compiles and gets kNoExtent until it is given a rule here.
OpBounds measure_op(TextBoxSource* text, const PaintOp& op, float scale) {
  return std::visit(
      vesk::Overloaded{
          [](const PaintOp::FillRect& o) { return known_bounds(snapped_box(o)); },
          [](const PaintOp::GradientRect& o) { return known_bounds(snapped_box(o)); },
          [](const PaintOp::BackdropBlur& o) { return known_bounds(snapped_box(o)); },
          [](const PaintOp::TiltShift& o) { return known_bounds(snapped_box(o)); },
          [](const PaintOp::ClipPush& o) { return known_bounds(snapped_box(o)); },
          [](const PaintOp::SoftClipPush& o) { return known_bounds(snapped_box(o)); },
          [](const PaintOp::RadialRect& o) { return known_bounds(o.spec ? snapped_box(*o.spec) : PixelRect{}); },
          [](const PaintOp::StrokeRect& o) { return stroke_rect_bounds(o); },
          [](const PaintOp::Elevation& o) { return elevation_bounds(o); },
          [&](const PaintOp::Text& o) {
            if (text == nullptr) return kNoExtent;
            return known_bounds(text_op_bounds(text->text_boxes(o, scale), scale));
          },
          [](const PaintOp::Line& o) { return line_bounds(o); },
          [](const PaintOp::Path& o) {
            if (!o.draw) return kNoExtent;
            const auto b = path_op_bounds(*o.draw);
            return b ? known_bounds(*b) : kNoExtent;
          },
          [](const PaintOp::Icon& o) { return icon_bounds(o); },
          [](const PaintOp::ImageRect& o) {
            return known_bounds(image_op_bounds(o.x, o.y, o.w, o.h, o.rotation_deg, o.scale_x));
          },
          [](const PaintOp::ImageTri& o) { return image_tri_bounds(o); },
          [](const PaintOp::ClipPath& o) {
            if (!o.clip) return known_bounds({});
            const auto b = grown_outline(o.clip->path, vesk_ui::PathStyle{vesk_ui::PathStyle::Fill{o.clip->rule}},
                                         o.clip->transform);
            // A clip whose outline cannot be built yields an empty rectangle, whereas a Path op in
            // the same position yields kNoExtent.
            return known_bounds(b.value_or(PixelRect{}));
          },
          [](const PaintOp::Transition& o) { return transition_bounds(o); },
          [](const PaintOp::EffectPush& o) { return effect_push_bounds(o); },
          [](const auto&) { return kNoExtent; },
      },
      op.value);
}

std::vector<OpBounds> op_pixel_bounds(TextBoxSource* text, std::span<const PaintOp> ops, float scale,
                                      std::optional<PreviousBounds> previous) {
  std::vector<OpBounds> out;
  out.reserve(ops.size());
  std::optional<PaintOp> storage;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    // The match list may be shorter than the op list; ops past its end are measured like unmatched
    // ones.
    if (previous && i < previous->matches.size() && previous->matches[i].matched) {
      const std::size_t old = previous->matches[i].other;
      // This check must come before the lookup, since indexing a span out of range is undefined.
      if (old >= previous->bounds.size()) {
        vesk::fatal("op_pixel_bounds: matched op " + std::to_string(i) + " names old op " + std::to_string(old) +
                    " of " + std::to_string(previous->bounds.size()));
      }
      out.push_back(previous->bounds[old]);
      continue;
    }
    out.push_back(measure_op(text, op_at_scale(ops[i], scale, storage), scale));
  }
  return out;
}

}  // namespace vesk_render
