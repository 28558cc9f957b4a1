// Flat normals and generated tangents: what unwelding does to every stream, the face normals,
// when tangents are made at all, and the frames they carry. The geometry view's corner lookups
// are checked on their own.
#include "framework/assets/gltf/mesh_normals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "framework/assets/gltf/mikktspace_geometry.h"
#include "framework/assets/gltf/tests/mesh_document.h"

namespace vesk_assets::gltf {
namespace {

using model::Float2;
using model::Float3;
using model::Float4;
using model::GltfPrimitive;
using model::GltfWarning;

// Passing the same vector twice gives its squared length, which is how the tests below check for
// unit vectors without a square root.
float normals_dot(const Float3& a, const Float3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// Drops the fourth component, the handedness sign, which would otherwise add 1 to the squared
// length.
Float3 tangent_direction(const Float4& t) { return {t[0], t[1], t[2]}; }

// A unit cube with outward-facing triangles over 8 shared corners.
GltfPrimitive normals_test_cube() {
  GltfPrimitive cube;
  // The bits of the vertex number are its coordinates: bit 0 is x, bit 1 is y, bit 2 is z, so
  // vertex 5 sits at (1, 0, 1).
  for (std::uint32_t v = 0; v < 8; ++v)
    cube.positions.push_back({float(v & 1), float((v >> 1) & 1), float((v >> 2) & 1)});
  // Two triangles for each of six sides. The winding decides the normal: 0, 2, 1 runs from the
  // origin to +y and then +x, whose cross product points to -z, out of the cube.
  cube.indices = std::vector<std::uint32_t>{0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                            2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
  return cube;
}

// Each stream is filled with values that reveal the old vertex number, so after unwelding, entry i
// of each checked stream must show the vertex that index i named.
TEST(GltfFlatNormals, UnweldsTheCubeAndGivesEachFaceItsNormal) {
  GltfPrimitive cube = normals_test_cube();
  // The list is copied first because the call clears `cube.indices`, and the loop below needs it
  // as the map from new vertices to old ones.
  const std::vector<std::uint32_t> indices = *cube.indices;
  std::vector<Float4> per_vertex;
  for (std::uint32_t v = 0; v < 8; ++v) per_vertex.push_back({float(v), float(v) + 0.5f, 0, 1});
  cube.colors = per_vertex;
  cube.weights = {per_vertex};
  cube.joints = {std::vector<std::array<std::uint16_t, 4>>(8)};
  cube.uv0 = std::vector<Float2>(8);
  model::GltfMorphTarget target;
  target.positions = std::vector<Float3>(8);
  for (std::uint32_t v = 0; v < 8; ++v) {
    cube.joints[0][v] = {std::uint16_t(v), 0, 0, 0};
    (*cube.uv0)[v] = {float(v), 0};
    (*target.positions)[v] = {0, 0, float(v)};
  }
  // The second target has no positions. Unwelding must leave that stream absent and not create
  // one.
  cube.targets = {target, model::GltfMorphTarget{}};

  std::vector<GltfWarning> warnings;
  // Place {2, 5} must come back unchanged in the warning. Tangents are switched off, so the
  // texture coordinates present here cause no second warning.
  generate_normals_and_tangents(cube, {2, 5}, false, warnings);
  EXPECT_EQ(warnings, (std::vector<GltfWarning>{model::GeneratedNormals{2, 5}}));
  EXPECT_EQ(cube.indices, std::nullopt);
  ASSERT_EQ(cube.positions.size(), 36u);
  ASSERT_TRUE(cube.normals && cube.normals->size() == 36u);
  for (std::size_t i = 0; i < 36; ++i) {
    const std::uint32_t old = indices[i];
    EXPECT_EQ((*cube.colors)[i], per_vertex[old]) << i;
    EXPECT_EQ(cube.weights[0][i], per_vertex[old]) << i;
    EXPECT_EQ(cube.joints[0][i][0], old) << i;
    EXPECT_EQ((*cube.uv0)[i][0], float(old)) << i;
    EXPECT_EQ((*cube.targets[0].positions)[i][2], float(old)) << i;
  }
  EXPECT_FALSE(cube.targets[1].positions);
  // The test needs no table of expected normals: the vector from the cube's centre (0.5, 0.5, 0.5)
  // to the face's centre points outward, so a correct normal has a positive dot product with it.
  for (std::size_t face = 0; face < 12; ++face) {
    Float3 centre{};
    for (std::size_t k = 0; k < 3; ++k) {
      for (std::size_t c = 0; c < 3; ++c) centre[c] += cube.positions[3 * face + k][c] / 3.0f;
    }
    const Float3 outward{centre[0] - 0.5f, centre[1] - 0.5f, centre[2] - 0.5f};
    const Float3 n = (*cube.normals)[3 * face];
    // Exact equality holds because the faces lie along the axes, so each normal is a single 1 or
    // -1 with zeros.
    EXPECT_EQ(normals_dot(n, n), 1.0f) << face;
    EXPECT_GT(normals_dot(n, outward), 0.0f) << face;
    EXPECT_EQ((*cube.normals)[3 * face + 1], n);
    EXPECT_EQ((*cube.normals)[3 * face + 2], n);
  }
}

TEST(GltfFlatNormals, KeepsTheOrderOfAnUnindexedList) {
  // Eleven positions make three whole triangles and two left over. The second triangle's edges are
  // (0, 0, 3) and (0, 3, 0), whose cross product (-9, 0, 0) scales to (-1, 0, 0). The third lies
  // on one line and gets zero normals; the two leftover vertices get (0, 1, 0), so the result is
  // as long as the input.
  const std::vector<Float3> positions{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 0}, {0, 0, 3}, {0, 3, 0},
                                      {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {5, 5, 5}, {6, 6, 6}};
  EXPECT_EQ(flat_normals(positions), (std::vector<Float3>{{0, 0, 1},
                                                          {0, 0, 1},
                                                          {0, 0, 1},
                                                          {-1, 0, 0},
                                                          {-1, 0, 0},
                                                          {-1, 0, 0},
                                                          {0, 0, 0},
                                                          {0, 0, 0},
                                                          {0, 0, 0},
                                                          {0, 1, 0},
                                                          {0, 1, 0}}));
  GltfPrimitive list;
  // Only the first two triangles go through the full call. With no index list there is nothing to
  // reorder, so the positions must come back as they were.
  list.positions = {positions.begin(), positions.begin() + 6};
  std::vector<GltfWarning> warnings;
  generate_normals_and_tangents(list, {0, 0}, true, warnings);
  EXPECT_EQ(list.positions, (std::vector<Float3>{positions.begin(), positions.begin() + 6}));
  EXPECT_FALSE(list.tangents);  // no TEXCOORD_0
  EXPECT_EQ(warnings, (std::vector<GltfWarning>{model::GeneratedNormals{0, 0}}));
}

// Covers when tangents are made: the setting is on, texture coordinates exist and the primitive
// has none of its own. Missing normals do not prevent it, because flat normals are made first,
// which is also the order of the two warnings.
TEST(GltfTangents, AreMadeOnlyWhenAskedForAndMissing) {
  GltfPrimitive quad;
  quad.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  quad.uv0 = std::vector<Float2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  quad.indices = std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3};
  struct Case {
    const char* name;
    bool normals, tangents, uv, setting;
    std::vector<GltfWarning> warnings;
  };
  const std::vector<Case> cases{
      {"nothing given", false, false, true, true, {model::GeneratedNormals{0, 0}, model::GeneratedTangents{0, 0}}},
      {"setting off", false, false, true, false, {model::GeneratedNormals{0, 0}}},
      {"no TEXCOORD_0", true, false, false, true, {}},
      {"own normals", true, false, true, true, {model::GeneratedTangents{0, 0}}},
      {"own tangents", true, true, true, true, {}},
  };
  for (const Case& c : cases) {
    GltfPrimitive p = quad;
    if (c.normals) p.normals = std::vector<Float3>(4, Float3{0, 0, 1});
    // Deliberately unlike what would be generated for this quad, whose u runs along +x, so
    // overwriting given tangents would show.
    if (c.tangents) p.tangents = std::vector<Float4>(4, Float4{0, 1, 0, -1});
    if (!c.uv) p.uv0.reset();
    std::vector<GltfWarning> warnings;
    generate_normals_and_tangents(p, {0, 0}, c.setting, warnings);
    EXPECT_EQ(warnings, c.warnings) << c.name;
    // Flat normals need a separate vertex for each corner, so the index list goes. Tangents alone
    // are stored on the existing vertices and leave it in place.
    EXPECT_EQ(p.indices.has_value(), c.normals) << c.name;  // only flat normals unweld
    if (c.tangents) {
      EXPECT_EQ(p.tangents, (std::vector<Float4>(4, Float4{0, 1, 0, -1}))) << c.name;
    }
    EXPECT_EQ(p.tangents.has_value(), c.tangents || (c.setting && c.uv)) << c.name;
  }
}

// The direction follows increasing u, and the sign is the one for which cross(normal, tangent)
// times it points along increasing v. In "u along y", v grows along +x, but cross(+z, +y) is -x,
// so the sign is -1; turning v to -x makes it +1.
TEST(GltfTangents, FollowTheTextureDirectionAndItsMirroring) {
  struct Case {
    const char* name;
    std::vector<Float2> uv;
    Float4 expected;
  };
  const std::vector<Case> cases{
      {"u along x", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {1, 0, 0, 1}},
      {"u mirrored", {{1, 0}, {0, 0}, {0, 1}, {1, 1}}, {-1, 0, 0, -1}},
      {"u along y", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {0, 1, 0, -1}},
      {"u along y, v along -x", {{0, 1}, {0, 0}, {1, 0}, {1, 1}}, {0, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    GltfPrimitive quad;
    // The fifth vertex appears in no triangle. It needs a normal and a texture coordinate all the
    // same, to keep the streams equally long.
    quad.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {7, 7, 7}};
    quad.normals = std::vector<Float3>(5, Float3{0, 0, 1});
    quad.uv0 = c.uv;
    quad.uv0->push_back({0, 0});
    quad.indices = std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3};
    const std::vector<Float4> tangents = generate_mikktspace_tangents(quad);
    ASSERT_EQ(tangents.size(), 5u);
    for (std::size_t v = 0; v < 4; ++v) {
      for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(tangents[v][k], c.expected[k], 1e-6) << c.name << " vertex " << v;
      // The sign must be exactly 1 or -1; the tolerance above would let a value slightly off pass.
      EXPECT_TRUE(tangents[v][3] == 1.0f || tangents[v][3] == -1.0f);
    }
    EXPECT_EQ(tangents[4], kDefaultTangent) << c.name << ": no face reaches vertex 4";
  }
}

TEST(GltfTangents, AreUnitAndOrthogonalToCurvedNormals) {
  // A quarter cylinder around z with u running around it and v along it.
  constexpr int kSteps = 6;
  GltfPrimitive patch;
  patch.normals.emplace();
  patch.uv0.emplace();
  patch.indices.emplace();
  // Both loops include the last step, giving 7 by 7 vertices for 6 by 6 cells.
  for (int j = 0; j <= kSteps; ++j) {
    for (int i = 0; i <= kSteps; ++i) {
      const float angle = float(i) / kSteps * std::numbers::pi_v<float> / 2;
      patch.positions.push_back({std::cos(angle), std::sin(angle), float(j) / kSteps});
      patch.normals->push_back({std::cos(angle), std::sin(angle), 0});
      patch.uv0->push_back({float(i) / kSteps, float(j) / kSteps});
    }
  }
  for (int j = 0; j < kSteps; ++j) {
    for (int i = 0; i < kSteps; ++i) {
      // The corners of one cell: b is one step around the cylinder, c one row up, d both. The
      // first cell is 0, 1, 7, 8 and gives triangles 0,1,8 and 0,8,7.
      const std::uint32_t a = j * (kSteps + 1) + i, b = a + 1, c = a + kSteps + 1, d = c + 1;
      patch.indices->insert(patch.indices->end(), {a, b, d, a, d, c});
    }
  }
  const std::vector<Float4> tangents = generate_mikktspace_tangents(patch);
  for (std::size_t v = 0; v < tangents.size(); ++v) {
    const Float3 t = tangent_direction(tangents[v]);
    const Float3& n = (*patch.normals)[v];
    EXPECT_NEAR(normals_dot(t, t), 1.0f, 1e-5) << v;
    EXPECT_NEAR(normals_dot(t, n), 0.0f, 1e-5) << v;
    // Turning the normal a quarter turn around z gives the direction of growing angle: at angle 0,
    // normal (1, 0, 0) gives (0, 1, 0).
    EXPECT_GT(normals_dot(t, Float3{-n[1], n[0], 0}), 0.99f) << v;  // around the cylinder, with u
    // At angle 0, cross(normal, tangent) is (0, 0, 1), the way v runs, so the frame is not
    // mirrored.
    EXPECT_EQ(tangents[v][3], 1.0f) << v;
  }
}

TEST(GltfTangents, DegenerateTrianglesBorrowTheirVertexFrame) {
  GltfPrimitive p;
  p.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 0}};
  p.normals = std::vector<Float3>(4, Float3{0, 0, 1});
  p.uv0 = std::vector<Float2>{{0, 0}, {1, 0}, {0, 1}, {3, 3}};
  // The second triangle repeats vertex 0; the third repeats vertex 3, which nothing else uses.
  p.indices = std::vector<std::uint32_t>{0, 1, 2, 0, 0, 1, 3, 3, 3};
  // Vertices 0 and 1 keep the frame of the first triangle although the degenerate one comes later
  // in the list. Vertex 3 has no sound triangle to borrow from and ends with the default.
  const std::vector<Float4> tangents = generate_mikktspace_tangents(p);
  EXPECT_EQ(tangents[0], (Float4{1, 0, 0, 1}));
  EXPECT_EQ(tangents[1], (Float4{1, 0, 0, 1}));
  EXPECT_EQ(tangents[3], kDefaultTangent);
}

TEST(GltfTangents, ASharedVertexKeepsTheLastCornersFrame) {
  // Both triangles use vertices 0 and 2; the second one's texture mapping is mirrored, so its
  // corners form groups of their own and, visited last, decide those vertices.
  GltfPrimitive p;
  p.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  p.normals = std::vector<Float3>(4, Float3{0, 0, 1});
  // In texture space the first triangle has edges (1, 0) and (1, 1), with cross product 1; the
  // second has (1, 1) and (2, 0), with -2. Opposite signs of area mean opposite handedness.
  p.uv0 = std::vector<Float2>{{0, 0}, {1, 0}, {1, 1}, {2, 0}};
  p.indices = std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3};
  const std::vector<Float4> tangents = generate_mikktspace_tangents(p);
  // Vertex 1 belongs to the first triangle alone and so keeps +1, while the shared vertices 0 and
  // 2 take the second triangle's -1.
  EXPECT_EQ(tangents[1][3], 1.0f);
  EXPECT_EQ(tangents[0][3], -1.0f);
  EXPECT_EQ(tangents[2][3], -1.0f);
  EXPECT_EQ(tangents[3][3], -1.0f);
}

