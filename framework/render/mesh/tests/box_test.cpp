// The built-in box: its faces in order, their corners on the right planes and their UVs.
#include "framework/render/mesh/box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "framework/render/mesh/tangents.h"

namespace vesk_render::mesh::box_test {
namespace {

using Float3 = std::array<float, 3>;

// Checks the 24 vertices that start at first. Indexing is unchecked, so callers assert the vertex
// count beforehand. Positions are compared exactly, which requires the box limits to arrive in the
// vertices without rounding.
void expect_box_faces(const std::vector<MeshVertex>& vertices, std::size_t first, vesk_math::Vec3 lo,
                      vesk_math::Vec3 hi) {
  // The order is part of what is tested: face f owns vertices first + 4f to first + 4f + 3, so the
  // +y face is the last, at offsets 20 to 23.
  const std::array<Float3, 6> normals = {{{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}}};
  const std::array<float, 3> low = {lo.x, lo.y, lo.z};
  const std::array<float, 3> high = {hi.x, hi.y, hi.z};
  for (std::size_t face = 0; face < 6; ++face) {
    SCOPED_TRACE(testing::Message() << "face " << face);
    // Each starts at the opposite end of the range, so the final 0 and 1 can only come from the
    // corners. A UV outside [0, 1] also fails, since it pushes a limit too far.
    std::array<float, 2> uv_min = {1, 1};
    std::array<float, 2> uv_max = {0, 0};
    for (std::size_t k = 0; k < 4; ++k) {
      const MeshVertex& v = vertices[first + face * 4 + k];
      EXPECT_EQ(v.normal, normals[face]);
      // Every corner of the face lies on the face's own plane.
      for (std::size_t axis = 0; axis < 3; ++axis) {
        if (normals[face][axis] < 0) {
          EXPECT_EQ(v.position[axis], low[axis]);
        }
        if (normals[face][axis] > 0) {
          EXPECT_EQ(v.position[axis], high[axis]);
        }
      }
      EXPECT_EQ(v.uv1, v.uv0);
      // The box carries a fixed tangent on every face; real ones need a separate generate_tangents
      // call.
      EXPECT_EQ(v.tangent, (std::array<float, 4>{1, 0, 0, 1}));
      EXPECT_EQ(v.tile_marker, TileMarker{});
      for (std::size_t c = 0; c < 2; ++c) {
        uv_min[c] = std::min(uv_min[c], v.uv0[c]);
        uv_max[c] = std::max(uv_max[c], v.uv0[c]);
      }
    }
    EXPECT_EQ(uv_min, (std::array<float, 2>{0, 0}));
    EXPECT_EQ(uv_max, (std::array<float, 2>{1, 1}));
  }
}

TEST(BuiltInBox, UnitBlockHasSixFacesWithFullUvs) {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
  append_box(vertices, indices, {-0.5f, 0.0f, -0.5f}, {0.5f, 1.0f, 0.5f});
  // Six faces of four corners, and two triangles of three indices per face. These are assertions
  // because the reads below would pass the end of shorter lists.
  ASSERT_EQ(vertices.size(), 24u);
  ASSERT_EQ(indices.size(), 36u);
  // Both triangles share the diagonal from corner 0 to corner 2.
  EXPECT_EQ(std::vector<std::uint32_t>(indices.begin(), indices.begin() + 6),
            (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(std::vector<std::uint32_t>(indices.end() - 6, indices.end()),
            (std::vector<std::uint32_t>{20, 21, 22, 20, 22, 23}));
  expect_box_faces(vertices, 0, {-0.5f, 0.0f, -0.5f}, {0.5f, 1.0f, 0.5f});
  // The top face maps x and z straight onto u and v.
  EXPECT_EQ(vertices[20].uv0, (std::array<float, 2>{0, 0}));
  EXPECT_EQ(vertices[22].uv0, (std::array<float, 2>{1, 1}));
}

TEST(BuiltInBox, AppendsAfterWhatIsThereAndClampsLargerBoxesUvs) {
  // The five existing vertices shift the new indices: 5 + 24 makes 29 vertices, 3 + 36 makes 39
  // indices, and the first face starts at 5.
  std::vector<MeshVertex> vertices(5);
  std::vector<std::uint32_t> indices = {0, 1, 2};
  append_box(vertices, indices, {-2.0f, -1.0f, -3.0f}, {2.0f, 4.0f, 3.0f});
  ASSERT_EQ(vertices.size(), 29u);
  ASSERT_EQ(indices.size(), 39u);
  EXPECT_EQ(std::vector<std::uint32_t>(indices.begin() + 3, indices.begin() + 9),
            (std::vector<std::uint32_t>{5, 6, 7, 5, 7, 8}));
  // The last of the 29 vertices is used, and no index goes beyond it.
  EXPECT_EQ(*std::max_element(indices.begin(), indices.end()), 28u);
  expect_box_faces(vertices, 5, {-2.0f, -1.0f, -3.0f}, {2.0f, 4.0f, 3.0f});
}

TEST(BuiltInBox, GeneratedTangentsLieInEachFace) {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
  append_box(vertices, indices, {-0.5f, 0.0f, -0.5f}, {0.5f, 1.0f, 0.5f});
  generate_tangents(vertices, indices);
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& t = vertices[i].tangent;
    const auto& n = vertices[i].normal;
    // Only unit length and perpendicularity are pinned, with a tolerance for the rounding of the
    // normalisation; the direction within the face is left open.
    EXPECT_NEAR(t[0] * t[0] + t[1] * t[1] + t[2] * t[2], 1.0f, 1e-6f);
    EXPECT_NEAR(t[0] * n[0] + t[1] * n[1] + t[2] * n[2], 0.0f, 1e-6f);
    // Exact, because w is assigned as a literal and not computed.
    EXPECT_TRUE(t[3] == 1.0f || t[3] == -1.0f);
  }
}

}  // namespace
}  // namespace vesk_render::mesh::box_test
