#include "framework/vector/rasterize.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <fmt/format.h>
#include <limits>
#include <numbers>

#include "framework/math/affine2d.h"
#include "framework/vector/pixel_blend.h"
#include "framework/vector/scan_converter.h"
#include "framework/vector/stroker.h"

namespace vesk_vector {
namespace {

// Flattening tolerance in pixels for scan conversion. Chords cut inside a curve, and at 0.1 a dot
// of an icon loses some 4 % of its area; at this tolerance a few hundredths of one per cent.
constexpr double kRasterTolerance = 0.005;

using vesk_math::Srgba;
using vesk_math::Vec2;
using vesk_ui::PathEl;
using vesk_ui::VectorPath;

bool finite_outline(std::span<const Polyline> outline) {
  for (const auto& line : outline) {
    for (const Point& p : line.points) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    }
  }
  return true;
}

// No elements, or nothing but lone points, is not an outline a fill can take.
bool fillable(std::span<const Polyline> outline) {
  return std::any_of(outline.begin(), outline.end(), [](const Polyline& l) { return l.points.size() >= 2; });
}

std::optional<PixelRect> pixel_bounds(const Bounds& b, PixelRect within) {
  if (!std::isfinite(b.x0) || !std::isfinite(b.y0) || !std::isfinite(b.x1) || !std::isfinite(b.y1)) return std::nullopt;
  auto clampi = [](double v) {
    return static_cast<int>(std::clamp(v, -1e9, 1e9));
  };
  PixelRect r{std::max(within.x0, clampi(std::floor(b.x0))), std::max(within.y0, clampi(std::floor(b.y0))),
              std::min(within.x1, clampi(std::ceil(b.x1) + 1)), std::min(within.y1, clampi(std::ceil(b.y1) + 1))};
  if (r.empty()) return std::nullopt;
  return r;
}

// Cells a pixel side for a stroke outline, which overlaps itself at every inner join.
constexpr int kStrokeSamples = 4;

// The coverage of `outline` over `rect` into `mask`, whose values keep their storage when it is
// large enough: the first w × h are written whole, any past them are left as they were.
void resolve_mask(std::span<const Polyline> outline, vesk_ui::FillRule rule, PixelRect rect, int samples,
                  CoverageMask& mask, MaskStretches* stretches = nullptr) {
  const int w = rect.x1 - rect.x0, h = rect.y1 - rect.y0;
  ScanConverter sc(w, h, samples);
  sc.polylines(outline, {-static_cast<double>(rect.x0), -static_cast<double>(rect.y0)});
  const std::size_t size = static_cast<std::size_t>(w) * h;
  mask.rect = rect;
  if (mask.values.size() < size) mask.values.resize(size);
  sc.resolve(rule, std::span(mask.values.data(), size), ScanConverterLanes::widest, stretches);
}

CoverageMask fill_mask(std::span<const Polyline> outline, vesk_ui::FillRule rule, PixelRect rect, int samples = 1) {
  CoverageMask mask;
  resolve_mask(outline, rule, rect, samples, mask);
  return mask;
}

PixelRect intersect(PixelRect a, PixelRect b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// A prepared gradient: stops sorted, pixel space mapped back into gradient space.
struct GradientPaint {
  const vesk_ui::Gradient* gradient;
  std::vector<GradientStop> stops;
  Inverse to_gradient;
};

std::optional<double> gradient_t(const vesk_ui::GradientShape& shape, Point q) {
  using Shape = vesk_ui::GradientShape;
  if (const auto* lin = std::get_if<Shape::Linear>(&shape.value)) {
    const double dx = lin->end.x - lin->start.x, dy = lin->end.y - lin->start.y;
    const double len2 = dx * dx + dy * dy;
    if (len2 <= 1e-12) return std::nullopt;
    return ((q.x - lin->start.x) * dx + (q.y - lin->start.y) * dy) / len2;
  }
  if (const auto* rad = std::get_if<Shape::Radial>(&shape.value)) {
    const double cdx = rad->end_center.x - rad->start_center.x, cdy = rad->end_center.y - rad->start_center.y;
    const double r0 = rad->start_radius, dr = rad->end_radius - r0;
    const double cd2 = cdx * cdx + cdy * cdy;
    if (cd2 <= 1e-12 && std::fabs(dr) <= 1e-6) return std::nullopt;
    const double pdx = q.x - rad->start_center.x, pdy = q.y - rad->start_center.y;
    const double A = cd2 - dr * dr;
    const double B = pdx * cdx + pdy * cdy + r0 * dr;
    const double C = pdx * pdx + pdy * pdy - r0 * r0;
    if (std::fabs(A) <= std::max(dr * dr + cd2, 1e-12) * 1e-6) {
      if (std::fabs(B) <= 1e-12) return std::nullopt;
      const double t = C / (2.0 * B);
      if (r0 + t * dr >= 0.0) return t;
      return std::nullopt;
    }
    const double D = B * B - A * C;
    if (D < 0.0) return std::nullopt;
    const double s = std::sqrt(D);
    const double t1 = (B + s) / A, t2 = (B - s) / A;
    const double big = std::max(t1, t2), small = std::min(t1, t2);
    if (r0 + big * dr >= 0.0) return big;
    if (r0 + small * dr >= 0.0) return small;
    return std::nullopt;
  }
  const auto& conic = std::get<Shape::Conic>(shape.value);
  double t = (std::atan2(q.y - conic.center.y, q.x - conic.center.x) - conic.start_angle) / (2.0 * std::numbers::pi);
  t -= std::floor(t);
  if (t >= 1.0) t = 0.0;
  return t;
}

double extend_t(double t, vesk_ui::GradientExtend extend) {
  switch (extend) {
    case vesk_ui::GradientExtend::Repeat:
      return t - std::floor(t);
    case vesk_ui::GradientExtend::Reflect: {
      double s = std::fmod(t, 2.0);
      if (s < 0.0) s += 2.0;
      return s > 1.0 ? 2.0 - s : s;
    }
    case vesk_ui::GradientExtend::Pad:
      break;
  }
  return std::clamp(t, 0.0, 1.0);
}

Srgba gradient_pixel(const GradientPaint& paint, int x, int y) {
  const Point q = paint.to_gradient.apply({x + 0.5, y + 0.5});
  const auto t = gradient_t(paint.gradient->shape, q);
  if (!t || !std::isfinite(*t)) return {};
  return gradient_color(paint.stops, static_cast<float>(extend_t(*t, paint.gradient->extend)));
}

}  // namespace

std::string message(const VectorError& error) {
  return std::visit(
      [](const auto& e) -> std::string {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, VectorError::InvalidPathData>) {
          return fmt::format(
              "invalid SVG path data: {}; use absolute or relative M/L/H/V/C/S/Q/T/A/Z commands with finite numbers",
              e.detail);
        } else if constexpr (std::is_same_v<E, VectorError::InvalidDocument>) {
          return fmt::format("invalid SVG document: {}", e.detail);
        } else if constexpr (std::is_same_v<E, VectorError::Tessellation>) {
          return fmt::format("path could not be tessellated: {}", e.message);
        } else if constexpr (std::is_same_v<E, VectorError::TargetSize>) {
          return fmt::format("raster target is {}x{} and needs {} RGBA bytes, got {}", e.width, e.height, e.needed,
                             e.got);
        } else {
          return "a clip was popped without a matching push; pair every push_clip with one pop_clip";
        }
      },
      error.value);
}