// Bad numbers in a file must not spread into the tangents. Each case spoils one input of a single
// unindexed triangle, and all three results must still be unit vectors with a sign.
TEST(GltfTangents, StayUnitWithAHandednessOnBrokenInput) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    Float3 position0, normal0;
    std::vector<Float2> uvs;
  };
  const std::vector<Case> cases{
      {"no texture area", {0, 0, 0}, {0, 0, 1}, {{1, 1}, {1, 1}, {1, 1}}},
      {"NaN position", {nan, 0, 0}, {0, 0, 1}, {{0, 0}, {1, 0}, {1, 1}}},
      {"NaN normal", {0, 0, 0}, {nan, 0, 1}, {{0, 0}, {1, 0}, {1, 1}}},
      {"NaN texture coordinate", {0, 0, 0}, {0, 0, 1}, {{nan, 0}, {1, 0}, {1, 1}}},
      {"zero normal", {0, 0, 0}, {0, 0, 0}, {{0, 0}, {1, 0}, {1, 1}}},
  };
  for (const Case& c : cases) {
    GltfPrimitive p;
    p.positions = {c.position0, {1, 0, 0}, {1, 1, 0}};
    p.normals = std::vector<Float3>{c.normal0, {0, 0, 1}, {0, 0, 1}};
    p.uv0 = c.uvs;
    for (const Float4& t : generate_mikktspace_tangents(p)) {
      // A NaN fails this check as well, because no comparison with NaN is true.
      EXPECT_NEAR(normals_dot(tangent_direction(t), tangent_direction(t)), 1.0f, 1e-5) << c.name;
      EXPECT_TRUE(t[3] == 1.0f || t[3] == -1.0f) << c.name;
    }
  }
}

