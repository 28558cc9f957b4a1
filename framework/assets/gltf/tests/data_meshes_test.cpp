/*
 * Checks the reading of meshes, their primitives and the map from attribute names to accessor
 * indices. Tables run JSON texts through record_failure for the messages, and record_of supplies
 * records for checking defaults and kept values. The attribute map is also read directly from a
 * parsed node. Unlike a record, it takes any name as a key and lets a repeated one replace the
 * earlier value, but each value must be a valid index.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/assets/gltf/data.h"
#include "framework/assets/gltf/tests/data_test_support.h"

namespace {

using gltf_data_test::FailureCase;
using gltf_data_test::record_failure;
using gltf_data_test::record_of;
namespace gltf = vesk_assets::gltf;

// Reading accepts an empty primitive list and an unknown mode, so it proves the shape of the data
// and not that the mesh can be drawn.
TEST(GltfMeshRecords, MissingFieldsNullRulesAndArrayForms) {
  // Null is refused both for the weights list and for a number inside it. In array form weights
  // and extras may be left out, so ["m",[]] is complete, and a fifth element is surplus.
  const FailureCase meshes[] = {
      {R"({})", "missing field `primitives`"},
      {R"({"primitives":null})", "invalid type: null, expected a sequence"},
      {R"({"primitives":[],"weights":null})", "invalid type: null, expected a sequence"},
      {R"({"primitives":[],"weights":[1,null]})", "invalid type: null, expected f32"},
      {R"({"primitives":[{}]})", "missing field `attributes`"},
      {R"({"primitives":[7]})", "invalid type: integer `7`, expected struct Primitive"},
      {R"({"primitives":[],"extensions":{"x":1}})", "ok"},
      {R"(["m",[]])", "ok"},
      {R"(["m"])", "invalid length 1, expected struct Mesh with 4 elements"},
      {R"(["m",[],[],null,1])", "trailing characters"},
  };
  for (const auto& c : meshes) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(record_failure<gltf::Mesh>(c.text), c.message);
  }
  // The two mode rows sit on either side of the u32 limit: 4294967295 fits and 4294967296 does
  // not. In array form indices and material must be present, even as null, before the defaults
  // take over, so [{},null] fails at 2 and [{},null,null] passes.
  const FailureCase primitives[] = {
      {R"({"attributes":{}})", "ok"},
      {R"({"attributes":null})", "invalid type: null, expected a map"},
      {R"({"attributes":[]})", "invalid type: sequence, expected a map"},
      {R"({"attributes":{"POSITION":-1}})", "invalid value: integer `-1`, expected usize"},
      {R"({"attributes":{},"mode":4294967295})", "ok"},
      {R"({"attributes":{},"mode":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"attributes":{},"mode":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"attributes":{},"mode":9})", "ok"},
      {R"({"attributes":{},"mode":null})", "invalid type: null, expected u32"},
      {R"({"attributes":{},"indices":null,"material":null})", "ok"},
      {R"({"attributes":{},"indices":-3})", "invalid value: integer `-3`, expected usize"},
      {R"({"attributes":{},"targets":null})", "invalid type: null, expected a sequence"},
      {R"({"attributes":{},"targets":[{"POSITION":1.5}]})", "invalid type: floating point `1.5`, expected usize"},
      {R"({"attributes":{},"extensions":{"KHR_draco_mesh_compression":{}}})", "ok"},
      {R"([{}])", "invalid length 1, expected struct Primitive with 6 elements"},
      {R"([{},null])", "invalid length 2, expected struct Primitive with 6 elements"},
      {R"([{},null,null])", "ok"},
  };
  for (const auto& c : primitives) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(record_failure<gltf::Primitive>(c.text), c.message);
  }
}

TEST(GltfMeshRecords, DefaultsAndKeptValues) {
  // The 4 is the mode used when none is given; indices and material stay unset.
  EXPECT_EQ(record_of<gltf::Primitive>(R"({"attributes":{}})"), (gltf::Primitive{{}, {}, {}, 4, {}, {}}));
  const auto mesh = record_of<gltf::Mesh>(R"(["m",[{"attributes":{"POSITION":0},"mode":9}]])");
  EXPECT_EQ(mesh.name, "m");
  ASSERT_EQ(mesh.primitives.size(), 1u);
  // A mode outside the usual range is kept unchanged, so later code has to decide what to do with
  // it.
  EXPECT_EQ(mesh.primitives[0].mode, 9u);
  EXPECT_TRUE(mesh.weights.empty());
  // Mesh keeps its extras, and a missing one shows up as a JSON null value.
  EXPECT_TRUE(mesh.extras.is_null());

  const auto with_extras =
      record_of<gltf::Mesh>(R"({"primitives":[],"weights":[0.5,1],"extras":{"targetNames":["a","b"]}})");
  EXPECT_EQ(with_extras.weights, (std::vector<float>{0.5f, 1.0f}));
  // The extras stay an untyped JSON tree, so names such as targetNames must be looked up and
  // checked by whoever uses them.
  EXPECT_EQ(with_extras.extras,
            vesk_json::JsonValue(vesk_json::JsonObject{
                {"targetNames", vesk_json::JsonValue(vesk_json::JsonArray{"a", "b"})}}));
}

// POSITION is given as 0 and later as 5, and 5 stays. No duplicate error is raised, because these
// are map keys and not record fields.
TEST(GltfAttributeMap, LaterNameWinsAndNamesAreVisitedInByteOrder) {
  const auto primitive = record_of<gltf::Primitive>(
      R"({"attributes":{"TEXCOORD_0":3,"POSITION":0,"NORMAL":1,"POSITION":5,"JOINTS_0":2},
          "targets":[{"POSITION":7,"NORMAL":8}]})");
  // Copying the map into a vector lets one comparison check order as well as content, including
  // that POSITION appears just once.
  std::vector<std::pair<std::string, gltf::Index>> visited(primitive.attributes.begin(), primitive.attributes.end());
  EXPECT_EQ(visited, (std::vector<std::pair<std::string, gltf::Index>>{
                         {"JOINTS_0", 2}, {"NORMAL", 1}, {"POSITION", 5}, {"TEXCOORD_0", 3}}));
  ASSERT_EQ(primitive.targets.size(), 1u);
  // Morph targets use the same kind of map, so NORMAL comes before POSITION here although the text
  // has them the other way round.
  EXPECT_EQ(primitive.targets[0].begin()->first, "NORMAL");

  auto tree = vesk_json::parse_tree(R"({"b":1,"a":2})");
  ASSERT_TRUE(tree.has_value());
  const vesk_json::detail::ReadState state{};
  auto map = gltf::read_attribute_map(vesk_json::JsonNode(*tree, state));
  ASSERT_TRUE(map.has_value());
  EXPECT_EQ(*map, (gltf::AttributeMap{{"a", 2}, {"b", 1}}));
  // A node that is not an object is refused with the same message form as in a record.
  auto refused = gltf::read_attribute_map(vesk_json::JsonNode(vesk_json::JsonValue(3), state));
  // The error may be read only once the result is known to hold one, so this check has to come
  // first.
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "invalid type: integer `3`, expected a map");
}

}  // namespace