std::uint8_t mask_coverage(const CoverageMask& mask, int x, int y) {
  const PixelRect& r = mask.rect;
  if (x < r.x0 || x >= r.x1 || y < r.y0 || y >= r.y1) return 0;
  return mask.values[static_cast<std::size_t>(y - r.y0) * (r.x1 - r.x0) + (x - r.x0)];
}

std::uint8_t multiply_coverage(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t p = a * b;
  return static_cast<std::uint8_t>((p + (p + 128) / 256 + 128) / 256);
}

bool usable_transform(const AffineTransform& t) {
  for (float v : {t.x_axis.x, t.x_axis.y, t.y_axis.x, t.y_axis.y, t.translation.x, t.translation.y}) {
    if (!std::isfinite(v)) return false;
  }
  return std::fabs(determinant(t)) > 1e-12;
}

double determinant(const AffineTransform& t) {
  return static_cast<double>(t.x_axis.x) * t.y_axis.y - static_cast<double>(t.x_axis.y) * t.y_axis.x;
}

std::optional<Inverse> invert(const AffineTransform& t) {
  const double det = determinant(t);
  if (!usable_transform(t)) return std::nullopt;
  const double a = t.x_axis.x, b = t.x_axis.y, c = t.y_axis.x, d = t.y_axis.y, e = t.translation.x, f = t.translation.y;
  Inverse inv{d / det, -b / det, -c / det, a / det, 0.0, 0.0};
  inv.e = -(inv.a * e + inv.c * f);
  inv.f = -(inv.b * e + inv.d * f);
  return inv;
}

