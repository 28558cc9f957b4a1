// Attribute reading through the whole import: which keys become which streams, every type, count
// and range check with its message, the conversions of colours and normals, and the topology
// conversions of strips, loops and fans.
#include <gtest/gtest.h>

#include <functional>
#include <variant>

#include "framework/assets/gltf/attribute_lists.h"
#include "framework/assets/gltf/attribute_topology.h"
#include "framework/assets/gltf/tests/mesh_document.h"

namespace vesk_assets::gltf {
namespace {

using mesh_document::MeshDocument;
using mesh_document::one_primitive_mesh;
using model::Float3;
using model::Float4;
using model::Topology;

// Three vertices of three floats. Cases also use it as a wrongly typed TANGENT or TEXCOORD_1,
// where its 3 elements match POSITION, so that only the type can be refused.
const std::vector<float> kReadingTriangle{0, 0, 0, 1, 0, 0, 0, 1, 0};

TEST(GltfAttributeReading, ChecksTypesCountsSetsAndRanges) {
  struct Case {
    const char* name;
    // The builder receives the document because the JSON names accessors by number, and a number
    // exists only once the accessor has been added to that same document.
    std::function<std::string(MeshDocument&)> mesh;  // gives the mesh JSON
    std::string outcome;
  };
  // more holds further entries of the attributes object; rest holds members beside it, such as
  // "mode", "indices" or "targets". The accessors in these arguments are added before POSITION,
  // which does no harm because each number comes from the call that added it.
  const auto with_position = [](MeshDocument& d, const std::string& more, const std::string& rest = "") {
    const std::string position = R"("POSITION":)" + mesh_document::number(d.vec3(kReadingTriangle));
    return one_primitive_mesh(position + (more.empty() ? "" : "," + more), rest);
  };
  const auto joints = [](MeshDocument& d, std::vector<std::uint16_t> values) {
    return mesh_document::number(d.add(mesh_document::kU16, "VEC4", values, values.size() / 4));
  };
  const auto weights = [](MeshDocument& d) { return mesh_document::number(d.vec4(std::vector<float>(12, 0.25f))); };
  const std::string pairing = "mesh 0 primitive 0: JOINTS_n / WEIGHTS_n sets must pair up from 0 without gaps";
  const std::vector<Case> cases{
      {"only POSITION", [&](MeshDocument& d) { return with_position(d, ""); }, "ok"},
      {"no POSITION",
       [&](MeshDocument& d) {
         return one_primitive_mesh(R"("NORMAL":)" + mesh_document::number(d.vec3(kReadingTriangle)));
       },
       "mesh 0 primitive 0: has no POSITION attribute"},
      {"POSITION of VEC2",
       [&](MeshDocument& d) {
         return one_primitive_mesh(R"("POSITION":)" + mesh_document::number(d.vec2({0, 0})));
       },
       R"(mesh 0 primitive 0: POSITION accessor has type VEC2, expected ["VEC3"])"},
      {"unindexed triangles of 4 vertices",
       [&](MeshDocument& d) {
         return one_primitive_mesh(R"("POSITION":)" + mesh_document::number(d.vec3(std::vector<float>(12, 0.0f))));
       },
       "mesh 0 primitive 0: triangle list length is not a multiple of 3"},
      {"points of 4 vertices need no multiple of 3",
       [&](MeshDocument& d) {
         return one_primitive_mesh(R"("POSITION":)" + mesh_document::number(d.vec3(std::vector<float>(12, 0.0f))),
                                   R"("mode":0)");
       },
       "ok"},
      {"NORMAL of VEC4",
       [&](MeshDocument& d) {
         return with_position(d, R"("NORMAL":)" + mesh_document::number(d.vec4(std::vector<float>(12, 0))));
       },
       R"(mesh 0 primitive 0: NORMAL accessor has type VEC4, expected ["VEC3"])"},
      {"NORMAL of two elements",
       [&](MeshDocument& d) {
         return with_position(d, R"("NORMAL":)" + mesh_document::number(d.vec3(std::vector<float>(6, 0))));
       },
       "mesh 0 primitive 0: NORMAL has 2 elements, POSITION has 3"},
      {"TANGENT of VEC3",
       [&](MeshDocument& d) {
         return with_position(d, R"("TANGENT":)" + mesh_document::number(d.vec3(kReadingTriangle)));
       },
       R"(mesh 0 primitive 0: TANGENT accessor has type VEC3, expected ["VEC4"])"},
      {"TEXCOORD_1 of VEC3",
       [&](MeshDocument& d) {
         return with_position(d, R"("TEXCOORD_1":)" + mesh_document::number(d.vec3(kReadingTriangle)));
       },
       R"(mesh 0 primitive 0: TEXCOORD_1 accessor has type VEC3, expected ["VEC2"])"},
      {"COLOR_0 of VEC2",
       [&](MeshDocument& d) {
         return with_position(d, R"("COLOR_0":)" + mesh_document::number(d.vec2(std::vector<float>(6, 0))));
       },
       "mesh 0 primitive 0: COLOR_0 has type VEC2"},
      {"JOINTS_0 with WEIGHTS_1",
       [&](MeshDocument& d) {
         return with_position(
             d, R"("JOINTS_0":)" + joints(d, std::vector<std::uint16_t>(12, 0)) + R"(,"WEIGHTS_1":)" + weights(d));
       },
       pairing},
      {"set 1 without set 0",
       [&](MeshDocument& d) {
         // Joints and weights do pair up here, but the numbering starts at 1, and sets must run
         // from 0.
         return with_position(
             d, R"("JOINTS_1":)" + joints(d, std::vector<std::uint16_t>(12, 0)) + R"(,"WEIGHTS_1":)" + weights(d));
       },
       pairing},
      {"JOINTS_0 alone",
       [&](MeshDocument& d) {
         return with_position(d, R"("JOINTS_0":)" + joints(d, std::vector<std::uint16_t>(12, 0)));
       },
       pairing},
      {"JOINTS_01 and JOINTS_1 are one set twice",
       [&](MeshDocument& d) {
         const std::string j = joints(d, std::vector<std::uint16_t>(12, 0));
         const std::string w = weights(d);
         // The suffix is read as a number, so JOINTS_01 and JOINTS_1 both give set 1. The joints
         // sets are then 0, 1, 1 against weights sets 0, 1, 2: three of each, so a comparison of
         // counts alone would let this through.
         return with_position(d, R"("JOINTS_0":)" + j + R"(,"WEIGHTS_0":)" + w + R"(,"JOINTS_01":)" + j +
                                     R"(,"JOINTS_1":)" + j + R"(,"WEIGHTS_1":)" + w + R"(,"WEIGHTS_2":)" + w);
       },
       pairing},
      {"JOINTS of VEC3",
       [&](MeshDocument& d) {
         return with_position(
             d, R"("JOINTS_0":)" +
                    mesh_document::number(d.add(mesh_document::kU16, "VEC3", std::vector<std::uint16_t>(9, 0), 3)) +
                    R"(,"WEIGHTS_0":)" + weights(d));
       },
       "mesh 0 primitive 0: JOINTS accessor has type VEC3, expected VEC4"},
      {"joint 65535 accepted",
       [&](MeshDocument& d) {
         return with_position(d, R"("JOINTS_0":)" +
                                     mesh_document::number(
                                         d.add(mesh_document::kU32, "VEC4", std::vector<std::uint32_t>(12, 65535), 3)) +
                                     R"(,"WEIGHTS_0":)" + weights(d));
       },
       "ok"},
      {"joint 65536 refused",
       [&](MeshDocument& d) {
         std::vector<std::uint32_t> values(12, 1);
         // Index 7 is the last component of the second element, so checking only the first
         // component or the first element would not find it. Imported joints are 16-bit, where
         // 65536 would turn into 0 and name the wrong joint.
         values[7] = 65536;
         return with_position(d, R"("JOINTS_0":)" +
                                     mesh_document::number(d.add(mesh_document::kU32, "VEC4", values, 3)) +
                                     R"(,"WEIGHTS_0":)" + weights(d));
       },
       "mesh 0 primitive 0: joint index 65536 exceeds 65535"},
      {"WEIGHTS of two elements",
       [&](MeshDocument& d) {
         return with_position(d, R"("JOINTS_0":)" + joints(d, std::vector<std::uint16_t>(12, 0)) + R"(,"WEIGHTS_0":)" +
                                     mesh_document::number(d.vec4(std::vector<float>(8, 0))));
       },
       "mesh 0 primitive 0: WEIGHTS has 2 elements, POSITION has 3"},
      {"indices of VEC2",
       [&](MeshDocument& d) {
         return with_position(
             d, "",
             R"("indices":)" +
                 mesh_document::number(d.add(mesh_document::kU32, "VEC2", std::vector<std::uint32_t>{0, 1, 2, 0}, 2)));
       },
       "mesh 0 primitive 0: indices accessor has type VEC2"},
      {"an index equal to the vertex count",
       [&](MeshDocument& d) {
         return with_position(d, "", R"("indices":)" + mesh_document::number(d.u32_scalars({0, 1, 3})));
       },
       "mesh 0 primitive 0: index 3 is out of range for 3 vertices"},
      {"a morph entry _X of VEC2 fails though it would be dropped",
       [&](MeshDocument& d) {
         // Morph entries are type-checked before the ones that are not imported get dropped. This
         // differs from the primitive's own attributes, where an ignored key is never read.
         return with_position(d, "",
                              R"("targets":[{"_X":)" + mesh_document::number(d.vec2(std::vector<float>(6, 0))) + "}]");
       },
       R"(mesh 0 primitive 0: _X accessor has type VEC2, expected ["VEC3"])"},
      {"a morph POSITION of two elements",
       [&](MeshDocument& d) {
         // Both names in the message are POSITION: the first is the morph entry, the second the
         // primitive's own attribute, which sets the vertex count.
         return with_position(
             d, "", R"("targets":[{"POSITION":)" + mesh_document::number(d.vec3(std::vector<float>(6, 0))) + "}]");
       },
       "mesh 0 primitive 0: POSITION has 2 elements, POSITION has 3"},
      {"mode 7", [&](MeshDocument& d) { return with_position(d, "", R"("mode":7)"); },
       "mesh 0 primitive 0: unknown primitive mode 7"},
  };
  for (const Case& c : cases) {
    MeshDocument document;
    // The builder runs before the assignment and adds its accessors, so they are in place when
    // import reads the mesh.
    document.meshes = {c.mesh(document)};
    EXPECT_EQ(gltf_fixture::outcome(document.import()), c.outcome) << c.name;
  }
}

TEST(GltfAttributeReading, ConvertsColoursNormalsAndJoints) {
  MeshDocument d;
  // The three meshes share this accessor of two vertices. They use mode 0, points, because 2
  // vertices would be refused as a triangle list.
  const std::string position = mesh_document::number(d.vec3({0, 0, 0, 1, 0, 0}));
  // A zero normal stays zero, unlike a zero rotation in an animation; (0, 3, 4) has length 5 and
  // becomes (0, 0.6, 0.8).
  const std::string normals = mesh_document::number(d.vec3({0, 0, 0, 0, 3, 4}));
  const std::string colour3 = mesh_document::number(d.vec3({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}));
  // The final true marks the bytes as normalised, so they are divided by 255: 255 gives 1 and 51
  // gives 0.2. The same bytes without it keep their values, 255 and 51, as floats.
  const std::string bytes_normalised = mesh_document::number(
      d.add(mesh_document::kU8, "VEC4", std::vector<std::uint8_t>{255, 51, 0, 255, 0, 0, 0, 0}, 2, true));
  const std::string bytes_plain = mesh_document::number(
      d.add(mesh_document::kU8, "VEC4", std::vector<std::uint8_t>{255, 51, 0, 255, 0, 0, 0, 0}, 2));
  const std::string joints =
      mesh_document::number(d.add(mesh_document::kU8, "VEC4", std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}, 2));
  const std::string weights = mesh_document::number(d.vec4({1, 0, 0, 0, 0.5f, 0.5f, 0, 0}));
  const auto points = [&](const std::string& attributes) {
    return one_primitive_mesh(R"("POSITION":)" + position + "," + attributes, R"("mode":0)");
  };
  // "JOINTS_+1" and "WEIGHTS_01" both read as set 1, and set 1 may be written before set 0. The
  // two spellings need not match, since sets pair by number.
  d.meshes = {
      points(R"("NORMAL":)" + normals + R"(,"COLOR_0":)" + colour3),
      points(R"("COLOR_0":)" + bytes_normalised + R"(,"JOINTS_+1":)" + joints + R"(,"WEIGHTS_01":)" + weights +
             R"(,"JOINTS_0":)" + joints + R"(,"WEIGHTS_0":)" + weights),
      points(R"("COLOR_0":)" + bytes_plain),
  };
  auto asset = d.import();
  ASSERT_TRUE(asset) << gltf_fixture::outcome(asset);
  const model::GltfPrimitive& first = asset->meshes[0].primitives[0];
  EXPECT_EQ(first.topology, Topology::Points);
  EXPECT_EQ(first.normals, (std::vector<Float3>{{0, 0, 0}, {0, 0.6f, 0.8f}}));
  EXPECT_EQ(first.colors, (std::vector<Float4>{{0.5f, 0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f}}));
  // A stream that the mesh does not give is an unset optional; joints, weights and targets are
  // lists and are empty instead.
  EXPECT_FALSE(first.tangents || first.uv0 || first.uv1 || first.indices);
  EXPECT_TRUE(first.joints.empty() && first.weights.empty() && first.targets.empty());

