// ui_damage_diff of a retained 960 x 720 surface showing 10,000 mixed ops on lavapipe: a frame
// whose list is unchanged, and a frame with one op's colour changed (diffed, the damage encoded,
// recorded and submitted; the wait for the GPU is left out of the time). Beside them the floor:
// one ops_equal pass over two equal copies of the list, what an unchanged frame cannot avoid.
// Same run; µs per frame.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/gpu_render/bench_context.h"
#include "bench/gpu_render/ui_bench_gpu.h"
#include "framework/gpu_render/ui_damage_diff.h"
#include "framework/gpu_render/ui_surfaces.h"

namespace {

using namespace vesk_render;
using vesk_ui::PaintOp;

constexpr std::uint32_t damage_width = 960;
constexpr std::uint32_t damage_height = 720;
constexpr std::size_t damage_op_count = 10'000;
constexpr std::size_t changed_op = damage_op_count / 2;

const std::vector<PaintOp>& damage_ops() {
  static const std::vector<PaintOp> ops = [] {
    std::vector<PaintOp> list;
    list.push_back(PaintOp::FillRect{0, 0, 960, 720, 0, {0.95f, 0.95f, 0.97f, 1}});
    for (std::size_t i = 0; list.size() < damage_op_count; ++i) {
      const float x = static_cast<float>(i % 97) * 9.5f, y = static_cast<float>(i % 71) * 9.8f;
      const vesk_math::Srgba colour{static_cast<float>(i % 10) * 0.1f, 0.4f, 0.6f, 0.9f};
      switch (i % 4) {
        case 0: list.push_back(PaintOp::FillRect{x, y, 40, 16, 4, colour}); break;
        case 1: list.push_back(PaintOp::StrokeRect{x, y, 40, 16, 4, 1, colour}); break;
        case 2: list.push_back(PaintOp::Line{x, y, x + 30, y + 6, 1, colour, {}}); break;
        default: list.push_back(PaintOp::FillRect{x + 4, y + 4, 8, 8, 4, colour}); break;
      }
    }
    return list;
  }();
  return ops;
}

struct Surface {
  vesk_render_bench::UiGpu& gpu;
  RetainedSurfaces surfaces;
  bool root_changed = true;
  UiDamageStats damage;
  UiFrameStats stats;
  RetainedSurface surface;

  UiSurfaceRenderer renderer() {
    return {.frame = gpu.renderer(),
            .surfaces = surfaces,
            .root_changed = root_changed,
            .damage_stats = damage,
            .frame_stats = stats};
  }
  // False, with the benchmark skipped, when the frame could not be recorded.
  bool frame(benchmark::State& state, std::span<const PaintOp> ops) {
    UiSurfaceRenderer r = renderer();
    vesk_gpu::CommandEncoder encoder = gpu.context.device.create_command_encoder("bench-ui-damage");
    const auto drawn = ui_damage_diff(r, encoder, "", surface, {ops, {1, 1, 1, 1}, damage_width, damage_height, 1.0f});
    if (!drawn) {
      state.SkipWithError(to_string(drawn.error()).c_str());
      return false;
    }
    if (*drawn != UiDiffResult::unchanged) gpu.context.device.submit_one(encoder.finish("bench-ui-damage"));
    return true;
  }
};

// The shared GPU objects; none, with the benchmark skipped, when there is no GPU.
std::optional<vesk_render_bench::UiGpu> bench_gpu(benchmark::State& state) {
  const auto& made = vesk_render_bench::bench_context();
  if (!made) {
    state.SkipWithError(made.error().c_str());
    return std::nullopt;
  }
  return vesk_render_bench::make_ui_gpu(state, **made, damage_width, damage_height);
}

// The surface drawn once in full and waited for.
std::optional<Surface> drawn_surface(benchmark::State& state, vesk_render_bench::UiGpu& gpu) {
  std::optional<Surface> s;
  s.emplace(Surface{gpu, {}, true, {}, {}, new_retained_surface(gpu.context.device, gpu.context.limits.device)});
  if (!s->frame(state, damage_ops())) return std::nullopt;
  if (!vesk_render_bench::wait_for_gpu(state, gpu.context, s->surface.target->texture)) return std::nullopt;
  return s;
}

void BM_UiDamageDiffUnchanged(benchmark::State& state) {
  auto gpu = bench_gpu(state);
  if (!gpu) return;
  auto s = drawn_surface(state, *gpu);
  if (!s) return;
  for (auto _ : state) {
    if (!s->frame(state, damage_ops())) return;
  }
  state.counters["ops"] = static_cast<double>(damage_op_count);
}
BENCHMARK(BM_UiDamageDiffUnchanged)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_UiDamageDiffOneColour(benchmark::State& state) {
  auto gpu = bench_gpu(state);
  if (!gpu) return;
  auto s = drawn_surface(state, *gpu);
  if (!s) return;
  // Two lists that differ in one colour, drawn in turn, so every frame changes that op.
  std::vector<PaintOp> other = damage_ops();
  std::get<PaintOp::FillRect>(other[changed_op].value).color.r = 0.05f;
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    if (!s->frame(state, flip ? std::span<const PaintOp>(other) : std::span<const PaintOp>(damage_ops()))) return;
    state.PauseTiming();
    const bool waited = vesk_render_bench::wait_for_gpu(state, gpu->context, s->surface.target->texture);
    state.ResumeTiming();
    if (!waited) return;
  }
  state.counters["damage_area"] = static_cast<double>(s->damage.area);
}
BENCHMARK(BM_UiDamageDiffOneColour)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_UiDamageFloorOpsEqual(benchmark::State& state) {
  const std::vector<PaintOp>& ops = damage_ops();
  const std::vector<PaintOp> copy = ops;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::ranges::equal(ops, copy, vesk_ui::ops_equal));
  }
}
BENCHMARK(BM_UiDamageFloorOpsEqual)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