vesk_ui::VectorPath transform_path(const vesk_ui::VectorPath& path, const AffineTransform& t) {
  std::vector<PathEl> out(path.elements().begin(), path.elements().end());
  for (auto& el : out) {
    std::visit(
        [&](auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, PathEl::MoveTo> || std::is_same_v<E, PathEl::LineTo>) {
            e.value = t.apply(e.value);
          } else if constexpr (std::is_same_v<E, PathEl::QuadTo>) {
            e.control = t.apply(e.control);
            e.to = t.apply(e.to);
          } else if constexpr (std::is_same_v<E, PathEl::CubicTo>) {
            e.control1 = t.apply(e.control1);
            e.control2 = t.apply(e.control2);
            e.to = t.apply(e.to);
          }
        },
        el.value);
  }
  return VectorPath(std::move(out));
}

std::optional<vesk_ui::VectorPath> device_outline(const vesk_ui::VectorPath& path, const vesk_ui::PathStyle& style,
                                                 const AffineTransform& transform, double tolerance) {
  if (!usable_transform(transform)) return std::nullopt;
  if (const auto* stroke = std::get_if<vesk_ui::PathStyle::Stroke>(&style.value)) {
    if (!std::isfinite(stroke->value.width) || !(stroke->value.width > 0.0f)) return std::nullopt;
    // Flatten finely enough in path units that the transformed pieces stay within the tolerance.
    const double scale = std::max(std::hypot(transform.x_axis.x, transform.x_axis.y),
                                  std::hypot(transform.y_axis.x, transform.y_axis.y));
    return transform_path(stroke_outline(path, stroke->value, tolerance / scale), transform);
  }
  return transform_path(path, transform);
}

std::optional<std::vector<Polyline>> prepare_outline(const vesk_ui::VectorPath& path, const vesk_ui::PathStyle& style,
                                                     const AffineTransform& transform) {
  const auto device = device_outline(path, style, transform, kRasterTolerance);
  if (!device) return std::nullopt;
  auto outline = flatten_path(device->elements(), kRasterTolerance);
  if (!fillable(outline) || !finite_outline(outline)) return std::nullopt;
  return outline;
}

Bounds outline_bounds(std::span<const Polyline> outline) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Bounds b{nan, nan, nan, nan};
  bool any = false;
  for (const auto& line : outline) {
    for (const Point& p : line.points) {
      if (!any) {
        b = {p.x, p.y, p.x, p.y};
        any = true;
      }
      b.x0 = std::min(b.x0, p.x);
      b.y0 = std::min(b.y0, p.y);
      b.x1 = std::max(b.x1, p.x);
      b.y1 = std::max(b.y1, p.y);
    }
  }
  return b;
}

std::optional<CoverageMask> clip_path_mask(const ClipPath& clip, PixelRect within) {
  const vesk_ui::PathStyle fill{vesk_ui::PathStyle::Fill{clip.rule}};
  const auto outline = prepare_outline(clip.path, fill, clip.transform);
  if (!outline) return std::nullopt;
  const auto rect = pixel_bounds(outline_bounds(*outline), within);
  if (!rect) return std::nullopt;
  return fill_mask(*outline, clip.rule, *rect);
}

void blend_pixel(std::uint8_t* dst, Srgba src, float k, SceneBlend blend) {
  const SolidSource source = SolidSource::make(src, k);
  if (source.skipped()) return;
  if (blend == SceneBlend::DestinationOut) {
    source.destination_out(dst);
  } else {
    source.over(dst);
  }
}

