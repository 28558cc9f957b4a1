/*
 * Times inserting a static mesh of 200,000 vertices into a MeshStore, beside a plain copy of the
 * same vertex bytes as a yardstick. The device comes from the null backend, which does no real GPU
 * work, so the figure is about the CPU side. Both benchmarks share one mesh, built on first use,
 * and report vertices per second so the two rates can be compared directly.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/mesh_store/mesh_store.h"

namespace {

constexpr std::size_t insert_bench_vertices = 200'000;

// Goes from library to instance, adapter and context, stopping at the first failure. The adapter
// and context errors are turned into text, so the caller has a single string to report.
std::expected<std::shared_ptr<vesk_render::GpuContext>, std::string> null_context() {
  auto library = vesk_gpu::Library::open(vesk_gpu::default_library_path());
  if (!library) return std::unexpected(library.error());
  auto instance = vesk_gpu::Instance::create(*library);
  if (!instance) return std::unexpected(instance.error());
  vesk_render::GpuOptions options;
  options.backends = {vesk_gpu::Backend::null};
  auto adapter = vesk_render::gpu_request_adapter(*instance, options);
  if (!adapter) return std::unexpected(vesk_render::to_string(adapter.error()));
  auto context = vesk_render::gpu_context_new(*instance, *adapter, options);
  if (!context) return std::unexpected(vesk_render::to_string(context.error()));
  return *context;
}

// A grid of quads: each interior position shared by several vertices, as in a real mesh.
const vesk_render::mesh::MeshGpuData& bench_mesh() {
  static const vesk_render::mesh::MeshGpuData mesh = [] {
    vesk_render::mesh::MeshGpuData made;
    made.vertices.reserve(insert_bench_vertices);
    for (std::size_t i = 0; i < insert_bench_vertices; ++i) {
      // Four consecutive vertices form one quad, and `i / 4` is its number in rows of 500. Quad
      // 1234 lies at x = 234, z = 2; the 50,000 quads fill 100 rows. The two low bits of `i` then
      // pick the corner.
      const float x = static_cast<float>((i / 4) % 500);
      const float z = static_cast<float>((i / 4) / 500);
      const float a = static_cast<float>(i) * 0.001f;
      made.vertices.push_back({.position = {x + float(i & 1), std::sin(a), z + float((i >> 1) & 1)},
                               .normal = {std::cos(a) * 0.1f, 1.0f, std::sin(a) * 0.1f},
                               .uv0 = {x / 500.0f, z / 100.0f},
                               .tangent = {1, 0, 0, (i & 8) ? -1.0f : 1.0f},
                               .uv1 = {0.5f, 0.5f},
                               .tile_marker = {}});
    }
    // Two triangles per quad share the edge from q + 1 to q + 2, which gives 300,000 indices in
    // total.
    for (std::uint32_t q = 0; q + 3 < insert_bench_vertices; q += 4) {
      made.indices.insert(made.indices.end(), {q, q + 1, q + 2, q + 2, q + 1, q + 3});
    }
    return made;
  }();
  return mesh;
}

void BM_MeshStoreInsertStatic(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles on an
  // iteration count, and the device is needed just once. A failed attempt is kept as well, so
  // later calls skip with the same error.
  static const auto context = null_context();
  if (!context) {
    state.SkipWithError(context.error().c_str());
    return;
  }
  auto store = vesk_render::MeshStore::create((*context)->device, false);
  if (!store) {
    state.SkipWithError(store.error().c_str());
    return;
  }
  const auto& mesh = bench_mesh();
  for (auto _ : state) {
    // The arguments are the same in each iteration, so the loop repeats the insert of one mesh
    // under one number in one store.
    store->insert_static((*context)->device, 1, mesh);
    benchmark::ClobberMemory();
  }
  state.counters["vertices_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations() * insert_bench_vertices), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MeshStoreInsertStatic)->Unit(benchmark::kMillisecond);

void BM_SourceBytesCopy(benchmark::State& state) {
  const auto& mesh = bench_mesh();
  const std::size_t bytes = mesh.vertices.size() * sizeof(vesk_render::mesh::MeshVertex);
  for (auto _ : state) {
    // The vector zero-fills its bytes before the copy overwrites them, so allocation, fill and
    // copy are all in the measured time.
    std::vector<std::byte> copy(bytes);
    std::memcpy(copy.data(), mesh.vertices.data(), bytes);
    benchmark::DoNotOptimize(copy.data());
  }
  state.counters["vertices_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations() * insert_bench_vertices), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SourceBytesCopy)->Unit(benchmark::kMillisecond);

}  // namespace
