// The reordering passes beside libmeshoptimizer 0.18's (a test oracle only), each fed the same
// input. Ours follow their own fixed rules and those decide where the two part; on these meshes
// all three passes agree with the library exactly (cache order, cluster order, fetch numbering).
#include <gtest/gtest.h>
#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "framework/assets/meshopt/optimize.h"

namespace vesk_assets::meshopt {
namespace {

using gltf::model::Float3;
using List = std::vector<std::uint32_t>;

// One input for the passes: three indices per triangle, and a name that only labels failures. The
// position list must not be empty, because the library is handed the address of its first element.
struct TestMesh {
  const char* name;
  std::vector<Float3> positions;
  List indices;
};

// A grid of n x n quads with its triangles shuffled.
TestMesh shuffled_grid(std::uint32_t n, std::uint32_t seed) {
  TestMesh mesh{"shuffled grid", {}, {}};
  for (std::uint32_t y = 0; y <= n; ++y) {
    for (std::uint32_t x = 0; x <= n; ++x) mesh.positions.push_back({float(x), float(y), 0.0f});
  }
  std::vector<std::array<std::uint32_t, 3>> triangles;
  for (std::uint32_t y = 0; y < n; ++y) {
    for (std::uint32_t x = 0; x < n; ++x) {
      // Corners of the quad at column x, row y, with n + 1 vertices to a row. For n = 30, x = 2, y
      // = 1 this gives a = 33, b = 34, c = 64, d = 65.
      const std::uint32_t a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
      triangles.push_back({a, b, d});
      triangles.push_back({a, d, c});
    }
  }
  std::mt19937 rng(seed);
  // Whole triangles move and their corners stay in order, so the winding survives. The poor order
  // leaves the cache pass something to improve. The seed fixes the result for one standard
  // library, but std::shuffle may order differently in another.
  std::shuffle(triangles.begin(), triangles.end(), rng);
  for (const auto& t : triangles) mesh.indices.insert(mesh.indices.end(), t.begin(), t.end());
  return mesh;
}

// A UV sphere: closed, so the clusters face every way.
TestMesh sphere(std::uint32_t rings, std::uint32_t segments) {
  TestMesh mesh{"sphere", {}, {}};
  for (std::uint32_t r = 0; r <= rings; ++r) {
    const float theta = float(r) / float(rings) * std::numbers::pi_v<float>;
    // The last column repeats the first one's place under its own numbers, and each pole is a full
    // row of vertices. The surface therefore closes by position, not by index.
    for (std::uint32_t s = 0; s <= segments; ++s) {
      const float phi = float(s) / float(segments) * 2.0f * std::numbers::pi_v<float>;
      mesh.positions.push_back({std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)});
    }
  }
  for (std::uint32_t r = 0; r < rings; ++r) {
    for (std::uint32_t s = 0; s < segments; ++s) {
      const std::uint32_t a = r * (segments + 1) + s, b = a + 1, c = a + segments + 1, d = c + 1;
      // In the first and last ring one triangle of each quad has practically no area, though its
      // three indices differ.
      mesh.indices.insert(mesh.indices.end(), {a, c, b, b, c, d});
    }
  }
  return mesh;
}

// Two grids side by side, triangles interleaved, with triangles that repeat a vertex among them.
TestMesh pieces_with_degenerates() {
  TestMesh left = shuffled_grid(12, 3);
  const TestMesh right = shuffled_grid(9, 4);
  TestMesh mesh{"pieces with degenerate triangles", left.positions, {}};
  // Right-hand indices start after the left grid's 13 x 13 = 169 vertices, so the two pieces share
  // none.
  const auto base = static_cast<std::uint32_t>(left.positions.size());
  for (const Float3& p : right.positions) mesh.positions.push_back({p[0] + 100.0f, p[1], p[2]});
  for (std::size_t t = 0; 3 * t < std::max(left.indices.size(), right.indices.size()); ++t) {
    if (3 * t < left.indices.size())
      mesh.indices.insert(mesh.indices.end(), left.indices.begin() + 3 * t, left.indices.begin() + 3 * t + 3);
    if (3 * t < right.indices.size()) {
      for (std::size_t c = 0; c < 3; ++c) mesh.indices.push_back(right.indices[3 * t + c] + base);
    }
    // Reads the left grid without a bounds check, so left must stay the longer list: 288 triangles
    // against 162 here.
    if (t % 7 == 0)
      mesh.indices.insert(mesh.indices.end(), {left.indices[3 * t], left.indices[3 * t], left.indices[3 * t + 1]});
  }
  return mesh;
}

// Misses per triangle of a 16-entry FIFO.
float fifo_acmr(const List& indices, std::size_t vertex_count) {
  std::vector<std::uint32_t> stamps(vertex_count, 0);
  // Stamps start at 0, so this start gives an untouched vertex an age of 17, just over the 16
  // entries, and its first use counts as a miss.
  std::uint32_t counter = kVertexCacheSize + 1;
  std::uint64_t misses = 0;
  for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
    misses += simulate_cache({indices[t], indices[t + 1], indices[t + 2]}, stamps, counter);
  }
  // An empty list would give 0 / 0, a NaN that fails the comparisons below.
  return float(misses) / float(indices.size() / 3);
}

