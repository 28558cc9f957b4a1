// Tangents from the UV gradient, through the conversion and on raw vertex lists.
#include "framework/render/mesh/tangents.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/render/mesh/mesh_conversion.h"

namespace vesk_render::mesh::tangents_test {
namespace {

using Float2 = std::array<float, 2>;
using Float3 = std::array<float, 3>;
using Float4 = std::array<float, 4>;

void expect_tangent_near(const Float4& actual, const Float4& expected) {
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(actual[k], expected[k], 1e-6f) << "component " << k;
  EXPECT_EQ(actual[3], expected[3]) << "handedness";
}

// The triangle (0, 0, 0), (1, 0, 0), (0, 0, 1) lying in the y = 0 plane.
TEST(Tangents, OneTriangleThroughTheConversion) {
  struct Case {
    std::string_view what;
    std::vector<Float2> uvs;
    std::optional<std::vector<Float3>> normals;
    Float4 tangent;  // the same at all three corners
  };
  const std::vector<Float3> up(3, Float3{0, 1, 0});
  const Case cases[] = {
      {"u along x, v along z", {{0, 0}, {1, 0}, {0, 1}}, up, {1, 0, 0, -1}},
      {"the two UV axes swapped", {{0, 0}, {0, 1}, {1, 0}}, up, {0, 0, 1, 1}},
      {"UVs without area fall back", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}, up, {0, 0, -1, 1}},
      // No normals: the default (0, 1, 0) is used, so the same tangents as with explicit ones.
      {"no normals", {{0, 0}, {1, 0}, {0, 1}}, std::nullopt, {1, 0, 0, -1}},
      // A normal off the y axis picks the other fallback axis: cross((1, 0, 0), (0, 1, 0)).
      {"fallback about x", {{0, 0}, {0, 0}, {0, 0}}, std::vector<Float3>(3, Float3{1, 0, 0}), {0, 0, 1, 1}},
      // The gradient leaves the surface's plane; only its part orthogonal to the normal is kept.
      {"orthogonalised", {{0, 0}, {1, 0}, {0, 1}}, std::vector<Float3>(3, Float3{0.6f, 0.8f, 0}), {0.8f, -0.6f, 0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CpuMesh mesh;
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    mesh.normals = c.normals;
    mesh.uv0 = c.uvs;
    const auto gpu = mesh_gpu_from_cpu_mesh(mesh);
    ASSERT_TRUE(gpu.has_value());
    for (const MeshVertex& v : gpu->vertices) expect_tangent_near(v.tangent, c.tangent);
  }
}

MeshVertex tangent_vertex(Float3 position, Float2 uv) {
  MeshVertex v;
  v.position = position;
  v.uv0 = uv;
  v.tangent = {9, 9, 9, 9};  // every tangent is overwritten
  return v;
}

TEST(Tangents, SharedVerticesSumTheirTrianglesWeightedByArea) {
  // Vertex 0 is shared by a large triangle whose u runs along +x and a small one whose u runs
  // along +z; the larger one's direction dominates vertex 0 after the sum.
  std::vector<MeshVertex> vertices = {
      tangent_vertex({0, 0, 0}, {0, 0}),     tangent_vertex({4, 0, 0}, {1, 0}),
      tangent_vertex({0, 0, 4}, {0, 1}),     tangent_vertex({0, 0, 1}, {1, 0}),
      tangent_vertex({-1, 0, 0}, {0, 1}),
  };
  const std::vector<std::uint32_t> indices = {0, 1, 2, 0, 3, 4};
  generate_tangents(vertices, indices);
  // sdir of the first triangle is (4, 0, 0), of the second (0, 0, 1): the sum normalised.
  const float length = std::sqrt(17.0f);
  expect_tangent_near(vertices[0].tangent, {4 / length, 0, 1 / length, -1});
  expect_tangent_near(vertices[1].tangent, {1, 0, 0, -1});
  expect_tangent_near(vertices[3].tangent, {0, 0, 1, -1});
}

TEST(Tangents, SkipsIncompleteAndOutOfRangeTriangles) {
  const auto make = [] {
    return std::vector<MeshVertex>{tangent_vertex({0, 0, 0}, {0, 0}), tangent_vertex({1, 0, 0}, {1, 0}),
                                   tangent_vertex({0, 0, 1}, {0, 1}), tangent_vertex({5, 0, 5}, {0, 0})};
  };
  // Non-indexed: the fourth vertex starts a triple that never completes.
  std::vector<MeshVertex> loose = make();
  generate_tangents(loose, {});
  // Indexed: the second triangle names a vertex that is not there, the trailing index no triangle.
  std::vector<MeshVertex> indexed = make();
  const std::vector<std::uint32_t> indices = {0, 1, 2, 3, 1, 40, 3};
  generate_tangents(indexed, indices);
  for (const auto* vertices : {&loose, &indexed}) {
    for (std::size_t i = 0; i < 3; ++i) expect_tangent_near((*vertices)[i].tangent, {1, 0, 0, -1});
    expect_tangent_near((*vertices)[3].tangent, {0, 0, -1, 1});
  }
  std::vector<MeshVertex> none;
  generate_tangents(none, indices);  // nothing to do, and no index is read
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace vesk_render::mesh::tangents_test
