/*
 * Replays a COLR glyph's command list into a flat list of vector items, and reads the palette
 * those items take their colours from. paint_colr_glyph has the whole list read before it replays
 * the first command, so a malformed graph leaves the painter untouched. Two stacks carry the
 * state: transforms, and clips stored with the transform they were pushed under. A brush has no
 * shape of its own: it fills the innermost clip's path, so a clip must come before the brush and
 * be popped after it.
 */
#include "framework/paint/software/colour_glyph_painter.h"

#include <cmath>
#include <span>

#include "framework/paint/software/colr_reader.h"
#include "framework/paint/software/glyph_pens.h"
#include "framework/paint/software/table_bytes.h"
#include "framework/text/fonts/face_tables.h"
#include "framework/text/fonts/synthetic_style.h"
#include "framework/vector/path_builder.h"
#include "framework/vector/rasterize.h"

namespace vesk_paint::software {
namespace {

using vesk_math::Affine2d;

// outer ∘ inner in the float form the items carry.
Affine2d multiply(const Affine2d& outer, const Affine2d& inner) {
  // The axes are directions and go through outer's linear part alone; the translation is a point
  // and goes through outer whole. With outer scaling by 2 and moving x by 1, an inner translation
  // of (3, 0) becomes (7, 0).
  return {{outer.x_axis.x * inner.x_axis.x + outer.y_axis.x * inner.x_axis.y,
           outer.x_axis.y * inner.x_axis.x + outer.y_axis.y * inner.x_axis.y},
          {outer.x_axis.x * inner.y_axis.x + outer.y_axis.x * inner.y_axis.y,
           outer.x_axis.y * inner.y_axis.x + outer.y_axis.y * inner.y_axis.y},
          outer.apply(inner.translation)};
}

// Gives none when the transform flattens the plane (determinant near zero) or is not finite, since
// dividing by that determinant would put infinities or NaN in the result. The arithmetic is in
// double and narrows to float at the end.
std::optional<Affine2d> inverse(const Affine2d& t) {
  const double det = double{t.x_axis.x} * t.y_axis.y - double{t.y_axis.x} * t.x_axis.y;
  if (!std::isfinite(det) || std::abs(det) <= 1e-12) return std::nullopt;
  const double a = t.y_axis.y / det, b = -t.x_axis.y / det, c = -t.y_axis.x / det, d = t.x_axis.x / det;
  const double e = -(a * t.translation.x + c * t.translation.y), f = -(b * t.translation.x + d * t.translation.y);
  return Affine2d{{static_cast<float>(a), static_cast<float>(b)},
                  {static_cast<float>(c), static_cast<float>(d)},
                  {static_cast<float>(e), static_cast<float>(f)}};
}

}  // namespace

// A colour line's palette index counts from the start of palette 0, so the result keeps the
// table's entry order. Records are stored blue, green, red, alpha, which is why byte 2 is read
// first.
std::vector<vesk_math::Srgba> cpal_palette_zero(const vesk_text::LoadedFace& face) {
  if (face.data == nullptr) return {};
  const vesk_text::HbFace hb = vesk_text::open_hb_face(face.data, face.index);
  const vesk_text::FaceTable table(hb.get(), "CPAL");
  const TableBytes t{table.bytes()};
  // 14 bytes are the 12-byte header plus the first entry of the palette index array, read below as
  // the first colour record of palette 0.
  if (!t.has(0, 14)) return {};
  const std::uint32_t entries = t.u16(2), palettes = t.u16(4), records = t.u16(6);
  const std::uint32_t records_offset = t.u32(8);
  if (palettes == 0) return {};
  const std::uint32_t first = t.u16(12);
  // Palette 0 must end within the colour records: a first record of 4 with 3 entries needs at
  // least 7 records. The next check holds the same range to the table's actual bytes.
  if (std::uint64_t{first} + entries > records) return {};
  if (!t.has(records_offset, (std::uint64_t{first} + entries) * 4)) return {};
  const std::span<const std::uint8_t> b = t.b;
  std::vector<vesk_math::Srgba> palette;
  palette.reserve(entries);
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::size_t at = records_offset + (std::size_t{first} + i) * 4;
    palette.push_back({static_cast<float>(b[at + 2]) / 255.0f, static_cast<float>(b[at + 1]) / 255.0f,
                       static_cast<float>(b[at]) / 255.0f, static_cast<float>(b[at + 3]) / 255.0f});
  }
  return palette;
}

