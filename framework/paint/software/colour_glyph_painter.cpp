#include "framework/paint/software/colour_glyph_painter.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_COLOR_H

#include <cmath>
#include <numbers>
#include <span>

#include "framework/paint/software/glyph_pens.h"
#include "framework/text/fonts/face_tables.h"
#include "framework/text/fonts/freetype_face.h"
#include "framework/text/fonts/synthetic_style.h"
#include "framework/vector/path_builder.h"
#include "framework/vector/rasterize.h"

namespace vesk_paint::software {
namespace {

using vesk_math::Affine2d;
using vesk_math::Vec2;

std::uint32_t u16_at(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 8) | b[at + 1];
}
std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t at) {
  return (u16_at(b, at) << 16) | u16_at(b, at + 2);
}

// outer ∘ inner in the float form the items carry.
Affine2d multiply(const Affine2d& outer, const Affine2d& inner) {
  return {{outer.x_axis.x * inner.x_axis.x + outer.y_axis.x * inner.x_axis.y,
           outer.x_axis.y * inner.x_axis.x + outer.y_axis.y * inner.x_axis.y},
          {outer.x_axis.x * inner.y_axis.x + outer.y_axis.x * inner.y_axis.y,
           outer.x_axis.y * inner.y_axis.x + outer.y_axis.y * inner.y_axis.y},
          outer.apply(inner.translation)};
}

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

std::vector<vesk_math::Srgba> cpal_palette_zero(const vesk_text::LoadedFace& face) {
  if (face.data == nullptr) return {};
  const vesk_text::HbFace hb = vesk_text::open_hb_face(face.data, face.index);
  const vesk_text::FaceTable table(hb.get(), "CPAL");
  const std::span<const std::uint8_t> b = table.bytes();
  if (b.size() < 14) return {};
  const std::uint32_t entries = u16_at(b, 2), palettes = u16_at(b, 4), records = u16_at(b, 6);
  const std::uint32_t records_offset = u32_at(b, 8);
  if (palettes == 0) return {};
  const std::uint32_t first = u16_at(b, 12);
  if (std::uint64_t{first} + entries > records) return {};
  const std::uint64_t end = std::uint64_t{records_offset} + (std::uint64_t{first} + entries) * 4;
  if (end > b.size()) return {};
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

void ColorGlyphPainter::transform_push(const Affine2d& transform) {
  transform_stack_.push_back(transform_);
  transform_ = multiply(transform_, transform);
}

void ColorGlyphPainter::transform_pop() {
  if (transform_stack_.empty()) return;
  transform_ = transform_stack_.back();
  transform_stack_.pop_back();
}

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
    push_clip_path({});
    return;
  }
  push_clip_path(builder.finish());
}

void ColorGlyphPainter::clip_box(float x0, float y0, float x1, float y1) {
  vesk_vector::PathBuilder builder;
  builder.move_to(x0, y0);
  builder.line_to(x1, y0);
  builder.line_to(x1, y1);
  builder.line_to(x0, y1);
  builder.close();
  push_clip_path(builder.finish());
}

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
          for (vesk_ui::GradientStop& stop : stops) stop.offset *= sweep / 360.0f;
          if (sweep < 360.0f) stops.push_back({std::min(1.0f, sweep / 360.0f), vesk_math::Srgba{0, 0, 0, 0}});
          vesk_ui::GradientShape shape;
          shape.value = vesk_ui::GradientShape::Conic{b.centre, b.start_angle * 0.017453292f};
          gradient_draw(std::move(shape), std::move(stops), b.extend);
        }
      },
      brush);
}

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

constexpr float kFixed = 1.0f / 65536.0f;
float fixed(FT_Fixed v) { return static_cast<float>(v) * kFixed; }
float f2dot14(FT_F2Dot14 v) { return static_cast<float>(v) / 16384.0f; }
Vec2 fixed_point(const FT_Vector& v) { return {fixed(v.x), fixed(v.y)}; }

vesk_ui::GradientExtend extend_of(FT_PaintExtend e) {
  if (e == FT_COLR_PAINT_EXTEND_REPEAT) return vesk_ui::GradientExtend::Repeat;
  if (e == FT_COLR_PAINT_EXTEND_REFLECT) return vesk_ui::GradientExtend::Reflect;
  return vesk_ui::GradientExtend::Pad;
}

