// Scenes and the default scene: roots checked against the node list and its parent links, the
// default scene's fallbacks, and the order in which the import's later stages report.
#include <gtest/gtest.h>

#include <variant>

#include "framework/assets/gltf/import_gltf.h"
#include "framework/assets/gltf/node_hierarchy.h"
#include "framework/assets/gltf/scene_convert.h"
#include "framework/assets/gltf/tests/data_test_support.h"
#include "framework/assets/gltf/tests/gltf_fixture.h"

namespace vesk_assets::gltf {
namespace scene_convert_test {

// The scene converter takes a finished node list, so both refusals depend on what build_node_list
// recorded: the count for the range check and the parent links for the root check.
TEST(GltfSceneConversion, RootsMustExistAndHaveNoParent) {
  // Node 0 lists node 1; node 2 stands alone.
  Root root = gltf_data_test::record_of<Root>(R"({"asset":{"version":"2.0"},"nodes":[{"children":[1]},{},{}]})");
  // Node 1 gets its parent here, from node 0's children. Without that link the third case would
  // have nothing to refuse.
  const auto nodes = build_node_list(root, 0);
  ASSERT_TRUE(nodes) << gltf_fixture::outcome(nodes);

  // A string in expected is the error text the conversion must give; the other alternative is the
  // scene it must return.
  struct Case {
    const char* name;
    std::string scene;
    std::variant<model::GltfAssetScene, std::string> expected;
  };
  // Roots [2,0] must stay in that order, neither sorted nor checked for ascending order. With
  // three nodes, index 3 is the first invalid one. In [0,1] root 0 passes and the error names node
  // 1, the child.
  const std::vector<Case> cases{
      {"roots copied in order with the name", R"({"name":"main","nodes":[2,0]})",
       model::GltfAssetScene{"main", {2, 0}}},
      {"an empty scene is empty", "{}", model::GltfAssetScene{}},
      {"a child as a root", R"({"nodes":[0,1]})", "node 1: is a scene root but also has a parent"},
      {"a root equal to the node count", R"({"nodes":[3]})", "node index 3 is out of range (3 defined)"},
  };
  for (const Case& c : cases) {
    const auto scene = convert_scene(gltf_data_test::record_of<Scene>(c.scene), *nodes);
    // A case that expects an error ends here, because the comparison below dereferences a value
    // that a failed conversion does not have.
    if (const auto* text = std::get_if<std::string>(&c.expected)) {
      EXPECT_EQ(gltf_fixture::outcome(scene), *text) << c.name;
      continue;
    }
    ASSERT_TRUE(scene) << c.name << ": " << gltf_fixture::outcome(scene);
    EXPECT_EQ(*scene, std::get<model::GltfAssetScene>(c.expected)) << c.name;
  }
}

// The members are spliced in behind the asset object, so they must be empty or begin with a comma.
// The neighbours object is a local so that it lives through the whole import call.
std::expected<model::GltfAsset, GltfError> import_text(const std::string& members) {
  gltf_fixture::Neighbours neighbours;
  return import_gltf(gltf_fixture::bytes_of(R"({"asset":{"version":"2.0"})" + members + "}"), GltfImportSettings{},
                     neighbours.context());
}

TEST(GltfSceneConversion, DefaultScene) {
  struct Case {
    const char* name;
    std::string members;
    std::variant<std::optional<std::uint64_t>, std::string> expected;
  };
  // Without a scene member the first scene is the default if there is one, otherwise the value
  // stays empty. A given index must be below the scene count: 2 of 2 fails, and so does 0 when no
  // scenes exist.
  const std::vector<Case> cases{
      {"no scenes, no default", "", std::optional<std::uint64_t>{}},
      {"two scenes without scene", R"(,"scenes":[{},{}])", std::optional<std::uint64_t>{0}},
      {"the scene named", R"(,"scenes":[{},{}],"scene":1)", std::optional<std::uint64_t>{1}},
      {"scene 2 of 2", R"(,"scenes":[{},{}],"scene":2)", "scene index 2 is out of range (2 defined)"},
      {"scene 0 without scenes", R"(,"scene":0)", "scene index 0 is out of range (0 defined)"},
  };
  for (const Case& c : cases) {
    const auto asset = import_text(c.members);
    if (const auto* text = std::get_if<std::string>(&c.expected)) {
      EXPECT_EQ(gltf_fixture::outcome(asset), *text) << c.name;
      continue;
    }
    // Stops before the dereference below and prints the error the import gave.
    ASSERT_TRUE(asset) << c.name << ": " << gltf_fixture::outcome(asset);
    EXPECT_EQ(asset->scene, std::get<std::optional<std::uint64_t>>(c.expected)) << c.name;
  }
}

// Each document is wrong in two stages; the earlier stage's error is the one reported.
TEST(GltfSceneConversion, ImportStagesReportInTheirOrder) {
  struct Case {
    const char* name;
    std::string members;
    std::string outcome;
  };
  // Neighbouring rows overlap by one stage, which together pins the order nodes, scenes, default
  // scene, skins, animations, cameras. The last row holds only a camera error and pins its text.
  // In the animation rows the sampler list is empty too, yet the message names the missing target
  // node, so that check comes first.
  const std::vector<Case> cases{
      {"nodes before scenes", R"(,"nodes":[{"mesh":0}],"scenes":[{"nodes":[4]}])",
       "mesh index 0 is out of range (0 defined)"},
      {"scenes before the default scene", R"(,"scenes":[{"nodes":[4]}],"scene":3)",
       "node index 4 is out of range (0 defined)"},
      {"the default scene before skins", R"(,"scene":3,"skins":[{"joints":[]}])",
       "scene index 3 is out of range (0 defined)"},
      {"skins before animations",
       R"(,"skins":[{"joints":[]}],)"
       R"("animations":[{"channels":[{"sampler":0,"target":{"node":0,"path":"scale"}}],"samplers":[]}])",
       "skin 0: has no joints"},
      {"animations before cameras",
       R"(,"animations":[{"channels":[{"sampler":0,"target":{"node":0,"path":"scale"}}],"samplers":[]}],)"
       R"("cameras":[{"type":"fisheye"}])",
       "animation 0 channel 0: targets node 0, which does not exist"},
      {"cameras last", R"(,"cameras":[{"type":"fisheye"}])",
       R"(camera 0: type "fisheye" without its matching projection object)"},
  };
  for (const Case& c : cases) EXPECT_EQ(gltf_fixture::outcome(import_text(c.members)), c.outcome) << c.name;
}

// One small valid document passes through all the stages, to show that each result lands in its
// own list of the asset.
TEST(GltfSceneConversion, ImportFillsTheHierarchyLists) {
  // The channel has the path "pointer" and no target node. It is skipped, so its sampler 0 in an
  // empty sampler list does not fail the import.
  const auto asset = import_text(
      R"(,"nodes":[{"name":"root","children":[1]},{"translation":[0,1,0]}],"scenes":[{"nodes":[0]}],)"
      R"("skins":[{"joints":[1]}],)"
      R"("cameras":[{"type":"orthographic","orthographic":{"xmag":1,"ymag":1,"zfar":9,"znear":0}}],)"
      R"("animations":[{"channels":[{"sampler":0,"target":{"path":"pointer"}}],"samplers":[]}])");
  ASSERT_TRUE(asset) << gltf_fixture::outcome(asset);
  ASSERT_EQ(asset->nodes.size(), 2u);
  EXPECT_EQ(asset->nodes[1].parent, 0u);
  EXPECT_EQ(asset->nodes[1].translation, (vesk_math::Vec3{0, 1, 0}));
  EXPECT_EQ(asset->scenes, (std::vector<model::GltfAssetScene>{{std::nullopt, {0}}}));
  // The document names no default scene, so this 0 is the fallback to the first one.
  EXPECT_EQ(asset->scene, 0u);
  ASSERT_EQ(asset->skins.size(), 1u);
  EXPECT_EQ(asset->cameras.size(), 1u);
  // The animation stays in the list although its only channel was skipped.
  ASSERT_EQ(asset->animations.size(), 1u);
  // Comparing the whole list also proves that no other stage added a warning.
  EXPECT_EQ(asset->warnings, (std::vector<model::GltfWarning>{model::SkippedChannel{0, 0}}));
}

}  // namespace scene_convert_test
}  // namespace vesk_assets::gltf
