// prepare_vector_layer of the 47 built-in icons at 24 px, cold and warm, beside tessellate_fill
// of the same device outlines: the cost the cache saves, and what the prepare adds beyond it.
#include <benchmark/benchmark.h>

#include "bench/gpu_render/bench_context.h"
#include "framework/gpu/request.h"
#include "framework/gpu_render/vector_layer.h"
#include "framework/paint/icon_layers.h"
#include "framework/ui/style/icon_registry.h"
#include "framework/vector/rasterize.h"
#include "framework/vector/tessellate.h"

namespace {

using namespace vesk_vector;

// The icons in an 8-column grid, moved by `shift` pixels.
VectorItems icon_items(float shift) {
  const auto registry = vesk_ui::build_builtin_icons();
  VectorItems items;
  std::size_t i = 0;
  for (const std::string_view name : vesk_ui::builtin_icon_names()) {
    const auto def = registry.lookup(name);
    // Icon 9 lands in column 1, row 1: x = 24 + shift, y = 24. The shift moves x alone.
    const float x = static_cast<float>(i % 8) * 24.0f + shift, y = static_cast<float>(i / 8) * 24.0f;
    // Counted before the checks below, so an icon that is skipped leaves its cell empty and the
    // others keep their places.
    ++i;
    if (!def) continue;
    const auto layers = vesk_paint::build_icon_layers({0.1f, 0.2f, 0.3f, 1.0f}, def->paths, def->view_box, x, y, 24);
    if (!layers) continue;
    for (const auto& draw : *layers) push_draw_item(items, draw);
  }
  return items;
}

// Keeps the layer with the pipelines it was created from, as each prepare call needs both.
struct Layer {
  vesk_render::VectorPipelines pipelines;
  vesk_render::VectorLayer layer;
};

// Does all the GPU setup before the timed loop. On failure it has already marked the benchmark as
// skipped, so a caller only has to return.
std::optional<Layer> make_layer(benchmark::State& state) {
  const auto& context = vesk_render_bench::bench_context();
  if (!context) {
    state.SkipWithError(context.error().c_str());
    return std::nullopt;
  }
  auto pipelines = vesk_gpu::block_on(vesk_render::build_vector_pipelines(
      **context, vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba8_unorm}));
  if (!pipelines) {
    state.SkipWithError("vector pipelines");
    return std::nullopt;
  }
  // The size fits the unshifted grid: 8 columns of 24 make 192, and 47 icons fill 6 rows, which
  // make 144.
  auto layer = vesk_render::vector_layer_resources(**context, *pipelines, 192, 144);
  if (!layer) {
    state.SkipWithError("vector layer");
    return std::nullopt;
  }
  return Layer{std::move(*pipelines), std::move(*layer)};
}

void BM_PrepareIconsCold(benchmark::State& state) {
  auto made = make_layer(state);
  if (!made) return;
  const auto items = icon_items(0);
  for (auto _ : state) {
    // Only the cache is replaced; the pipelines and the rest of the layer stay. This runs on the
    // clock, so dropping the old entries is part of the cold figure.
    made->layer.cache = {};
    auto stats = vesk_render::prepare_vector_layer(made->layer, **vesk_render_bench::bench_context(), made->pipelines,
                                                   items);
    benchmark::DoNotOptimize(stats);
  }
}
BENCHMARK(BM_PrepareIconsCold)->Unit(benchmark::kMicrosecond);

void BM_PrepareIconsWarmMoved(benchmark::State& state) {
  auto made = make_layer(state);
  if (!made) return;
  // The two frames hold the same icons 3 pixels apart and take turns, so each prepare sees
  // positions that differ from the one before while the shapes stay the same. The first iteration
  // still meets the new layer's cache and is timed with the others.
  const VectorItems frames[] = {icon_items(0), icon_items(3)};
  std::size_t n = 0;
  for (auto _ : state) {
    auto stats = vesk_render::prepare_vector_layer(made->layer, **vesk_render_bench::bench_context(), made->pipelines,
                                                   frames[n++ % 2]);
    // Overwritten on each iteration, so the counter shows the bytes of the last successful
    // prepare, not a sum.
    if (stats) state.counters["upload_bytes"] = static_cast<double>(stats->bytes);
    benchmark::DoNotOptimize(stats);
  }
}
BENCHMARK(BM_PrepareIconsWarmMoved)->Unit(benchmark::kMicrosecond);

// The reference: tessellate_fill of the same outlines, nothing else.
void BM_TessellateIconOutlines(benchmark::State& state) {
  // The outlines are computed ahead of the loop, so flattening and stroking are not in the
  // measured time.
  std::vector<std::pair<vesk_ui::VectorPath, FillRule>> outlines;
  for (const auto& item : icon_items(0)) {
    const auto& draw = std::get<VectorItem::Draw>(item.value).draw;
    const auto outline = device_outline(draw.path, draw.style, draw.transform, kTessellationTolerance);
    if (!outline) continue;
    const auto* fill = std::get_if<PathStyle::Fill>(&draw.style.value);
    // A stroke has no fill rule of its own. NonZero keeps areas filled where a stroke's outline
    // overlaps itself, which an even-odd rule could turn into holes.
    outlines.emplace_back(*outline, fill ? fill->value : FillRule::NonZero);
  }
  for (auto _ : state) {
    for (const auto& [outline, rule] : outlines) {
      auto mesh = tessellate_fill(outline, rule);
      benchmark::DoNotOptimize(mesh);
    }
  }
}
BENCHMARK(BM_TessellateIconOutlines)->Unit(benchmark::kMicrosecond);

}  // namespace