TEST(GltfTangentGeometry, NumbersCornersByFaceAndIndexList) {
  GltfPrimitive six;
  six.positions.resize(6);
  six.normals = std::vector<Float3>(6);
  six.uv0 = std::vector<Float2>(6);
  const MikkTSpaceGeometry unindexed(six);
  EXPECT_EQ(unindexed.face_count(), 2u);
  // Without an index list, corner 2 of face 1 is vertex 3 * 1 + 2 = 5.
  EXPECT_EQ(unindexed.corner_vertex_index(1, 2), 5u);

  GltfPrimitive indexed = six;
  indexed.indices = std::vector<std::uint32_t>{0, 2, 1, 2, 3, 1};
  (*indexed.uv0)[2] = {0.25f, 0.75f};
  const MikkTSpaceGeometry view(indexed);
  EXPECT_EQ(view.face_count(), 2u);
  // With an index list the same sum picks an entry: face 1, corner 0 is entry 3, which names
  // vertex 2. The texture coordinate lookup must take the same route, so only vertex 2 was given a
  // distinct value.
  EXPECT_EQ(view.corner_vertex_index(1, 0), 2u);
  EXPECT_EQ(view.corner_vertex_index(0, 2), 1u);
  EXPECT_EQ(view.corner_uv(1, 0), (Float2{0.25f, 0.75f}));

  indexed.indices->push_back(4);
  // Seven indices still make two faces; the incomplete third is not counted.
  EXPECT_EQ(MikkTSpaceGeometry(indexed).face_count(), 2u);
  indexed.topology = model::Topology::Lines;
  // Lines have no faces, whatever the length of the index list.
  EXPECT_EQ(MikkTSpaceGeometry(indexed).face_count(), 0u);
}

}  // namespace
}  // namespace vesk_assets::gltf
