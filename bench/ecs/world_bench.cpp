// A world's structural operations on a million entities beside plain vectors of structs doing the
// same work in the same run: spawn a three-fragment bundle (append), insert a fourth fragment
// (the archetype move through the cached edge; widening by copying), despawn (swap removal).
// Each benchmark reports ns_per_entity for the whole cycle.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/ecs/bench_parts.h"
#include "framework/ecs/world.h"
#include "framework/math/transform.h"

namespace {

using bench_ecs::Part;
using vesk_math::Transform3d;

constexpr std::size_t kWorldEntities = 1'000'000;

using bench_ecs::transform_at;

// Nanoseconds per entity of the whole cycle, from the benchmark's own real-time measurement.
class PerEntity {
 public:
  void start() { begin_ = std::chrono::steady_clock::now(); }
  void stop() { total_ += std::chrono::steady_clock::now() - begin_; }
  void report(benchmark::State& state) const {
    state.counters["ns_per_entity"] =
        std::chrono::duration<double, std::nano>(total_).count() /
        (static_cast<double>(state.iterations()) * static_cast<double>(kWorldEntities));
  }

 private:
  std::chrono::steady_clock::time_point begin_;
  std::chrono::steady_clock::duration total_{};
};

void BM_WorldSpawnInsertDespawn(benchmark::State& state) {
  std::vector<vesk_ecs::EntityId> ids(kWorldEntities);
  PerEntity timing;
  for (auto _ : state) {
    timing.start();
    vesk_ecs::World world;
    for (std::size_t i = 0; i < kWorldEntities; ++i) {
      ids[i] = world.spawn(Part<0>{transform_at(i)}, Part<1>{transform_at(i)}, Part<2>{transform_at(i)});
    }
    for (std::size_t i = 0; i < kWorldEntities; ++i) (void)world.insert(ids[i], Part<3>{transform_at(i)});
    for (std::size_t i = 0; i < kWorldEntities; ++i) world.despawn(ids[i]);
    benchmark::DoNotOptimize(world.entities().live_count());
    timing.stop();
  }
  timing.report(state);
}
BENCHMARK(BM_WorldSpawnInsertDespawn)->Unit(benchmark::kMillisecond);

// The same bytes per row as the world's columns hold: the values and an added and changed tick each.
struct Narrow {
  Transform3d values[3];
  std::uint32_t ticks[6];
};
struct Wide {
  Transform3d values[4];
  std::uint32_t ticks[8];
};

template <class Row>
void swap_remove(std::vector<Row>& rows, std::size_t row) {
  rows[row] = rows.back();
  rows.pop_back();
}

void BM_VectorsAppendWidenRemove(benchmark::State& state) {
  PerEntity timing;
  for (auto _ : state) {
    timing.start();
    std::vector<Narrow> narrow;
    std::vector<Wide> wide;
    for (std::size_t i = 0; i < kWorldEntities; ++i) {
      narrow.push_back({{transform_at(i), transform_at(i), transform_at(i)}, {1, 1, 1, 1, 1, 1}});
    }
    for (std::size_t i = 0; i < kWorldEntities; ++i) {
      const Narrow& from = narrow.back();
      wide.push_back({{from.values[0], from.values[1], from.values[2], transform_at(i)},
                      {from.ticks[0], from.ticks[1], from.ticks[2], from.ticks[3], from.ticks[4], from.ticks[5], 1, 1}});
      swap_remove(narrow, narrow.size() - 1);
    }
    for (std::size_t i = 0; i < kWorldEntities; ++i) swap_remove(wide, 0);
    benchmark::DoNotOptimize(wide.size());
    timing.stop();
  }
  timing.report(state);
}
BENCHMARK(BM_VectorsAppendWidenRemove)->Unit(benchmark::kMillisecond);

}  // namespace