namespace {

// The end of the run of bytes equal to row[x] from x on (below w), sixteen and then eight bytes at
// a time across the long runs of a shape's inside and outside; the first differing byte among them
// is found from the lowest bit of their comparison or difference (the bytes are in address order
// from the low end).
int run_end(const std::uint8_t* row, int x, int w) {
  const std::uint8_t c = row[x];
  int end = x + 1;
  // A stroke's edge pixels differ one from the next.
  if (end == w || row[end] != c) return end;
  const std::uint64_t repeated = 0x0101010101010101ull * c;
#if defined(__SSE2__)
  const __m128i repeated16 = _mm_set1_epi8(static_cast<char>(c));
  while (end + 16 <= w) {
    const auto same = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + end)), repeated16)));
    if (same != 0xffffu) return end + std::countr_one(same);
    end += 16;
  }
#endif
  while (end + 8 <= w) {
    std::uint64_t word;
    std::memcpy(&word, row + end, 8);
    if (word != repeated) {
      if constexpr (std::endian::native == std::endian::little) return end + std::countr_zero(word ^ repeated) / 8;
      break;
    }
    end += 8;
  }
  while (end < w && row[end] == c) ++end;
  return end;
}

// A solid colour through a mask without a clip, run by run of equal coverage: an opaque colour at
// full coverage is stored, any other run blends with the colour prepared for its coverage, and a
// run of equal destination pixels takes the first one's result. The blend of one colour is a
// function of the destination pixel and the coverage alone, so each coverage keeps the last
// destination it met and what the blend made of it: an outline's edge pixels over a plain
// background repeat a few coverages onto one destination again and again.
// Only the mask's stretches are read: the bytes outside them are 0.
void solid_rows(Target target, const CoverageMask& mask, const MaskStretches& stretches, PixelRect rect, Srgba colour,
                SceneBlend blend, const std::uint8_t* opaque) {
  const int w = rect.x1 - rect.x0;
  std::uint32_t opaque_packed = 0;
  if (opaque) std::memcpy(&opaque_packed, opaque, 4);
  std::uint32_t prepared_coverage = 256;
  SolidSource prepared;
  std::array<std::uint32_t, 256> last_in{}, last_out{};
  std::array<bool, 256> seen{};
  for (int y = rect.y0; y < rect.y1; ++y) {
    const std::uint8_t* row = mask.values.data() + static_cast<std::size_t>(y - rect.y0) * w;
    std::uint8_t* out = target.pixels.data() + (static_cast<std::size_t>(y) * target.width + rect.x0) * 4;
    const auto row_index = static_cast<std::size_t>(y - rect.y0);
    for (std::uint32_t k = stretches.rows[row_index]; k < stretches.rows[row_index + 1]; ++k) {
      const int stretch_begin = stretches.bounds[2 * static_cast<std::size_t>(k)];
      const int stretch_end = stretches.bounds[2 * static_cast<std::size_t>(k) + 1];
      // An outline's stretches move little from row to row, and their ends are the pixels that
      // blend with the destination: the next row's are fetched while this row is drawn.
      if (y + 1 < rect.y1) {
        const std::uint8_t* below = out + static_cast<std::size_t>(target.width) * 4;
        __builtin_prefetch(below + static_cast<std::size_t>(stretch_begin) * 4);
        __builtin_prefetch(below + static_cast<std::size_t>(std::max(stretch_begin, stretch_end - 1)) * 4);
      }
      for (int x = stretch_begin; x < stretch_end;) {
        const std::uint32_t c = row[x];
        const int end = run_end(row, x, stretch_end);
        std::uint8_t* px = out + static_cast<std::size_t>(x) * 4;
        const std::size_t count = static_cast<std::size_t>(end - x);
        x = end;
        if (c == 0) continue;
        if (opaque && c == 255) {
          for (std::size_t i = 0; i < count; ++i) std::memcpy(px + i * 4, &opaque_packed, 4);
          continue;
        }
        for (std::size_t i = 0; i < count; ++i, px += 4) {
          std::uint32_t in, result;
          std::memcpy(&in, px, 4);
          if (seen[c] && last_in[c] == in) {
            result = last_out[c];
            std::memcpy(px, &result, 4);
          } else {
            if (c != prepared_coverage) {
              prepared = SolidSource::make(colour, c / 255.0f);
              prepared_coverage = c;
            }
            if (!prepared.skipped()) {
              if (blend == SceneBlend::DestinationOut) {
                prepared.destination_out(px);
              } else {
                prepared.over(px);
              }
            }
            std::memcpy(&result, px, 4);
            seen[c] = true;
            last_in[c] = in;
            last_out[c] = result;
          }
          // A stroke's edge pixels are runs of one: nothing follows them to compare.
          if (i + 1 == count) break;
          const std::size_t same = replace_equal_run(px + 4, count - i - 1, in, result);
          i += same;
          px += same * 4;
        }
      }
    }
  }
}

}  // namespace

