// A Runtime View's graph of 500 passes in a chain over one shared resource: each pass reads the
// range the previous pass wrote and writes its own, and depends on the previous pass. The merge
// into an empty tree graph (which validates the view on its own copy) and the validation of the
// merged graph against the profile, beside the floor: one plain loop over every pass and access.
// Items per second are passes.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "framework/app/view_surface/graph.h"

namespace {

constexpr std::uint32_t kPasses = 500;
constexpr std::uint64_t kRange = 16;

vesk_app::SurfaceProfile sample_profile() {
  vesk_app::SurfaceProfile profile;
  profile.identity = vesk_app::SurfaceId{vesk_app::CoordinatorId{{{7}}}, 1, 1};
  profile.revision = 1;
  return profile;
}

vesk_app::ViewSurfaceGraph chain(const vesk_app::SurfaceProfile& profile) {
  vesk_app::ViewSurfaceGraph graph;
  graph.stamp = vesk_app::GraphStamp{1, vesk_app::profile_stamp(profile)};
  vesk_app::SurfaceResource shared;
  shared.name = "chain-buffer";
  shared.size = kPasses * kRange;
  shared.id = vesk_app::ResourceId{1};
  graph.resources.push_back(shared);
  for (std::uint32_t i = 0; i < kPasses; ++i) {
    vesk_app::SurfacePass pass;
    pass.name = "chain-step";
    pass.id = vesk_app::PassId{i + 1};
    if (i > 0) {
      pass.accesses.push_back(vesk_app::PassAccess{(i - 1) * kRange, i * kRange, shared.id, 0, 0});
      pass.dependencies.push_back(vesk_app::PassId{i});
    }
    pass.accesses.push_back(vesk_app::PassAccess{i * kRange, (i + 1) * kRange, shared.id, 0, 1});
    graph.passes.push_back(std::move(pass));
  }
  return graph;
}

void MergeAndValidateChain(benchmark::State& state) {
  const auto profile = sample_profile();
  const auto view = chain(profile);
  for (auto _ : state) {
    vesk_app::ViewSurfaceGraph tree;
    tree.stamp = view.stamp;
    const auto merged = vesk_app::merge_view_plan(tree, view);
    const auto valid = vesk_app::validate_against_profile(tree, profile);
    if (!merged || !valid) state.SkipWithError("the chain did not validate");
    benchmark::DoNotOptimize(tree.passes.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPasses));
}
BENCHMARK(MergeAndValidateChain);

void VisitChainOnce(benchmark::State& state) {
  const auto view = chain(sample_profile());
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (const vesk_app::SurfacePass& pass : view.passes) {
      sum += pass.id.value + pass.dependencies.size();
      for (const vesk_app::PassAccess& access : pass.accesses) sum += access.end - access.start + access.write;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPasses));
}
BENCHMARK(VisitChainOnce);

}  // namespace
