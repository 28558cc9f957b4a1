#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "framework/paint/collect_paint_ops.h"
#include "framework/app/product_root/ui_frame.h"
#include "framework/app/product_root/ui_host_state.h"
#include "framework/ui/layout/incremental_build.h"

namespace {

constexpr int kRows = 40;
constexpr int kCellsPerRow = 49;  // with the rows and the root: 2,001 nodes

// Rows of small coloured boxes, each node named, as a window of list rows would be.
vesk_ui::Element tree() {
  std::vector<vesk_ui::Element> rows;
  for (int row = 0; row < kRows; ++row) {
    std::vector<vesk_ui::Element> cells;
    for (int cell = 0; cell < kCellsPerRow; ++cell) {
      vesk_ui::Element box = vesk_ui::Element::with_name("cell-" + std::to_string(row) + "-" + std::to_string(cell));
      box.style.set_width(20.0F);
      box.style.set_height(16.0F);
      box.style.set_background(vesk_ui::ColorValue::fixed(vesk_ui::Srgba{0.2F, 0.4F, 0.6F, 1.0F}));
      cells.push_back(std::move(box));
    }
    rows.push_back(vesk_ui::Element::set_name(vesk_ui::row_with_children(std::move(cells)), "row-" + std::to_string(row)));
  }
  return vesk_ui::Element::set_name(vesk_ui::element_with_children(std::move(rows)), "root");
}

// An unchanged tree built again, as a steady window's every frame is: style writes, layout served
// by the retained records, surface states, paint, focus ring, display items and the report.
void BM_HostBuildFrameUnchanged(benchmark::State& state) {
  vesk_app::UiHostState host = vesk_app::ui_host_state_new(1280.0F, 800.0F);
  host.root_element = tree();
  vesk_app::UiHost::build_frame(host);
  for (auto _ : state) {
    std::optional<vesk_app::UiFrame> frame = vesk_app::UiHost::build_frame(host);
    benchmark::DoNotOptimize(frame);
  }
  state.SetItemsProcessed(state.iterations() * (1 + kRows * (1 + kCellsPerRow)));
}
BENCHMARK(BM_HostBuildFrameUnchanged);

// The floor: the surface layout of a copy of the same tree with its retained records, and its
// paint operations, with nothing of the host around them. The host's share is the difference.
void BM_LayoutAndPaintFloor(benchmark::State& state) {
  const vesk_ui::Element root = tree();
  vesk_ui::SurfaceLayoutState layout;
  const vesk_ui::LayoutConstraint constraint{1280.0F, 1280.0F, 800.0F, 800.0F};
  std::uint64_t generation = 1;
  vesk_ui::build_surface_layout(layout, root.clone(), constraint, generation);
  for (auto _ : state) {
    vesk_ui::SurfaceLayout laid = vesk_ui::build_surface_layout(layout, root.clone(), constraint, ++generation);
    std::vector<vesk_ui::PaintOp> ops = vesk_paint::collect_paint_ops(vesk_paint::PaintOpIter(laid.roots));
    benchmark::DoNotOptimize(ops);
  }
  state.SetItemsProcessed(state.iterations() * (1 + kRows * (1 + kCellsPerRow)));
}
BENCHMARK(BM_LayoutAndPaintFloor);

}  // namespace
