// ECS storage operations beside plain containers doing the same work, in the same run. Items are
// single operations (one push, one removal, one entity move, one edge lookup), so the reports read
// as time per operation.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench/ecs/bench_parts.h"
#include "framework/ecs/archetype.h"
#include "framework/ecs/column.h"
#include "framework/math/transform.h"

namespace {

using vesk_ecs::Tick;
using vesk_math::Transform3d;

constexpr std::size_t kRows = 1'000'000;

using bench_ecs::transform_at;

void BM_ColumnPushSwapRemove(benchmark::State& state) {
  // The column lives outside the timed loop and is emptied by every iteration, so each one starts
  // with no rows.
  vesk_ecs::Column<Transform3d> column;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kRows; ++i) column.push_row(transform_at(i), 7, 7, 9);
    for (std::size_t i = 0; i < kRows; ++i) column.swap_remove(0, 9);
    benchmark::DoNotOptimize(column.len());
  }
  // A push and a removal count as one item each, so an iteration is 2,000,000 items.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 2 * kRows));
}
BENCHMARK(BM_ColumnPushSwapRemove)->Unit(benchmark::kMillisecond);

void BM_VectorsPushSwapRemove(benchmark::State& state) {
  std::vector<Transform3d> values;
  std::vector<std::uint32_t> added;
  std::vector<std::uint32_t> changed;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kRows; ++i) {
      values.push_back(transform_at(i));
      added.push_back(7);
      changed.push_back(7);
    }
    // Each removal overwrites row 0 with the last row and then pops, so it copies data instead of
    // merely shrinking the vector. With one row left it assigns that row to itself and the pop
    // empties the vector, whose capacity is kept for the next iteration.
    for (std::size_t i = 0; i < kRows; ++i) {
      values[0] = values.back();
      values.pop_back();
      added[0] = added.back();
      added.pop_back();
      changed[0] = changed.back();
      changed.pop_back();
    }
    benchmark::DoNotOptimize(values.size());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 2 * kRows));
}
BENCHMARK(BM_VectorsPushSwapRemove)->Unit(benchmark::kMillisecond);

constexpr std::uint32_t kEntities = 10'000;

// Four Transform3d columns in A; B has the same four and a marker. Each item is one move, A to B
// (pushing the marker) or back (dropping it).
void BM_MoveEntity(benchmark::State& state) {
  vesk_ecs::Fragments fragments;
  std::vector<std::uint64_t> parts;
  parts.push_back(vesk_ecs::register_fragment<bench_ecs::Part<0>>(fragments));
  parts.push_back(vesk_ecs::register_fragment<bench_ecs::Part<1>>(fragments));
  parts.push_back(vesk_ecs::register_fragment<bench_ecs::Part<2>>(fragments));
  parts.push_back(vesk_ecs::register_fragment<bench_ecs::Part<3>>(fragments));
  const std::uint64_t marker = vesk_ecs::register_fragment<bench_ecs::Marker>(fragments);
  vesk_ecs::Archetypes archetypes(fragments);
  vesk_ecs::Entities entities;
  const vesk_ecs::ArchetypeId a = archetypes.get_or_create(parts, fragments);
  const vesk_ecs::ArchetypeId b = archetypes.add_edge(a, marker, fragments);
  // The table is filled by hand instead of through a world, so three things must agree: entity i
  // stands at position i of the entity list, its recorded location says row i, and each of the
  // four columns gets its value in the same pass.
  for (std::uint32_t i = 0; i < kEntities; ++i) {
    const vesk_ecs::EntityId id = vesk_ecs::alloc_entity(entities);
    auto& table = archetypes[a];
    table.entities.push_back(id);
    entities.set_location(id.index, a.index, i);
    // The cast is unchecked and relies on column N holding Part<N>. Changing the parts or the
    // order in which they are registered means checking this pairing again.
    [&]<int... N>(std::integer_sequence<int, N...>) {
      (static_cast<vesk_ecs::Column<bench_ecs::Part<N>>&>(*table.columns[N]).push_row({transform_at(i)}, 1, 1, 1), ...);
    }(std::make_integer_sequence<int, 4>{});
  }
  // The rows were pushed with tick 1, so the moves start at 2 and each iteration uses a later tick
  // than the one before.
  Tick now = 2;
  for (auto _ : state) {
    // Entities leave from the last row, so the removal has no gap to fill. The list cannot run
    // empty here, because the second loop brings all 10,000 entities back before the next
    // iteration.
    for (std::uint32_t i = 0; i < kEntities; ++i) {
      const vesk_ecs::EntityId id = archetypes[a].entities.back();
      const auto row = static_cast<std::uint32_t>(archetypes[a].entities.size() - 1);
      vesk_ecs::move_entity(entities, archetypes, id, row, a, b, now);
      // The move leaves the column that only the target has to its caller. Without this push the
      // marker column would be shorter than the entity list of B.
      static_cast<vesk_ecs::ZstColumn&>(vesk_ecs::added_column(archetypes[b], marker)).push_row(now, now, now);
    }
    // Taking row 0 is the costlier direction, since the last row has to fill the gap each time.
    for (std::uint32_t i = 0; i < kEntities; ++i) {
      const vesk_ecs::EntityId id = archetypes[b].entities.front();
      vesk_ecs::move_entity(entities, archetypes, id, 0, b, a, now);
    }
    ++now;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 2 * kEntities));
}
BENCHMARK(BM_MoveEntity);

