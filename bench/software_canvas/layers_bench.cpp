// The canvas's layer work at full frame: a crossfade of two nested lists of about 100 ops each and
// one layer blurred by 20, beside the floor of any layer composite, writing and reading the two
// layer buffers once (memset, memcpy). Counters: milliseconds per frame and nanoseconds per pixel.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/software_canvas/frame_scene.h"
#include "framework/paint/software/software_canvas.h"

namespace {

using bench_canvas::frame_ops;
using bench_canvas::per_frame_counters;
using vesk_ui::PaintOp;

vesk_paint::software::SoftwareCanvas frame_canvas(benchmark::State& state) {
  return vesk_paint::software::SoftwareCanvas::make(static_cast<std::uint32_t>(state.range(0)),
                                                    static_cast<std::uint32_t>(state.range(1)));
}

// Draws one prepared op list per iteration on a white frame. The canvas and list are made before
// timing, so the result covers the clear and `draw_ops`, including whatever layer work the list
// calls for.
void run_frames(benchmark::State& state, const std::vector<PaintOp>& ops) {
  vesk_paint::software::SoftwareCanvas canvas = frame_canvas(state);
  for (auto _ : state) {
    std::memset(canvas.pixels.data(), 0xff, canvas.pixels.size());
    canvas.draw_ops(ops);
    benchmark::DoNotOptimize(canvas.pixels.data());
  }
  per_frame_counters(state, canvas.width, canvas.height);
}

void BM_Crossfade(benchmark::State& state) {
  const float w = static_cast<float>(state.range(0)), h = static_cast<float>(state.range(1));
  vesk_ui::TransitionOp t;
  // 25 cards give 4 * 25 + 1 = 101 ops, the last being a backdrop blur that each nested list
  // therefore carries too.
  t.outgoing = frame_ops(w / 1280.0f, 25);
  t.incoming = frame_ops(w / 1280.0f, 25);
  // The shift keeps the two lists from coinciding. It is a fixed 40 by 20 at both frame sizes,
  // unlike the card layout, which scales.
  for (PaintOp& op : t.incoming) op = op.translated(40.0f, 20.0f);
  t.mode = {vesk_ui::TransitionMode::Crossfade{}};
  // Progress is held between the two ends, so every iteration draws the same mixed state.
  t.w = w, t.h = h, t.progress = 0.4f;
  run_frames(state, {PaintOp::transition(std::move(t))});
}

void BM_BlurLayer(benchmark::State& state) {
  const float w = static_cast<float>(state.range(0)), h = static_cast<float>(state.range(1));
  // This push and the EffectPop at the end must stay paired, with the blurred content between
  // them.
  std::vector<PaintOp> ops{PaintOp::effect_push(vesk_ui::EffectGroup::blur(0, 0, w, h, 20))};
  // The ops can be moved because the list is a temporary, which the loop keeps alive until it
  // ends.
  for (PaintOp& op : frame_ops(w / 1280.0f, 25)) ops.push_back(std::move(op));
  ops.push_back(PaintOp::FillRect{0, 0, w, h, 0, {0.3f, 0.4f, 0.5f, 0.2f}});  // the layer is dirty everywhere
  ops.push_back(PaintOp::EffectPop{});
  run_frames(state, ops);
}

void BM_LayerBuffersMemsetMemcpy(benchmark::State& state) {
  const auto w = static_cast<std::uint32_t>(state.range(0)), h = static_cast<std::uint32_t>(state.range(1));
  const std::size_t bytes = std::size_t{w} * h * 4;
  std::vector<std::uint8_t> target(bytes, 0xff), first(bytes), second(bytes);
  for (auto _ : state) {
    // Two clears and two copies touch the full buffer size four times over: at 1280 by 800 a
    // buffer is 4,096,000 bytes, so 16,384,000 bytes are written per iteration. The second copy
    // overwrites the first, as no blending is done here.
    std::memset(first.data(), 0, bytes);
    std::memset(second.data(), 0, bytes);
    std::memcpy(target.data(), first.data(), bytes);
    std::memcpy(target.data(), second.data(), bytes);
    benchmark::DoNotOptimize(target.data());
  }
  per_frame_counters(state, w, h);
}

}  // namespace

// The three benchmarks share these sizes so that their per-frame and per-pixel counters can be
// read against each other.
BENCHMARK(BM_Crossfade)->Args({1280, 800})->Args({2560, 1600})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurLayer)->Args({1280, 800})->Args({2560, 1600})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerBuffersMemsetMemcpy)->Args({1280, 800})->Args({2560, 1600})->Unit(benchmark::kMillisecond);
