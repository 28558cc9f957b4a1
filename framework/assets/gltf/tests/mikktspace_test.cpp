// The tangent generator beside tangents a reference MikkTSpace implementation gave the same
// meshes: a smooth cylinder patch, a strip mirrored in u (a seam whose corners weld but whose
// halves must not share a frame), a bumpy, skewed grid (angle weighting), a flat-shaded cube and
// a fan whose texture turns faster than its positions (one frame from tangents far apart).
#include <gtest/gtest.h>

#include <cmath>

#include "framework/assets/gltf/mesh_normals.h"
#include "framework/assets/gltf/tests/mikktspace_expected.h"

namespace vesk_assets::gltf {
namespace {

TEST(GltfMikkTSpace, MatchesTheReferenceTangents) {
  for (const mikktspace_expected::Fixture& fixture : mikktspace_expected::fixtures()) {
    model::GltfPrimitive primitive;
    primitive.normals.emplace();
    primitive.uv0.emplace();
    const std::size_t vertices = fixture.positions.size() / 3;
    for (std::size_t v = 0; v < vertices; ++v) {
      primitive.positions.push_back(
          {fixture.positions[3 * v], fixture.positions[3 * v + 1], fixture.positions[3 * v + 2]});
      primitive.normals->push_back({fixture.normals[3 * v], fixture.normals[3 * v + 1], fixture.normals[3 * v + 2]});
      primitive.uv0->push_back({fixture.uvs[2 * v], fixture.uvs[2 * v + 1]});
    }
    const std::vector<model::Float4> tangents = generate_mikktspace_tangents(primitive);
    ASSERT_EQ(tangents.size() * 4, fixture.tangents.size()) << fixture.name;
    for (std::size_t v = 0; v < vertices; ++v) {
      for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(tangents[v][k], fixture.tangents[4 * v + k], 1e-5) << fixture.name << " vertex " << v;
      }
      EXPECT_EQ(tangents[v][3], fixture.tangents[4 * v + 3]) << fixture.name << " vertex " << v;
    }
  }
}

}  // namespace
}  // namespace vesk_assets::gltf
