// The document's punctual lights as an import gives them: the light kinds, their defaults and the
// lights that end an import.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/assets/gltf/import_gltf.h"
#include "framework/assets/gltf/tests/gltf_fixture.h"

namespace vesk_assets::gltf::lights_test {

using model::GltfLight;

// Wraps the given text in the smallest document, an asset record with at most one more member. An
// empty string leaves the "extensions" member out, so a case can tell an absent map from an empty
// one. The text is pasted in as it is and must already be valid JSON.
std::expected<model::GltfAsset, GltfError> import_with_root_extensions(const std::string& extensions) {
  gltf_fixture::Neighbours neighbours;
  const std::string text =
      R"({"asset":{"version":"2.0"})" + (extensions.empty() ? "" : R"(,"extensions":)" + extensions) + "}";
  return import_gltf(gltf_fixture::bytes_of(text), GltfImportSettings{}, neighbours.context());
}

TEST(GltfLights, KindsAndDefaults) {
  struct Case {
    const char* name;
    std::string extensions;
    std::vector<GltfLight> lights;
  };
  // What {"type":"point"} alone must give: white with alpha 1, intensity 1 and an empty range. Two
  // cases below share it.
  const GltfLight plain_point{.name = {}, .kind = model::PointLight{}, .color = {1, 1, 1, 1}, .intensity = 1, .range = {}};
  // Numbers come through unclamped: colour -1 and intensity -3 survive, and a range of 0 stays a
  // value, distinct from the empty range of a light that gives none. Three colour numbers gain a
  // fourth, 1. A bare spot gets an inner angle of 0 and an outer one of pi/4.
  const std::vector<Case> cases{
      {"no extensions", "", {}},
      {"other root extensions only", R"({"VRMC_springBone":{}})", {}},
      {"no lights member", R"({"KHR_lights_punctual":{}})", {}},
      {"point without colour and intensity", R"({"KHR_lights_punctual":{"lights":[{"type":"point"}]}})", {plain_point}},
      {"values as written",
       R"({"KHR_lights_punctual":{"lights":[
           {"type":"directional","name":"sun","color":[2,0.5,-1],"intensity":-3,"range":0}]}})",
       {{.name = "sun", .kind = model::DirectionalLight{}, .color = {2, 0.5f, -1, 1}, .intensity = -3, .range = 0.0f}}},
      {"spot without a spot object", R"({"KHR_lights_punctual":{"lights":[{"type":"spot"}]}})",
       {{.name = {}, .kind = model::SpotLight{0.0f, 0.7853982f}, .color = {1, 1, 1, 1}, .intensity = 1, .range = {}}}},
      {"spot angles as written, the inner above the outer",
       R"({"KHR_lights_punctual":{"lights":[{"type":"spot","spot":{"innerConeAngle":1,"outerConeAngle":0.5}}]}})",
       {{.name = {}, .kind = model::SpotLight{1.0f, 0.5f}, .color = {1, 1, 1, 1}, .intensity = 1, .range = {}}}},
      {"a point carrying a spot object stays a point",
       R"({"KHR_lights_punctual":{"lights":[{"type":"point","spot":{"outerConeAngle":0.1}}]}})", {plain_point}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto asset = import_with_root_extensions(c.extensions);
    // ASSERT leaves the whole test, not just this case, because the next line dereferences the
    // asset.
    ASSERT_TRUE(asset) << gltf_fixture::outcome(asset);
    EXPECT_EQ(asset->lights, c.lights);
  }
}

TEST(GltfLights, FailuresEndTheImport) {
  struct Case {
    const char* name;
    std::string extensions;
    std::string message;
  };
  // Type names are case-sensitive, so "Spot" fails where "spot" passes, and lights count from 0,
  // so the third is light 2. An unknown type is blamed on its light, but a record of the wrong
  // shape is blamed on the document.
  const std::vector<Case> cases{
      {"third light typed Spot",
       R"({"KHR_lights_punctual":{"lights":[{"type":"point"},{"type":"spot"},{"type":"Spot"}]}})",
       "extension KHR_lights_punctual on light 2: unknown light type \"Spot\""},
      {"a type that needs escaping", R"({"KHR_lights_punctual":{"lights":[{"type":"a\"b\n"}]}})",
       "extension KHR_lights_punctual on light 0: unknown light type \"a\\\"b\\n\""},
      {"the extension is not a record", R"({"KHR_lights_punctual":3})",
       "extension KHR_lights_punctual on document: invalid type: integer `3`, expected struct LightsPunctual"},
      {"a light without a type", R"({"KHR_lights_punctual":{"lights":[{}]}})",
       "extension KHR_lights_punctual on document: missing field `type`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole text is compared, so an import that unexpectedly succeeds fails here too.
    EXPECT_EQ(gltf_fixture::outcome(import_with_root_extensions(c.extensions)), c.message);
  }
}

// A node's light index is checked against the lights this import read, not a count of its own.
TEST(GltfLights, NodesNameTheImportedLights) {
  gltf_fixture::Neighbours neighbours;
  // Makes a document with one node. The first argument is a JSON array of lights and the second a
  // bare number, both pasted in unquoted.
  const auto import_nodes = [&neighbours](const std::string& light_list, const std::string& node_light) {
    const std::string text = R"({"asset":{"version":"2.0"},"extensions":{"KHR_lights_punctual":{"lights":)" +
                             light_list + R"(}},"nodes":[{"extensions":{"KHR_lights_punctual":{"light":)" +
                             node_light + "}}}]}";
    return import_gltf(gltf_fixture::bytes_of(text), GltfImportSettings{}, neighbours.context());
  };
  // Index 1 is the last valid one of two lights and the first invalid one of a single light, so
  // the pair pins the bound from both sides.
  const auto second = import_nodes(R"([{"type":"point"},{"type":"directional"}])", "1");
  ASSERT_TRUE(second) << gltf_fixture::outcome(second);
  ASSERT_EQ(second->nodes.size(), 1u);
  EXPECT_EQ(second->nodes[0].light, 1u);
  EXPECT_EQ(gltf_fixture::outcome(import_nodes(R"([{"type":"point"}])", "1")),
            "light index 1 is out of range (1 defined)");
}

}  // namespace vesk_assets::gltf::lights_test
