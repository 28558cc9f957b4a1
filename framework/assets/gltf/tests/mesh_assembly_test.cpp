// The mesh stage as the import runs it: the material check, what each primitive copies from its
// mesh, the morph target names against the target counts, and the order of the warnings.
#include <gtest/gtest.h>

#include "framework/assets/gltf/tests/mesh_document.h"

namespace vesk_assets::gltf {
namespace {

using mesh_document::MeshDocument;
using model::Float3;

// Material indices are checked against the size of the document's material list. With three
// materials, index 2 is the last valid one and index 3 the first that fails, so the pair pins both
// sides of the bound.
TEST(GltfMeshAssembly, ChecksMaterialIndicesAgainstTheDocument) {
  MeshDocument d;
  // The accessor number is needed as text because it is spliced into JSON. It stays valid across
  // both imports: `import` is const and rebuilds the document from the builder's current `meshes`,
  // so the test may swap the meshes and keep the buffer.
  const std::string position = mesh_document::number(d.vec3({0, 0, 0, 1, 0, 0, 0, 1, 0}));
  d.materials = {"{}", "{}", "{}"};
  const auto mesh_with_material = [&](int material) {
    return R"({"primitives":[{"attributes":{"POSITION":)" + position + R"(},"material":)" + std::to_string(material) +
           "}]}";
  };
  // The first mesh is valid, so the failure has to come from the second; one bad index fails the
  // whole import.
  d.meshes = {mesh_with_material(2), mesh_with_material(3)};
  auto failed = d.import();
  EXPECT_EQ(gltf_fixture::outcome(failed), "material index 3 is out of range (3 defined)");
  EXPECT_EQ(failed.error(), (GltfError{errors::Index{"material", 3, 3}}));

  d.meshes = {mesh_with_material(2), R"({"primitives":[{"attributes":{"POSITION":)" + position + "}}]}"};
  auto asset = d.import();
  ASSERT_TRUE(asset) << gltf_fixture::outcome(asset);
  EXPECT_EQ(asset->meshes[0].primitives[0].material, 2u);
  // An absent material stays `nullopt` and is not turned into index 0, which would name a real
  // material here.
  EXPECT_EQ(asset->meshes[1].primitives[0].material, std::nullopt);
}

TEST(GltfMeshAssembly, CopiesNamesAndWeightsAndMatchesTargetNames) {
  MeshDocument d;
  // Two vertices are enough because the primitives are points (mode 0). The deltas also hold two
  // entries, one for each vertex.
  const std::string position = mesh_document::number(d.vec3({0, 0, 0, 1, 0, 0}));
  const std::string deltas = mesh_document::number(d.vec3({0, 0, 1, 0, 0, 1}));
  const std::string target = R"({"POSITION":)" + deltas + "}";
  const auto points = [&](int targets) {
    std::string list;
    // A count of 0 yields an empty `targets` array, not a missing one.
    for (int i = 0; i < targets; ++i) list += (i ? "," : "") + target;
    return R"({"attributes":{"POSITION":)" + position + R"(},"mode":0,"targets":[)" + list + "]}";
  };
  // Both named meshes have primitives with 2 and 3 morph targets. Three names fit "body" although
  // its first primitive has fewer targets; two names do not fit "face", although they match its
  // first primitive.
  d.meshes = {
      R"({"name":"body","primitives":[)" + points(2) + "," + points(3) + R"(],"extras":{"targetNames":["a","b","c"]}})",
      R"({"name":"face","primitives":[)" + points(2) + "," + points(3) + R"(],"extras":{"targetNames":["a","b"]}})",
      R"({"primitives":[)" + points(0) + R"(],"weights":[0.5]})",
      R"({"name":"empty","primitives":[]})",
  };
  auto asset = d.import();
  ASSERT_TRUE(asset) << gltf_fixture::outcome(asset);
  ASSERT_EQ(asset->meshes.size(), 4u);
  EXPECT_EQ(asset->meshes[0].target_names, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(asset->meshes[0].primitives[1].name, "body");
  EXPECT_EQ(asset->meshes[0].primitives[1].targets.size(), 3u);
  // On a mismatch the whole name list is dropped, while the import succeeds and the mesh keeps its
  // own name.
  EXPECT_TRUE(asset->meshes[1].target_names.empty());
  EXPECT_EQ(asset->meshes[1].name, "face");
  EXPECT_EQ(asset->meshes[2].name, std::nullopt);
  EXPECT_EQ(asset->meshes[2].primitives[0].name, std::nullopt);
  // Weights are copied as written, even though this mesh's only primitive has no targets.
  EXPECT_EQ(asset->meshes[2].weights, (std::vector<float>{0.5f}));
  EXPECT_TRUE(asset->meshes[3].primitives.empty());
  // The fields are mesh 1, 2 names, 3 targets. Being the only entry, it also shows that points
  // bring no topology or normals warning.
  EXPECT_EQ(asset->warnings, (std::vector<model::GltfWarning>{model::TargetNamesMismatch{1, 2, 3}}));
}

TEST(GltfMeshAssembly, AddsWarningsStepByStepPrimitiveByPrimitive) {
  MeshDocument d;
  const std::string position = mesh_document::number(d.vec3({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}));
  const std::string uv = mesh_document::number(d.vec2({0, 0, 1, 0, 0, 1, 1, 1}));
  // Mode 5 is a triangle strip and mode 2 a line loop. `_A` and `_B` reuse the texture coordinate
  // accessor, since only their names matter for the ignored-attribute warning.
  const std::string strip =
      R"({"attributes":{"POSITION":)" + position + R"(,"TEXCOORD_0":)" + uv + R"(,"_A":)" + uv + R"(},"mode":5})";
  const std::string lines = R"({"attributes":{"POSITION":)" + position + R"(,"_B":)" + uv + R"(},"mode":2})";
  d.meshes = {R"({"primitives":[)" + strip + "," + lines + "]}", R"({"primitives":[)" + strip + "]}"};
  auto asset = d.import();
  ASSERT_TRUE(asset) << gltf_fixture::outcome(asset);
  using namespace model;
  EXPECT_EQ(asset->warnings,
            (std::vector<GltfWarning>{IgnoredAttribute{0, 0, "_A"}, ConvertedTopology{0, 0}, GeneratedNormals{0, 0},
                                      GeneratedTangents{0, 0}, IgnoredAttribute{0, 1, "_B"}, ConvertedTopology{0, 1},
                                      IgnoredAttribute{1, 0, "_A"}, ConvertedTopology{1, 0}, GeneratedNormals{1, 0},
                                      GeneratedTangents{1, 0}}));
  // Lines get neither normals nor optimisation: the loop's segments stay as converted.
  const GltfPrimitive& loop = asset->meshes[0].primitives[1];
  EXPECT_EQ(loop.topology, Topology::Lines);
  EXPECT_FALSE(loop.normals || loop.tangents);
  // Four vertices in a loop give four segments, the last one, 3 to 0, closing it.
  EXPECT_EQ(loop.indices, (std::vector<std::uint32_t>{0, 1, 1, 2, 2, 3, 3, 0}));
  // The strip was unwelded for its flat normals: six vertices, no index list.
  const GltfPrimitive& triangles = asset->meshes[0].primitives[0];
  EXPECT_EQ(triangles.indices, std::nullopt);
  // The strip becomes triangles 0,1,2 and 2,1,3. Swapping the first two corners of the second
  // keeps both facing +z.
  EXPECT_EQ(triangles.positions,
            (std::vector<Float3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}));
}

}  // namespace
}  // namespace vesk_assets::gltf
