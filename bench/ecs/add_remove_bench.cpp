// One fragment inserted into and then removed from each of 100,000 entities that hold two others:
// two archetype moves per entity through the cached edges. Beside it, EnTT (the single header in
// the shared oracles folder) emplacing and removing the same component on the same entities. The
// paired benchmark alternates the two within each iteration and reports the medians and their
// ratio, ours_over_reference; the two single benchmarks serve instruction counting.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/ecs/bench_parts.h"
#include "framework/ecs/world.h"

#ifdef VESK_BENCH_HAS_ENTT
#include <entt.hpp>
#endif

namespace {

using bench_ecs::Part;
using bench_ecs::transform_at;

constexpr std::size_t kMovedEntities = 100'000;

class WorldCycle {
 public:
  WorldCycle() {
    ids_.reserve(kMovedEntities);
    for (std::size_t i = 0; i < kMovedEntities; ++i) {
      ids_.push_back(world_.spawn(Part<0>{transform_at(i)}, Part<1>{transform_at(i)}));
    }
  }
  void run() {
    for (std::size_t i = 0; i < kMovedEntities; ++i) (void)world_.insert(ids_[i], Part<2>{transform_at(i)});
    for (const vesk_ecs::EntityId id : ids_) benchmark::DoNotOptimize(world_.remove<Part<2>>(id));
  }

 private:
  vesk_ecs::World world_;
  std::vector<vesk_ecs::EntityId> ids_;
};

#ifdef VESK_BENCH_HAS_ENTT
class EnttCycle {
 public:
  EnttCycle() {
    ids_.reserve(kMovedEntities);
    for (std::size_t i = 0; i < kMovedEntities; ++i) {
      const entt::entity id = registry_.create();
      registry_.emplace<Part<0>>(id, transform_at(i));
      registry_.emplace<Part<1>>(id, transform_at(i));
      ids_.push_back(id);
    }
  }
  void run() {
    for (std::size_t i = 0; i < kMovedEntities; ++i) registry_.emplace<Part<2>>(ids_[i], transform_at(i));
    for (const entt::entity id : ids_) benchmark::DoNotOptimize(registry_.remove<Part<2>>(id));
  }

 private:
  entt::registry registry_;
  std::vector<entt::entity> ids_;
};
#endif

template <class Cycle>
double timed_ms(Cycle& cycle) {
  const auto begin = std::chrono::steady_clock::now();
  cycle.run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

void BM_AddRemoveOneFragment_World(benchmark::State& state) {
  WorldCycle cycle;
  for (auto _ : state) cycle.run();
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kMovedEntities));
}
BENCHMARK(BM_AddRemoveOneFragment_World)->Unit(benchmark::kMillisecond);

#ifdef VESK_BENCH_HAS_ENTT
void BM_AddRemoveOneFragment_Entt(benchmark::State& state) {
  EnttCycle cycle;
  for (auto _ : state) cycle.run();
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kMovedEntities));
}
BENCHMARK(BM_AddRemoveOneFragment_Entt)->Unit(benchmark::kMillisecond);
#endif

void BM_AddRemoveOneFragment_WorldBesideEntt(benchmark::State& state) {
#ifdef VESK_BENCH_HAS_ENTT
  WorldCycle ours;
  EnttCycle reference;
  std::vector<double> ours_ms;
  std::vector<double> reference_ms;
  for (auto _ : state) {
    ours_ms.push_back(timed_ms(ours));
    reference_ms.push_back(timed_ms(reference));
  }
  const double ours_median = median(ours_ms);
  const double reference_median = median(reference_ms);
  state.counters["ours_ms"] = ours_median;
  state.counters["entt_ms"] = reference_median;
  state.counters["ours_over_reference"] = ours_median / reference_median;
#else
  state.SkipWithError("EnTT is not in ../shared/oracles/entt/; the reference is skipped");
  for (auto _ : state) {
  }
#endif
}
BENCHMARK(BM_AddRemoveOneFragment_WorldBesideEntt)->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace
