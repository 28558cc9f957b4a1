// A model's scene as a scene document: which nodes, in which order and under which parents; the
// component values the nodes carry; the refusals; and the document's way through planning.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "framework/assets/gltf/import_gltf.h"
#include "framework/assets/gltf/tests/gltf_fixture.h"
#include "framework/json/json.h"
#include "framework/math/transform.h"
#include "framework/scene/gltf_components.h"
#include "framework/scene/gltf/document.h"
#include "framework/scene/planning.h"
#include "framework/scene/scene_component_registry.h"
#include "framework/scene/spawn.h"
#include "framework/testing/limited_child.h"

namespace gltf_scene_document_test {

using namespace vesk_scene::gltf;
using vesk_assets::gltf::model::GltfAsset;
using vesk_assets::gltf::model::GltfAssetScene;
using vesk_assets::gltf::model::GltfCamera;
using vesk_assets::gltf::model::GltfLight;
using vesk_assets::gltf::model::GltfMesh;
using vesk_assets::gltf::model::GltfMorphTarget;
using vesk_assets::gltf::model::GltfNode;
using vesk_assets::gltf::model::GltfPrimitive;
using vesk_assets::gltf::model::GltfSkin;
using vesk_scene::document::SceneDocument;

// The expected mesh JSON below spells this path out again, so the two have to change together.
constexpr std::string_view kSource = "models/rig.glb";

// A node as the import gives it: its parent and children agree.
GltfNode node_of(std::optional<std::uint64_t> parent, std::vector<std::uint64_t> children) {
  GltfNode node;
  node.parent = parent;
  node.children = std::move(children);
  return node;
}

// Two trees, children listed out of index order: 0 {3, 1 {4}} and 2 {5}. Scene 0 holds the second
// tree, scene 1 the first.
GltfAsset two_trees() {
  GltfAsset asset;
  asset.nodes = {node_of(std::nullopt, {3, 1}), node_of(0, {4}), node_of(std::nullopt, {5}),
                 node_of(0, {}),                node_of(1, {}),  node_of(2, {})};
  // The default scene holds the tree of node 2, not of node 0. A result that starts at node 0
  // therefore cannot have come from the default scene by accident.
  asset.scenes = {GltfAssetScene{std::nullopt, {2}}, GltfAssetScene{std::nullopt, {0}}};
  asset.scene = 0;
  return asset;
}

// A node of the document as (id, parent).
struct Entry {
  std::uint32_t id = 0;
  std::optional<std::uint32_t> parent;
  friend bool operator==(const Entry&, const Entry&) = default;
};
// Lets failure messages print an entry; a root shows a dash, as in (2, -).
std::ostream& operator<<(std::ostream& out, const Entry& entry) {
  return out << "(" << entry.id << ", " << (entry.parent ? std::to_string(*entry.parent) : "-") << ")";
}

// Reduces a document to ids and parents and passes an error through unchanged, so that one
// comparison covers both outcomes.
std::expected<std::vector<Entry>, DocumentError> entries_of(const std::expected<SceneDocument, DocumentError>& document) {
  if (!document) return std::unexpected(document.error());
  std::vector<Entry> entries;
  for (const auto& node : document->nodes) entries.push_back({node.id, node.parent});
  return entries;
}

// For the default scene of two_trees this gives "(2, -) (5, 2) "; the trailing space separates the
// list from the words that follow it in the failure message.
std::string describe(const std::expected<std::vector<Entry>, DocumentError>& outcome) {
  if (!outcome) return diagnostic_text(outcome.error());
  std::ostringstream out;
  for (const Entry& entry : *outcome) out << entry << " ";
  return out.str();
}

// Comparing the whole list of ids and parents checks the order, the set of nodes and the parent
// links at once.
TEST(GltfSceneDocument, NodesComeDepthFirstFromTheChosenScene) {
  struct Case {
    const char* what;
    GltfAsset asset;
    std::optional<std::uint64_t> scene;
    std::expected<std::vector<Entry>, DocumentError> expected;
  };
  // Lets a table row name one alternative of the variant directly; the lambda's parameter does the
  // conversion to DocumentError.
  const auto error = [](DocumentError e) { return std::unexpected(std::move(e)); };
  const std::string source(kSource);
  GltfAsset no_scenes = two_trees();
  // Both the list and the default index have to go. An index of 0 left over an empty list would
  // give SceneOutOfRange and not the walk over parentless nodes.
  no_scenes.scenes.clear();
  no_scenes.scene.reset();
  GltfAsset far_default = two_trees();
  far_default.scene = 7;
  GltfAsset child_scene = two_trees();
  // The default index is still 0 and now names a scene that holds just node 1, whose parent 0 is
  // never reached.
  child_scene.scenes = {GltfAssetScene{std::nullopt, {1}}};
  GltfAsset child_scene_skinned = child_scene;
  // Joint 4 lies under node 1 and is accepted, while 0 and 3 both lie outside. Expecting 0 shows
  // that the first one in joint order is reported, and placing the skin at index 1 sets the
  // expected index apart from a default zero.
  child_scene_skinned.skins = {GltfSkin{}, GltfSkin{std::nullopt, {4, 0, 3}, {}, std::nullopt}};
  child_scene_skinned.nodes[1].skin = 1;
  GltfAsset node_and_ancestor = two_trees();
  // Walking from 1 gives 1 and 4, then walking from 0 gives 0, 3, 1, 4. The first entry already
  // has parent 0, although 0 comes later, because parents are looked up in the set of the whole
  // walk. Six visits stay within the bound of 6 x 2 = 12.
  node_and_ancestor.scenes = {GltfAssetScene{std::nullopt, {1, 0}}};

  const std::vector<Case> cases = {
      {"no scenes: every parentless node in node order, each with its subtree", no_scenes, std::nullopt,
       std::vector<Entry>{{0, {}}, {3, 0}, {1, 0}, {4, 1}, {2, {}}, {5, 2}}},
      {"the scene given wins over the default scene", two_trees(), 1,
       std::vector<Entry>{{0, {}}, {3, 0}, {1, 0}, {4, 1}}},
      {"the default scene", two_trees(), std::nullopt, std::vector<Entry>{{2, {}}, {5, 2}}},
      {"scene 2 of 2", two_trees(), 2, error(SceneOutOfRange{source, 2})},
      {"a default scene past the scenes", far_default, std::nullopt, error(SceneOutOfRange{source, 7})},
      {"a scene of a child node makes it a root", child_scene, std::nullopt, std::vector<Entry>{{1, {}}, {4, 1}}},
      {"a skin of that node with joints outside its subtree names the first of them", child_scene_skinned,
       std::nullopt, error(JointOutsideScene{source, 1, 0})},
      {"a node and its ancestor: the node twice, with the same id", node_and_ancestor, std::nullopt,
       std::vector<Entry>{{1, 0}, {4, 1}, {0, {}}, {3, 0}, {1, 0}, {4, 1}}},
  };
  for (const Case& c : cases) {
    const auto outcome = entries_of(gltf_to_scene_document(c.asset, kSource, c.scene));
    EXPECT_EQ(outcome, c.expected) << c.what << ": " << describe(outcome) << "instead of " << describe(c.expected);
  }
}

// The conversion itself accepts the repeated node, and planning is the stage that fails. In the
// order 1, 4, 0, 3, 1, 4 the first id to come a second time is 1, which is the one the error
// names.
TEST(GltfSceneDocument, ANodeListedTwiceIsRefusedByPlanning) {
  GltfAsset asset = two_trees();
  asset.scenes = {GltfAssetScene{std::nullopt, {1, 0}}};
  const auto document = gltf_to_scene_document(asset, kSource, std::nullopt);
  ASSERT_TRUE(document) << document.error();
  const auto plan = vesk_scene::plan::plan_document(vesk_scene::registry::build_component_registry(), *document, {});
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error(), (vesk_scene::plan::ScenePlanError{vesk_scene::plan::DuplicateNodeId{std::string(kSource), 1}}));
}

// Gives values as one line of text, so that expectations can be written as JSON literals.
std::string compact(const vesk_json::JsonValue& value) {
  vesk_json::JsonWriter writer(vesk_json::Layout::compact);
  writer.value(value);
  return writer.take();
}

// Every component of the node, keys in the document's order.
std::string components_text(const vesk_scene::document::SceneNode& node) {
  std::string out = "{";
  for (const auto& [key, value] : node.components) {
    // The text is one character long only while it holds just the opening brace, so the comma goes
    // before each entry but the first.
    if (out.size() > 1) out += ",";
    out += "\"" + key + "\":" + compact(value);
  }
  return out + "}";
}

GltfPrimitive primitive_with_targets(std::size_t count) {
  GltfPrimitive primitive;
  // The conversion looks only at how many targets a primitive has, so they can stay empty.
  primitive.targets.resize(count, GltfMorphTarget{});
  return primitive;
}

// A mesh whose primitives have one and three morph targets.
GltfMesh three_target_mesh(std::vector<float> weights, std::vector<std::string> names) {
  GltfMesh mesh;
  // The counts differ so that the largest, 3, can be told from the first, 1, and from the sum, 4.
  mesh.primitives = {primitive_with_targets(1), primitive_with_targets(3)};
  mesh.weights = std::move(weights);
  mesh.target_names = std::move(names);
  return mesh;
}

// The transform of a node left at its defaults. Its key sorts after "light", "mesh" and the morph
// keys, so it can close each expected object below.
constexpr std::string_view kIdentity = R"("transform":{"rotation":[0.0,0.0,0.0,1.0],"scale":[1.0,1.0,1.0],)"
                                       R"("translation":[0.0,0.0,0.0]})";

// Each case is a model of one node and no scenes, so that node is parentless and becomes the only
// node of the document. The complete component text is compared, which means an unexpected extra
// key fails as well as a wrong value.
TEST(GltfSceneDocument, ComponentValuesFollowTheTargetCountAndWriteNonFiniteNumbersAsNull) {
  struct Case {
    const char* what;
    GltfNode node;
    std::vector<GltfMesh> meshes;
    std::vector<GltfLight> lights;
    std::string components;
  };
  // Builds a changed node within an expression, so that a table row can hold it directly.
  const auto with = [](auto change) {
    GltfNode node;
    change(node);
    return node;
  };
  const GltfNode mesh_node = with([](GltfNode& n) { n.mesh = 0; });
  const std::string mesh = R"("mesh":{"mesh":0,"source":"models/rig.glb"})";
  GltfMesh no_targets;
  // The one primitive has no targets, so the count of 0 comes from looking at a primitive and not
  // from an empty primitive list.
  no_targets.primitives = {GltfPrimitive{}};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  GltfLight lamp;
  lamp.name = "key";
  lamp.kind = vesk_assets::gltf::model::PointLight{};
  // Green and blue differ from each other and from red, so swapped channels would show. The
  // fractions are exact in binary and keep short texts; 0.1f would be written as
  // 0.10000000149011612.
  lamp.color = {1.0f, 0.5f, 0.25f, 1.0f};
  lamp.intensity = 2.0f;
  GltfLight spot;
  spot.kind = vesk_assets::gltf::model::SpotLight{0.25f, 0.5f};
  spot.range = 8.0f;
  const GltfNode light_node = with([](GltfNode& n) {
    // The node's name differs from the lamp's, so the expected "key" can only be the light's own
    // name.
    n.name = "lamp holder";
    n.light = 0;
  });

  const std::vector<Case> cases = {
      {"a mesh without targets drops the node's weights", with([](GltfNode& n) {
         n.mesh = 0;
         // This weight must not appear in the result: the node's own list counts only when the
         // mesh has targets.
         n.weights = std::vector<float>{1.0f};
       }),
       {no_targets}, {}, "{" + mesh + "," + std::string(kIdentity) + "}"},
      {"the mesh's defaults padded to the largest target count, with the names", mesh_node,
       {three_target_mesh({0.5f}, {"smile", "frown", "blink"})}, {},
       "{" + mesh + R"(,"morph_target_names":["smile","frown","blink"],"morph_weights":[0.5,0.0,0.0],)" +
           std::string(kIdentity) + "}"},
      {"defaults longer than the target count are not cut", mesh_node,
       {three_target_mesh({0.5f, 0.25f, 0.75f, 1.0f}, {})}, {},
       "{" + mesh + R"(,"morph_weights":[0.5,0.25,0.75,1.0],)" + std::string(kIdentity) + "}"},
      {"the node's own weights as they are", with([](GltfNode& n) {
         n.mesh = 0;
         // Four weights for three targets: the list is neither cut to three nor mixed with the
         // mesh's default of 0.5.
         n.weights = std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f};
       }),
       {three_target_mesh({0.5f}, {})}, {},
       "{" + mesh + R"(,"morph_weights":[1.0,2.0,3.0,4.0],)" + std::string(kIdentity) + "}"},
      {"an empty name list writes the weights only", mesh_node, {three_target_mesh({}, {})}, {},
       "{" + mesh + R"(,"morph_weights":[0.0,0.0,0.0],)" + std::string(kIdentity) + "}"},
      {"a light without range, under its own name", light_node, {}, {lamp},
       R"({"light":{"color":{"a":1.0,"b":0.25,"g":0.5,"r":1.0},"intensity":2.0,"kind":"Point","name":"key",)"
       R"("range":null},)" + std::string(kIdentity) + "}"},
      {"a spot light with its cones", light_node, {}, {spot},
       R"({"light":{"color":{"a":1.0,"b":1.0,"g":1.0,"r":1.0},"intensity":1.0,)"
       R"("kind":{"Spot":{"inner_cone_angle":0.25,"outer_cone_angle":0.5}},"name":null,"range":8.0},)" +
           std::string(kIdentity) + "}"},
      {"a NaN weight and an infinite translation", with([nan, inf](GltfNode& n) {
         n.mesh = 0;
         // The finite weight between the two others shows that a null keeps its place in the list,
         // so later weights still belong to their own targets.
         n.weights = std::vector<float>{nan, 1.0f, -inf};
         n.translation = {inf, 0.0f, 1.0f};
       }),
       {three_target_mesh({}, {})}, {},
       "{" + mesh + R"(,"morph_weights":[null,1.0,null],"transform":{"rotation":[0.0,0.0,0.0,1.0],)"
                    R"("scale":[1.0,1.0,1.0],"translation":[null,0.0,1.0]}})"},
  };
  for (const Case& c : cases) {
    GltfAsset asset;
    asset.nodes = {c.node};
    asset.meshes = c.meshes;
    asset.lights = c.lights;
    const auto document = gltf_to_scene_document(asset, kSource, std::nullopt);
    ASSERT_TRUE(document) << c.what << ": " << document.error();
    ASSERT_EQ(document->nodes.size(), 1u) << c.what;
    EXPECT_EQ(components_text(document->nodes[0]), c.components) << c.what;
  }
}

// Node 0 carries one of each kind of reference, which puts all the keys they produce side by side;
// node 1 is there as a joint and for the second kind of camera.
TEST(GltfSceneDocument, KeysInOrderAndReferencesAsNodeIndicesWithTheSource) {
  GltfAsset asset;
  asset.nodes = {node_of(std::nullopt, {1}), node_of(0, {})};
  asset.nodes[0].name = "body";
  asset.nodes[0].mesh = 0;
  asset.nodes[0].skin = 0;
  asset.nodes[0].camera = 0;
  asset.nodes[0].light = 0;
  asset.nodes[1].camera = 1;
  // A mesh without primitives has no targets, so no morph keys are expected below.
  asset.meshes = {GltfMesh{}};
  // The joints run against the node order, so "joints":[1,0] shows that the skin's own order is
  // kept. Joint 1 is also visited after node 0, which carries the skin.
  asset.skins = {GltfSkin{std::nullopt, {1, 0}, {}, std::nullopt}};
  asset.cameras = {GltfCamera{std::nullopt, vesk_assets::gltf::model::PerspectiveProjection{0.5f, {}, 0.125f, {}}},
                   GltfCamera{std::nullopt, vesk_assets::gltf::model::OrthographicProjection{2.0f, 1.0f, 0.0f, 10.0f}}};
  asset.lights = {GltfLight{}};
  const auto document = gltf_to_scene_document(asset, "memory:gltf/7", std::nullopt);
  ASSERT_TRUE(document) << document.error();
  EXPECT_EQ(document->source, "memory:gltf/7");
  ASSERT_EQ(document->nodes.size(), 2u);
  const auto& body = document->nodes[0];
  EXPECT_EQ(body.name, "body");
  EXPECT_FALSE(body.prefab);
  EXPECT_TRUE(body.overrides.empty());
  std::vector<std::string> keys;
  for (const auto& entry : body.components) keys.push_back(entry.first);
  // The components sit in a sorted map, so this order does not depend on the order in which the
  // conversion adds them; it adds "transform" first.
  EXPECT_EQ(keys, (std::vector<std::string>{"camera", "light", "mesh", "skin", "transform"}));
  EXPECT_EQ(compact(body.components.at("skin")), R"({"joints":[1,0],"skin":0,"source":"memory:gltf/7"})");
  EXPECT_EQ(compact(body.components.at("mesh")), R"({"mesh":0,"source":"memory:gltf/7"})");
  EXPECT_EQ(compact(body.components.at("camera")),
            R"({"Perspective":{"aspect_ratio":null,"yfov":0.5,"zfar":null,"znear":0.125}})");
  // An absent optional is null, as in the perspective camera above, but a given 0.0 stays a
  // number. The two magnifications differ, so swapping them would show.
  EXPECT_EQ(compact(document->nodes[1].components.at("camera")),
            R"({"Orthographic":{"xmag":2.0,"ymag":1.0,"zfar":10.0,"znear":0.0}})");
}

