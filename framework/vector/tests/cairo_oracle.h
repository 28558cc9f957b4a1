/*
 * Draws one PathDraw twice, through cairo_coverage and our_coverage, and reduces the two images to
 * an Agreement. The cairo side replays the path, transform and style by hand into a new context,
 * while our side calls rasterize_path and keeps only the alpha bytes. compare pairs pixels by
 * index, so both images must be made with the same w and h.
 */
#pragma once
// Test oracle: cairo fills and strokes the same draw into an 8-bit alpha surface, and our renderer
// draws it opaque white onto a clear target, so both give coverage per pixel to compare.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/vector/rasterize.h"

namespace vesk_vector::testing {

// Rows are packed without padding: pixel (x, y) is values[y * w + x], and 255 means fully covered.
struct CoverageImage {
  int w = 0, h = 0;
  std::vector<std::uint8_t> values;
  // In units of 1/255 pixel: two full pixels and one of 51 give 561, an area of 2.2 pixels.
  double total() const {
    double t = 0.0;
    for (auto v : values) t += v;
    return t;
  }
};

// cairo transforms points as they are added, so the matrix has to be set before this call.
inline void cairo_append_path(cairo_t* cr, const vesk_ui::VectorPath& path) {
  for (const auto& el : path.elements()) {
    std::visit(
        [&](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, vesk_ui::PathEl::MoveTo>) {
            cairo_move_to(cr, e.value.x, e.value.y);
          } else if constexpr (std::is_same_v<E, vesk_ui::PathEl::LineTo>) {
            cairo_line_to(cr, e.value.x, e.value.y);
          } else if constexpr (std::is_same_v<E, vesk_ui::PathEl::QuadTo>) {
            // cairo has no quadratic curve. The equal cubic has its controls two thirds of the way
            // from either end to the quadratic's control: from (0, 0) by (3, 3) to (6, 0) they are
            // (2, 2) and (4, 2).
            double x0, y0;
            cairo_get_current_point(cr, &x0, &y0);
            cairo_curve_to(cr, x0 + 2.0 / 3.0 * (e.control.x - x0), y0 + 2.0 / 3.0 * (e.control.y - y0),
                           e.to.x + 2.0 / 3.0 * (e.control.x - e.to.x), e.to.y + 2.0 / 3.0 * (e.control.y - e.to.y),
                           e.to.x, e.to.y);
          } else if constexpr (std::is_same_v<E, vesk_ui::PathEl::CubicTo>) {
            cairo_curve_to(cr, e.control1.x, e.control1.y, e.control2.x, e.control2.y, e.to.x, e.to.y);
          } else {
            cairo_close_path(cr);
          }
        },
        el.value);
  }
}

// Every stroke setting, the dash cleared when there is none, so a context reused across draws
// carries nothing over from the one before.
inline void cairo_set_stroke(cairo_t* cr, const vesk_ui::Stroke& s) {
  cairo_set_line_width(cr, s.width);
  cairo_set_line_join(cr, s.join == vesk_ui::LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                          : s.join == vesk_ui::LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                               : CAIRO_LINE_JOIN_MITER);
  cairo_set_line_cap(cr, s.cap == vesk_ui::LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                         : s.cap == vesk_ui::LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                             : CAIRO_LINE_CAP_BUTT);
  // cairo also limits miter length over line width, the ratio Pen::join tests, so the value passes
  // unchanged.
  cairo_set_miter_limit(cr, s.miter_limit);
  if (s.dash) {
    std::vector<double> intervals(s.dash->intervals.begin(), s.dash->intervals.end());
    cairo_set_dash(cr, intervals.data(), static_cast<int>(intervals.size()), s.dash->offset);
  } else {
    cairo_set_dash(cr, nullptr, 0, 0);
  }
}

inline CoverageImage cairo_coverage(const PathDraw& draw, int w, int h) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t* cr = cairo_create(surface);
  // Finer than cairo's default 0.1, so its own chords do not cut curved areas short.
  cairo_set_tolerance(cr, 0.01);
  const auto& t = draw.transform;
  cairo_matrix_t m;
  // The arguments go axis by axis: (1, 0) lands on x_axis + translation.
  cairo_matrix_init(&m, t.x_axis.x, t.x_axis.y, t.y_axis.x, t.y_axis.y, t.translation.x, t.translation.y);
  // Stays set through the stroke, so the pen is transformed along with the path.
  cairo_set_matrix(cr, &m);
  cairo_append_path(cr, draw.path);
  if (const auto* fill = std::get_if<PathStyle::Fill>(&draw.style.value)) {
    cairo_set_fill_rule(cr, fill->value == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
  } else {
    cairo_set_stroke(cr, std::get<PathStyle::Stroke>(draw.style.value).value);
    cairo_stroke(cr);
  }
  // Pending drawing must reach the memory before it is read directly.
  cairo_surface_flush(surface);
  CoverageImage out{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h)};
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // cairo pads rows for alignment, such as 12 bytes for w = 10, so rows are copied one at a time.
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < h; ++y) std::copy(data + y * stride, data + y * stride + w, out.values.begin() + y * w);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return out;
}

// Takes the draw by value because it replaces the paint: with opaque white over zeros, the alpha
// byte is the coverage.
inline CoverageImage our_coverage(PathDraw draw, int w, int h) {
  draw.paint = {PathPaint::Solid{{1, 1, 1, 1}}};
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4, 0);
  rasterize_path({px, w, h}, draw, SceneBlend::SourceOver, nullptr, std::nullopt);
  CoverageImage out{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h)};
  for (std::size_t i = 0; i < out.values.size(); ++i) out.values[i] = px[i * 4 + 3];
  return out;
}

struct Agreement {
  double total_ratio;  // |ours − cairo| / cairo over the whole image
  int max_pixel;       // the largest difference of one pixel
};

// The two measures complement each other: one pixel 40 too high and another 40 too low leave
// total_ratio at 0 but max_pixel at 40.
inline Agreement compare(const CoverageImage& ours, const CoverageImage& oracle) {
  int max_pixel = 0;
  for (std::size_t i = 0; i < ours.values.size(); ++i) {
    max_pixel = std::max(max_pixel, std::abs(int(ours.values[i]) - int(oracle.values[i])));
  }
  const double t = oracle.total();
  // With an empty oracle there is nothing to divide by; our raw total stands in, which is 0 only
  // if we drew nothing either.
  return {t > 0 ? std::fabs(ours.total() - t) / t : ours.total(), max_pixel};
}

}  // namespace vesk_vector::testing
