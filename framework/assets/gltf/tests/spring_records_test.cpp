// The spring-bone records as read from the extension values: defaults, the array form's lengths,
// and the reader's messages the import passes on.
#include <gtest/gtest.h>

#include "framework/assets/gltf/spring_records.h"
#include "framework/assets/gltf/tests/data_test_support.h"

namespace {
namespace spring_records_test_cases {

namespace spring = vesk_assets::gltf::spring;
using gltf_data_test::FailureCase;
using gltf_data_test::value_failure;
using gltf_data_test::value_record_of;

// "ok" or the message of reading `text` through one of the two readers.
std::string read_outcome(std::string_view text, auto read) {
  // Bad test input gets a text of its own, so a typo in a case is not taken for a message of the
  // reader. The reader is a parameter because both take a parsed tree but return different
  // records.
  auto tree = vesk_json::parse_tree(text);
  if (!tree) return "test input is not JSON";
  auto record = read(*tree);
  return record ? std::string("ok") : vesk_json::to_string(record.error());
}

TEST(SpringRecords, DefaultsOfEveryRecord) {
  // An empty object is a valid document; every member may be left out.
  EXPECT_EQ(value_record_of<spring::Document>("{}"), spring::Document{});
  EXPECT_TRUE(value_record_of<spring::Document>("{}").springs.empty());

  const spring::Joint joint = value_record_of<spring::Joint>(R"({"node":3})");
  // The fields in order are node, hit radius, stiffness, gravity power, gravity direction and drag
  // force, so stiffness defaults to 1 and drag to 0.5.
  EXPECT_EQ(joint, (spring::Joint{3, 0.0f, 1.0f, 0.0f, {0.0f, -1.0f, 0.0f}, 0.5f}));
  EXPECT_EQ(value_record_of<spring::PlaneShape>("{}"), (spring::PlaneShape{{0, 0, 0}, {0, 1, 0}}));
  EXPECT_EQ(value_record_of<spring::SphereShape>("{}"), (spring::SphereShape{{0, 0, 0}, 0.0f, false}));
  // A record may also be written as an array filled by position. Two elements set the offset and
  // radius here, and the tail and the inside flag keep their defaults.
  EXPECT_EQ(value_record_of<spring::CapsuleShape>("[[1,2,3],0.5]"),
            (spring::CapsuleShape{{1, 2, 3}, 0.5f, {0, 0, 0}, false}));

  // Null stands for absent in an optional field, at any level.
  const spring::Collider no_shape = value_record_of<spring::Collider>(R"({"node":1,"shape":null})");
  EXPECT_EQ(no_shape.shape, std::nullopt);
  const spring::Collider no_sphere =
      value_record_of<spring::Collider>(R"({"node":1,"shape":{"sphere":null,"plane":{}}})");
  ASSERT_TRUE(no_shape.extensions.empty());
  ASSERT_TRUE(no_sphere.shape);
  // The null sphere is dropped, while the empty plane object beside it counts as present with its
  // default values.
  EXPECT_EQ(no_sphere.shape->sphere, std::nullopt);
  EXPECT_EQ(no_sphere.shape->plane, spring::PlaneShape{});
}

TEST(SpringRecords, RefusedValuesAndTheirMessages) {
  // In the array form, [2] is too short but [2,null] reads: the shape may be null, yet its place
  // must be there, while the extensions at the end may be left out. In the object form the shape
  // may be missing altogether.
  const FailureCase colliders[] = {
      {R"({"node":0})", "ok"},
      {R"({"shape":{}})", "missing field `node`"},
      {R"({"node":-1})", "invalid value: integer `-1`, expected usize"},
      {R"({"node":1.5})", "invalid type: floating point `1.5`, expected usize"},
      {R"({"node":0,"shape":{"sphere":{"inside":1}}})", "invalid type: integer `1`, expected a boolean"},
      {"[2]", "invalid length 1, expected struct Collider with 3 elements"},
      {"[2,null]", "ok"},
      {R"("collider")", "invalid type: string \"collider\", expected struct Collider"},
  };
  for (const auto& c : colliders) EXPECT_EQ(value_failure<spring::Collider>(c.text), c.message) << c.text;

  // Only the node has no default, so [5] is a full joint and [] is not. A direction has no such
  // leeway and needs exactly three numbers.
  const FailureCase joints[] = {
      {"[]", "invalid length 0, expected struct Joint with 6 elements"},
      {"[5]", "ok"},
      {R"({"node":0,"gravityDir":[0,-1]})", "invalid length 2, expected an array of length 3"},
      {R"({"node":0,"dragForce":"high"})", "invalid type: string \"high\", expected f32"},
  };
  for (const auto& c : joints) EXPECT_EQ(value_failure<spring::Joint>(c.text), c.message) << c.text;
  // The five elements left out must equal the defaults of the struct itself.
  EXPECT_EQ(value_record_of<spring::Joint>("[5]"), (spring::Joint{.node = 5}));

  // A shape written as an array needs all three places, even if they are null.
  EXPECT_EQ(value_failure<spring::Shape>("[null,null]"), "invalid length 2, expected struct Shape with 3 elements");
  EXPECT_EQ(value_failure<spring::Spring>("[]"), "invalid length 0, expected struct Spring with 3 elements");
  EXPECT_EQ(value_failure<spring::Spring>(R"({"joints":{}})"), "invalid type: map, expected a sequence");

  // The shape is required here, so null is refused, unlike the optional shape of a plain collider.
  const FailureCase extended[] = {
      {R"({"shape":{"plane":{}}})", "ok"},
      {R"({"shape":null})", "invalid type: null, expected struct Shape"},
      {R"({})", "missing field `shape`"},
      {"[]", "invalid length 0, expected struct ExtendedCollider with 1 element"},
      {"7", "invalid type: integer `7`, expected struct ExtendedCollider"},
  };
  for (const auto& c : extended) {
    EXPECT_EQ(read_outcome(c.text, spring::read_extended_collider), c.message) << c.text;
  }
  // Null stands for absent only inside optional fields; as the whole document it is an error.
  EXPECT_EQ(read_outcome("null", spring::read_spring_document),
            "invalid type: null, expected struct Document");
}

TEST(SpringRecords, ReadFromTheDocumentTree) {
  // The root's extension map keeps the later of two equal keys, as it does for every object, and
  // skips keys the records do not list.
  auto root = vesk_assets::gltf::read_gltf_root(
      R"({"asset":{"version":"2.0"},"extensions":{"VRMC_springBone":{"specVersion":"1.0","springs":[)"
      R"({"joints":[{"node":1}],"vendor":true,"joints":[{"node":2},{"node":3,"stiffness":7}]}],)"
      R"("colliderGroups":[{"name":"hands","colliders":[0]}]}}})");
  // Checked first because the next line looks into the root's extension map.
  ASSERT_TRUE(root) << vesk_json::to_string(root.error());
  const auto document = spring::read_spring_document(root->extensions.at("VRMC_springBone"));
  ASSERT_TRUE(document) << vesk_json::to_string(document.error());
  ASSERT_EQ(document->springs.size(), 1u);
  // Two joints rather than three show that the second joints list replaced the first instead of
  // adding to it.
  EXPECT_EQ(document->springs[0].joints,
            (std::vector<spring::Joint>{{.node = 2}, {.node = 3, .stiffness = 7.0f}}));
  // The group's name "hands" leaves no trace: the record equals one built from the collider list
  // alone.
  EXPECT_EQ(document->collider_groups, (std::vector<spring::ColliderGroup>{{{0}}}));
}

}  // namespace spring_records_test_cases
}  // namespace
