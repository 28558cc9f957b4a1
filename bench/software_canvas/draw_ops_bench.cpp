// draw_ops of about 400 shape ops against cairo drawing the same shapes (anti-aliased, so cairo
// does somewhat more per edge pixel) and against a memset of the frame, the floor of any painter.
// Counters: milliseconds per frame and nanoseconds per pixel.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstring>

#include "bench/software_canvas/cairo_rounded_rect.h"
#include "bench/software_canvas/frame_scene.h"
#include "framework/paint/software/software_canvas.h"

namespace {

using bench_canvas::cairo_rounded_rect;
using bench_canvas::frame_ops;
using bench_canvas::per_frame_counters;
using vesk_ui::PaintOp;

void BM_DrawOps(benchmark::State& state) {
  const auto w = static_cast<std::uint32_t>(state.range(0)), h = static_cast<std::uint32_t>(state.range(1));
  // The scene is laid out for a width of 1280, so the scale is 1 for the small frame and 2 for the
  // large one.
  const std::vector<PaintOp> ops = frame_ops(static_cast<float>(w) / 1280.0f);
  vesk_paint::software::SoftwareCanvas canvas = vesk_paint::software::SoftwareCanvas::make(w, h);
  for (auto _ : state) {
    // The clear is timed along with the ops, as the white paint is in the cairo run; BM_Memset
    // measures that share alone.
    std::memset(canvas.pixels.data(), 0xff, canvas.pixels.size());
    canvas.draw_ops(ops);
    benchmark::DoNotOptimize(canvas.pixels.data());
  }
  per_frame_counters(state, w, h);
}

void BM_Cairo(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const double s = w / 1280.0;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  for (auto _ : state) {
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_paint(cr);
    // The grid repeats the arithmetic of `frame_ops`, so a layout change there has to be made here
    // too. At scale 1, card 37 sits in column 7 and row 3: x = 7 * 124 + 10 = 878, y = 3 * 78 + 8
    // = 242. `i / 10` must stay an integer division to give the row.
    for (int i = 0; i < 100; ++i) {
      const double x = (i % 10) * 124.0 * s + 10.0 * s, y = (i / 10) * 78.0 * s + 8.0 * s;
      const double cw = 110.0 * s, ch = 64.0 * s;
      // cairo has no blurred shadow; a flat offset shape stands in for it.
      cairo_rounded_rect(cr, x, y + 2 * s, cw, ch, 8 * s);
      cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
      cairo_fill(cr);
      cairo_rounded_rect(cr, x, y, cw, ch, 8 * s);
      cairo_set_source_rgba(cr, 0.2 + 0.006 * i, 0.5, 0.7, i % 3 ? 1.0 : 0.85);
      // Preserving the path lets the border stroke below reuse the outline; a plain fill would
      // clear it and leave nothing to stroke.
      cairo_fill_preserve(cr);
      cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
      cairo_set_line_width(cr, s);
      cairo_stroke(cr);
      // The border stroke has cleared the path, so the divider starts afresh, and it keeps the
      // line width of `s` set for the border.
      cairo_move_to(cr, x + 8 * s, y + 40 * s);
      cairo_line_to(cr, x + cw - 8 * s, y + 40 * s);
      cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
      cairo_stroke(cr);
    }
    // Flushing completes any pending drawing before the pixels are read, and keeps that work
    // inside the timing.
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  per_frame_counters(state, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
}

void BM_Memset(benchmark::State& state) {
  const auto w = static_cast<std::uint32_t>(state.range(0)), h = static_cast<std::uint32_t>(state.range(1));
  // Widening `w` first makes the whole product a `size_t` calculation.
  std::vector<std::uint8_t> frame(std::size_t{w} * h * 4);
  for (auto _ : state) {
    std::memset(frame.data(), 0xff, frame.size());
    benchmark::DoNotOptimize(frame.data());
  }
  per_frame_counters(state, w, h);
}

}  // namespace

// Both sizes have the ratio 16:10, so a scale taken from the width alone also fits the height.
BENCHMARK(BM_DrawOps)->Args({1280, 800})->Args({2560, 1600})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cairo)->Args({1280, 800})->Args({2560, 1600})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memset)->Args({1280, 800})->Args({2560, 1600})->Unit(benchmark::kMillisecond);
