// The canvas's per-shape paths, each beside cairo drawing the same thing into an ARGB32 surface:
// a full-frame linear gradient, 10,000 translucent rounded rectangles, 1,000 anti-aliased cubic
// paths, strokes (miter and butt, round joins and caps, dashes), one path covering the frame and a
// bilinear image scale. Every
// iteration draws with ours and then with cairo, timed apart, so both see the same machine load;
// the counters are milliseconds per frame for each and their ratio.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>

#include "bench/software_canvas/cairo_rounded_rect.h"
#include "framework/paint/software/software_canvas.h"
#include "framework/vector/path_builder.h"
#include "framework/vector/tests/cairo_oracle.h"

namespace {

using bench_canvas::cairo_rounded_rect;
using vesk_ui::PaintOp;
using Clock = std::chrono::steady_clock;

// Owns a cairo surface and the context drawing on it. Copying is disabled because a second owner
// would release the same two handles again. The member order matters: the context is created from
// the surface, so the surface has to be initialised first.
struct CairoFrame {
  cairo_surface_t* surface;
  cairo_t* cr;
  CairoFrame(int w, int h)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cr(cairo_create(surface)) {}
  ~CairoFrame() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  CairoFrame(const CairoFrame&) = delete;
  CairoFrame& operator=(const CairoFrame&) = delete;
};

// Runs ours and the reference once per iteration and reports both times and their ratio.
void side_by_side(benchmark::State& state, const std::function<void()>& ours, const std::function<void()>& reference) {
  double ours_s = 0.0, reference_s = 0.0;
  for (auto _ : state) {
    // The middle reading ends one measurement and starts the next, so nothing between the two
    // calls goes uncounted. The benchmark's own time column covers both calls together; the
    // counters are what separate them.
    const auto t0 = Clock::now();
    ours();
    const auto t1 = Clock::now();
    reference();
    const auto t2 = Clock::now();
    ours_s += std::chrono::duration<double>(t1 - t0).count();
    reference_s += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = ours_s / n * 1e3;
  state.counters["reference_ms"] = reference_s / n * 1e3;
  // Above 1 the canvas was slower than the reference: 6 ms against 4 ms gives 1.5. With no
  // measured reference time the ratio is reported as 0 instead of dividing by zero.
  state.counters["ours_over_reference"] = reference_s > 0.0 ? ours_s / reference_s : 0.0;
}

// Filling every byte with 0xff sets all channels to full, alpha included, so the frame is opaque
// white.
void clear_white(vesk_paint::software::SoftwareCanvas& canvas) {
  std::memset(canvas.pixels.data(), 0xff, canvas.pixels.size());
}

void cairo_clear_white(cairo_t* cr) {
  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  cairo_paint(cr);
}

// The usual pairing: the canvas cleared to white and given `ops`, beside cairo cleared to white
// on an identity matrix and given `reference_draw`.
void canvas_beside_cairo(benchmark::State& state, vesk_paint::software::SoftwareCanvas& canvas,
                         const std::vector<PaintOp>& ops, CairoFrame& cairo,
                         const std::function<void(cairo_t*)>& reference_draw) {
  side_by_side(
      state,
      [&] {
        clear_white(canvas);
        canvas.draw_ops(ops);
        benchmark::DoNotOptimize(canvas.pixels.data());
      },
      [&] {
        cairo_t* cr = cairo.cr;
        // The context lives across iterations, so a scale left by `reference_draw` would build up:
        // the image benchmark's 1.5625 would be about 2.44 on the second frame.
        cairo_identity_matrix(cr);
        cairo_clear_white(cr);
        reference_draw(cr);
        // The flush makes cairo finish pending work before the clock is read.
        cairo_surface_flush(cairo.surface);
      });
}

// Calls `side_by_side` directly and clears neither frame: the gradient is opaque and covers all of
// it, so nothing from the previous iteration shows through.
void BM_LinearGradient3Stops(benchmark::State& state) {
  constexpr int w = 1920, h = 1080;
  auto canvas = vesk_paint::software::SoftwareCanvas::make(w, h);
  const std::vector<PaintOp> ops{PaintOp::GradientRect{
      0, 0, w, h, 0, 0, 0, w, h, 0, {{0, {0.9f, 0.2f, 0.1f, 1}}, {0.4f, {0.2f, 0.8f, 0.3f, 1}}, {1, {0.1f, 0.2f, 0.9f, 1}}}}};
  CairoFrame cairo(w, h);
  // The axis runs from corner to corner, and the stops repeat the position and colour values of
  // the op above; the two lists must be changed together for the comparison to hold.
  cairo_pattern_t* ramp = cairo_pattern_create_linear(0, 0, w, h);
  cairo_pattern_add_color_stop_rgba(ramp, 0, 0.9, 0.2, 0.1, 1);
  cairo_pattern_add_color_stop_rgba(ramp, 0.4, 0.2, 0.8, 0.3, 1);
  cairo_pattern_add_color_stop_rgba(ramp, 1, 0.1, 0.2, 0.9, 1);
  side_by_side(
      state,
      [&] {
        canvas.draw_ops(ops);
        benchmark::DoNotOptimize(canvas.pixels.data());
      },
      [&] {
        cairo_set_source(cairo.cr, ramp);
        cairo_rectangle(cairo.cr, 0, 0, w, h);
        cairo_fill(cairo.cr);
        cairo_surface_flush(cairo.surface);
      });
  // This drops the reference held here. The context may still hold its own as the current source,
  // which goes when `cairo` is destroyed.
  cairo_pattern_destroy(ramp);
}

// One rectangle in a neutral form, from which both the op list and the cairo calls are made, so
// the two draw identical input.
struct RoundRectSpec {
  float x, y, w, h, radius;
  vesk_math::Srgba colour;
};

std::vector<RoundRectSpec> round_rects(int count, float frame_w, float frame_h) {
  std::vector<RoundRectSpec> out;
  // The fixed seed makes every run draw the same rectangles, so results from separate runs stay
  // comparable.
  std::uint32_t seed = 12345;
  const auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    // The upper 24 bits fit a float exactly, so the quotient is at least 0 and always below 1.
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < count; ++i) {
    // Widths run from 8 to 80 and heights from 8 to 56. Scaling the position by the frame size
    // less the rectangle's keeps each one within the frame.
    const float w = 8 + next() * 72, h = 8 + next() * 48;
    // A braced list is evaluated left to right, so the order of these draws is fixed. Radii reach
    // almost 12, more than half of a small side; for cairo the helper clamps them, so an 8 by 8
    // rectangle gets at most 4.
    out.push_back({next() * (frame_w - w), next() * (frame_h - h), w, h, 2 + next() * 10,
                   {next(), next(), next(), 0.5f + 0.5f * next()}});
  }
  return out;
}

void BM_RoundedRects10k(benchmark::State& state) {
  constexpr int w = 1280, h = 800;
  const auto rects = round_rects(10000, w, h);
  std::vector<PaintOp> ops;
  for (const auto& r : rects) ops.push_back(PaintOp::FillRect{r.x, r.y, r.w, r.h, r.radius, r.colour});
  auto canvas = vesk_paint::software::SoftwareCanvas::make(w, h);
  CairoFrame cairo(w, h);
  canvas_beside_cairo(state, canvas, ops, cairo, [&](cairo_t* cr) {
    for (const auto& r : rects) {
      cairo_rounded_rect(cr, r.x, r.y, r.w, r.h, r.radius);
      cairo_set_source_rgba(cr, r.colour.r, r.colour.g, r.colour.b, r.colour.a);
      cairo_fill(cr);
    }
  });
}

// Paths drawn through the canvas's Path op beside the same draws given to cairo.
void paths_side_by_side(benchmark::State& state, const std::vector<vesk_ui::PathDraw>& draws, int w, int h) {
  std::vector<PaintOp> ops;
  for (const auto& d : draws) ops.push_back(PaintOp::Path{d});
  auto canvas = vesk_paint::software::SoftwareCanvas::make(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
  CairoFrame cairo(w, h);
  canvas_beside_cairo(state, canvas, ops, cairo, [&](cairo_t* cr) {
    for (const auto& d : draws) {
      vesk_vector::testing::cairo_append_path(cr, d.path);
      // `std::get` throws on any other kind of paint, so the draws passed in must be solid, as
      // those from `solid_draw` are.
      const auto& c = std::get<vesk_ui::PathPaint::Solid>(d.paint.value).value;
      cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
      if (const auto* stroke = std::get_if<vesk_ui::PathStyle::Stroke>(&d.style.value)) {
        vesk_vector::testing::cairo_set_stroke(cr, stroke->value);
        cairo_stroke(cr);
      } else {
        // No fill rule is set on the context here; cairo's default is winding, which matches the
        // NonZero fills used by the callers. An even-odd draw would need the rule set first.
        cairo_fill(cr);
      }
    }
  });
}

vesk_ui::PathDraw solid_draw(vesk_ui::VectorPath path, vesk_ui::PathStyle style, vesk_math::Srgba colour) {
  return {std::move(path), std::move(style), {vesk_ui::PathPaint::Solid{colour}}, {}};
}

void BM_CubicPaths1000(benchmark::State& state) {
  std::vector<vesk_ui::PathDraw> draws;
  std::uint32_t seed = 777;
  const auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < 1000; ++i) {
    // Each shape is 20 to 60 units in size. The origin limits keep the far control points inside
    // the 1280 by 800 frame: at most 1200 + 1.2 * 60 = 1272 across and 720 + 1.3 * 60 = 798 down.
    const float x = next() * 1200, y = next() * 720, s = 20 + next() * 40;
    vesk_vector::PathBuilder b;
    b.move_to(x, y);
    b.cubic_to(x + s, y - s * 0.3f, x + s * 1.2f, y + s * 0.4f, x + s, y + s);
    b.cubic_to(x + s * 0.6f, y + s * 1.3f, x - s * 0.2f, y + s * 0.8f, x, y + s * 0.5f);
    // The second curve ends at half the shape's height, so closing adds the straight edge back to
    // the start.
    b.close();
    draws.push_back(solid_draw(b.finish(), {vesk_ui::PathStyle::Fill{vesk_ui::FillRule::NonZero}},
                               {next(), next(), next(), 0.6f + 0.4f * next()}));
  }
  paths_side_by_side(state, draws, 1280, 800);
}

// Builds an open line of 12 segments from x = 40 to x = 1120, with odd points 120 lower. Staying
// open gives it two ends for the caps to show on.
vesk_ui::VectorPath zigzag(float y0) {
  vesk_vector::PathBuilder b;
  b.move_to(40, y0);
  for (int i = 1; i <= 12; ++i) b.line_to(40.0f + 90.0f * static_cast<float>(i), y0 + (i % 2 ? 120.0f : 0.0f));
  return b.finish();
}

std::vector<vesk_ui::PathDraw> stroke_draws(vesk_ui::LineJoin join, vesk_ui::LineCap cap, std::optional<vesk_ui::Dash> dash) {
  std::vector<vesk_ui::PathDraw> draws;
  for (int i = 0; i < 3; ++i) {
    vesk_ui::Stroke s;
    // Each zigzag segment spans 90 by 120, a length of 150, which makes a miter ratio of 1 / 0.6,
    // about 1.67. That is below the limit of 4, so miter joins keep their points instead of
    // falling back to bevels.
    s.width = 14, s.join = join, s.miter_limit = 4, s.cap = cap, s.dash = dash;
    // The lines start at 60, 280 and 500, and the lowest points reach 620, leaving room for the
    // 14-wide stroke in the frame.
    draws.push_back(solid_draw(zigzag(60.0f + 220.0f * static_cast<float>(i)), {vesk_ui::PathStyle::Stroke{s}},
                               {0.2f, 0.3f + 0.2f * static_cast<float>(i), 0.7f, 1}));
  }
  return draws;
}

void BM_StrokesMiterButt(benchmark::State& state) {
  paths_side_by_side(state, stroke_draws(vesk_ui::LineJoin::Miter, vesk_ui::LineCap::Butt, std::nullopt), 1280, 800);
}
void BM_StrokesRoundJoinsCaps(benchmark::State& state) {
  paths_side_by_side(state, stroke_draws(vesk_ui::LineJoin::Round, vesk_ui::LineCap::Round, std::nullopt), 1280, 800);
}
void BM_StrokesDashed(benchmark::State& state) {
  paths_side_by_side(state,
                     stroke_draws(vesk_ui::LineJoin::Bevel, vesk_ui::LineCap::Square, vesk_ui::Dash{{24, 12}, 0}),
                     1280, 800);
}

// A wavy translucent blob reaching every edge of the frame: one path whose inside is long runs.
void BM_PathCoveringFrame(benchmark::State& state) {
  vesk_vector::PathBuilder b;
  b.move_to(0, 0);
  // The control points lie on both sides of the frame's edge, so each side of the blob curves
  // partly inside the frame and partly beyond it, where it has to be clipped.
  b.cubic_to(400, 60, 880, -40, 1280, 0);
  b.cubic_to(1220, 300, 1340, 500, 1280, 800);
  b.cubic_to(880, 740, 400, 860, 0, 800);
  b.cubic_to(60, 500, -60, 300, 0, 0);
  b.close();
  const vesk_ui::PathStyle fill{vesk_ui::PathStyle::Fill{vesk_ui::FillRule::NonZero}};
  paths_side_by_side(state, {solid_draw(b.finish(), fill, {0.2f, 0.4f, 0.6f, 0.8f})}, 1280, 800);
}

void BM_ImageBilinear400(benchmark::State& state) {
  constexpr int source = 256, dest = 400;
  vesk_paint::software::CanvasImage image{std::vector<std::uint8_t>(std::size_t{source} * source * 4), source, source};
  for (int y = 0; y < source; ++y) {
    for (int x = 0; x < source; ++x) {
      std::uint8_t* p = image.pixels.data() + (std::size_t{static_cast<std::size_t>(y)} * source + x) * 4;
      // The pattern varies along both axes, so neighbouring pixels differ and interpolation has
      // real work to do.
      p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(y), p[2] = static_cast<std::uint8_t>(x ^ y);
      p[3] = 255;
    }
  }
  auto canvas = vesk_paint::software::SoftwareCanvas::make(dest, dest);
  // The key has to match `op.src` below, which names the image to draw.
  canvas.images["photo"] = image;
  PaintOp::ImageRect op;
  op.x = 0, op.y = 0, op.w = dest, op.h = dest, op.sw = source, op.sh = source, op.opacity = 1, op.scale_x = 1;
  op.src = "photo", op.tint = {1, 1, 1, 1};
  const std::vector<PaintOp> ops{op};

  CairoFrame cairo(dest, dest);
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, source, source);
  // cairo requires a flush before its pixels are touched directly, and a mark-dirty call after the
  // writes below.
  cairo_surface_flush(picture);
  unsigned char* data = cairo_image_surface_get_data(picture);
  const int stride = cairo_image_surface_get_stride(picture);
  for (int y = 0; y < source; ++y) {
    for (int x = 0; x < source; ++x) {
      const std::uint8_t* p = image.pixels.data() + (std::size_t{static_cast<std::size_t>(y)} * source + x) * 4;
      // Cairo's ARGB32 is a native-endian 32-bit word with premultiplied colour. Alpha is 255
      // throughout, so premultiplying changes nothing and reordering the channels is enough: x =
      // 3, y = 5 holds 3, 5, 6 and becomes 0xff030506.
      const std::uint32_t argb = 0xff000000u | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
      // Rows are found by the surface's stride, which cairo chooses and which may exceed the width
      // in bytes.
      std::memcpy(data + y * stride + x * 4, &argb, 4);
    }
  }
  cairo_surface_mark_dirty(picture);
  canvas_beside_cairo(state, canvas, ops, cairo, [&](cairo_t* cr) {
    cairo_scale(cr, static_cast<double>(dest) / source, static_cast<double>(dest) / source);
    cairo_set_source_surface(cr, picture, 0, 0);
    // The filter belongs to the source pattern, and setting the source surface creates a new one,
    // so it must be set after that call in every frame.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
  });
  cairo_surface_destroy(picture);
}

}  // namespace

// These are registered without size arguments because each benchmark fixes its own frame size.
BENCHMARK(BM_LinearGradient3Stops)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundedRects10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CubicPaths1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokesMiterButt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokesRoundJoinsCaps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrokesDashed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PathCoveringFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageBilinear400)->Unit(benchmark::kMillisecond);
