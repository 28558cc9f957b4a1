// draw_op of 10,000 mixed shape operations (fills, strokes, dashed lines, gradients, shadows,
// radial fills) into a collecting emission, beside the floor: a memcpy of the same count of
// 116-byte instances. Both report seconds per operation.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "framework/gpu_render/ui_shape_encoding.h"

namespace {

using namespace vesk_render;
using vesk_ui::PaintOp;

// Feeds a prepared op list through draw_op into a sink that only appends the instances it is
// handed, so the time is that of the encoding plus a vector append. The op list is built once and
// shared by all iterations. The copy beside it moves as many instances between two buffers
// allocated beforehand, and both turn their time into a cost per operation in the same way.
constexpr std::size_t encoded_op_count = 10'000;

struct Collect final : UiEmission {
  // Both emit functions append here; regions, batch kinds and glyph keys are ignored, and vector
  // items are dropped.
  std::vector<UiInstance> instances;
  void emit_instance(const UiInstance& instance, bool, std::uint32_t,
                     std::optional<vesk_paint::software::GlyphKey>) override {
    instances.push_back(instance);
  }
  void emit_in_regions(const UiInstance& instance, PixelRect, UiBatchKind) override { instances.push_back(instance); }
  void queue_vector_item(vesk_vector::VectorItem) override {}
  void flush_vector_batch() override {}
  std::uint32_t target_width() const override { return 1920; }
  std::uint32_t target_height() const override { return 1080; }
};

const std::vector<PaintOp>& shape_ops() {
  static const std::vector<PaintOp> ops = [] {
    std::vector<PaintOp> list;
    const std::vector<vesk_ui::GradientStop> stops{{0.0f, {1, 0, 0, 1}}, {1.0f, {0, 0, 1, 1}}};
    vesk_ui::RadialRectSpec radial;
    radial.w = 40, radial.h = 30, radial.rx = 20, radial.ry = 15, radial.alpha = 1, radial.color = {1, 1, 1, 1};
    // Each turn adds exactly one op, so i runs from 0 to 9,999. As 10,000 = 6 × 1,666 + 4, cases 0
    // to 3 occur 1,667 times and the other two 1,666 times.
    for (std::size_t i = 0; list.size() < encoded_op_count; ++i) {
      const float x = static_cast<float>(i % 97) * 19.0f, y = static_cast<float>(i % 53) * 20.0f;
      const vesk_math::Srgba colour{0.2f, 0.4f, 0.6f, 0.9f};
      switch (i % 6) {
        case 0: list.push_back(PaintOp::FillRect{x, y, 120, 32, 6, colour}); break;
        case 1: list.push_back(PaintOp::StrokeRect{x, y, 120, 32, i % 2 ? 0.0f : 6.0f, 1, colour}); break;
        case 2: list.push_back(PaintOp::Line{x, y, x + 80, y + 10, 1, colour, {4, 2}}); break;
        case 3: list.push_back(PaintOp::GradientRect{x, y, 120, 32, 4, x, y, x + 120, y, 0, stops}); break;
        case 4: list.push_back(PaintOp::Elevation{x, y, 120, 32, 6, 2, 8, 0, {0, 0, 0, 0.3f}}); break;
        default:
          // Only the position changes between radial fills. The centre is the middle of the 40 ×
          // 30 box, so it has to move along with x and y.
          radial.x = x, radial.y = y, radial.cx = x + 20, radial.cy = y + 15;
          list.push_back(PaintOp::radial_rect(radial));
      }
    }
    return list;
  }();
  return ops;
}

void BM_UiDrawOpMixedShapes(benchmark::State& state) {
  const std::vector<PaintOp>& ops = shape_ops();
  Collect out;
  UiRampRows ramps;
  for (auto _ : state) {
    // clear() keeps the vector's capacity, so once the first iteration has grown it, later ones
    // append without allocating.
    out.instances.clear();
    for (const PaintOp& op : ops) draw_op(out, ramps, op);
    benchmark::DoNotOptimize(out.instances.data());
  }
  // Seconds per operation, shown with an SI prefix (n for ns).
  state.counters["s/op"] = benchmark::Counter(static_cast<double>(encoded_op_count),
                                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_UiInstanceMemcpyFloor(benchmark::State& state) {
  const std::vector<UiInstance> source(encoded_op_count);
  // Sized before the loop, so no allocation is timed.
  std::vector<UiInstance> target(encoded_op_count);
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), encoded_op_count * sizeof(UiInstance));
    benchmark::DoNotOptimize(target.data());
    // Makes the compiler treat the copied bytes as read, so it can't drop the memcpy.
    benchmark::ClobberMemory();
  }
  // Seconds per operation, shown with an SI prefix (n for ns).
  state.counters["s/op"] = benchmark::Counter(static_cast<double>(encoded_op_count),
                                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_UiDrawOpMixedShapes);
BENCHMARK(BM_UiInstanceMemcpyFloor);
