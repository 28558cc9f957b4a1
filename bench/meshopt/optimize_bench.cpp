// Reordering time of optimize_mesh beside libmeshoptimizer's vertex-cache, overdraw (1.05) and
// vertex-fetch passes on one shuffled grid of 1 million triangles, both given a fresh copy of the
// input every iteration and both remapping the positions. The counters add the ACMR (misses per
// triangle of a 16-entry FIFO) of the input and of each result.
#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "bench/common/ours_beside_reference.h"
#include "framework/assets/meshopt/optimize.h"

namespace {

using vesk_assets::gltf::model::Float3;
using vesk_assets::gltf::model::GltfPrimitive;

constexpr std::uint32_t kSide = 708;  // 707 x 707 quads: 999,698 triangles
constexpr std::size_t kTriangles = 1'000'000;

// Vertices are stored row by row, 501,264 in all. Whole triangles are shuffled rather than single
// indices, so the surface and each winding stay intact while the vertex reuse between neighbouring
// triangles is lost.
GltfPrimitive shuffled_grid() {
  GltfPrimitive grid;
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) grid.positions.push_back({float(x), float(y), float((x * y) % 7) * 0.1f});
  }
  std::vector<std::array<std::uint32_t, 3>> triangles;
  for (std::uint32_t y = 0; y + 1 < kSide; ++y) {
    for (std::uint32_t x = 0; x + 1 < kSide; ++x) {
      // Index of the quad's first corner: x = 1, y = 1 gives 709, and the quad becomes (709, 710,
      // 1418) and (709, 1418, 1417), two triangles sharing a diagonal.
      const std::uint32_t v = y * kSide + x;
      triangles.push_back({v, v + 1, v + kSide + 1});
      triangles.push_back({v, v + kSide + 1, v + kSide});
    }
  }
  // Topped up to a round million with triangles of the first row again.
  for (std::uint32_t i = 0; triangles.size() < kTriangles; ++i) triangles.push_back(triangles[i]);
  // The fixed seed gives the same order in every run with the same standard library; std::shuffle
  // itself may differ between libraries.
  std::mt19937 rng(5);
  std::shuffle(triangles.begin(), triangles.end(), rng);
  grid.indices.emplace();
  for (const auto& t : triangles) grid.indices->insert(grid.indices->end(), t.begin(), t.end());
  return grid;
}

double fifo_acmr(const std::vector<std::uint32_t>& indices, std::size_t vertex_count) {
  std::vector<std::uint32_t> stamps(vertex_count, 0);
  // Stamps start at 0 and the counter one past the cache size, so at the start each vertex lies
  // further back than the cache reaches.
  std::uint32_t counter = vesk_assets::meshopt::kVertexCacheSize + 1;
  std::uint64_t misses = 0;
  for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
    misses += vesk_assets::meshopt::simulate_cache({indices[t], indices[t + 1], indices[t + 2]}, stamps, counter);
  }
  // The integer division drops an incomplete last triangle, as the loop does. 600,000 misses over
  // 3,000,000 indices give 0.6. An empty list would give 0 / 0, a NaN.
  return double(misses) / double(indices.size() / 3);
}

void BM_OptimizeMesh(benchmark::State& state) {
  const GltfPrimitive input = shuffled_grid();
  const std::vector<std::uint32_t>& input_indices = *input.indices;
  const std::size_t vertex_count = input.positions.size();
  // These results live outside the callables so that the last iteration's output is still there
  // for the counters.
  GltfPrimitive ours;
  std::vector<std::uint32_t> theirs;
  std::vector<Float3> their_positions;
  bench_common::time_ours_beside_reference(
      state,
      [&] {
        ours = input;
        vesk_assets::meshopt::optimize_mesh(ours);
        benchmark::DoNotOptimize(ours.indices->data());
      },
      [&] {
        // The order of the passes matters: the overdraw pass expects cache-optimized indices, and
        // the fetch pass comes last because it numbers vertices by first use in the final index
        // order.
        std::vector<std::uint32_t> cache(input_indices.size());
        meshopt_optimizeVertexCache(cache.data(), input_indices.data(), input_indices.size(), vertex_count);
        std::vector<std::uint32_t> overdraw(cache.size());
        meshopt_optimizeOverdraw(overdraw.data(), cache.data(), cache.size(), input.positions[0].data(), vertex_count,
                                 sizeof(Float3), 1.05f);
        std::vector<std::uint32_t> remap(vertex_count);
        // Returns how many vertices are referenced, which sizes the output below. The grid uses
        // each of its vertices, so none is dropped here.
        const std::size_t used =
            meshopt_optimizeVertexFetchRemap(remap.data(), overdraw.data(), overdraw.size(), vertex_count);
        theirs.resize(overdraw.size());
        meshopt_remapIndexBuffer(theirs.data(), overdraw.data(), overdraw.size(), remap.data());
        their_positions.resize(used);
        meshopt_remapVertexBuffer(their_positions.data(), input.positions.data(), vertex_count, sizeof(Float3),
                                  remap.data());
        benchmark::DoNotOptimize(theirs.data());
      },
      bench_common::kMilliseconds);
  state.counters["input_acmr"] = fifo_acmr(input_indices, vertex_count);
  // Each result is measured with its own vertex count, since both renumber the vertices.
  state.counters["ours_acmr"] = fifo_acmr(*ours.indices, ours.positions.size());
  state.counters["reference_acmr"] = fifo_acmr(theirs, their_positions.size());
  state.counters["same_indices"] = *ours.indices == theirs ? 1 : 0;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kTriangles));
}

BENCHMARK(BM_OptimizeMesh)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
