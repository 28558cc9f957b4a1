// The imported primitive turned into the interleaved GPU mesh: the refusals in their order, and
// what each stream becomes in the vertices.
#include "framework/render/mesh/mesh_conversion.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk_render::mesh::mesh_conversion_test {
namespace {

using Float2 = std::array<float, 2>;
using Float3 = std::array<float, 3>;
using Float4 = std::array<float, 4>;

// Points along the x axis with the optional streams left unset. They enclose no area, which the
// conversion does not check. A count divisible by 3 converts as it stands; 4 is refused unless
// indices are added.
CpuMesh triangles_with(std::size_t positions) {
  CpuMesh mesh;
  mesh.topology = Topology::Triangles;
  for (std::size_t i = 0; i < positions; ++i) mesh.positions.push_back({static_cast<float>(i), 0.0f, 0.0f});
  return mesh;
}

// Several cases break more than one rule at once, so the expected message proves the order of the
// checks and not just that each exists.
TEST(MeshConversion, RefusesWithTheFirstFailedCheck) {
  struct Case {
    std::string_view what;
    CpuMesh mesh;
    std::string_view operation;
    std::string_view message;
  };
  // Four vertices would also fail the division by 3, so this message shows that the topology is
  // looked at earlier.
  CpuMesh lines = triangles_with(4);
  lines.topology = Topology::Lines;
  CpuMesh points = triangles_with(0);  // the topology is checked before anything else
  points.topology = Topology::Points;
  CpuMesh short_normals = triangles_with(4);
  short_normals.normals = std::vector<Float3>(3, Float3{0.0f, 1.0f, 0.0f});
  short_normals.uv0 = std::vector<Float2>(2);  // the normals fail first
  CpuMesh long_uvs = triangles_with(3);
  // Too many entries are refused just like too few: unlike the second UV set, this stream is not
  // trimmed.
  long_uvs.uv0 = std::vector<Float2>(5);
  CpuMesh far_index = triangles_with(3);
  // Six entries pass the count check, leaving the range check to fail; 5 and 7 are both too large
  // and the earlier one is named.
  far_index.indices = std::vector<std::uint32_t>{0, 1, 5, 7, 0, 1};
  CpuMesh ragged_indices = triangles_with(3);
  ragged_indices.indices = std::vector<std::uint32_t>{0, 1, 9, 2};  // the count fails before the range

  const Case cases[] = {
      {"lines", lines, "mesh_gpu_from_cpu_mesh", "Lines primitives have no triangle layout"},
      {"points", points, "mesh_gpu_from_cpu_mesh", "Points primitives have no triangle layout"},
      {"no positions", triangles_with(0), "mesh_gpu_from_parts", "mesh has no positions"},
      {"short normals", short_normals, "mesh_gpu_from_parts", "normal count 3 != position count 4"},
      {"long uvs", long_uvs, "mesh_gpu_from_parts", "uv count 5 != position count 3"},
      {"non-indexed", triangles_with(4), "mesh_gpu_from_parts", "non-indexed vertex count 4 not divisible by 3"},
      {"index range", far_index, "mesh_gpu_from_parts", "index 5 out of range for 3 vertices"},
      {"index count", ragged_indices, "mesh_gpu_from_parts", "index count 4 not divisible by 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result = mesh_gpu_from_cpu_mesh(c.mesh);
    // An assertion, since reading error() from a result that holds a value is undefined.
    ASSERT_FALSE(result.has_value());
    // get_if gives null for any other kind of error, so the pointer has to be checked before it is
    // read.
    const auto* backend = std::get_if<Backend>(&result.error());
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(backend->operation, c.operation);
    EXPECT_EQ(backend->message, c.message);
    // The printable form carries the message but leaves out the operation.
    EXPECT_EQ(to_string(result.error()), "render backend: " + std::string(c.message));
  }
}

TEST(MeshConversion, StreamsFillTheVerticesAndShortStreamsOnlyTheLeadingOnes) {
  // A quad in the y = 0 plane facing up, two triangles, with every stream.
  CpuMesh mesh;
  mesh.name = "quad";
  mesh.positions = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
  mesh.normals = std::vector<Float3>(4, Float3{0, 1, 0});
  mesh.uv0 = std::vector<Float2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // One entry for four vertices, so vertices 1 to 3 must keep their first UV set.
  mesh.uv1 = std::vector<Float2>{{0.25f, 0.75f}};
  // Along z, while the generated tangents run along x, so the two sources cannot be confused; the
  // differing w values show that the sign is copied too.
  mesh.tangents = std::vector<Float4>{{0, 0, 1, 1}, {0, 0, 1, -1}};
  mesh.indices = std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3};
  mesh.colors = std::vector<Float4>{{1, 0, 0, 1}, {0, 0, 0, 0}};  // two colours for four vertices

  const auto gpu = mesh_gpu_from_cpu_mesh(mesh);
  // The streamed text is evaluated only when the assertion fails, so error() is not called on a
  // good result.
  ASSERT_TRUE(gpu.has_value()) << to_string(gpu.error());
  EXPECT_EQ(gpu->name, std::optional<std::string>("quad"));
  EXPECT_EQ(gpu->indices, *mesh.indices);
  ASSERT_EQ(gpu->vertices.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const MeshVertex& v = gpu->vertices[i];
    EXPECT_EQ(v.position, mesh.positions[i]);
    EXPECT_EQ(v.normal, (Float3{0, 1, 0}));
    EXPECT_EQ(v.uv0, (*mesh.uv0)[i]);
    EXPECT_EQ(v.tile_marker, TileMarker{});
  }
  // Supplied tangents win over the generated ones where there are any; the rest keep theirs.
  EXPECT_EQ(gpu->vertices[0].tangent, (Float4{0, 0, 1, 1}));
  EXPECT_EQ(gpu->vertices[1].tangent, (Float4{0, 0, 1, -1}));
  // In both triangles u grows along +x and v along +z. The tangent is therefore (1, 0, 0), and
  // cross(normal, tangent) = (0, 0, -1) points against the bitangent (0, 0, 1), which makes w -1.
  EXPECT_EQ(gpu->vertices[2].tangent, (Float4{1, 0, 0, -1}));
  EXPECT_EQ(gpu->vertices[3].tangent, (Float4{1, 0, 0, -1}));
  // The second UV set replaces the copy of the first one only where it has entries.
  EXPECT_EQ(gpu->vertices[0].uv1, (Float2{0.25f, 0.75f}));
  // The copy of uv0 at vertex 1; vertex 3 likewise keeps its (0, 1).
  EXPECT_EQ(gpu->vertices[1].uv1, (Float2{1, 0}));
  EXPECT_EQ(gpu->vertices[3].uv1, (Float2{0, 1}));
  // Red is the low byte and alpha the high one, so opaque red is 0xFF0000FF. The list keeps its
  // two entries and is not padded to four.
  EXPECT_EQ(gpu->colors, (std::optional<std::vector<std::uint32_t>>(std::vector<std::uint32_t>{0xFF0000FFu, 0u})));
}

TEST(MeshConversion, AbsentStreamsTakeTheirDefaults) {
  CpuMesh mesh = triangles_with(3);
  // Three vertices without indices form one complete triangle, so the conversion succeeds with
  // positions alone.
  const auto gpu = mesh_gpu_from_cpu_mesh(mesh);
  ASSERT_TRUE(gpu.has_value());
  EXPECT_FALSE(gpu->name.has_value());
  EXPECT_TRUE(gpu->indices.empty());
  EXPECT_FALSE(gpu->colors.has_value());
  for (const MeshVertex& v : gpu->vertices) {
    EXPECT_EQ(v.normal, (Float3{0, 1, 0}));
    EXPECT_EQ(v.uv0, (Float2{0, 0}));
    EXPECT_EQ(v.uv1, (Float2{0, 0}));
    // All UVs equal: no gradient, so the fallback perpendicular to the default normal.
    EXPECT_EQ(v.tangent, (Float4{0, 0, -1, 1}));
  }
}

TEST(MeshConversion, ColourListsOfAnyLengthConvertOnePerEntry) {
  // None of these counts equals the three vertices: an empty list, a short one and a long one.
  for (const std::size_t count : {0u, 1u, 7u}) {
    SCOPED_TRACE(count);
    CpuMesh mesh = triangles_with(3);
    mesh.colors = std::vector<Float4>(count, Float4{0.5f, 0.5f, 0.5f, 0.5f});
    const auto gpu = mesh_gpu_from_cpu_mesh(mesh);
    ASSERT_TRUE(gpu.has_value());
    // Must hold for the count of 0 as well: an empty list stays present and does not turn into an
    // absent one.
    ASSERT_TRUE(gpu->colors.has_value());
    // The curve takes 0.5 to about 0.735, which rounds to 188 or 0xBC; alpha skips the curve, so
    // 0.5 * 255 + 0.5 = 128 or 0x80 lands in the high byte.
    EXPECT_EQ(*gpu->colors, std::vector<std::uint32_t>(count, 0x80BCBCBCu));
  }
}

}  // namespace
}  // namespace vesk_render::mesh::mesh_conversion_test
