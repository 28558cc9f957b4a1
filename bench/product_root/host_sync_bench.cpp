#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "framework/app/product_root/host_sync.h"
#include "framework/app/product_root/product_root.h"

namespace {

constexpr int kWorlds = 8;

vesk_app::ProductRoot root_with_worlds() {
  vesk_app::ProductRoot root = vesk_app::product_root_new("bench");
  for (int i = 0; i < kWorlds; ++i) {
    root.runtime_views.push_back(vesk_app::RuntimeViewEntry{std::make_unique<vesk_app::HostApp>("app"), {}});
  }
  return root;
}

// A steady frame: every world already holds its theme and control handles, and the viewport is
// unchanged, as in a running window.
void BM_SyncHostResources(benchmark::State& state) {
  vesk_app::ProductRoot root = root_with_worlds();
  vesk_app::sync_host_resources(root);
  for (auto _ : state) {
    vesk_app::sync_host_resources(root);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWorlds);
}
BENCHMARK(BM_SyncHostResources);

// The floor: the same five resources written straight into the same worlds, with no visiting, no
// downcast and no comparisons.
void BM_DirectWorldInserts(benchmark::State& state) {
  vesk_app::ProductRoot root = root_with_worlds();
  std::vector<vesk_ecs::World*> worlds;
  vesk_app::for_each_hosted_world(root, [&](vesk_ecs::World& world) { worlds.push_back(&world); });
  const vesk_app::StageViewport viewport = vesk_app::stage_viewport_of(root);
  const vesk_app::Accessibility accessibility = vesk_app::Accessibility::default_value();
  for (vesk_ecs::World* world : worlds) world->insert_resource(vesk_app::build_host_theme(root));
  for (auto _ : state) {
    for (vesk_ecs::World* world : worlds) {
      world->insert_resource(vesk_time::Time{root.fixed_step, 0.0, 0});
      world->insert_resource(accessibility);
      world->insert_resource(viewport);
      world->insert_resource(vesk_app::AppControl{root.control});
      benchmark::DoNotOptimize(world->get_resource<vesk_ui::theme::Theme>());
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWorlds);
}
BENCHMARK(BM_DirectWorldInserts);

}  // namespace
