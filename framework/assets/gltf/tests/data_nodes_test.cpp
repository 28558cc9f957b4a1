/*
 * Feeds short JSON texts to the node, scene and sampler readers and checks both what they refuse
 * and what they store. Each test first runs a table through record_failure, which yields the bare
 * message or "ok", then reads good texts with record_of and compares fields or whole records.
 * Records are accepted as objects or as positional arrays, so the tables cover both forms.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "framework/assets/gltf/data.h"
#include "framework/assets/gltf/tests/data_test_support.h"

namespace {

using gltf_data_test::FailureCase;
using gltf_data_test::record_failure;
using gltf_data_test::record_of;
namespace gltf = vesk_assets::gltf;

TEST(GltfNodeRecord, FieldsTransformsAndArrayForm) {
  // An explicit null passes for the optional members, but children and extensions refuse it even
  // though leaving them out is fine. A fixed-size array reports its length when short (15 of 16),
  // while one element too many shows up as trailing characters.
  const FailureCase cases[] = {
      {R"({})", "ok"},
      {R"({"matrix":[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0]})", "invalid length 15, expected an array of length 16"},
      {R"({"matrix":[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1, 0]})", "trailing characters"},
      {R"({"matrix":null,"rotation":null,"scale":null,"translation":null,"weights":null})", "ok"},
      {R"({"rotation":[0,0,0]})", "invalid length 3, expected an array of length 4"},
      {R"({"scale":{}})", "invalid type: map, expected an array of length 3"},
      {R"({"children":null})", "invalid type: null, expected a sequence"},
      {R"({"children":[0,-1]})", "invalid value: integer `-1`, expected usize"},
      {R"({"mesh":3.5})", "invalid type: floating point `3.5`, expected usize"},
      {R"({"mesh":-1})", "invalid value: integer `-1`, expected usize"},
      {R"({"mesh":1000})", "ok"},
      {R"({"extensions":null})", "invalid type: null, expected a map"},
      {R"({"extras":{"a":1},"extras":[]})", "ok"},
      {R"(["n",null,[],null,null,null,null,null,null,null])", "ok"},
      {R"(["n",null,[],null,null,null,null,null,null])", "invalid length 9, expected struct Node with 11 elements"},
      // children is defaulted, the skin after it is not: the count is the skin's position.
      {R"(["n",null])", "invalid length 3, expected struct Node with 11 elements"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(record_failure<gltf::Node>(c.text), c.message);
  }

  EXPECT_EQ(record_of<gltf::Node>("{}"), gltf::Node{});
  // Matrix and translation may both be present; the reader keeps the two and does not choose
  // between them. The rotation is stored as written too, without being normalized.
  const auto both = record_of<gltf::Node>(
      R"({"matrix":[1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,7,1],"translation":[1,2,3],"rotation":[0,0,0.5,2],"weights":[]})");
  ASSERT_TRUE(both.matrix.has_value());
  EXPECT_EQ((*both.matrix)[12], 5.0f);
  EXPECT_EQ(both.translation, (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(both.rotation, (std::array<float, 4>{0, 0, 0.5f, 2}));
  EXPECT_FALSE(both.scale.has_value());
  EXPECT_EQ(both.weights, std::vector<float>{});
  // Positions run name, camera, children, skin, matrix, mesh, rotation, scale, translation,
  // weights, extensions. Ten elements suffice because only the eleventh is missing, and it
  // defaults to empty.
  const auto ten = record_of<gltf::Node>(R"(["n",1,[2],3,null,4,null,null,null,[0.5]])");
  EXPECT_EQ(ten.camera, 1u);
  EXPECT_EQ(ten.children, std::vector<gltf::Index>{2});
  EXPECT_EQ(ten.skin, 3u);
  EXPECT_EQ(ten.mesh, 4u);
  EXPECT_EQ(ten.weights, std::vector<float>{0.5f});
  EXPECT_TRUE(ten.extensions.empty());
}

TEST(GltfSceneRecord, NodesDefaultEmpty) {
  // The nodes list is the second position and has a default, so [null] is complete while [] lacks
  // the first element.
  const FailureCase cases[] = {
      {R"({"name":"s","extensions":{},"extras":1})", "ok"},
      {R"({"nodes":null})", "invalid type: null, expected a sequence"},
      {R"([])", "invalid length 0, expected struct Scene with 2 elements"},
      {R"([null])", "ok"},
      {R"([null,[],1])", "trailing characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(record_failure<gltf::Scene>(c.text), c.message);
  }
  EXPECT_EQ(record_of<gltf::Scene>("{}"), gltf::Scene{});
  EXPECT_EQ(record_of<gltf::Scene>(R"({"nodes":[2,0]})").nodes, (std::vector<gltf::Index>{2, 0}));
}

TEST(GltfSamplerRecord, WrapDefaultsAndNullRules) {
  // The filters accept null, the wrap modes do not: they fall back to a default only when absent.
  // 4294967296 is 2^32, one more than a u32 can hold.
  const FailureCase cases[] = {
      {R"({"wrapS":null})", "invalid type: null, expected u32"},
      {R"({"magFilter":null,"minFilter":null})", "ok"},
      {R"({"magFilter":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"name":"s","extensions":{},"extras":{}})", "ok"},
      {R"([9729])", "invalid length 1, expected struct Sampler with 4 elements"},
      {R"([null,null])", "ok"},
      {R"([null,null,1,2,3])", "trailing characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(record_failure<gltf::Sampler>(c.text), c.message);
  }
  EXPECT_EQ(record_of<gltf::Sampler>("{}"), (gltf::Sampler{{}, {}, 10497, 10497}));
  EXPECT_EQ(record_of<gltf::Sampler>(R"({"wrapS":33071})"), (gltf::Sampler{{}, {}, 33071, 10497}));
  EXPECT_EQ(record_of<gltf::Sampler>(R"({"magFilter":9729,"minFilter":9987})"), (gltf::Sampler{9729, 9987, 10497, 10497}));
}

}  // namespace