// Node 0 carries a skin over both nodes, a camera and a light; node 1 hangs under it.
constexpr std::string_view kSkinnedModel = R"({"asset":{"version":"2.0"},
  "extensionsUsed":["KHR_lights_punctual"],
  "extensions":{"KHR_lights_punctual":{"lights":[{"name":"sun","type":"directional","intensity":3}]}},
  "scenes":[{"nodes":[0]}],"scene":0,
  "nodes":[{"name":"hips","children":[1],"skin":0,"camera":0,"extensions":{"KHR_lights_punctual":{"light":0}}},
           {"name":"spine","translation":[0,1,0]}],
  "skins":[{"joints":[1,0]}],
  "cameras":[{"type":"perspective","perspective":{"yfov":0.5,"znear":0.25}}]})";

// Follows the skin's joints through the stages: node indices in the document, plan indices in the
// plan, and spawned entities in the world.
TEST(GltfSceneDocument, AnImportedSkinnedModelPlansAndSpawnsWithItsJointsRemapped) {
  gltf_fixture::Neighbours neighbours;
  const auto asset = vesk_assets::gltf::import_gltf(gltf_fixture::bytes_of(kSkinnedModel),
                                                    vesk_assets::gltf::GltfImportSettings{}, neighbours.context());
  ASSERT_TRUE(asset) << gltf_fixture::outcome(asset);
  const auto document = gltf_to_scene_document(*asset, "memory:gltf/7", std::nullopt);
  ASSERT_TRUE(document) << document.error();
  ASSERT_EQ(entries_of(document), (std::vector<Entry>{{0, {}}, {1, 0}}));
  // The model gives the intensity as the integer 3 and leaves out colour and range; they come out
  // as 3.0, white and null.
  EXPECT_EQ(compact(document->nodes[0].components.at("light")),
            R"({"color":{"a":1.0,"b":1.0,"g":1.0,"r":1.0},"intensity":3.0,"kind":"Directional","name":"sun",)"
            R"("range":null})");

  const auto registry = vesk_scene::registry::build_component_registry();
  const auto plan = vesk_scene::plan::plan_document(registry, *document, {});
  ASSERT_TRUE(plan) << plan.error();
  ASSERT_EQ(plan->entities.size(), 2u);
  // A cast to a reference throws std::bad_cast when the planned component holds another type, so a
  // mismatch fails the test at this point.
  const auto& skin = dynamic_cast<const vesk_scene::registry::PlannedValue<SkinInstance>&>(
      *plan->entities[0].components.at("skin"));
  // Node ids and plan indices are the same numbers here, since the walk visits 0 and then 1. The
  // check therefore shows that the joints keep their order, not that they were renumbered.
  EXPECT_EQ(skin.value(), (SkinInstance{"memory:gltf/7", 0, {{1, 0}, {0, 0}}}));
  EXPECT_EQ(plan->entities[1].name, "spine");

  vesk_ecs::World world;
  const auto spawned = vesk_scene::plan::spawn_document(world, registry, *document, {});
  ASSERT_TRUE(spawned) << spawned.error();
  // The spawned entities are looked up by paths of node ids. Node 1 is found under {1} and not {0,
  // 1}, although it hangs below node 0.
  const SkinInstance* inserted = world.get<SkinInstance>(spawned->by_path.at({0}));
  ASSERT_NE(inserted, nullptr);
  // The joints must now be the entities made by this spawn, still in the skin's order: the spine
  // first, then the hips.
  EXPECT_EQ(inserted->joints, (std::vector<vesk_ecs::EntityId>{spawned->by_path.at({1}), spawned->by_path.at({0})}));
  ASSERT_NE(world.get<CameraProjection>(spawned->by_path.at({0})), nullptr);
  EXPECT_EQ(world.get<vesk_math::Transform3d>(spawned->by_path.at({1}))->translation, (vesk_math::Vec3{0.0f, 1.0f, 0.0f}));
}

