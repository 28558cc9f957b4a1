// Our scan converter and stroker against cairo on the same draws. Each iteration draws every
// path once; the counters give the time per path.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <numbers>

#include "framework/paint/icon_layers.h"
#include "framework/ui/style/icon_registry.h"
#include "framework/vector/path_builder.h"
#include "framework/vector/rasterize.h"
#include "framework/vector/tests/cairo_oracle.h"

namespace {

using namespace vesk_vector;

// Flattens the layers of all icons into one list. Each icon is placed at 0, 0 and sized 24, so
// they are drawn over one another in the same small target.
std::vector<PathDraw> icon_layers() {
  const vesk_ui::IconRegistry registry = vesk_ui::build_builtin_icons();
  std::vector<PathDraw> out;
  for (const std::string_view name : vesk_ui::builtin_icon_names()) {
    const auto def = registry.lookup(name);
    const auto layers = vesk_paint::build_icon_layers({0.1f, 0.2f, 0.3f, 1.0f}, def->paths, def->view_box, 0, 0, 24);
    out.insert(out.end(), layers->begin(), layers->end());
  }
  return out;
}

// A wavy blob reaching every edge of the target.
std::vector<PathDraw> full_target() {
  PathBuilder b;
  b.move_to(0, 0);
  // The ends of the curves are the target's corners, but the control points lie partly outside it,
  // so the edges cross the border. On this top edge, t = 0.75 gives y = 8.4 - 16.9, about 8 pixels
  // above the target.
  b.cubic_to(400, 60, 880, -40, 1280, 0);
  b.cubic_to(1220, 300, 1340, 500, 1280, 800);
  b.cubic_to(880, 740, 400, 860, 0, 800);
  b.cubic_to(60, 500, -60, 300, 0, 0);
  b.close();
  return {{b.finish(), {PathStyle::Fill{FillRule::NonZero}}, {PathPaint::Solid{{0.2f, 0.4f, 0.6f, 0.8f}}}, {}}};
}

void ours(benchmark::State& state, const std::vector<PathDraw>& draws, int w, int h) {
  // Widening w first keeps the product out of int. The pixels are not cleared between iterations,
  // so later draws blend over earlier results; the cairo side does the same.
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4, 0);
  for (auto _ : state) {
    for (const auto& d : draws) rasterize_path({px, w, h}, d, SceneBlend::SourceOver, nullptr, std::nullopt);
    benchmark::DoNotOptimize(px.data());
  }
  // The rate is paths per second, and kInvert turns it into seconds per path: 500 paths in 1 ms
  // are 500,000 per second, shown as 2 us.
  state.counters["per_path"] = benchmark::Counter(static_cast<double>(state.iterations() * draws.size()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void with_cairo(benchmark::State& state, const std::vector<PathDraw>& draws, int w, int h) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  for (auto _ : state) {
    for (const auto& d : draws) {
      const auto& t = d.transform;
      cairo_matrix_t m;
      // cairo takes the matrix by columns, x axis first. Setting it replaces the previous draw's
      // matrix, and it must be in place before the path is appended, because cairo transforms
      // points as they are added.
      cairo_matrix_init(&m, t.x_axis.x, t.x_axis.y, t.y_axis.x, t.y_axis.y, t.translation.x, t.translation.y);
      cairo_set_matrix(cr, &m);
      testing::cairo_append_path(cr, d.path);
      const auto& c = std::get<PathPaint::Solid>(d.paint.value).value;
      cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
      // The stroke width is in the path's units, since the matrix is still set. Both cairo_stroke
      // and cairo_fill clear the current path, so the next draw starts empty. The fill uses
      // cairo's default winding rule, which corresponds to NonZero.
      if (const auto* s = std::get_if<PathStyle::Stroke>(&d.style.value)) {
        cairo_set_line_width(cr, s->value.width);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
      } else {
        cairo_fill(cr);
      }
    }
    // cairo requires a flush before the surface's memory is read directly.
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  state.counters["per_path"] = benchmark::Counter(static_cast<double>(state.iterations() * draws.size()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

void BM_Icons24_Ours(benchmark::State& state) {
  // Static, because the library may call a benchmark function several times to choose its
  // iteration count; the icons are built only on the first call.
  static const auto draws = icon_layers();
  ours(state, draws, 24, 24);
}
void BM_Icons24_Cairo(benchmark::State& state) {
  static const auto draws = icon_layers();
  with_cairo(state, draws, 24, 24);
}
void BM_FullTarget_Ours(benchmark::State& state) {
  static const auto draws = full_target();
  ours(state, draws, 1280, 800);
}
void BM_FullTarget_Cairo(benchmark::State& state) {
  static const auto draws = full_target();
  with_cairo(state, draws, 1280, 800);
}

BENCHMARK(BM_Icons24_Ours);
BENCHMARK(BM_Icons24_Cairo);
BENCHMARK(BM_FullTarget_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullTarget_Cairo)->Unit(benchmark::kMillisecond);

}  // namespace