std::vector<ColourStop> stops_of_line(FT_Face face, FT_ColorLine line) {
  std::vector<ColourStop> stops;
  FT_ColorStop stop;
  while (FT_Get_Colorline_Stops(face, &stop, &line.color_stop_iterator)) {
    stops.push_back({fixed(stop.stop_offset), stop.color.palette_index, f2dot14(stop.color.alpha)});
  }
  return stops;
}

Affine2d translate(float x, float y) { return {{1, 0}, {0, 1}, {x, y}}; }

// The walk of one paint; `depth` bounds a cyclic or absurdly deep graph.
class PaintWalker {
 public:
  PaintWalker(FT_Face face, ColorGlyphPainter& painter) : face_(face), painter_(painter) {}

  void walk(FT_OpaquePaint opaque, int depth) {
    if (depth > 64) return;
    FT_COLR_Paint paint;
    if (!FT_Get_Paint(face_, opaque, &paint)) return;
    switch (paint.format) {
      case FT_COLR_PAINTFORMAT_COLR_LAYERS: {
        FT_LayerIterator it = paint.u.colr_layers.layer_iterator;
        FT_OpaquePaint layer{nullptr, 1};
        while (FT_Get_Paint_Layers(face_, &it, &layer)) walk(layer, depth + 1);
        break;
      }
      case FT_COLR_PAINTFORMAT_GLYPH:
        painter_.clip_glyph(paint.u.glyph.glyphID);
        walk(paint.u.glyph.paint, depth + 1);
        painter_.clip_pop();
        break;
      case FT_COLR_PAINTFORMAT_COLR_GLYPH: {
        FT_OpaquePaint root{nullptr, 1};
        if (FT_Get_Color_Glyph_Paint(face_, paint.u.colr_glyph.glyphID, FT_COLOR_NO_ROOT_TRANSFORM, &root)) {
          walk(root, depth + 1);
        }
        break;
      }
      case FT_COLR_PAINTFORMAT_SOLID:
        painter_.paint_brush(SolidBrush{paint.u.solid.color.palette_index, f2dot14(paint.u.solid.color.alpha)});
        break;
      case FT_COLR_PAINTFORMAT_LINEAR_GRADIENT: {
        const auto& g = paint.u.linear_gradient;
        painter_.paint_brush(LinearBrush{fixed_point(g.p0), fixed_point(g.p1), stops_of_line(face_, g.colorline),
                                         extend_of(g.colorline.extend)});
        break;
      }
      case FT_COLR_PAINTFORMAT_RADIAL_GRADIENT: {
        const auto& g = paint.u.radial_gradient;
        painter_.paint_brush(RadialBrush{fixed_point(g.c0), fixed(g.r0), fixed_point(g.c1), fixed(g.r1),
                                         stops_of_line(face_, g.colorline), extend_of(g.colorline.extend)});
        break;
      }
      case FT_COLR_PAINTFORMAT_SWEEP_GRADIENT: {
        const auto& g = paint.u.sweep_gradient;
        // FreeType gives angles as degrees ÷ 180.
        painter_.paint_brush(SweepBrush{fixed_point(g.center), fixed(g.start_angle) * 180.0f,
                                        fixed(g.end_angle) * 180.0f, stops_of_line(face_, g.colorline),
                                        extend_of(g.colorline.extend)});
        break;
      }
      case FT_COLR_PAINTFORMAT_TRANSFORM: {
        const auto& a = paint.u.transform.affine;
        with_transform({{fixed(a.xx), fixed(a.yx)}, {fixed(a.xy), fixed(a.yy)}, {fixed(a.dx), fixed(a.dy)}},
                       paint.u.transform.paint, depth);
        break;
      }
      case FT_COLR_PAINTFORMAT_TRANSLATE:
        with_transform(translate(fixed(paint.u.translate.dx), fixed(paint.u.translate.dy)), paint.u.translate.paint,
                       depth);
        break;
      case FT_COLR_PAINTFORMAT_SCALE: {
        const auto& s = paint.u.scale;
        about(fixed(s.center_x), fixed(s.center_y), {{fixed(s.scale_x), 0}, {0, fixed(s.scale_y)}, {}}, s.paint,
              depth);
        break;
      }
      case FT_COLR_PAINTFORMAT_ROTATE: {
        const auto& r = paint.u.rotate;
        const float angle = fixed(r.angle) * std::numbers::pi_v<float>;
        const float c = std::cos(angle), s = std::sin(angle);
        about(fixed(r.center_x), fixed(r.center_y), {{c, s}, {-s, c}, {}}, r.paint, depth);
        break;
      }
      case FT_COLR_PAINTFORMAT_SKEW: {
        const auto& k = paint.u.skew;
        const float x = std::tan(fixed(k.x_skew_angle) * std::numbers::pi_v<float>);
        const float y = std::tan(fixed(k.y_skew_angle) * std::numbers::pi_v<float>);
        about(fixed(k.center_x), fixed(k.center_y), {{1, y}, {-x, 1}, {}}, k.paint, depth);
        break;
      }
      case FT_COLR_PAINTFORMAT_COMPOSITE:
        walk(paint.u.composite.backdrop_paint, depth + 1);
        walk(paint.u.composite.source_paint, depth + 1);
        break;
      default:
        break;
    }
  }

