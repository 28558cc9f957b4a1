#include "framework/app/surface_frame/window_raster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "framework/app/surface_frame/canvas_text_boxes.h"
#include "framework/base/saturating.h"
#include "framework/gpu_render/ui_damage.h"
#include "framework/math/colour.h"

namespace vesk_app {
namespace {

using vesk_paint::software::SoftwareCanvas;

std::uint32_t pack(const std::array<float, 4>& colour) {
  return vesk_math::pack_rgba8(colour[0], colour[1], colour[2], colour[3]);
}

// A new pixel size: a buffer of that size in the canvas's clear colour, nothing left open on it.
void resize_canvas(SoftwareCanvas& canvas, std::uint32_t width, std::uint32_t height) {
  const auto bytes = vesk_paint::software::rgba_byte_count(width, height);
  if (!bytes || *bytes > canvas.pixels.max_size()) throw std::bad_alloc();
  canvas.pixels.assign(static_cast<std::size_t>(*bytes), 0);
  canvas.width = width;
  canvas.height = height;
  canvas.layers.clear();
  canvas.layer_floor = 0;
  canvas.clip_stack.clear();
  canvas.soft_clips.clear();
  canvas.blend_stack.clear();
  fill_pixels(canvas.pixels, SoftwareCanvas::clear_colour());
}

PixelDamage whole_canvas(std::uint32_t width, std::uint32_t height) {
  return PixelDamage{0, 0, vesk::saturating_cast<std::int32_t>(static_cast<double>(width)),
                     vesk::saturating_cast<std::int32_t>(static_cast<double>(height))};
}

PixelDamage united_damage(std::span<const vesk_render::PixelRect> rects) {
  PixelDamage u{std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(),
                std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()};
  for (const vesk_render::PixelRect& r : rects) {
    u = {std::min(u.x0, r.x0), std::min(u.y0, r.y0), std::max(u.x1, r.x1), std::max(u.y1, r.y1)};
  }
  return rects.empty() ? PixelDamage{} : u;
}

vesk_paint::software::PixelRect canvas_rect(const vesk_render::PixelRect& r) {
  const auto at_least_zero = [](std::int32_t v) { return static_cast<std::uint32_t>(std::max(v, 0)); };
  const std::uint32_t x = at_least_zero(r.x0), y = at_least_zero(r.y0);
  return {x, y, at_least_zero(r.x1) > x ? at_least_zero(r.x1) - x : 0, at_least_zero(r.y1) > y ? at_least_zero(r.y1) - y : 0};
}

std::uint32_t saturated_count(std::uint64_t count) {
  return count > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                          : static_cast<std::uint32_t>(count);
}

// What the rasterised record is compared with: the canvas's inputs, which the raster key has
// already found unchanged when a partial redraw is tried.
vesk_render::DamageKey damage_key(const RasterKey& key) {
  return vesk_render::DamageKey{key.background, key.pixel_width, key.pixel_height, key.text_context_revision,
                                key.image_revision, key.scale};
}

void store_rasterised(SurfaceFrameState& state, std::vector<vesk_ui::PaintOp> ops,
                      std::vector<vesk_render::OpBounds> bounds, const RasterKey& key) {
  state.rasterised.ops = std::move(ops);
  state.rasterised.bounds = std::move(bounds);
  state.rasterised.clear_color = key.background;
  state.rasterised.width = key.pixel_width;
  state.rasterised.height = key.pixel_height;
  state.rasterised.font_fingerprint = key.text_context_revision;
  state.rasterised.image_revision = key.image_revision;
  state.rasterised.scale = key.scale;
}

// A list that changed in a few places is drawn again only there: the damage tracking the GPU
// renderer uses pairs it with the rasterised list, and each damaged rectangle is cleared and
// redrawn from the ops that reach it, over last frame's pixels. The pixels come out as a full
// redraw's would. None when the change needs a full redraw (the caller draws everything, with the
// bounds returned for the next frame).
struct PartialRaster {
  std::optional<PixelDamage> damage;
  std::vector<vesk_render::OpBounds> bounds;
};

PartialRaster redraw_changes(SurfaceFrameState& state, std::vector<vesk_ui::PaintOp>& ops, const RasterKey& key) {
  SoftwareCanvas& canvas = state.canvas;
  if (!SoftwareCanvas::can_redraw_region(ops, canvas.scale)) return {};
  CanvasTextBoxes text(canvas);
  vesk_render::RetainedFrame& record = state.rasterised;
  if (record.bounds.size() != record.ops.size()) {
    record.bounds = vesk_render::op_pixel_bounds(&text, record.ops, canvas.scale);
  }
  vesk_render::DamagePlan plan = vesk_render::plan_damage(&record, ops, damage_key(key), &text, {});
  if (plan.full_redraw) return {std::nullopt, std::move(plan.bounds)};
  // Bring the previous pixels up to last frame, so that the comparison below sees only this
  // frame's change.
  copy_area(canvas.pixels, state.previous_pixels, canvas.width, canvas.height, state.raster_damage);
  // The non-zero count changes only inside the redrawn area: what it held before is taken off.
  const PixelDamage area = united_damage(plan.damage);
  const std::uint64_t nonzero_before = count_nonzero_within(state.previous_pixels, canvas.width, canvas.height, area);
  const std::uint32_t clear = pack(key.background);
  for (const vesk_render::PixelRect& rect : plan.damage) {
    const std::vector<std::size_t> chosen =
        vesk_render::damaged_op_selection(ops, plan.expanded, std::span<const vesk_render::PixelRect>(&rect, 1));
    canvas.redraw_region(ops, chosen, canvas_rect(rect), clear);
  }
  const PixelDamage damage = damage_within(state.previous_pixels, canvas.pixels, canvas.width, canvas.height, area);
  if (!damage.empty()) {
    const std::uint64_t nonzero_after = count_nonzero_within(canvas.pixels, canvas.width, canvas.height, area);
    state.nonzero_total = state.nonzero_total - nonzero_before + nonzero_after;
  }
  return {damage, plan.list_changed ? std::move(plan.bounds) : std::move(record.bounds)};
}

}  // namespace

bool same_op_lists(const std::vector<vesk_ui::PaintOp>& a, const std::vector<vesk_ui::PaintOp>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const vesk_ui::PaintOp& x, const vesk_ui::PaintOp& y) { return vesk_ui::ops_equal(x, y); });
}

