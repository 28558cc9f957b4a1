/*
 * Translates drawing operations, already in device pixels, into quads with packed parameters and
 * hands them to a `UiEmission`. `draw_op` picks a handler by the operation's type; rectangles,
 * strokes, lines, gradients, shadows and radial fills go out through `push_instance`, while paths
 * and icon layers are queued as vector items. The quad is in whole pixels, and the shape's own
 * geometry travels beside it in the parameters. Gradient instances hold only a row number in the
 * shared `UiRampRows`, so that store must last as long as the instances that refer to it.
 */
#include "framework/gpu_render/ui_shape_encoding.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <type_traits>

#include "framework/math/colour.h"
#include "framework/paint/icon_layers.h"
#include "framework/paint/paint_op_bounds.h"
#include "framework/paint/software/line_dashes.h"
#include "framework/paint/software/rasterizer.h"
#include "framework/vector/rasterize.h"

namespace vesk_render {

namespace {

using vesk_ui::PaintOp;

// Ten million leaves an int32 room to subtract edges, and lies below 2^24, so a whole-pixel edge
// survives the trip to float exactly.
constexpr float kCoordinateLimit = 10'000'000.0f;

// NaN is handled first because std::clamp would let it through and converting it to an integer is
// undefined; infinities end at the limit.
float clamp_coordinate(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, -kCoordinateLimit, kCoordinateLimit); }
std::int32_t to_i32(float v) { return static_cast<std::int32_t>(clamp_coordinate(v)); }

UiInstance record(std::uint32_t kind, PixelRect rect, std::array<float, 4> color, std::array<float, 4> p0,
                  std::array<float, 4> p1, std::array<float, 4> p2) {
  UiInstance i;
  i.rect = {static_cast<float>(rect.x0), static_cast<float>(rect.y0), static_cast<float>(rect.x1),
            static_cast<float>(rect.y1)};
  i.color = color;
  i.p0 = p0;
  i.p1 = p1;
  i.p2 = p2;
  i.kind[0] = kind;
  return i;
}

void fill_rect(UiEmission& out, const PaintOp::FillRect& op) {
  // Written as a negated comparison so that a NaN size is rejected too, which `op.w <= 0` would
  // let pass.
  if (!(op.w > 0.0f) || !(op.h > 0.0f)) return;
  const float r = vesk_paint::software::clamp_radius(op.radius, op.w, op.h);
  push_instance(out, K_RECT, snap_rect(op.x, op.y, op.x + op.w, op.y + op.h), instance_rgba(op.color),
                {op.x, op.y, op.w, op.h}, {r, 0, 0, 0}, {});
}

void stroke_rect(UiEmission& out, const PaintOp::StrokeRect& op) {
  if (!(op.w > 0.0f) || !(op.h > 0.0f)) return;
  const float lw = op.width > 1.0f ? op.width : 1.0f;
  const float r = vesk_paint::software::clamp_radius(op.radius, op.w, op.h);
  // Both stroke forms use K_STROKE and differ in the third value of p1. A rounded stroke (1) is
  // centred on the outline, so its quad grows by half the width: x 10, w 20 and width 3 give 8.5
  // to 31.5, snapped to 8 and 32. A square one (0) has the snapped rectangle as its quad and
  // paints nothing outside it.
  if (r > 0.5f) {
    const float half = lw / 2.0f;
    push_instance(out, K_STROKE, snap_rect(op.x - half, op.y - half, op.x + op.w + half, op.y + op.h + half),
                  instance_rgba(op.color), {op.x, op.y, op.w, op.h}, {r, lw, 1, 0}, {});
    return;
  }
  const PixelRect R = snap_rect_to_target(out.target_width(), out.target_height(), op.x, op.y, op.w, op.h);
  if (R.empty()) return;
  // std::round rounds half away from zero, as the canvas's ring does.
  const float n = std::max(std::round(lw), 1.0f);
  const auto f = [](std::int32_t v) { return static_cast<float>(v); };
  push_instance(out, K_STROKE, R, instance_rgba(op.color), {f(R.x0), f(R.y0), f(R.x1 - R.x0), f(R.y1 - R.y0)},
                {0, lw, 0, n}, {f(R.x0), f(R.y0), f(R.x1), f(R.y1)});
}

void line(UiEmission& out, const PaintOp::Line& op) {
  // Half the width, at least half a pixel, plus another half pixel: width 3 gives 2, width 0.2
  // gives 1. The same reach pads the quad and goes out in p1, so change both together or the quad
  // may cut the line.
  const float reach = std::max(op.width / 2.0f, 0.5f) + 0.5f;
  const vesk_paint::software::LineView view{out.target_width(), out.target_height(), reach};
  for (const auto& s : vesk_paint::software::split_line_dashes(op.x0, op.y0, op.x1, op.y1, op.dash, view)) {
    const PixelRect rect{to_i32(std::floor(std::min(s.x0, s.x1) - reach)), to_i32(std::floor(std::min(s.y0, s.y1) - reach)),
                         to_i32(std::ceil(std::max(s.x0, s.x1) + reach)), to_i32(std::ceil(std::max(s.y0, s.y1) + reach))};
    push_instance(out, K_LINE, rect, instance_rgba(op.color), {s.x0, s.y0, s.x1, s.y1}, {reach, 0, 0, 0}, {});
  }
}

void gradient_rect(UiEmission& out, UiRampRows& ramps, const PaintOp::GradientRect& op) {
  if (!(op.w > 0.0f) || !(op.h > 0.0f) || op.stops.size() < 2) return;
  const float dx = op.x1 - op.x0, dy = op.y1 - op.y0;
  const bool radial = op.radial != 0;
  // A linear gradient whose axis is no longer than 1e-6 has no usable direction and is dropped;
  // the length is compared squared, hence 1e-12. A radial one is still drawn, with the degenerate
  // flag set in p1.
  if (!radial && !(dx * dx + dy * dy > 1e-12f)) return;
  const std::vector<vesk_ui::GradientStop> stops = vesk_vector::prepare_stops(op.stops);
  const auto row = static_cast<float>(ramp_row(ramps, stops));
  const float r = vesk_paint::software::clamp_radius(op.radius, op.w, op.h);
  const bool degenerate = radial && !(std::sqrt(dx * dx + dy * dy) > 1e-6f);
  push_instance(out, K_GRADIENT, snap_rect(op.x, op.y, op.x + op.w, op.y + op.h), {1, 1, 1, 1},
                {op.x, op.y, op.w, op.h}, {r, radial ? 1.0f : 0.0f, row, degenerate ? 1.0f : 0.0f},
                {op.x0, op.y0, op.x1, op.y1});
}

void elevation(UiEmission& out, const PaintOp::Elevation& op) {
  // The packed word's top byte is alpha, so a shadow whose alpha comes to 0 of 255 is skipped, not
  // just one at exactly 0.
  if ((vesk_math::pack_rgba8(op.color.r, op.color.g, op.color.b, op.color.a) >> 24) == 0) return;
  const float s = std::max(op.spread, 0.0f);
  float w = op.w + 2 * s, h = op.h + 2 * s;
  if (!(w > 0.0f) || !(h > 0.0f)) return;
  float x = op.x - s, y = op.y - s + op.dy;
  float radius = std::min({std::max(op.radius + s, 0.0f), w / 2, h / 2});
  // k acts as the radius of a box blur run three times: such passes have variance k(k + 1) and
  // reach 3k pixels, which gives sigma here and `grow` below. Blur 5 gives k 3, sigma about 3.46
  // and 9 pixels of growth; blur 0 gives zero for all three.
  const float k = std::ceil(std::max(op.blur, 0.0f) / 2.0f);
  const float sigma = std::sqrt(k * (k + 1));
  // Square-cornered shadows are moved to whole pixels before the growth is added, so x 1.5 with w
  // 3 becomes 1 and 4; rounded ones keep their fractions.
  if (!(radius > 0.5f)) {
    const PixelRect snapped = snap_rect(x, y, x + w, y + h);
    x = static_cast<float>(snapped.x0);
    y = static_cast<float>(snapped.y0);
    w = static_cast<float>(snapped.x1 - snapped.x0);
    h = static_cast<float>(snapped.y1 - snapped.y0);
    radius = 0.0f;
  }
  const float grow = 3 * k;
  push_instance(out, K_SHADOW, snap_rect(x - grow, y - grow, x + w + grow, y + h + grow), instance_rgba(op.color),
                {x, y, w, h}, {radius, sigma, 0, 0}, {});
}

void radial_rect(UiEmission& out, const vesk_ui::RadialRectSpec& spec) {
  if (!(spec.w > 0.0f) || !(spec.h > 0.0f)) return;
  // Only the quad is limited to the target; p0 keeps the full rectangle, so the geometry does not
  // shift when part of it lies off the target.
  push_instance(out, K_RADIAL, snap_rect_to_target(out.target_width(), out.target_height(), spec.x, spec.y, spec.w, spec.h),
                {spec.color.r, spec.color.g, spec.color.b, 1}, {spec.x, spec.y, spec.w, spec.h},
                {spec.radius, spec.cx, spec.cy, spec.alpha},
                {spec.rx, spec.ry, spec.inner, static_cast<float>(spec.slices)});
}

void queue_draw(UiEmission& out, vesk_ui::PathDraw draw) {
  vesk_vector::VectorItems items;
  vesk_vector::push_draw_item(items, std::move(draw));
  for (vesk_vector::VectorItem& item : items) out.queue_vector_item(std::move(item));
}

void icon(UiEmission& out, const PaintOp::Icon& op) {
  auto layers = vesk_paint::build_icon_layers(op.color, op.paths, op.view_box, op.x, op.y, op.size);
  if (layers) {
    for (vesk_ui::PathDraw& layer : *layers) queue_draw(out, std::move(layer));
    return;
  }
  // The placeholder lands above the icons queued before it, as on the canvas.
  out.flush_vector_batch();
  const float side = vesk_paint::icon_placeholder_side(op.size);
  push_pixel_rect(out, snap_rect_to_target(out.target_width(), out.target_height(), op.x, op.y, side, side),
                  {op.color.r, op.color.g, op.color.b, std::clamp(op.color.a * 0.2f, 0.0f, 1.0f)});
}

}  // namespace

