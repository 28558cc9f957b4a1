/*
 * Checks the texture and skin readers against tables of accepted and refused JSON, then compares
 * records read from good text with ones built in place. Both records can be written as an object
 * or a positional array.
 */
#include <gtest/gtest.h>

#include "framework/assets/gltf/data.h"
#include "framework/assets/gltf/tests/data_test_support.h"

namespace {

using gltf_data_test::FailureCase;
using gltf_data_test::record_failure;
using gltf_data_test::record_of;
namespace gltf = vesk_assets::gltf;

TEST(GltfTextureRecord, OptionalIndicesAndArrayForm) {
  // Null is allowed for the two indices but not for extensions. In array form both indices must be
  // present, even if extensions, the third position, is left out.
  const FailureCase cases[] = {
      {R"({})", "ok"},
      {R"({"sampler":null,"source":null,"name":"t","extras":1})", "ok"},
      {R"({"source":-1})", "invalid value: integer `-1`, expected usize"},
      {R"({"extensions":null})", "invalid type: null, expected a map"},
      {R"([])", "invalid length 0, expected struct Texture with 3 elements"},
      {R"([0])", "invalid length 1, expected struct Texture with 3 elements"},
      {R"([0,1])", "ok"},
      {R"([0,1,{},2])", "trailing characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(record_failure<gltf::Texture>(c.text), c.message);
  }
  EXPECT_EQ(record_of<gltf::Texture>("{}"), gltf::Texture{});
  EXPECT_EQ(record_of<gltf::Texture>("[0,1]"), (gltf::Texture{0, 1, {}}));
  // The extension's content is kept as plain JSON under its name; its source of 2 does not fill
  // the texture's own empty source.
  const auto basisu = record_of<gltf::Texture>(R"({"source":null,"extensions":{"KHR_texture_basisu":{"source":2}}})");
  EXPECT_FALSE(basisu.source.has_value());
  EXPECT_EQ(basisu.extensions.at("KHR_texture_basisu"), vesk_json::JsonValue(vesk_json::JsonObject{{"source", 2}}));
}

TEST(GltfSkinRecord, JointsRequiredEverythingElseOptional) {
  // The joints list may be empty but must be present and not null. It is the fourth position, so
  // an array of three elements stops at length 3.
  const FailureCase cases[] = {
      {R"({})", "missing field `joints`"},
      {R"({"name":"s","skeleton":0})", "missing field `joints`"},
      {R"({"joints":[]})", "ok"},
      {R"({"joints":null})", "invalid type: null, expected a sequence"},
      {R"({"joints":[1.5]})", "invalid type: floating point `1.5`, expected usize"},
      {R"({"joints":[],"skeleton":null,"inverseBindMatrices":null,"extensions":{},"extras":[]})", "ok"},
      {R"(["s",0,1])", "invalid length 3, expected struct Skin with 4 elements"},
      {R"(["s",0,1,[2,3]])", "ok"},
      {R"(["s",0,1,[],4])", "trailing characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(record_failure<gltf::Skin>(c.text), c.message);
  }
  EXPECT_EQ(record_of<gltf::Skin>(R"({"joints":[],"skeleton":null})"), gltf::Skin{});
  // Joint order is kept as written, 3 before 2, not sorted.
  EXPECT_EQ(record_of<gltf::Skin>(R"(["s",0,1,[3,2]])"), (gltf::Skin{"s", 0, 1, {3, 2}}));
}

}  // namespace
