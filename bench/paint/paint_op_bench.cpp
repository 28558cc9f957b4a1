// Cloning and comparing two frames' paint-op lists (a few thousand mixed ops, as an interface with
// a few hundred nodes paints) beside copying and comparing as many bytes of plain memory, same run.
// Items per second count ops; bytes per second count sizeof(PaintOp) per op, the same figure for
// both sides.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "framework/ui/paint/paint_op.h"

namespace {

using namespace vesk_ui;

constexpr std::size_t kOpsPerFrame = 4000;

VectorPath shared_path() {
  return VectorPath({PathEl{PathEl::MoveTo{{0.0f, 0.0f}}}, PathEl{PathEl::LineTo{{10.0f, 0.0f}}},
                     PathEl{PathEl::CubicTo{{12.0f, 2.0f}, {12.0f, 8.0f}, {10.0f, 10.0f}}}, PathEl{PathEl::Close{}}});
}

// A frame's ops in the proportions a laid-out interface gives: mostly fills, text and clips, some
// strokes, icons and paths. `shift` moves every tenth fill, as an animated frame does.
std::vector<PaintOp> frame(const VectorPath& path, float shift) {
  std::vector<PaintOp> ops;
  ops.reserve(kOpsPerFrame);
  for (std::size_t i = 0; ops.size() < kOpsPerFrame; ++i) {
    const float x = static_cast<float>(i % 64) * 12.0f;
    const float y = static_cast<float>(i / 64) * 20.0f;
    const float moved = i % 10 == 0 ? shift : 0.0f;
    ops.push_back(PaintOp::ClipPush{x, y, 120.0f, 18.0f, 4.0f});
    ops.push_back(PaintOp::FillRect{x + moved, y, 120.0f, 18.0f, 6.0f, Srgba{0.1f, 0.2f, 0.3f, 1.0f}});
    PaintOp::Text text;
    text.x = x + 8.0f;
    text.y = y + 13.0f;
    text.size = 13.0f;
    text.text = "Settings item";
    text.color = Srgba{0.9f, 0.9f, 0.95f, 1.0f};
    ops.push_back(std::move(text));
    if (i % 4 == 0) ops.push_back(PaintOp::StrokeRect{x, y, 120.0f, 18.0f, 6.0f, 1.0f, Srgba{1, 1, 1, 0.14f}});
    if (i % 8 == 0) {
      ops.push_back(PaintOp::Icon{x + 100.0f, y + 2.0f, 14.0f, "close", Srgba{1, 1, 1, 1},
                                  {{"M6 6 L18 18 M18 6 L6 18", IconPath::kStroke, 2.0f}}, kIconViewBox});
    }
    if (i % 16 == 0) {
      PathDraw draw;
      draw.path = path;
      draw.paint.value = PathPaint::Solid{Srgba{1, 0, 0, 1}};
      ops.push_back(PaintOp::path(std::move(draw)));
    }
    ops.push_back(PaintOp::ClipPop{});
  }
  ops.resize(kOpsPerFrame, PaintOp::EffectPop{});
  return ops;
}

void count(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 2 * kOpsPerFrame));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 2 * kOpsPerFrame * sizeof(PaintOp)));
}

void BM_CloneTwoFrames(benchmark::State& state) {
  const VectorPath path = shared_path();
  const std::vector<PaintOp> frames[2] = {frame(path, 0.0f), frame(path, 3.0f)};
  for (auto _ : state) {
    for (const auto& ops : frames) {
      std::vector<PaintOp> copy;
      copy.reserve(ops.size());
      for (const PaintOp& op : ops) copy.push_back(op.clone());
      benchmark::DoNotOptimize(copy.data());
    }
  }
  count(state);
}

void BM_MemcpyTwoFramesOfBytes(benchmark::State& state) {
  const std::size_t bytes = kOpsPerFrame * sizeof(PaintOp);
  const std::vector<unsigned char> source[2] = {std::vector<unsigned char>(bytes, 1), std::vector<unsigned char>(bytes, 2)};
  std::vector<unsigned char> target(bytes);
  for (auto _ : state) {
    for (const auto& from : source) {
      std::memcpy(target.data(), from.data(), bytes);
      benchmark::ClobberMemory();
    }
  }
  count(state);
}

// The renderer's diff: the previous frame against the new one, op by op, and the new one against
// its own clone (every op equal, the longest comparison).
void BM_OpsEqualTwoFrames(benchmark::State& state) {
  const VectorPath path = shared_path();
  const std::vector<PaintOp> previous = frame(path, 0.0f);
  const std::vector<PaintOp> next = frame(path, 3.0f);
  const std::vector<PaintOp> same = next;
  for (auto _ : state) {
    std::size_t changed = 0;
    for (std::size_t i = 0; i < kOpsPerFrame; ++i) changed += ops_equal(previous[i], next[i]) ? 0 : 1;
    for (std::size_t i = 0; i < kOpsPerFrame; ++i) changed += ops_equal(next[i], same[i]) ? 0 : 1;
    benchmark::DoNotOptimize(changed);
  }
  count(state);
}

void BM_MemcmpTwoFramesOfBytes(benchmark::State& state) {
  const std::size_t bytes = kOpsPerFrame * sizeof(PaintOp);
  const std::vector<unsigned char> a(bytes, 7);
  const std::vector<unsigned char> b(bytes, 7);
  for (auto _ : state) {
    int result = std::memcmp(a.data(), b.data(), bytes);
    benchmark::DoNotOptimize(result);
    result = std::memcmp(b.data(), a.data(), bytes);
    benchmark::DoNotOptimize(result);
  }
  count(state);
}

BENCHMARK(BM_CloneTwoFrames);
BENCHMARK(BM_MemcpyTwoFramesOfBytes);
BENCHMARK(BM_OpsEqualTwoFrames);
BENCHMARK(BM_MemcmpTwoFramesOfBytes);

}  // namespace