// The same bytes copied between plain vectors: four value columns and their two tick arrays, and
// the entity list, with the same swap removal at the source.
void BM_CopySameBytes(benchmark::State& state) {
  struct Table {
    std::vector<Transform3d> values[4];
    std::vector<std::uint32_t> added[4];
    std::vector<std::uint32_t> changed[4];
    std::vector<std::uint64_t> entities;
  };
  Table a;
  Table b;
  for (std::uint32_t i = 0; i < kEntities; ++i) {
    for (int c = 0; c < 4; ++c) {
      a.values[c].push_back(transform_at(i));
      a.added[c].push_back(1);
      a.changed[c].push_back(1);
    }
    a.entities.push_back(i);
  }
  // The row is copied to the target before the last row overwrites it; the other order would lose
  // it. Every array uses the same row index, which keeps values, ticks and entities aligned. If
  // the row is already the last, the assignment is to itself and only the pop matters.
  const auto move = [](Table& from, Table& to, std::size_t row) {
    for (int c = 0; c < 4; ++c) {
      to.values[c].push_back(from.values[c][row]);
      to.added[c].push_back(from.added[c][row]);
      to.changed[c].push_back(from.changed[c][row]);
      from.values[c][row] = from.values[c].back();
      from.values[c].pop_back();
      from.added[c][row] = from.added[c].back();
      from.added[c].pop_back();
      from.changed[c][row] = from.changed[c].back();
      from.changed[c].pop_back();
    }
    to.entities.push_back(from.entities[row]);
    from.entities[row] = from.entities.back();
    from.entities.pop_back();
  };
  // Both loops together return every row to a, though in another order. With three entities, a = 0
  // 1 2 empties into b = 2 1 0, and taking the front each time refills a as 2 0 1. The size is the
  // same again, so iterations do equal work.
  for (auto _ : state) {
    for (std::uint32_t i = 0; i < kEntities; ++i) move(a, b, a.entities.size() - 1);
    for (std::uint32_t i = 0; i < kEntities; ++i) move(b, a, 0);
    benchmark::DoNotOptimize(a.entities.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 2 * kEntities));
}
BENCHMARK(BM_CopySameBytes);

void BM_CachedAddEdge(benchmark::State& state) {
  vesk_ecs::Fragments fragments;
  const std::uint64_t first = vesk_ecs::register_fragment<bench_ecs::Part<0>>(fragments);
  const std::uint64_t second = vesk_ecs::register_fragment<bench_ecs::Part<1>>(fragments);
  vesk_ecs::Archetypes archetypes(fragments);
  const vesk_ecs::ArchetypeId base = archetypes.get_or_create(std::vector<std::uint64_t>{first}, fragments);
  // This first call creates the edge, so the timed calls with the same arguments only find it
  // again.
  archetypes.add_edge(base, second, fragments);
  for (auto _ : state) {
    benchmark::DoNotOptimize(archetypes.add_edge(base, second, fragments));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CachedAddEdge);

void BM_UnorderedMapLookup(benchmark::State& state) {
  std::unordered_map<std::uint64_t, std::uint32_t> edges{{1, 2}};
  std::uint64_t key = 1;
  for (auto _ : state) {
    // Passing the key as a mutable lvalue makes the compiler assume it may have changed, so the
    // lookup cannot be hoisted out of the loop. The key stays 1, which is in the map, so the
    // iterator can be dereferenced without comparing it to end().
    benchmark::DoNotOptimize(key);
    benchmark::DoNotOptimize(edges.find(key)->second);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnorderedMapLookup);

}  // namespace