// Each case breaks one link of a small model, and the expected error names the list that the index
// was meant for.
TEST(GltfSceneDocument, IndicesPastTheirListsAreRefused) {
  struct Case {
    const char* what;
    GltfAsset asset;
    DocumentError error;
  };
  const std::string source(kSource);
  // Starts from one node and two meshes, with no skins, cameras or lights. That is why index 0 is
  // already out of range for a skin, while a child needs index 1.
  const auto one_node = [](auto change) {
    GltfAsset asset;
    asset.nodes = {GltfNode{}};
    asset.meshes = {GltfMesh{}, GltfMesh{}};
    change(asset);
    // Lists exactly as long as their entries, so a read past one is a read outside its storage.
    asset.nodes.shrink_to_fit();
    asset.meshes.shrink_to_fit();
    return asset;
  };
  const std::vector<Case> cases = {
      {"a node naming mesh 9 of 2", one_node([](GltfAsset& a) { a.nodes[0].mesh = 9; }),
       IndexOutOfRange{source, "meshes", 9}},
      {"a skin", one_node([](GltfAsset& a) { a.nodes[0].skin = 0; }), IndexOutOfRange{source, "skins", 0}},
      {"a camera", one_node([](GltfAsset& a) { a.nodes[0].camera = 1; }), IndexOutOfRange{source, "cameras", 1}},
      {"a light", one_node([](GltfAsset& a) { a.nodes[0].light = 2; }), IndexOutOfRange{source, "lights", 2}},
      {"a child", one_node([](GltfAsset& a) { a.nodes[0].children = {1}; }), IndexOutOfRange{source, "nodes", 1}},
      {"a scene's node", one_node([](GltfAsset& a) { a.scenes = {GltfAssetScene{std::nullopt, {0, 3}}}; }),
       IndexOutOfRange{source, "nodes", 3}},
      {"a parent", one_node([](GltfAsset& a) {
         a.nodes[0].parent = 4;
         // Node 0 has to be named by a scene here. With a parent set it is no longer parentless,
         // so without a scene the walk would have no start and give an empty document and no
         // error.
         a.scenes = {GltfAssetScene{std::nullopt, {0}}};
       }),
       IndexOutOfRange{source, "nodes", 4}},
      {"a skin joint is only compared, so it is outside the scene", one_node([](GltfAsset& a) {
         a.nodes[0].skin = 0;
         // Joint 0 is converted, so joint 5 is the one reported, although it also lies past the
         // model's single node.
         a.skins = {GltfSkin{std::nullopt, {0, 5}, {}, std::nullopt}};
       }),
       JointOutsideScene{source, 0, 5}},
  };
  for (const Case& c : cases) {
    // The helper leaves the default scene unset, so a case that defines a scene has to ask for
    // scene 0; the others start from their parentless node.
    const auto document = gltf_to_scene_document(c.asset, kSource, c.asset.scenes.empty() ? std::nullopt
                                                                                           : std::optional<std::uint64_t>{0});
    ASSERT_FALSE(document) << c.what;
    EXPECT_EQ(document.error(), c.error) << c.what;
  }
}

