// Global matrix propagation over 10 roots × 100 children × 100 grandchildren (101,010 entities in
// 1,011 archetypes), beside a hand-written loop that computes parent × local for the same rows in
// depth order, the natural limit: the first run (matrices inserted and all computed), a run with
// nothing changed (reads no rows: every chunk is older than the previous run), and a run after one
// root moved (its 10,101 descendants recomputed).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/ecs/hierarchy.h"
#include "framework/ecs/world.h"
#include "framework/math/transform.h"

namespace {

using vesk_ecs::EntityId;
using vesk_ecs::World;
using vesk_ecs::hierarchy::GlobalMatrixPropagation;
using vesk_math::Mat4;
using vesk_math::Transform3d;

constexpr int kRoots = 10;
constexpr int kChildren = 100;
constexpr int kGrandchildren = 100;
constexpr std::int64_t kForestEntities = kRoots + kRoots * kChildren + kRoots * kChildren * kGrandchildren;

Transform3d placed(int i) {
  Transform3d t;
  t.translation = {static_cast<float>(i % 17), static_cast<float>(i % 5), 1.0f};
  t.rotation = {0.0f, 0.0f, 0.38268343f, 0.9238795f};
  return t;
}

struct Forest {
  World world;
  std::vector<EntityId> roots;
};

void grow(Forest& forest) {
  int n = 0;
  for (int r = 0; r < kRoots; ++r) {
    const EntityId root = forest.world.spawn(placed(n++));
    forest.roots.push_back(root);
    for (int c = 0; c < kChildren; ++c) {
      const EntityId child = forest.world.spawn(placed(n++));
      (void)forest.world.set_parent(child, root);
      for (int g = 0; g < kGrandchildren; ++g) {
        const EntityId grandchild = forest.world.spawn(placed(n++));
        (void)forest.world.set_parent(grandchild, child);
      }
    }
  }
}

void per_entity(benchmark::State& state) {
  // Seconds per entity, shown with its SI prefix (ns).
  state.counters["per_entity"] =
      benchmark::Counter(static_cast<double>(kForestEntities),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PropagateFirstRun(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto forest = std::make_unique<Forest>();
    grow(*forest);
    GlobalMatrixPropagation propagation;
    state.ResumeTiming();
    vesk_ecs::hierarchy::propagate_global_matrices(forest->world, propagation);
    state.PauseTiming();
    forest.reset();
    state.ResumeTiming();
  }
  per_entity(state);
}
BENCHMARK(BM_PropagateFirstRun)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PropagateUnchanged(benchmark::State& state) {
  Forest forest;
  grow(forest);
  GlobalMatrixPropagation propagation;
  vesk_ecs::hierarchy::propagate_global_matrices(forest.world, propagation);
  for (auto _ : state) vesk_ecs::hierarchy::propagate_global_matrices(forest.world, propagation);
  per_entity(state);
  state.counters["chunks_recomputed"] = static_cast<double>(propagation.last_stats.chunks_recomputed);
}
BENCHMARK(BM_PropagateUnchanged)->Unit(benchmark::kMicrosecond);

void BM_PropagateOneRootMoved(benchmark::State& state) {
  Forest forest;
  grow(forest);
  GlobalMatrixPropagation propagation;
  vesk_ecs::hierarchy::propagate_global_matrices(forest.world, propagation);
  float x = 0.0f;
  for (auto _ : state) {
    forest.world.get_mut<Transform3d>(forest.roots[3])->translation.x = (x += 1.0f);
    vesk_ecs::hierarchy::propagate_global_matrices(forest.world, propagation);
  }
  per_entity(state);
  state.counters["matrices_written"] = static_cast<double>(propagation.last_stats.matrices_written);
}
BENCHMARK(BM_PropagateOneRootMoved)->Unit(benchmark::kMicrosecond);

// The same products over flat arrays already in depth order: each row's parent row comes first.
void BM_ReferenceDepthOrderLoop(benchmark::State& state) {
  std::vector<Transform3d> locals;
  std::vector<std::int32_t> parents;
  int n = 0;
  for (int r = 0; r < kRoots; ++r) {
    locals.push_back(placed(n++));
    parents.push_back(-1);
  }
  for (int r = 0; r < kRoots; ++r) {
    for (int c = 0; c < kChildren; ++c) {
      locals.push_back(placed(n++));
      parents.push_back(r);
    }
  }
  for (int c = 0; c < kRoots * kChildren; ++c) {
    for (int g = 0; g < kGrandchildren; ++g) {
      locals.push_back(placed(n++));
      parents.push_back(kRoots + c);
    }
  }
  std::vector<Mat4> globals(locals.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < locals.size(); ++i) {
      const Mat4 parent = parents[i] < 0 ? Mat4::identity() : globals[static_cast<std::size_t>(parents[i])];
      globals[i] = vesk_ecs::hierarchy::multiply(parent, vesk_math::transform3d_to_mat4(locals[i]));
    }
    benchmark::DoNotOptimize(globals.data());
    benchmark::ClobberMemory();
  }
  per_entity(state);
}
BENCHMARK(BM_ReferenceDepthOrderLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
