/*
 * Measures the CPU work of turning 10,000 scene instances into batched draw rows, next to a floor
 * that just sorts pairs and writes rows. Scene builds fixed input tables once; each iteration then
 * gathers every instance into a frame table, describes it as a draw, and batches the whole list
 * for one view. The per-frame containers are emptied at the start of an iteration, so each one
 * repeats the same work.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "framework/gpu_render/scene_draws/batching.h"
#include "framework/gpu_render/scene_draws/gather.h"

namespace {

using namespace vesk_render;

constexpr std::uint32_t kInstances = 10'000;
constexpr std::uint32_t kMeshes = 50;
constexpr std::uint32_t kMaterials = 20;

// The scene's resident tables: 20 materials on rows 1..20 (row 0 the default), no textures, no
// morph targets; the instances spread over a grid in front of the camera.
struct Scene {
  MaterialRowMaps materials;
  MaterialTable table;
  TextureHandleMap textures;
  MorphShapeMap shapes;
  PreviousWeightMap previous;
  std::vector<scene::Instance> instances;
  std::vector<std::uint32_t> meshes;

  Scene() {
    // Word 0 belongs to the default row, so that words and records can both be indexed by material
    // row. Without it each material's word would sit one place too low.
    table.words.push_back(0);
    table.records.resize(kMaterials + 1);
    for (std::uint32_t m = 1; m <= kMaterials; ++m) {
      materials.rows.emplace(AssetLease{m, 1}, m);
      // Rows 4, 8, 12, 16 and 20 get a different word from the rest, so the materials are not all
      // alike.
      table.words.push_back(m % 4 == 0 ? 0x8u : 0x0u);
    }
    for (std::uint32_t i = 0; i < kInstances; ++i) {
      scene::Instance instance;
      // Indices run from 1 to 20 with the same second value as the leases in materials.rows, so
      // every instance finds its row.
      instance.material = AssetLease{1 + i % kMaterials, 1};
      // A hundred instances per line along x, with the lines going back from z = -1 to -100: i =
      // 250 lands at x = 50, z = -3.
      instance.transform.translation = {static_cast<float>(i % 100), 0.0f, -static_cast<float>(i / 100) - 1.0f};
      instance.tint = {0.2f + static_cast<float>(i % 7) * 0.1f, 0.5f, 0.5f, 1.0f};
      instance.pick_id = i + 1;
      instances.push_back(instance);
      // 7 and 50 share no factor, so all 50 meshes occur and neighbours differ. Together with the
      // 20 materials the pattern repeats every 100 instances, giving 100 mesh and material pairs.
      meshes.push_back(i * 7 % kMeshes);
    }
  }
};

DrawView bench_view() {
  DrawView view;
  // With a zero normal the plane equation gives 1 at every position, so where an instance stands
  // makes no difference to the plane test.
  for (DrawPlane& p : view.planes) p = {0.0f, 0.0f, 0.0f, 1.0f};
  view.forward = {0.0f, 0.0f, -1.0f};
  return view;
}

void BM_GatherAndBatch(benchmark::State& state) {
  Scene scene;
  const DrawView view = bench_view();
  InstanceTable frame;
  std::vector<PreparedDraw> draws;
  std::vector<SortPair> sort;
  DrawRowLists rows;
  ViewDrawRanges ranges;
  for (auto _ : state) {
    // Without this reset the table and the draw list would grow by 10,000 entries per iteration.
    frame.clear();
    draws.clear();
    rows = {};
    ranges = {};
    GatherResources resources{scene.materials, scene.table, scene.textures, scene.shapes};
    for (std::uint32_t i = 0; i < kInstances; ++i) {
      const scene::Instance& instance = scene.instances[i];
      auto gathered = gather_instance(frame, {}, instance, scene.meshes[i], resources, scene.previous);
      if (!gathered) {
        state.SkipWithError("gathering failed");
        return;
      }
      PreparedDraw draw;
      // Links the draw to the row that gather_instance has just reported for this instance.
      draw.row.instance = gathered->row;
      draw.identity = i;
      draw.mesh = scene.meshes[i];
      draw.material_row = instance.material.index;
      draw.features = gathered->features;
      draw.centre = instance.transform.translation;
      draw.radius = 1.0f;
      draws.push_back(draw);
    }
    batch_draws(draws, view, 1, sort, rows, ranges, nullptr);
    benchmark::DoNotOptimize(rows.instances.data());
    benchmark::DoNotOptimize(ranges.opaque_static.data());
  }
  // Read after the loop, so both counters describe the last iteration.
  state.counters["ranges"] = static_cast<double>(ranges.opaque_static.size());
  state.counters["table_rows"] = static_cast<double>(frame.entries.size());
}
BENCHMARK(BM_GatherAndBatch)->Unit(benchmark::kMicrosecond);

// The floor: sorting the same number of (key, index) pairs and writing the same number of rows.
void BM_SortAndWriteFloor(benchmark::State& state) {
  std::vector<std::pair<std::uint64_t, std::uint32_t>> pairs(kInstances);
  std::vector<std::pair<std::uint64_t, std::uint32_t>> sorted;
  std::vector<std::array<std::byte, 64>> rows(kInstances);
  std::uint64_t seed = 0x9e3779b97f4a7c15ull;
  for (std::uint32_t i = 0; i < kInstances; ++i) {
    // Unsigned arithmetic wraps, which scatters the keys over 64 bits, and the fixed start makes
    // them the same in every run.
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    pairs[i] = {seed, i};
  }
  for (auto _ : state) {
    // Copied afresh each time, since sorting in place would hand later iterations data already in
    // order. The copy is timed too.
    sorted = pairs;
    std::stable_sort(sorted.begin(), sorted.end());
    for (std::uint32_t i = 0; i < kInstances; ++i) {
      // Just the low byte of the index fills the 64 bytes, so 300 writes 44; the amount written
      // matters here, not the content.
      rows[i].fill(static_cast<std::byte>(sorted[i].second));
    }
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_SortAndWriteFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
