// The GPU mesh conversion beside its floor, the interleaving copy alone.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/render/mesh/mesh_conversion.h"

namespace {

using vesk_render::mesh::CpuMesh;
using vesk_render::mesh::MeshGpuData;
using vesk_render::mesh::MeshVertex;

constexpr std::size_t kSide = 1000;  // a 1000 x 1000 vertex grid: 1,000,000 vertices

// A flat grid, two triangles per cell, with one UV and one colour per vertex.
const CpuMesh& grid_mesh() {
  static const CpuMesh mesh = [] {
    CpuMesh m;
    m.positions.reserve(kSide * kSide);
    std::vector<std::array<float, 2>> uvs;
    std::vector<std::array<float, 4>> colours;
    const float step = 1.0f / static_cast<float>(kSide - 1);
    for (std::size_t z = 0; z < kSide; ++z) {
      for (std::size_t x = 0; x < kSide; ++x) {
        const float u = static_cast<float>(x) * step;
        const float v = static_cast<float>(z) * step;
        m.positions.push_back({u * 100.0f, 0.0f, v * 100.0f});
        uvs.push_back({u, v});
        colours.push_back({u, v, 1.0f - u, 1.0f});
      }
    }
    std::vector<std::uint32_t> indices;
    indices.reserve((kSide - 1) * (kSide - 1) * 6);
    for (std::uint32_t z = 0; z + 1 < kSide; ++z) {
      for (std::uint32_t x = 0; x + 1 < kSide; ++x) {
        const std::uint32_t a = z * kSide + x;
        const std::uint32_t b = a + 1;
        const std::uint32_t c = a + kSide;
        const std::uint32_t d = c + 1;
        for (const std::uint32_t i : {a, c, b, b, c, d}) indices.push_back(i);
      }
    }
    m.uv0 = std::move(uvs);
    m.colors = std::move(colours);
    m.indices = std::move(indices);
    return m;
  }();
  return mesh;
}

void BM_MeshGpuFromCpuMesh(benchmark::State& state) {
  const CpuMesh& mesh = grid_mesh();
  for (auto _ : state) {
    auto gpu = vesk_render::mesh::mesh_gpu_from_cpu_mesh(mesh);
    benchmark::DoNotOptimize(gpu);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(mesh.positions.size()));
}
BENCHMARK(BM_MeshGpuFromCpuMesh)->Unit(benchmark::kMillisecond);

// The floor: the same streams laid into the same vertices and lists, with no check, no tangent
// and each colour made a word by a plain cast instead of the sRGB packing.
void BM_InterleaveStreamsOnly(benchmark::State& state) {
  const CpuMesh& mesh = grid_mesh();
  for (auto _ : state) {
    MeshGpuData gpu;
    const std::size_t n = mesh.positions.size();
    gpu.vertices.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      MeshVertex& vertex = gpu.vertices[i];
      vertex.position = mesh.positions[i];
      vertex.uv0 = (*mesh.uv0)[i];
      vertex.uv1 = vertex.uv0;
    }
    gpu.indices = *mesh.indices;
    std::vector<std::uint32_t> colours(mesh.colors->size());
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<std::uint32_t>((*mesh.colors)[i][0]);
    gpu.colors = std::move(colours);
    benchmark::DoNotOptimize(gpu);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(mesh.positions.size()));
}
BENCHMARK(BM_InterleaveStreamsOnly)->Unit(benchmark::kMillisecond);

}  // namespace
