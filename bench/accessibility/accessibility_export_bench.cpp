/*
 * Measures exporting a window's accessibility tree when nothing has changed, and, for comparison,
 * computing the window's semantics alone. Both run on the same grid frame at scale 2.0 and count
 * nodes as items, so their rates compare directly.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "bench/common/grid_layout_tree.h"
#include "framework/app/accessibility/accessibility_export.h"
#include "framework/app/accessibility/in_process_accessibility_adapter.h"
#include "framework/app/accessibility/window_semantics.h"
#include "framework/app/shell/fake_shell.h"

namespace {

using namespace vesk_app;

// 1 root, 49 rows, 101 cells per row: 5,000 nodes.
constexpr int kRows = 49;
constexpr int kCells = 101;
// 1 + 49 + 49 * 101 = 4,999 nodes handled per iteration.
constexpr int kNodes = 1 + kRows + kRows * kCells;

UiFrameState window_frame() {
  UiFrameState frame;
  frame.last_roots.push_back(bench_trees::grid_tree(kRows, kCells));
  frame.has_layout = true;
  return frame;
}

void BM_ExportUnchangedWindow(benchmark::State& state) {
  const UiFrameState frame = window_frame();
  FakeEventLoop loop;
  WindowRequest request;
  request.visible = false;
  auto window = loop.create_window(request);
  auto adapter = std::make_unique<InProcessAccessibilityAdapter>();
  // The reference is taken before the adapter is moved away, since the pointer is empty
  // afterwards.
  InProcessAccessibilityAdapter& assistive = *adapter;
  std::optional<AccessibilityAdapterSlot> slot =
      attach_accessibility_adapter(loop.main_queue(), window ? *window : nullptr, std::move(adapter));
  // Aborts when attaching failed, so that a run without an adapter cannot pass as a fast result.
  if (!slot) std::abort();
  assistive.ask_initial_tree();
  // The first export publishes; every measured one finds the snapshot unchanged.
  export_accessibility_frame(&*slot, frame, 2.0);
  if (assistive.record()->updates.size() != 1) std::abort();
  for (auto _ : state) benchmark::DoNotOptimize(export_accessibility_frame(&*slot, frame, 2.0));
  // The count is still 1 after the loop, which proves that the measured exports published nothing.
  if (assistive.record()->updates.size() != 1) std::abort();
  state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_ExportUnchangedWindow);

void BM_WindowSemanticsAlone(benchmark::State& state) {
  const UiFrameState frame = window_frame();
  for (auto _ : state) benchmark::DoNotOptimize(window_semantics(frame, 2.0));
  state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_WindowSemanticsAlone);

}  // namespace