ColorGlyphPainter::ColorGlyphPainter(vesk_text::LoadedFace face, std::vector<vesk_math::Srgba> palette,
                                     Affine2d base_transform)
    : face_(std::move(face)), palette_(std::move(palette)), transform_(base_transform) {}

// The new transform is the inner one, so coordinates drawn from now on pass through it first and
// then through those already in force. The old matrix is saved whole, so popping needs no inverse
// and gathers no rounding error.
void ColorGlyphPainter::transform_push(const Affine2d& transform) {
  transform_stack_.push_back(transform_);
  transform_ = multiply(transform_, transform);
}

// An unmatched pop is ignored, so the base transform given at construction stays in force.
void ColorGlyphPainter::transform_pop() {
  if (transform_stack_.empty()) return;
  transform_ = transform_stack_.back();
  transform_stack_.pop_back();
}

// The path is needed twice: in the clip item for the rasteriser, and in clip_stack_ as the shape
// paint_brush fills. Both keep the transform of this moment, so later pushes do not move the clip.
void ColorGlyphPainter::push_clip_path(vesk_ui::VectorPath path) {
  vesk_ui::ClipPath clip;
  clip.path = path;
  clip.rule = vesk_ui::FillRule::NonZero;
  clip.transform = transform_;
  vesk_vector::push_clip_item(items_, std::move(clip));
  clip_stack_.push_back({transform_, std::move(path)});
}

void ColorGlyphPainter::clip_glyph(std::uint32_t glyph) {
  vesk_vector::PathBuilder builder;
  PathPen pen(builder);
  if (!vesk_text::draw_synthesized_outline(face_, glyph, pen)) {
    // An empty clip still goes on the stack, so the matching clip_pop removes this one and not an
    // enclosing clip, and brushes under it have nothing to fill.
    push_clip_path({});
    return;
  }
  push_clip_path(builder.finish());
}

// The box is an ordinary path, so it follows rotation and skew, and a brush directly under it
// fills the box.
void ColorGlyphPainter::clip_box(float x0, float y0, float x1, float y1) {
  vesk_vector::PathBuilder builder;
  builder.move_to(x0, y0);
  builder.line_to(x1, y0);
  builder.line_to(x1, y1);
  builder.line_to(x0, y1);
  builder.close();
  push_clip_path(builder.finish());
}

// A pop item is emitted only for a clip that was pushed, which keeps the item list balanced.
void ColorGlyphPainter::clip_pop() {
  if (clip_stack_.empty()) return;
  clip_stack_.pop_back();
  vesk_vector::push_pop_clip_item(items_);
}

std::optional<vesk_math::Srgba> ColorGlyphPainter::palette_colour(std::uint16_t index, float alpha) const {
  if (index >= palette_.size()) return std::nullopt;
  vesk_math::Srgba c = palette_[index];
  c.a *= alpha;
  return c;
}

std::vector<vesk_ui::GradientStop> ColorGlyphPainter::stops_of(const std::vector<ColourStop>& stops) const {
  std::vector<vesk_ui::GradientStop> out;
  for (const ColourStop& stop : stops) {
    // A stop whose index lies outside the palette is dropped; the others keep their offsets.
    if (const auto c = palette_colour(stop.palette_index, stop.alpha)) out.push_back({stop.offset, *c});
  }
  return out;
}

