#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/app/product_root/product_root.h"
#include "framework/app/product_root/region_mount.h"
#include "framework/app/product_root/region_update.h"
#include "framework/app/product_root/ui_host.h"
#include "framework/ui/setup_context.h"

namespace {

constexpr int kChildren = 1000;

// A list of keyed children, the same keys on every run.
vesk_ui::Element keyed_list() {
  vesk_ui::Element list = vesk_ui::Element::with_name("list");
  list.children.reserve(kChildren);
  for (int i = 0; i < kChildren; ++i) list.children.push_back(vesk_ui::Element::with_name("@key:" + std::to_string(i)));
  return list;
}

vesk_ui::Element region_tree() {
  vesk_ui::Element region = vesk_ui::Element::with_name("list");
  region.region_mut() = vesk_ui::RegionPart{0, [] {}, [] { return keyed_list(); }};
  vesk_ui::Element root = vesk_ui::Element::with_name("root");
  root.children.push_back(std::move(region));
  return root;
}

// The region re-runs and every child is kept: the factory, the region mount of the new output and
// the keyed reconciliation that puts the old children back.
void BM_RegionRerunAllKeptKeyed(benchmark::State& state) {
  vesk_app::ProductRoot root = vesk_app::product_root_new("bench");
  root.root_element = region_tree();
  vesk_app::UiHost::sync_frame(root);
  if (!root.mounted || root.region_outputs.size() != 1) {
    state.SkipWithError("the region did not mount");
    return;
  }
  const std::string name = root.region_outputs[0].name;
  for (auto _ : state) {
    root.region_outputs[0].region->dirty = true;
    vesk_ui::RegionQueue::push(*root.region_queue, name);
    vesk_app::update_root_regions(root);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kChildren);
}
BENCHMARK(BM_RegionRerunAllKeptKeyed);

// The reference: the same region mounted from scratch (and unmounted again, so that the arena
// stays the same size).
void BM_RegionMountFromScratch(benchmark::State& state) {
  vesk_app::ProductRoot root = vesk_app::product_root_new("bench");
  const vesk_ui::SetupArenaInstall install(root.setup_arena);
  const vesk_ui::OwnerId parent = vesk_ui::insert_owner(root.owner_arena, "parent", true);
  vesk_app::RegionSource source;
  source.name = "list";
  source.region = std::make_shared<vesk_ui::Region>("list");
  for (auto _ : state) {
    std::expected<vesk_app::MountedRegion, std::string> mounted =
        vesk_app::mount_region(root, source, keyed_list(), {0}, parent);
    if (!mounted) {
      state.SkipWithError("the region did not mount");
      return;
    }
    benchmark::DoNotOptimize(mounted->output);
    vesk_app::unmount_region_outputs(root, mounted->outputs);
  }
  state.SetItemsProcessed(state.iterations() * kChildren);
}
BENCHMARK(BM_RegionMountFromScratch);

}  // namespace