PixelDamage raster_window_ops(SurfaceFrameState& state, std::vector<vesk_ui::PaintOp> ops, const RasterKey& key,
                              const vesk_text::FontStack& fonts) {
  SoftwareCanvas& canvas = state.canvas;
  const std::uint32_t pw = key.pixel_width, ph = key.pixel_height;
  const float scale = key.scale;
  const bool same_key = state.raster_key && same_raster_key(*state.raster_key, key);
  if (same_key && same_op_lists(ops, state.rasterised.ops)) return {};

  // A buffer that does not hold the canvas's size (taken and never given back) counts as a new
  // size too, so drawing never runs past its end.
  const bool resized = pw != canvas.width || ph != canvas.height ||
                       canvas.pixels.size() != static_cast<std::size_t>(pw) * ph * 4;
  std::vector<vesk_render::OpBounds> bounds;
  if (same_key && !resized && state.previous_pixels.size() == canvas.pixels.size()) {
    PartialRaster partial = redraw_changes(state, ops, key);
    bounds = std::move(partial.bounds);
    if (partial.damage) {
      store_rasterised(state, std::move(ops), std::move(bounds), key);
      state.raster_damage = *partial.damage;
      state.partial_rasters = vesk::add_u64_saturating(state.partial_rasters, 1);
      if (!partial.damage->empty()) {
        state.nonzero_pixels = saturated_count(state.nonzero_total);
        const auto rows = area_rows(canvas.width, canvas.height, *partial.damage);
        state.pixel_digest = digest_prefix(state.pixel_hash.update(canvas.pixels, rows));
      }
      return *partial.damage;
    }
  }
  if (resized) resize_canvas(canvas, pw, ph);
  canvas.scale = std::isfinite(scale) && scale > 0.0F ? scale : 1.0F;
  const bool previous_replaced = state.previous_pixels.size() != canvas.pixels.size();
  if (previous_replaced) state.previous_pixels.assign(canvas.pixels.size(), 0);
  std::swap(canvas.pixels, state.previous_pixels);
  if (!state.raster_key || state.raster_key->text_context_revision != key.text_context_revision) {
    canvas.set_font_stack(fonts);
  }
  fill_pixels(canvas.pixels, pack(key.background));
  canvas.draw_ops(ops);
  const bool first_raster = !state.raster_key;
  if (bounds.size() != ops.size()) bounds.clear();
  store_rasterised(state, std::move(ops), std::move(bounds), key);
  state.raster_key = key;

  const PixelDamage damage = resized || first_raster || previous_replaced
                                 ? whole_canvas(pw, ph)
                                 : damage_between(state.previous_pixels, canvas.pixels, pw, ph);
  // Where the two buffers may differ: everywhere after a new size or a replaced buffer.
  state.raster_damage = resized || previous_replaced ? whole_canvas(pw, ph) : damage;
  if (!damage.empty()) {
    state.nonzero_total = count_nonzero_within(canvas.pixels, pw, ph, whole_canvas(pw, ph));
    state.nonzero_pixels = saturated_count(state.nonzero_total);
    state.pixel_digest = digest_prefix(state.pixel_hash.rebuild(canvas.pixels));
  }
  return damage;
}

}  // namespace vesk_app
