#pragma once
// The scene and counters the canvas benchmarks share.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "framework/ui/paint/paint_op.h"

namespace bench_canvas {

using vesk_ui::PaintOp;

// A frame of `cards` cards (100 make about 400 ops): each a shadow, a rounded fill, a rounded
// border, a divider line; one backdrop blur over a panel. The layout scales with the frame, so both sizes paint the same scene.
inline std::vector<PaintOp> frame_ops(float scale, int cards = 100) {
  std::vector<PaintOp> ops;
  for (int i = 0; i < cards; ++i) {
    const float x = static_cast<float>(i % 10) * 124.0f * scale + 10.0f * scale;
    const float y = static_cast<float>(i / 10) * 78.0f * scale + 8.0f * scale;
    const float w = 110.0f * scale, h = 64.0f * scale;
    const vesk_math::Srgba fill{0.2f + 0.006f * static_cast<float>(i), 0.5f, 0.7f, i % 3 ? 1.0f : 0.85f};
    ops.push_back(PaintOp::Elevation{x, y, w, h, 8 * scale, 2 * scale, 6 * scale, 0, {0, 0, 0, 0.3f}});
    ops.push_back(PaintOp::FillRect{x, y, w, h, 8 * scale, fill});
    ops.push_back(PaintOp::StrokeRect{x, y, w, h, 8 * scale, 1 * scale, {1, 1, 1, 0.6f}});
    ops.push_back(PaintOp::Line{x + 8 * scale, y + 40 * scale, x + w - 8 * scale, y + 40 * scale, 1 * scale,
                                {0, 0, 0, 0.5f}, {}});
  }
  ops.push_back(PaintOp::BackdropBlur{300 * scale, 200 * scale, 600 * scale, 300 * scale, 16 * scale, 12 * scale});
  return ops;
}

inline void per_frame_counters(benchmark::State& state, std::uint32_t w, std::uint32_t h) {
  const auto frames = static_cast<double>(state.iterations());
  // An inverted rate is seconds per unit; counting thousandths of frames and billionths of pixels
  // makes it milliseconds per frame and nanoseconds per pixel.
  state.counters["ms_per_frame"] = benchmark::Counter(frames / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["ns_per_pixel"] =
      benchmark::Counter(frames * w * h / 1e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace bench_canvas