std::uint64_t ramp_key(std::span<const vesk_ui::GradientStop> stops) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  const auto word = [&](float v) {
    // The bit pattern is hashed, so 0.0 and -0.0 give different keys and cost an extra row.
    h ^= std::bit_cast<std::uint32_t>(v);
    h *= 0x100000001b3ull;
  };
  for (const vesk_ui::GradientStop& stop : stops) {
    word(stop.color.r);
    word(stop.color.g);
    word(stop.color.b);
    word(stop.color.a);
    word(stop.offset);
  }
  return h;
}

std::uint32_t ramp_row(UiRampRows& store, std::span<const vesk_ui::GradientStop> stops) {
  const std::uint64_t key = ramp_key(stops);
  if (const auto found = store.index.find(key); found != store.index.end()) return found->second;
  std::array<std::uint32_t, 256> row{};
  for (std::size_t i = 0; i < row.size(); ++i) {
    const vesk_math::Srgba c = vesk_vector::gradient_color(stops, static_cast<float>(i) / 255.0f);
    row[i] = vesk_math::pack_rgba8(c.r, c.g, c.b, c.a);
  }
  // A row's number is its position, so rows may only be appended: removing or reordering them
  // would change the colours of instances already built.
  const auto index = static_cast<std::uint32_t>(store.rows.size());
  store.rows.push_back(row);
  store.index.emplace(key, index);
  return index;
}