void ColorGlyphPainter::paint_brush(const Brush& brush) {
  if (clip_stack_.empty()) return;
  const ClipEntry& clip = clip_stack_.back();
  vesk_ui::PathDraw draw;
  draw.path = clip.path;
  draw.style.value = vesk_ui::PathStyle::Fill{vesk_ui::FillRule::NonZero};
  draw.transform = clip.transform;
  const auto gradient_draw = [&](vesk_ui::GradientShape shape, std::vector<vesk_ui::GradientStop> stops,
                                 vesk_ui::GradientExtend extend) {
    const auto clip_inverse = inverse(clip.transform);
    if (!clip_inverse) return;
    vesk_ui::Gradient gradient;
    gradient.shape = std::move(shape);
    gradient.stops = std::move(stops);
    gradient.extend = extend;
    // The draw already applies clip.transform, so the gradient carries just what was pushed since
    // the clip: clip.transform ∘ this product equals transform_. With a clip under a scale of 2
    // and a translation of 10 pushed after it, the product is the translation of 10.
    gradient.transform = multiply(*clip_inverse, transform_);
    draw.paint = vesk_vector::gradient_paint(std::move(gradient));
    vesk_vector::push_draw_item(items_, std::move(draw));
  };
  std::visit(
      [&](const auto& b) {
        using B = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<B, SolidBrush>) {
          const auto c = palette_colour(b.palette_index, b.alpha);
          if (!c) return;
          draw.paint.value = vesk_ui::PathPaint::Solid{*c};
          vesk_vector::push_draw_item(items_, std::move(draw));
        } else if constexpr (std::is_same_v<B, LinearBrush>) {
          vesk_ui::GradientShape shape;
          shape.value = vesk_ui::GradientShape::Linear{b.p0, b.p1};
          gradient_draw(std::move(shape), stops_of(b.stops), b.extend);
        } else if constexpr (std::is_same_v<B, RadialBrush>) {
          vesk_ui::GradientShape shape;
          shape.value = vesk_ui::GradientShape::Radial{b.c0, b.r0, b.c1, b.r1};
          gradient_draw(std::move(shape), stops_of(b.stops), b.extend);
        } else {
          const float sweep = b.end_angle - b.start_angle;
          if (!std::isfinite(sweep) || !(sweep > 0.0f)) return;
          std::vector<vesk_ui::GradientStop> stops = stops_of(b.stops);
          // Stop offsets run from 0 to 1 over the sweep, but the conic shape takes no end angle,
          // so they become fractions of a full turn. From 90 to 270 degrees the sweep is 180, and
          // a stop at 0.5 moves to 0.25.
          for (vesk_ui::GradientStop& stop : stops) stop.offset *= sweep / 360.0f;
          if (sweep < 360.0f) stops.push_back({std::min(1.0f, sweep / 360.0f), vesk_math::Srgba{0, 0, 0, 0}});
          vesk_ui::GradientShape shape;
          shape.value = vesk_ui::GradientShape::Conic{b.centre, b.start_angle * 0.017453292f};
          gradient_draw(std::move(shape), std::move(stops), b.extend);
        }
      },
      brush);
}

// The outline is clipped before the brush transform is pushed, so that transform moves the
// gradient and leaves the glyph's shape in place.
void ColorGlyphPainter::paint_glyph(std::uint32_t glyph, const std::optional<Affine2d>& brush_transform,
                                    const Brush& brush) {
  clip_glyph(glyph);
  if (brush_transform) {
    transform_push(*brush_transform);
    paint_brush(brush);
    transform_pop();
  } else {
    paint_brush(brush);
  }
  clip_pop();
}

namespace {

std::optional<std::vector<ColrCommand>> colr_commands(const vesk_text::LoadedFace& face, std::uint32_t glyph) {
  if (face.data == nullptr) return std::nullopt;
  const vesk_text::HbFace hb = vesk_text::open_hb_face(face.data, face.index);
  const vesk_text::FaceTable colr(hb.get(), "COLR");
  if (colr.bytes().empty()) return std::nullopt;
  return read_colr_glyph(colr.bytes(), glyph);
}

}  // namespace

// Runs the same full read as painting does, so the two agree on which glyphs have a colour form,
// at the cost of walking the graph.
bool colr_has_glyph(const vesk_text::LoadedFace& face, std::uint32_t glyph) {
  return colr_commands(face, glyph).has_value();
}

bool paint_colr_glyph(const vesk_text::LoadedFace& face, std::uint32_t glyph, ColorGlyphPainter& painter) {
  const auto commands = colr_commands(face, glyph);
  if (!commands) return false;
  // The reader pairs each push with a pop in a list it returns, so both of the painter's stacks
  // end as they began.
  for (const ColrCommand& command : *commands) {
    std::visit(
        [&](const auto& c) {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, ColrTransformPush>) {
            painter.transform_push(c.transform);
          } else if constexpr (std::is_same_v<C, ColrTransformPop>) {
            painter.transform_pop();
          } else if constexpr (std::is_same_v<C, ColrClipGlyph>) {
            painter.clip_glyph(c.glyph);
          } else if constexpr (std::is_same_v<C, ColrClipBox>) {
            painter.clip_box(c.x0, c.y0, c.x1, c.y1);
          } else if constexpr (std::is_same_v<C, ColrClipPop>) {
            painter.clip_pop();
          } else {
            painter.paint_brush(c.brush);
          }
        },
        command);
  }
  return true;
}

}  // namespace vesk_paint::software