TEST(MeshOptimizeReference, PassesBesideTheLibrary) {
  const std::vector<TestMesh> meshes{shuffled_grid(30, 1), shuffled_grid(64, 2), sphere(24, 48),
                                     pieces_with_degenerates()};
  for (const TestMesh& mesh : meshes) {
    const std::size_t vertex_count = mesh.positions.size();
    const List ours_cache = optimize_vertex_cache(mesh.indices, vertex_count);
    List library_cache(mesh.indices.size());
    meshopt_optimizeVertexCache(library_cache.data(), mesh.indices.data(), mesh.indices.size(), vertex_count);
    EXPECT_EQ(ours_cache, library_cache) << mesh.name;
    // Strictly less, so a mesh added here must come in an order that can still be improved.
    EXPECT_LT(fifo_acmr(ours_cache, vertex_count), fifo_acmr(mesh.indices, vertex_count)) << mesh.name;

    // Both sides start from our cache order, so a difference in the first pass doesn't carry over
    // into this comparison.
    const List ours_overdraw = optimize_overdraw(ours_cache, mesh.positions);
    List library_overdraw(ours_cache.size());
    meshopt_optimizeOverdraw(library_overdraw.data(), ours_cache.data(), ours_cache.size(), mesh.positions[0].data(),
                             vertex_count, sizeof(Float3), kOverdrawThreshold);
    const float cache_acmr = fifo_acmr(ours_cache, vertex_count);
    // The overdraw pass may give back some cache efficiency, up to the threshold's factor: at
    // 1.05, a ratio of 0.80 could rise to 0.84. The small addition absorbs float rounding.
    EXPECT_LE(fifo_acmr(ours_overdraw, vertex_count), cache_acmr * kOverdrawThreshold + 1e-4f) << mesh.name;
    EXPECT_EQ(ours_overdraw, library_overdraw) << mesh.name;

    List library_remap(vertex_count);
    const std::size_t used = meshopt_optimizeVertexFetchRemap(library_remap.data(), ours_overdraw.data(),
                                                              ours_overdraw.size(), vertex_count);
    gltf::model::GltfPrimitive primitive;
    primitive.positions = mesh.positions;
    optimize_vertex_fetch(primitive, ours_overdraw);
    EXPECT_EQ(primitive.positions.size(), used) << mesh.name;
    for (std::size_t old = 0; old < vertex_count; ++old) {
      // The library marks a vertex no triangle uses with ~0u, which is no valid position index.
      if (library_remap[old] == ~0u) continue;
      // Numbering is checked through positions, so vertices sharing one place, as at a sphere's
      // pole, can't be told apart.
      EXPECT_EQ(primitive.positions[library_remap[old]], mesh.positions[old]) << mesh.name;
    }
  }
}

}  // namespace
}  // namespace vesk_assets::meshopt