PixelRect snap_rect(float x0, float y0, float x1, float y1) {
  return {to_i32(std::floor(clamp_coordinate(x0))), to_i32(std::floor(clamp_coordinate(y0))),
          to_i32(std::ceil(clamp_coordinate(x1))), to_i32(std::ceil(clamp_coordinate(y1)))};
}

PixelRect snap_rect_to_target(std::uint32_t target_w, std::uint32_t target_h, float x, float y, float w, float h) {
  const auto tw = static_cast<std::int32_t>(std::min<std::uint32_t>(target_w, INT32_MAX));
  const auto th = static_cast<std::int32_t>(std::min<std::uint32_t>(target_h, INT32_MAX));
  const PixelRect s = snap_rect(x, y, x + w, y + h);
  PixelRect r;
  r.x0 = std::clamp(s.x0, 0, tw);
  r.y0 = std::clamp(s.y0, 0, th);
  // A rectangle wholly outside comes out empty, not inverted: on a target 100 wide, -10 to -5
  // becomes 0 to 0, and 120 to 130 becomes 100 to 100.
  r.x1 = std::max(std::min(s.x1, tw), r.x0);
  r.y1 = std::max(std::min(s.y1, th), r.y0);
  return r;
}

std::array<float, 4> instance_rgba(const vesk_math::Srgba& c) { return {c.r, c.g, c.b, c.a}; }

