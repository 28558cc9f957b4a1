/*
 * Tracks which pixels the clips let through by pushing and popping integer rectangles as paint ops
 * go by, and computes the pixel bounds of clip paths and turned images. Each pushed rectangle is
 * already cut to the one in force before it, so the last entry alone stands for the whole stack.
 * Ops must be applied in paint order, since a push reads the entry beneath it.
 */
#include "framework/gpu_render/clip_extent_stack.h"

#include <algorithm>
#include <cmath>

#include "framework/base/overloaded.h"
#include "framework/gpu_render/clip_stack.h"
#include "framework/gpu_render/op_bounds.h"
#include "framework/gpu_render/target_regions.h"
#include "framework/gpu_render/ui_shape_encoding.h"
#include "framework/paint/software/image_placement.h"
#include "framework/vector/path_builder.h"

namespace vesk_render {
namespace {

using vesk_ui::PaintOp;

// With no overlap this gives the zero rectangle, which is still pushed so that the matching pop
// removes it and not an outer clip.
PixelRect snapped_within(const ClipExtentStack& stack, float x, float y, float w, float h) {
  return overlap(snap_rect_to_target(stack.width, stack.height, x, y, w, h), stack.in_force()).value_or(PixelRect{});
}

}  // namespace

PixelRect ClipExtentStack::in_force() const {
  if (!entries.empty()) return entries.back();
  // Rectangle edges are signed, so a surface size above INT32_MAX is capped before the cast.
  return {0, 0, static_cast<std::int32_t>(std::min<std::uint32_t>(width, INT32_MAX)),
          static_cast<std::int32_t>(std::min<std::uint32_t>(height, INT32_MAX))};
}

void apply_clip_extent(ClipExtentStack& stack, const PaintOp& op) {
  std::visit(vesk::Overloaded{
                 [&](const PaintOp::ClipPush& o) {
                   // The radius is held to half the shorter side: 30 on a 40 x 20 rectangle
                   // becomes 10. At half a pixel or less the clip takes the plain rectangle path.
                   const float r = std::min({std::max(o.radius, 0.0f), o.w / 2.0f, o.h / 2.0f});
                   if (r > 0.5f) {
                     vesk_ui::ClipPath rounded;
                     rounded.path = vesk_vector::rounded_rect_path(o.x, o.y, o.w, o.h, r);
                     stack.entries.push_back(clip_path_extent(rounded, stack.in_force()));
                   } else {
                     stack.entries.push_back(snapped_within(stack, o.x, o.y, o.w, o.h));
                   }
                 },
                 [&](const PaintOp::SoftClipPush& o) {
                   stack.entries.push_back(snapped_within(stack, o.x, o.y, o.w, o.h));
                 },
                 [&](const PaintOp::ClipPath& o) {
                   // A missing path lets nothing through, but it still takes a stack entry.
                   stack.entries.push_back(o.clip ? clip_path_extent(*o.clip, stack.in_force()) : PixelRect{});
                 },
                 [&](const PaintOp::ClipPop&) {
                   if (!stack.entries.empty()) stack.entries.pop_back();
                 },
                 [&](const PaintOp::SoftClipPop&) {
                   if (!stack.entries.empty()) stack.entries.pop_back();
                 },
                 [](const auto&) {},
             },
             op.value);
}

PixelRect clip_path_extent(const vesk_ui::ClipPath& clip, PixelRect in_force) {
  const auto bounds = vector_path_bounds(clip);
  if (!bounds) return {};
  const std::array<float, 4> b{static_cast<float>((*bounds)[0]), static_cast<float>((*bounds)[1]),
                               static_cast<float>((*bounds)[2]), static_cast<float>((*bounds)[3])};
  // Tested after narrowing, so a double too large for float, which turns infinite, is rejected
  // too.
  if (!std::ranges::all_of(b, [](float v) { return std::isfinite(v); })) return {};
  // Edges stay i32 after the +1: a bound at the i32 maximum stays there instead of wrapping.
  const auto plus_one = [](std::int32_t v) { return v == INT32_MAX ? v : v + 1; };
  // Bounds from 10.2 to 20.5 become edges 10 and 22: floor, then ceil plus one.
  const PixelRect r{saturated_edge(std::floor(b[0])), saturated_edge(std::floor(b[1])),
                    plus_one(saturated_edge(std::ceil(b[2]))), plus_one(saturated_edge(std::ceil(b[3])))};
  return overlap(r, in_force).value_or(PixelRect{});
}

PixelRect image_op_bounds(float x, float y, float w, float h, float angle_deg, float s) {
  vesk_paint::software::ImageCell cell;
  cell.dest = {x, y, w, h};
  cell.rotation = angle_deg * 0.017453292f;
  // The sign of a usable scale is kept; only a scale near zero is replaced.
  cell.scale = std::fabs(s) < 1e-6f ? 1.0f : s;
  const vesk_paint::software::FloatRect turned = cell.bounds();
  const PixelRect u = united(snap_rect(turned.x, turned.y, turned.x + turned.w, turned.y + turned.h),
                             snap_rect(x, y, x + w, y + h));
  return {u.x0 - 1, u.y0 - 1, u.x1 + 1, u.y1 + 1};
}

}  // namespace vesk_render
