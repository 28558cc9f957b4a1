#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/common/cell_rows_element.h"
#include "bench/common/program_heap.h"
#include "framework/paint/collect_paint_ops.h"
#include "framework/app/product_root/ui_frame.h"
#include "framework/app/product_root/ui_host_state.h"
#include "framework/ui/layout/incremental_build.h"

namespace {

// An unchanged tree built again, as a steady window's every frame is: style writes, layout served
// by the retained records, surface states, paint, focus ring, display items and the report.
void BM_HostBuildFrameUnchanged(benchmark::State& state) {
  // With the heap the program sets up as it starts.
  bench_common::skip_unless_freed_memory_kept(state);
  vesk_app::UiHostState host = vesk_app::ui_host_state_new(1280.0F, 800.0F);
  host.root_element = bench_trees::cell_rows_element();
  vesk_app::UiHost::build_frame(host);
  for (auto _ : state) {
    std::optional<vesk_app::UiFrame> frame = vesk_app::UiHost::build_frame(host);
    benchmark::DoNotOptimize(frame);
  }
  state.SetItemsProcessed(state.iterations() * bench_trees::kCellRowsNodes);
}
BENCHMARK(BM_HostBuildFrameUnchanged);

// The floor: the surface layout of a copy of the same tree with its retained records, and its
// paint operations, with nothing of the host around them. The host's share is the difference.
void BM_LayoutAndPaintFloor(benchmark::State& state) {
  bench_common::skip_unless_freed_memory_kept(state);
  const vesk_ui::Element root = bench_trees::cell_rows_element();
  vesk_ui::SurfaceLayoutState layout;
  const vesk_ui::LayoutConstraint constraint{1280.0F, 1280.0F, 800.0F, 800.0F};
  std::uint64_t generation = 1;
  vesk_ui::build_surface_layout(layout, root.clone(), constraint, generation);
  for (auto _ : state) {
    vesk_ui::SurfaceLayout laid = vesk_ui::build_surface_layout(layout, root.clone(), constraint, ++generation);
    std::vector<vesk_ui::PaintOp> ops = vesk_paint::collect_paint_ops(vesk_paint::PaintOpIter(laid.roots));
    benchmark::DoNotOptimize(ops);
  }
  state.SetItemsProcessed(state.iterations() * bench_trees::kCellRowsNodes);
}
BENCHMARK(BM_LayoutAndPaintFloor);

}  // namespace