 private:
  void with_transform(const Affine2d& t, FT_OpaquePaint child, int depth) {
    painter_.transform_push(t);
    walk(child, depth + 1);
    painter_.transform_pop();
  }
  void about(float cx, float cy, const Affine2d& t, FT_OpaquePaint child, int depth) {
    with_transform(multiply(translate(cx, cy), multiply(t, translate(-cx, -cy))), child, depth);
  }

  FT_Face face_;
  ColorGlyphPainter& painter_;
};

}  // namespace

bool colr_has_glyph(const vesk_text::LoadedFace& face, std::uint32_t glyph) {
  FT_Face ft = vesk_text::thread_freetype_em_face(face);
  if (ft == nullptr) return false;
  FT_LayerIterator it{};
  it.p = nullptr;
  FT_UInt layer_glyph = 0, colour_index = 0;
  if (FT_Get_Color_Glyph_Layer(ft, glyph, &layer_glyph, &colour_index, &it)) return true;
  FT_OpaquePaint root{nullptr, 1};
  return FT_Get_Color_Glyph_Paint(ft, glyph, FT_COLOR_NO_ROOT_TRANSFORM, &root) != 0;
}

bool paint_colr_glyph(const vesk_text::LoadedFace& face, std::uint32_t glyph, ColorGlyphPainter& painter) {
  FT_Face ft = vesk_text::thread_freetype_em_face(face);
  if (ft == nullptr) return false;
  FT_LayerIterator it{};
  it.p = nullptr;
  FT_UInt layer_glyph = 0, colour_index = 0;
  bool any = false;
  while (FT_Get_Color_Glyph_Layer(ft, glyph, &layer_glyph, &colour_index, &it)) {
    any = true;
    painter.paint_glyph(layer_glyph, std::nullopt, SolidBrush{static_cast<std::uint16_t>(colour_index), 1.0f});
  }
  if (any) return true;
  // Debian 12's FreeType leaves its experimental version 1 calls out of the build (they answer
  // false for every font), so there version 1 glyphs fall back to strikes and outlines.
  FT_OpaquePaint root{nullptr, 1};
  if (!FT_Get_Color_Glyph_Paint(ft, glyph, FT_COLOR_NO_ROOT_TRANSFORM, &root)) return false;
  FT_ClipBox box;
  const bool clipped = FT_Get_Color_Glyph_ClipBox(ft, glyph, &box) != 0;
  if (clipped) {
    // 26.6 at one pixel per font unit: font units × 64.
    const auto units = [](FT_Pos v) { return static_cast<float>(v) / 64.0f; };
    painter.clip_box(units(box.bottom_left.x), units(box.bottom_left.y), units(box.top_right.x),
                     units(box.top_right.y));
  }
  PaintWalker(ft, painter).walk(root, 0);
  if (clipped) painter.clip_pop();
  return true;
}

}  // namespace vesk_paint::software