void rasterize_path(Target target, const PathDraw& draw, SceneBlend blend, const CoverageMask* clip_mask,
                    std::optional<PixelRect> clip_rect) {
  const auto* solid = std::get_if<PathPaint::Solid>(&draw.paint.value);
  const auto* gradient = std::get_if<PathPaint::Gradient>(&draw.paint.value);
  if (blend == SceneBlend::SourceOver) {
    if (solid && !(solid->value.a > 0.0f)) return;
    if (gradient && std::none_of(gradient->value.stops.begin(), gradient->value.stops.end(),
                                 [](const GradientStop& s) { return s.color.a > 0.0f; })) {
      return;
    }
  }
  PixelRect within{0, 0, target.width, target.height};
  if (clip_rect) within = intersect(within, *clip_rect);
  if (clip_mask) within = intersect(within, clip_mask->rect);
  if (within.empty()) return;
  const auto outline = prepare_outline(draw.path, draw.style, draw.transform);
  if (!outline) return;
  const auto rect = pixel_bounds(outline_bounds(*outline), within);
  if (!rect) return;
  const vesk_ui::FillRule rule = std::holds_alternative<PathStyle::Fill>(draw.style.value)
                                     ? std::get<PathStyle::Fill>(draw.style.value).value
                                     : vesk_ui::FillRule::NonZero;
  const bool stroked = std::holds_alternative<PathStyle::Stroke>(draw.style.value);
  // A draw's mask is read only here, by rows over its rectangle: the thread keeps its storage from
  // draw to draw rather than allocating and clearing it each time.
  thread_local CoverageMask mask;
  thread_local MaskStretches stretches;
  resolve_mask(*outline, rule, *rect, stroked ? kStrokeSamples : 1, mask, &stretches);

  std::optional<GradientPaint> paint;
  if (gradient) {
    const auto inverse = invert(vesk_math::compose_transforms(draw.transform, gradient->value.transform));
    // A singular gradient space paints nothing.
    if (!inverse) return;
    paint = GradientPaint{&gradient->value, prepare_stops(gradient->value.stops), *inverse};
  }
  const bool opaque_fast = blend == SceneBlend::SourceOver && solid && solid->value.a >= 1.0f;
  const std::uint8_t opaque[4] = {to_byte(clamp01(solid ? solid->value.r : 0.0f) * 255.0f),
                                  to_byte(clamp01(solid ? solid->value.g : 0.0f) * 255.0f),
                                  to_byte(clamp01(solid ? solid->value.b : 0.0f) * 255.0f), 255};
  const int w = rect->x1 - rect->x0;
  if (solid && !clip_mask) {
    solid_rows(target, mask, stretches, *rect, solid->value, blend, opaque_fast ? opaque : nullptr);
    return;
  }
  std::uint32_t last_coverage = 256;
  std::uint8_t last_in[4] = {}, last_out[4] = {};
  // The solid colour prepared at the coverage last met: inside a shape every pixel shares one.
  std::uint32_t prepared_coverage = 256;
  SolidSource prepared;
  for (int y = rect->y0; y < rect->y1; ++y) {
    const std::uint8_t* row = mask.values.data() + static_cast<std::size_t>(y - rect->y0) * w;
    std::uint8_t* out = target.pixels.data() + static_cast<std::size_t>(y) * target.width * 4;
    for (int x = rect->x0; x < rect->x1; ++x) {
      std::uint32_t c = row[x - rect->x0];
      if (c == 0) continue;
      if (clip_mask) {
        c = multiply_coverage(c, mask_coverage(*clip_mask, x, y));
        if (c == 0) continue;
      }
      std::uint8_t* px = out + static_cast<std::size_t>(x) * 4;
      if (opaque_fast && c == 255) {
        std::copy(opaque, opaque + 4, px);
        continue;
      }
      if (paint) {
        blend_pixel(px, gradient_pixel(*paint, x, y), c / 255.0f, blend);
        continue;
      }
      // A solid colour over a uniform background gives the same pixel again and again: reuse the
      // last result while the destination and the coverage repeat.
      if (c == last_coverage && std::equal(px, px + 4, last_in)) {
        std::copy(last_out, last_out + 4, px);
        continue;
      }
      std::copy(px, px + 4, last_in);
      if (c != prepared_coverage) {
        prepared = SolidSource::make(solid->value, c / 255.0f);
        prepared_coverage = c;
      }
      if (!prepared.skipped()) {
        if (blend == SceneBlend::DestinationOut) {
          prepared.destination_out(px);
        } else {
          prepared.over(px);
        }
      }
      std::copy(px, px + 4, last_out);
      last_coverage = c;
    }
  }
}