  const model::GltfPrimitive& second = asset->meshes[1].primitives[0];
  EXPECT_EQ(second.colors, (std::vector<Float4>{{1.0f, 0.2f, 0.0f, 1.0f}, {0, 0, 0, 0}}));
  ASSERT_EQ(second.joints.size(), 2u);
  EXPECT_EQ(second.joints[1], (std::vector<std::array<std::uint16_t, 4>>{{1, 2, 3, 4}, {5, 6, 7, 8}}));
  EXPECT_EQ(second.weights.size(), 2u);
  EXPECT_FALSE(second.normals);
  EXPECT_EQ(asset->meshes[2].primitives[0].colors, (std::vector<Float4>{{255, 51, 0, 255}, {0, 0, 0, 0}}));
  // Neither the unusual set suffixes nor the points mode, which needs no conversion, may cause a
  // warning.
  EXPECT_TRUE(asset->warnings.empty());
}

TEST(GltfAttributeReading, ListsEveryKeyItDoesNotImport) {
  // TEXCOORD_2 names an accessor that does not exist: an ignored key is never read.
  MeshDocument d;
  const std::string position = mesh_document::number(d.vec3(kReadingTriangle));
  // Used under "JOINTS_", where VEC2 would fail the type check if the key counted as a joints set.
  // With no number after the underscore it is ignored instead.
  const std::string pair = mesh_document::number(d.vec2(std::vector<float>(6, 0)));
  const std::string deltas = mesh_document::number(d.vec3(std::vector<float>(9, 1)));
  d.meshes = {one_primitive_mesh(R"("POSITION":)" + position + R"(,"_CUSTOM":)" + pair + R"(,"COLOR_1":)" + deltas +
                                     R"(,"TEXCOORD_2":99,"JOINTS_":)" + pair,
                                 R"("mode":3,"targets":[{"_X":)" + deltas + R"(,"NORMAL":)" + deltas + "}]")};
  auto asset = d.import();
  ASSERT_TRUE(asset) << gltf_fixture::outcome(asset);
  const model::GltfPrimitive& primitive = asset->meshes[0].primitives[0];
  EXPECT_FALSE(primitive.colors || primitive.uv0 || primitive.uv1);
  ASSERT_EQ(primitive.targets.size(), 1u);
  // Morph normals are differences added to the base normal, so they are not scaled to unit length:
  // (1, 1, 1) stays as it is.
  EXPECT_EQ(primitive.targets[0].normals, (std::vector<Float3>(3, Float3{1, 1, 1})));
  EXPECT_FALSE(primitive.targets[0].positions);
  const auto ignored = [](const char* name) { return model::GltfWarning{model::IgnoredAttribute{0, 0, name}}; };
  // The order is part of the check. The primitive's own keys come sorted by character code, which
  // puts the underscore after the capitals, although _CUSTOM is written before COLOR_1. The morph
  // key follows with "target " in front, and the conversion of the line strip, mode 3, comes last.
  EXPECT_EQ(asset->warnings, (std::vector<model::GltfWarning>{ignored("COLOR_1"), ignored("JOINTS_"),
                                                              ignored("TEXCOORD_2"), ignored("_CUSTOM"),
                                                              ignored("target _X"), model::ConvertedTopology{0, 0}}));
}

TEST(GltfAttributeReading, TurnsStripsLoopsAndFansIntoLists) {
  struct Case {
    const char* name;
    std::uint32_t mode;
    // Without indices the vertices count as 0, 1, 2 and so on up to this number; with indices, the
    // primitive runs over those instead.
    std::size_t vertices;
    std::optional<std::vector<std::uint32_t>> indices;
    Topology topology;
    std::optional<std::vector<std::uint32_t>> after;
    // When false, the indices stay as given, and unset ones are not filled in. When true, they are
    // set, if only to an empty list.
    bool converted;
  };
  using List = std::vector<std::uint32_t>;
  // Every second triangle of a strip swaps two corners to keep the winding: 4 vertices give 0 1 2
  // and 2 1 3. A fan puts the shared vertex last, giving 1 2 0 and 2 3 0. A loop adds a closing
  // segment, 2 0 for three vertices, but with two it would only retrace 0 1 and is left out.
  // Strips too short for one segment or triangle become empty lists and still count as converted.
  const std::vector<Case> cases{
      {"points", 0, 4, std::nullopt, Topology::Points, std::nullopt, false},
      {"lines keep their indices", 1, 4, List{3, 2}, Topology::Lines, List{3, 2}, false},
      {"loop of 3", 2, 3, std::nullopt, Topology::Lines, List{0, 1, 1, 2, 2, 0}, true},
      {"loop of 2 is one segment", 2, 2, std::nullopt, Topology::Lines, List{0, 1}, true},
      {"strip of lines over indices", 3, 9, List{4, 7, 8}, Topology::Lines, List{4, 7, 7, 8}, true},
      {"line strip of 1", 3, 1, std::nullopt, Topology::Lines, List{}, true},
      {"triangles", 4, 3, std::nullopt, Topology::Triangles, std::nullopt, false},
      {"strip of 4", 5, 4, std::nullopt, Topology::Triangles, List{0, 1, 2, 2, 1, 3}, true},
      {"strip of 5 over indices", 5, 9, List{8, 7, 6, 5, 4}, Topology::Triangles, List{8, 7, 6, 6, 7, 5, 6, 5, 4},
       true},
      {"strip of 2", 5, 2, std::nullopt, Topology::Triangles, List{}, true},
      {"fan of 4", 6, 4, std::nullopt, Topology::Triangles, List{1, 2, 0, 2, 3, 0}, true},
  };
  for (const Case& c : cases) {
    // The call rewrites the indices in place, so it gets a copy and the case keeps its input.
    std::optional<std::vector<std::uint32_t>> indices = c.indices;
    auto converted = convert_primitive_mode(c.mode, c.vertices, indices);
    ASSERT_TRUE(converted) << c.name;
    EXPECT_EQ(*converted, (ConvertedMode{c.topology, c.converted})) << c.name;
    // Comparing the optionals tells unset indices, which mean all vertices in order, from an empty
    // list, which draws nothing.
    EXPECT_EQ(indices, c.after) << c.name;
  }
  std::optional<std::vector<std::uint32_t>> none;
  // Called directly, the function gives the bare text; the import puts "mesh 0 primitive 0: " in
  // front of it, as in the first test.
  EXPECT_EQ(convert_primitive_mode(7, 3, none), std::unexpected(std::string("unknown primitive mode 7")));
}

TEST(GltfAttributeReading, CutsFlatValuesIntoVectors) {
  // With 2 or 3 values per source element, the second argument below, seven values leave one over,
  // which is dropped. Pairs cut from elements of 3 take 1 2 and 4 5 and skip 3 and 6; components
  // the source lacks are filled with 0.
  const std::vector<float> values{1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(to_vec2_list(values, 3), (std::vector<model::Float2>{{1, 2}, {4, 5}}));
  EXPECT_EQ(to_vec3_list(values, 2), (std::vector<Float3>{{1, 2, 0}, {3, 4, 0}, {5, 6, 0}}));
  EXPECT_EQ(to_vec4_list(values, 3), (std::vector<Float4>{{1, 2, 3, 0}, {4, 5, 6, 0}}));
  // A width of 0 gives an empty list instead of a division by zero.
  EXPECT_TRUE(to_vec3_list(values, 0).empty());
  // The fourth component is 1 here, not the 0 that to_vec4_list pads with, so that a colour
  // without alpha becomes opaque.
  EXPECT_EQ(extend_to_vec4(std::vector<Float3>{{1, 2, 3}}), (std::vector<Float4>{{1, 2, 3, 1}}));
}

}  // namespace
}  // namespace vesk_assets::gltf