void push_instance(UiEmission& out, std::uint32_t kind, PixelRect rect, std::array<float, 4> color,
                   std::array<float, 4> p0, std::array<float, 4> p1, std::array<float, 4> p2) {
  out.emit_instance(record(kind, rect, color, p0, p1, p2), false, 0, std::nullopt);
}

void push_pixel_rect(UiEmission& out, PixelRect rect, std::array<float, 4> color) {
  push_instance(out, K_RECT, rect, color,
                {static_cast<float>(rect.x0), static_cast<float>(rect.y0), static_cast<float>(rect.x1 - rect.x0),
                 static_cast<float>(rect.y1 - rect.y0)},
                {}, {});
}

// The result refers to `op` or to `storage`, so both must outlive its use, and calling again with
// the same `storage` can end the earlier result.
const PaintOp& op_at_scale(const PaintOp& op, float scale, std::optional<PaintOp>& storage) {
  if (const auto* transition = std::get_if<PaintOp::Transition>(&op.value)) {
    vesk_ui::TransitionOp copy;
    if (transition->transition) {
      const vesk_ui::TransitionOp& t = *transition->transition;
      copy.name = t.name;
      copy.mode = t.mode;
      copy.x = t.x * scale;
      copy.y = t.y * scale;
      copy.w = t.w * scale;
      copy.h = t.h * scale;
      copy.progress = t.progress;
    }
    storage.emplace(PaintOp::transition(std::move(copy)));
    return *storage;
  }
  if (std::fabs(scale - 1.0f) <= 1e-6f) return op;
  storage.emplace(op.scaled(scale, scale, 0.0f, 0.0f));
  return *storage;
}

// A type without a branch compiles and emits nothing, so a new shape operation needs a branch here
// as well as a handler.
void draw_op(UiEmission& out, UiRampRows& ramps, const PaintOp& op) {
  std::visit(
      [&](const auto& o) {
        using Kind = std::remove_cvref_t<decltype(o)>;
        if constexpr (std::is_same_v<Kind, PaintOp::FillRect>) {
          fill_rect(out, o);
        } else if constexpr (std::is_same_v<Kind, PaintOp::StrokeRect>) {
          stroke_rect(out, o);
        } else if constexpr (std::is_same_v<Kind, PaintOp::Line>) {
          line(out, o);
        } else if constexpr (std::is_same_v<Kind, PaintOp::GradientRect>) {
          gradient_rect(out, ramps, o);
        } else if constexpr (std::is_same_v<Kind, PaintOp::Elevation>) {
          elevation(out, o);
        } else if constexpr (std::is_same_v<Kind, PaintOp::RadialRect>) {
          if (o.spec) radial_rect(out, *o.spec);
        } else if constexpr (std::is_same_v<Kind, PaintOp::Path>) {
          if (o.draw) queue_draw(out, *o.draw);
        } else if constexpr (std::is_same_v<Kind, PaintOp::Icon>) {
          icon(out, o);
        }
      },
      op.value);
}

}  // namespace vesk_render
