// The mesh reordering passes: what survives (every stream follows its vertices, unused ones go),
// the vertex-cache order worked by hand through the score tables, the cursor over disconnected
// pieces, the cluster keys, and inputs that must not break it.
#include "framework/assets/meshopt/optimize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "framework/assets/gltf/mesh_normals.h"

namespace vesk_assets::meshopt {
namespace {

using gltf::model::Float3;
using gltf::model::Float4;
using gltf::model::GltfPrimitive;
using List = std::vector<std::uint32_t>;

// Every stream filled with values derived from the vertex number, so a vertex can be recognised
// after any reordering.
GltfPrimitive numbered_primitive(std::size_t vertices, List indices) {
  GltfPrimitive p;
  p.normals.emplace();
  p.tangents.emplace();
  p.uv0.emplace();
  p.uv1.emplace();
  p.colors.emplace();
  p.joints.resize(1);
  p.weights.resize(2);
  p.targets.resize(1);
  p.targets[0].positions.emplace();
  p.targets[0].tangents.emplace();
  for (std::size_t v = 0; v < vertices; ++v) {
    const float f = float(v);
    p.positions.push_back({f, f * f, 1.0f});
    p.normals->push_back({0, 0, f});
    p.tangents->push_back({f, 0, 0, 1});
    p.uv0->push_back({f, 0});
    p.uv1->push_back({0, f});
    p.colors->push_back({f, f, f, f});
    p.joints[0].push_back({std::uint16_t(v), 0, 0, 0});
    p.weights[0].push_back({f, 0, 0, 0});
    p.weights[1].push_back({0, f, 0, 0});
    p.targets[0].positions->push_back({f, 1, 0});
    p.targets[0].tangents->push_back({f, 2, 0});
  }
  p.indices = std::move(indices);
  return p;
}

// The original vertex behind vertex v of an optimised numbered primitive, checked in every stream.
std::uint32_t original_vertex(const GltfPrimitive& p, std::uint32_t v) {
  const float f = p.positions[v][0];
  const auto old = static_cast<std::uint32_t>(f);
  EXPECT_EQ(p.positions[v], (Float3{f, f * f, 1.0f}));
  EXPECT_EQ((*p.normals)[v][2], f);
  EXPECT_EQ((*p.tangents)[v][0], f);
  EXPECT_EQ((*p.uv0)[v][0], f);
  EXPECT_EQ((*p.uv1)[v][1], f);
  EXPECT_EQ((*p.colors)[v][3], f);
  EXPECT_EQ(p.joints[0][v][0], old);
  EXPECT_EQ(p.weights[0][v][0], f);
  EXPECT_EQ(p.weights[1][v][1], f);
  EXPECT_EQ((*p.targets[0].positions)[v][0], f);
  EXPECT_EQ((*p.targets[0].tangents)[v][0], f);
  EXPECT_FALSE(p.targets[0].normals);
  return old;
}

void expect_stream_sizes(const GltfPrimitive& p, std::size_t n) {
  EXPECT_EQ(p.positions.size(), n);
  EXPECT_EQ(p.normals->size(), n);
  EXPECT_EQ(p.tangents->size(), n);
  EXPECT_EQ(p.uv0->size(), n);
  EXPECT_EQ(p.uv1->size(), n);
  EXPECT_EQ(p.colors->size(), n);
  EXPECT_EQ(p.joints[0].size(), n);
  EXPECT_EQ(p.weights[0].size(), n);
  EXPECT_EQ(p.weights[1].size(), n);
  EXPECT_EQ(p.targets[0].positions->size(), n);
  EXPECT_EQ(p.targets[0].tangents->size(), n);
}

// Six triangles around vertex 0, given out of order: A B C D E F around the ring are given as
// A D F C B E.
const List kShuffledFan{0, 1, 2, 0, 4, 5, 0, 6, 1, 0, 3, 4, 0, 2, 3, 0, 5, 6};

TEST(MeshOptimize, FollowsTheScoreTablesThroughAHandWorkedFan) {
  // Worked by hand: after triangle 0 the ring vertices 1 and 2 each have one triangle left and
  // cache positions 1 and 2, so triangle 2 (via vertex 1, +1.073) beats triangle 4 (via vertex 2,
  // +1.071). After 2, vertex 6 at position 1 lifts triangle 5 to 3.682, but vertex 2, now at
  // position 3 (0.981), lifts triangle 4 to 3.872: 4 next. Then 5 (3.918 over 3's 3.726), then 3
  // (vertex 3 at position 4 adds 0.054 over triangle 1's 3.991), then 1.
  EXPECT_EQ(optimize_vertex_cache(kShuffledFan, 7), (List{0, 1, 2, 0, 6, 1, 0, 2, 3, 0, 5, 6, 0, 3, 4, 0, 4, 5}));

  // One cluster (misses 3, 1, 1, 1, 1, 0 only reach the 7/6 x 1.05 ratio at the end), so the
  // overdraw pass keeps the order; the fetch pass numbers by first use.
  GltfPrimitive fan = numbered_primitive(7, kShuffledFan);
  optimize_mesh(fan);
  EXPECT_EQ(fan.indices, (List{0, 1, 2, 0, 3, 1, 0, 2, 4, 0, 5, 3, 0, 4, 6, 0, 6, 5}));
  const List old_of_new{0, 1, 2, 6, 3, 5, 4};
  for (std::uint32_t v = 0; v < 7; ++v) EXPECT_EQ(original_vertex(fan, v), old_of_new[v]);
}

TEST(MeshOptimize, ContinuesAtTheLowestTriangleLeftWhenThePieceIsDone) {
  // Pieces {0, 2} and {1, 3}; triangle 4 repeats a vertex and is kept.
  const List indices{0, 1, 2, 3, 4, 5, 0, 1, 6, 3, 4, 7, 8, 8, 9};
  EXPECT_EQ(optimize_vertex_cache(indices, 10), (List{0, 1, 2, 0, 1, 6, 3, 4, 5, 3, 4, 7, 8, 8, 9}));
  // Three separate triangles keep their order.
  EXPECT_EQ(optimize_vertex_cache(List{6, 7, 8, 0, 1, 2, 3, 4, 5}, 9), (List{6, 7, 8, 0, 1, 2, 3, 4, 5}));
  // A remainder of one or two indices takes no part.
  EXPECT_EQ(optimize_vertex_cache(List{0, 1, 2, 2, 1}, 3), (List{0, 1, 2}));
}

TEST(MeshOptimize, KeepsEveryStreamWithItsVerticesAndDropsUnusedOnes) {
  // Vertices 1, 3 and 7 are never used.
  const List indices{6, 2, 4, 4, 2, 5, 0, 0, 8};
  GltfPrimitive p = numbered_primitive(9, indices);
  optimize_mesh(p);
  ASSERT_TRUE(p.indices);
  expect_stream_sizes(p, 6);
  ASSERT_EQ(p.indices->size(), 9u);
  EXPECT_EQ((List{p.indices->begin(), p.indices->begin() + 3}), (List{0, 1, 2}));
  std::uint32_t next_new = 0;
  std::multimap<std::uint32_t, std::array<std::uint32_t, 3>> triangles_by_first;
  for (std::size_t i = 0; i < 9; ++i) {
    const std::uint32_t v = (*p.indices)[i];
    EXPECT_LE(v, next_new) << "numbers run in order of first use";
    if (v == next_new) ++next_new;
  }
  std::vector<std::array<std::uint32_t, 3>> output;
  for (std::size_t t = 0; t < 3; ++t) {
    output.push_back({original_vertex(p, (*p.indices)[3 * t]), original_vertex(p, (*p.indices)[3 * t + 1]),
                      original_vertex(p, (*p.indices)[3 * t + 2])});
  }
  EXPECT_EQ(output[0], (std::array<std::uint32_t, 3>{6, 2, 4})) << "the first input triangle comes first";
  std::sort(output.begin(), output.end());
  EXPECT_EQ(output, (std::vector<std::array<std::uint32_t, 3>>{{0, 0, 8}, {4, 2, 5}, {6, 2, 4}}));
}

TEST(MeshOptimize, LeavesUnindexedAndNearlyEmptyListsAlone) {
  GltfPrimitive unindexed = numbered_primitive(6, {});
  unindexed.indices.reset();
  GltfPrimitive before = unindexed;
  optimize_mesh(unindexed);
  EXPECT_EQ(unindexed, before);

  // Flat normals unweld an indexed list, after which there is nothing to reorder.
  GltfPrimitive welded = numbered_primitive(4, {0, 1, 2, 0, 2, 3});
  welded.normals.reset();
  std::vector<gltf::model::GltfWarning> warnings;
  gltf::generate_normals_and_tangents(welded, {0, 0}, false, warnings);
  before = welded;
  optimize_mesh(welded);
  EXPECT_EQ(welded, before);
  EXPECT_EQ(welded.positions.size(), 6u);

  GltfPrimitive two = numbered_primitive(3, {0, 1});
  optimize_mesh(two);
  EXPECT_EQ(two.indices, List{});
  expect_stream_sizes(two, 0);
}

TEST(MeshOptimize, KeysClustersByFacingAndSurvivesNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<float> values;
    std::vector<std::uint16_t> keys;
  };
  const std::vector<Case> cases{
      {"all zero", {0, 0, 0}, {1024, 1024, 1024}},
      {"outward first", {2, -2, 1, 0}, {0, 2047, 512, 1024}},
      {"below the floor of 0.001", {0.0005f}, {512}},
      {"NaN", {nan, 1}, {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(overdraw_sort_keys(c.values), c.keys) << c.name;

  // A closed box whose faces all miss the cache: many clusters, ordered by facing. Every
  // triangle comes out once whatever the order, also when a position is NaN.
  GltfPrimitive box = numbered_primitive(
      8, {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5});
  for (std::uint32_t v = 0; v < 8; ++v) box.positions[v] = {float(v & 1), float((v >> 1) & 1), float((v >> 2) & 1)};
  box.positions[5][1] = nan;
  const List input = *box.indices;
  const List output = optimize_overdraw(input, box.positions);
  EXPECT_EQ(output.size(), input.size());
  std::vector<std::array<std::uint32_t, 3>> in_triangles, out_triangles;
  for (std::size_t t = 0; t < 12; ++t) {
    in_triangles.push_back({input[3 * t], input[3 * t + 1], input[3 * t + 2]});
    out_triangles.push_back({output[3 * t], output[3 * t + 1], output[3 * t + 2]});
  }
  std::sort(in_triangles.begin(), in_triangles.end());
  std::sort(out_triangles.begin(), out_triangles.end());
  EXPECT_EQ(out_triangles, in_triangles);
  optimize_mesh(box);
  EXPECT_EQ(box.indices->size(), 36u);
  EXPECT_EQ(box.positions.size(), 8u);
}

TEST(MeshOptimize, SimulatesAFifoOfSixteenByStamps) {
  std::vector<std::uint32_t> stamps(40, 0);
  std::uint32_t counter = 17;
  EXPECT_EQ(simulate_cache({0, 1, 2}, stamps, counter), 3u);
  EXPECT_EQ(simulate_cache({0, 1, 2}, stamps, counter), 0u);
  EXPECT_EQ(counter, 20u);
  for (std::uint32_t v = 3; v < 17; v += 2) simulate_cache({v, v + 1, v}, stamps, counter);
  EXPECT_EQ(counter, 34u);  // 17 vertices in: the 17th pushed vertex 0 out
  EXPECT_EQ(simulate_cache({16, 1, 0}, stamps, counter), 1u) << "1 is the oldest left, 0 is gone";
  counter += 17;
  EXPECT_EQ(simulate_cache({1, 1, 17}, stamps, counter), 2u) << "a reset empties the cache";
  // The age is taken with wrap-around.
  std::vector<std::uint32_t> wrapped{0xFFFFFFF0u};
  std::uint32_t near_zero = 5;
  EXPECT_EQ(simulate_cache({0, 0, 0}, wrapped, near_zero), 1u);
}

}  // namespace
}  // namespace vesk_assets::meshopt
