/*
 * Checks the map that holds a record's extensions as plain JSON values, and the list of extension
 * names the loader supports. The map is reached in two ways: through a Buffer record read from
 * text, and by handing a parsed node straight to read_extension_map. Its contents stay untyped, so
 * a value of any kind is accepted as long as the JSON is well formed and the outer value is an
 * object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/assets/gltf/data.h"
#include "framework/assets/gltf/tests/data_test_support.h"

namespace {

using vesk_assets::gltf::ExtensionMap;
using vesk_json::JsonValue;

// A repeated name inside the map is not an error, unlike a repeated field of a record: B is given
// as 1 and then 3, and 3 stays. Iteration runs by name, so A comes first although the text starts
// with B.
TEST(GltfExtensionMap, KeepsTheLaterOfTwoEqualNamesInNameOrder) {
  const auto buffer = gltf_data_test::record_of<vesk_assets::gltf::Buffer>(
      R"({"byteLength":1,"extensions":{"B":1,"A":2,"B":3}})");
  // The size is asserted first because the iterator is dereferenced twice below.
  ASSERT_EQ(buffer.extensions.size(), 2u);
  auto it = buffer.extensions.begin();
  EXPECT_EQ(it->first, "A");
  EXPECT_EQ(it->second, JsonValue(2));
  ++it;
  EXPECT_EQ(it->first, "B");
  EXPECT_EQ(it->second, JsonValue(3));
}

TEST(GltfExtensionMap, HoldsAnyValueAndRefusesWhatIsNotAnObject) {
  // An absent map is fine but an explicit null is not. The trailing comma row shows that broken
  // JSON inside an extension value still fails the whole record.
  const gltf_data_test::FailureCase cases[] = {
      {R"({"byteLength":1,"extensions":{}})", "ok"},
      {R"({"byteLength":1,"extensions":{"X":[null,{"y":true}],"Y":"s"}})", "ok"},
      {R"({"byteLength":1,"extensions":null})", "invalid type: null, expected a map"},
      {R"({"byteLength":1,"extensions":[]})", "invalid type: sequence, expected a map"},
      {R"({"byteLength":1,"extensions":{"X":[1,]}})", "trailing comma"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(gltf_data_test::record_failure<vesk_assets::gltf::Buffer>(c.text), c.message);
  }
  const auto buffer = gltf_data_test::record_of<vesk_assets::gltf::Buffer>(
      R"({"byteLength":1,"extensions":{"X":[null,{"y":true}]}})");
  // Nested arrays, nulls and objects come through unchanged, with no field of X interpreted.
  EXPECT_EQ(buffer.extensions.at("X"), JsonValue(vesk_json::JsonArray{JsonValue(), JsonValue(vesk_json::JsonObject{{"y", true}})}));
}

TEST(GltfExtensionMap, ReadsAnObjectNodeDirectly) {
  auto tree = vesk_json::parse_tree(R"({"b":1,"a":[2]})");
  ASSERT_TRUE(tree.has_value());
  const vesk_json::detail::ReadState state{};
  // Skips the record layer, so the result depends on read_extension_map alone.
  auto map = vesk_assets::gltf::read_extension_map(vesk_json::JsonNode(*tree, state));
  ASSERT_TRUE(map.has_value());
  EXPECT_EQ(map->size(), 2u);
  EXPECT_EQ(map->begin()->first, "a");
}

// The count and both end names are pinned, so adding, removing or moving an entry at either end
// means changing this test too.
TEST(GltfSupportedExtensions, SeventeenNamesMatchedExactly) {
  EXPECT_EQ(vesk_assets::gltf::supported_extensions.size(), 17u);
  EXPECT_EQ(vesk_assets::gltf::supported_extensions.front(), "KHR_lights_punctual");
  EXPECT_EQ(vesk_assets::gltf::supported_extensions.back(), "VRMC_springBone_extended_collider");
  const std::vector<std::string> names{"KHR_lights_punctual", "EXT_unknown_thing", "khr_lights_punctual",
                                       "KHR_mesh_quantization", "VRMC_springBone_extended", "MOZ_lightmap"};
  // The result keeps the input order. A different letter case counts as unknown, and so does
  // "VRMC_springBone_extended", although it is the beginning of a supported name.
  EXPECT_EQ(vesk_assets::gltf::filter_unsupported_extensions(names),
            (std::vector<std::string>{"EXT_unknown_thing", "khr_lights_punctual", "VRMC_springBone_extended"}));
  EXPECT_TRUE(vesk_assets::gltf::filter_unsupported_extensions({}).empty());
}

}  // namespace