// Hand-made hierarchies no import gives: each must end with the error, in little time and memory.
TEST(GltfSceneDocument, WalksThatAreNotATreeEndWithAnError) {
  const auto scene_of = [](std::vector<GltfNode> nodes, std::vector<std::uint64_t> roots) {
    GltfAsset asset;
    asset.nodes = std::move(nodes);
    asset.scenes = {GltfAssetScene{std::nullopt, std::move(roots)}};
    return asset;
  };
  // Each level's two nodes both list the next level's two: 2^levels paths to the bottom.
  const auto doubling = [&scene_of] {
    // Sixty levels make 120 nodes, and with one start the bound is 120 too. The walk goes straight
    // down, visits both bottom nodes and comes back to node 117 as its 62nd visit. With 57 nodes
    // pending, 120 - 62 - 57 = 1 place is left for two children, so it stops there.
    constexpr std::uint64_t kLevels = 60;
    std::vector<GltfNode> nodes;
    for (std::uint64_t level = 0; level < kLevels; ++level) {
      // Level n holds nodes 2n and 2n + 1, which both list 2n + 2 and 2n + 3; the last level lists
      // none.
      const std::vector<std::uint64_t> next =
          level + 1 < kLevels ? std::vector<std::uint64_t>{2 * level + 2, 2 * level + 3} : std::vector<std::uint64_t>{};
      // No parent is given, because the walk follows the children links alone.
      nodes.push_back(node_of(std::nullopt, next));
      nodes.push_back(node_of(std::nullopt, next));
    }
    return scene_of(std::move(nodes), {0});
  };
  // A case hands back a bool, so the comparison with the expected error has to happen inside it.
  const std::vector<vesk_testing::LimitedCase> cases = {
      {"each other's child",
       [&scene_of] {
         // Neither node is parentless, so the walk can start only from a scene that names one.
         // Node 1 is expected because its child would be a third visit under a bound of 2.
         const auto document = gltf_to_scene_document(scene_of({node_of(1, {1}), node_of(0, {0})}, {0}), kSource, 0);
         return !document && document.error() == DocumentError{HierarchyNotATree{std::string(kSource), 1}};
       }},
      {"its own child, listed by two scenes' worth of starts",
       [&scene_of] {
         // One node and two starts give a bound of 1 x 2 = 2. On the first visit one node is
         // visited and one pending, which leaves 2 - 1 - 1 = 0 places, so the child is refused at
         // once.
         const auto document = gltf_to_scene_document(scene_of({node_of(0, {0})}, {0, 0}), kSource, 0);
         return !document && document.error() == DocumentError{HierarchyNotATree{std::string(kSource), 0}};
       }},
      {"children shared at every level",
       [&doubling] {
         const auto document = gltf_to_scene_document(doubling(), kSource, 0);
         // Compares the kind of error and not the node, which depends on the order of the walk.
         return !document && std::holds_alternative<HierarchyNotATree>(document.error());
       }},
  };
  vesk_testing::expect_each_within_limits(30, std::uint64_t{2} << 30, cases);
}

}  // namespace gltf_scene_document_test