std::vector<GradientStop> prepare_stops(std::span<const GradientStop> stops) {
  std::vector<GradientStop> out(stops.begin(), stops.end());
  for (auto& s : out) s.offset = std::isfinite(s.offset) ? std::clamp(s.offset, 0.0f, 1.0f) : 0.0f;
  std::stable_sort(out.begin(), out.end(), [](const GradientStop& a, const GradientStop& b) { return a.offset < b.offset; });
  return out;
}

Srgba gradient_color(std::span<const GradientStop> prepared, float t) {
  if (prepared.empty()) return {};
  if (t < prepared.front().offset) return prepared.front().color;
  for (std::size_t i = 0; i + 1 < prepared.size(); ++i) {
    const auto& s1 = prepared[i];
    const auto& s2 = prepared[i + 1];
    if (s2.offset > t) {
      const float u = std::clamp((t - s1.offset) / std::max(s2.offset - s1.offset, 0x1p-23f), 0.0f, 1.0f);
      return {s1.color.r + (s2.color.r - s1.color.r) * u, s1.color.g + (s2.color.g - s1.color.g) * u,
              s1.color.b + (s2.color.b - s1.color.b) * u, s1.color.a + (s2.color.a - s1.color.a) * u};
    }
  }
  return prepared.back().color;
}

std::expected<void, VectorError> render_vector_items(std::span<const VectorItem> items, std::span<std::uint8_t> target,
                                                     std::uint32_t width, std::uint32_t height) {
  const std::size_t needed = static_cast<std::size_t>(width) * height * 4;
  if (target.size() != needed) {
    return std::unexpected(VectorError{VectorError::TargetSize{width, height, needed, target.size()}});
  }
  const Target t{target, static_cast<int>(width), static_cast<int>(height)};
  const PixelRect whole{0, 0, t.width, t.height};
  // An entry without a mask clips everything away.
  std::vector<std::optional<CoverageMask>> stack;
  for (const auto& item : items) {
    if (const auto* draw = std::get_if<VectorItem::Draw>(&item.value)) {
      if (stack.empty()) {
        rasterize_path(t, draw->draw, draw->blend, nullptr, std::nullopt);
      } else if (stack.back()) {
        rasterize_path(t, draw->draw, draw->blend, &*stack.back(), stack.back()->rect);
      }
    } else if (const auto* push = std::get_if<VectorItem::PushClip>(&item.value)) {
      auto mask = clip_path_mask(push->value, whole);
      if (stack.empty() || !mask) {
        stack.push_back(std::move(mask));
        continue;
      }
      const auto& top = stack.back();
      const PixelRect overlap = top ? intersect(top->rect, mask->rect) : PixelRect{};
      if (!top || overlap.empty()) {
        stack.emplace_back();
        continue;
      }
      CoverageMask both{overlap, {}};
      both.values.reserve(static_cast<std::size_t>(overlap.x1 - overlap.x0) * (overlap.y1 - overlap.y0));
      for (int y = overlap.y0; y < overlap.y1; ++y) {
        for (int x = overlap.x0; x < overlap.x1; ++x) {
          both.values.push_back(multiply_coverage(mask_coverage(*top, x, y), mask_coverage(*mask, x, y)));
        }
      }
      stack.push_back(std::move(both));
    } else {
      if (stack.empty()) return std::unexpected(VectorError{VectorError::UnbalancedPop{}});
      stack.pop_back();
    }
  }
  return {};
}

}  // namespace vesk_vector
