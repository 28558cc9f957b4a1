// op_pixel_bounds over 10,000 mixed operations (a quarter of them text), measured cold and with
// every op matched to last frame's list, beside the floor: one pass over the list copying 20 bytes
// (one OpBounds) per op. All report seconds per operation. Text boxes come from a source that
// hands back a fixed run of glyph boxes, so the text rows measure the pass, not shaping.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "framework/gpu_render/op_pixel_bounds.h"
#include "framework/vector/path_builder.h"

namespace {

using namespace vesk_render;
using vesk_ui::PaintOp;

constexpr std::size_t op_count = 10'000;

void report_per_op(benchmark::State& state) {
  state.counters["s/op"] = benchmark::Counter(static_cast<double>(op_count),
                                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

class FixedGlyphs final : public TextBoxSource {
 public:
  TextBoxes text_boxes(const PaintOp::Text& op, float) override {
    TextBoxes boxes;
    const auto x = static_cast<std::int32_t>(op.x), y = static_cast<std::int32_t>(op.y);
    for (std::int32_t g = 0; g < 8; ++g) boxes.glyphs.push_back({{x + g * 8, y - 11, x + g * 8 + 8, y + 3}, true});
    boxes.shadow_offset = std::array<float, 2>{1.0f / 64.0f, 1.0f / 64.0f};
    return boxes;
  }
};

const std::vector<PaintOp>& mixed_ops() {
  static const std::vector<PaintOp> ops = [] {
    std::vector<PaintOp> list;
    vesk_ui::PathDraw draw;
    draw.path = vesk_vector::rounded_rect_path(0, 0, 40, 20, 6);
    draw.style.value = vesk_ui::PathStyle::Fill{vesk_ui::FillRule::NonZero};
    for (std::size_t i = 0; list.size() < op_count; ++i) {
      const float x = static_cast<float>(i % 97) * 19.0f, y = static_cast<float>(i % 53) * 20.0f;
      switch (i % 8) {
        case 0:
        case 4: {
          PaintOp::Text text;
          text.x = x;
          text.y = y;
          text.size = 14;
          text.text = "bounds";
          list.push_back(text);
          break;
        }
        case 1: list.push_back(PaintOp::FillRect{x, y, 120, 32, 6, {}}); break;
        case 2: list.push_back(PaintOp::StrokeRect{x, y, 120, 32, 4, 1, {}}); break;
        case 3: list.push_back(PaintOp::Line{x, y, x + 80, y + 10, 1, {}, {}}); break;
        case 5: list.push_back(PaintOp::Elevation{x, y, 120, 32, 6, 2, 8, 0, {}}); break;
        case 6: {
          draw.transform.translation = {x, y};
          list.push_back(PaintOp::Path{draw});
          break;
        }
        default: list.push_back(PaintOp::ClipPush{x, y, 200, 100, 0}); break;
      }
    }
    return list;
  }();
  return ops;
}

void BM_OpPixelBoundsCold(benchmark::State& state) {
  const auto& ops = mixed_ops();
  FixedGlyphs text;
  for (auto _ : state) {
    auto bounds = op_pixel_bounds(&text, ops, 1.0f);
    benchmark::DoNotOptimize(bounds.data());
  }
  report_per_op(state);
}
BENCHMARK(BM_OpPixelBoundsCold);

void BM_OpPixelBoundsAllMatched(benchmark::State& state) {
  const auto& ops = mixed_ops();
  FixedGlyphs text;
  const std::vector<OpBounds> old = op_pixel_bounds(&text, ops, 1.0f);
  std::vector<OpMatch> matches(ops.size());
  for (std::size_t i = 0; i < matches.size(); ++i) matches[i] = {true, i};
  for (auto _ : state) {
    auto bounds = op_pixel_bounds(&text, ops, 1.0f, PreviousBounds{old, matches});
    benchmark::DoNotOptimize(bounds.data());
  }
  report_per_op(state);
}
BENCHMARK(BM_OpPixelBoundsAllMatched);

// The floor: one 20-byte record copied per op into a fresh list, as the matched pass must at least do.
void BM_OpPixelBoundsFloorCopy(benchmark::State& state) {
  const std::vector<OpBounds> source(op_count, OpBounds{1, {1, 2, 3, 4}});
  for (auto _ : state) {
    std::vector<OpBounds> out;
    out.reserve(source.size());
    for (const OpBounds& b : source) {
      OpBounds copy;
      std::memcpy(&copy, &b, sizeof copy);
      out.push_back(copy);
    }
    benchmark::DoNotOptimize(out.data());
  }
  report_per_op(state);
}
BENCHMARK(BM_OpPixelBoundsFloorCopy);

}  // namespace
