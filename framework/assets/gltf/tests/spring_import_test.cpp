// Spring bones from the document's extensions: the legacy warning, skipped springs, the order of
// the checks and the values the chains receive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/assets/gltf/spring_import.h"

namespace {
namespace spring_import_test_cases {

using namespace vesk_assets::gltf;
using model::GltfWarning;

// Five nodes: 0 -> 1 -> 2 -> 3, and 4 alone.
std::vector<model::GltfNode> chain_of_nodes() {
  // Only parent links are set, because the joint order check walks the hierarchy through them.
  // Nodes 0 and 4 keep the default and serve as roots of two separate trees.
  std::vector<model::GltfNode> nodes(5);
  nodes[1].parent = 0;
  nodes[2].parent = 1;
  nodes[3].parent = 2;
  return nodes;
}

// The members are wrapped in braces here, so callers pass bare key and value pairs, and an empty
// string gives an empty object.
ExtensionMap extensions_of(std::string_view members) {
  auto tree = vesk_json::parse_tree("{" + std::string(members) + "}");
  if (!tree) {
    // ADD_FAILURE is used because the fatal ASSERT macros need a function returning void. The test
    // is marked as failed and goes on with an empty map.
    ADD_FAILURE() << "test input is not JSON: " << members;
    return {};
  }
  ExtensionMap map;
  for (const auto& [key, value] : *tree->as_object()) map.emplace(key, value);
  return map;
}

// Keeps the warnings next to the result because the import writes them to a separate output list
// rather than into its return value.
struct Imported {
  std::expected<ImportedSprings, GltfError> result;
  std::vector<GltfWarning> warnings;
  std::string outcome() const { return result ? std::string("ok") : to_string(result.error()); }
};

Imported import_of(std::string_view members) {
  // The empty springs are only a starting value, replaced by the import's result two lines below.
  Imported imported{ImportedSprings{}, {}};
  const auto nodes = chain_of_nodes();
  // The node count is passed beside the list; with five nodes, index 5 is the first one refused.
  imported.result = import_springs(extensions_of(members), nodes, nodes.size(), imported.warnings);
  return imported;
}

std::string springs(std::string_view body) { return R"("VRMC_springBone":)" + std::string(body); }

// The smallest input that gives a chain: two joints, with node 1 below node 0.
const std::string kSpringsOnly = springs(R"({"springs":[{"joints":[{"node":0},{"node":1}]}]})");

TEST(SpringImport, LegacySpringsAreOnlyReported) {
  struct Case {
    std::string members;
    std::vector<GltfWarning> warnings;
    std::size_t chains;
  };
  // One bone group is enough for the warning, and its content yields no chain.
  const std::string legacy = R"("VRM":{"secondaryAnimation":{"boneGroups":[{"bones":[1]}]}})";
  // The warning needs a non-empty array of bone groups. An empty array, an object in its place, or
  // a secondaryAnimation that is an array itself all pass silently. The second row shows that
  // legacy data does not hold back the current extension: it gives both the warning and one chain.
  const std::vector<Case> cases{
      {legacy, {model::IgnoredLegacySprings{}}, 0},
      {legacy + "," + kSpringsOnly, {model::IgnoredLegacySprings{}}, 1},
      {R"("VRM":{"secondaryAnimation":{"boneGroups":[]}})", {}, 0},
      {R"("VRM":{"secondaryAnimation":{"boneGroups":{"0":{}}}})", {}, 0},
      {R"("VRM":{"secondaryAnimation":[]})", {}, 0},
      {"", {}, 0},
  };
  for (const Case& c : cases) {
    const Imported imported = import_of(c.members);
    ASSERT_TRUE(imported.result) << c.members << ": " << imported.outcome();
    EXPECT_EQ(imported.warnings, c.warnings) << c.members;
    EXPECT_EQ(imported.result->chains.size(), c.chains) << c.members;
    EXPECT_TRUE(imported.result->colliders.empty());
  }
}

TEST(SpringImport, FailuresInTheirOrder) {
  // A complete collider on the lone node 4, used where a row needs valid colliders ahead of the
  // bad entry.
  const std::string sphere = R"({"node":4,"shape":{"sphere":{}}})";
  struct Case {
    const char* name;
    std::string body;
    std::string outcome;
  };
  // A lone joint is too short for a chain, but its node 5 is still range checked before the spring
  // could be skipped. Joint order needs an ancestor, not a direct parent: 0, 2, 3 passes because
  // node 2 reaches 0 through node 1. Positions in messages count document entries, so the spring
  // after an empty one is spring 1. Groups are checked even when no spring uses them, and before
  // the springs.
  const std::vector<Case> cases{
      {"null document", "null", "extension VRMC_springBone on document: invalid type: null, expected struct Document"},
      {"single joint out of range", R"({"springs":[{"joints":[{"node":5}]}]})",
       "node index 5 is out of range (5 defined)"},
      {"a later joint out of range comes before the hierarchy", R"({"springs":[{"joints":[{"node":3},{"node":9}]}]})",
       "node index 9 is out of range (5 defined)"},
      {"tip to root", R"({"springs":[{},{"joints":[{"node":2},{"node":1}]}]})",
       "extension VRMC_springBone on spring 1: joint node 1 is not below joint node 2; list a spring's joints from "
       "root to tip"},
      {"the same node twice", R"({"springs":[{"joints":[{"node":1},{"node":1}]}]})",
       "extension VRMC_springBone on spring 0: joint node 1 is not below joint node 1; list a spring's joints from "
       "root to tip"},
      {"another branch", R"({"springs":[{"joints":[{"node":4},{"node":3}]}]})",
       "extension VRMC_springBone on spring 0: joint node 3 is not below joint node 4; list a spring's joints from "
       "root to tip"},
      {"skipping a level", R"({"springs":[{"joints":[{"node":0},{"node":2},{"node":3}]}]})", "ok"},
      {"collider node before its shape", R"({"colliders":[{"node":5}]})", "node index 5 is out of range (5 defined)"},
      {"collider without shape", R"({"colliders":[)" + sphere + R"(,{"node":1}]})",
       "extension VRMC_springBone on collider 1: has no shape"},
      {"empty shape", R"({"colliders":[{"node":1,"shape":{}}]})",
       "extension VRMC_springBone on collider 0: has no sphere, capsule or plane"},
      {"empty extended shape beside an own sphere",
       R"({"colliders":[{"node":1,"shape":{"sphere":{}},"extensions":{"VRMC_springBone_extended_collider":{"shape":{}}}}]})",
       "extension VRMC_springBone on collider 0: has no sphere, capsule or plane"},
      {"extended collider that does not read",
       R"({"colliders":[{"node":1,"extensions":{"VRMC_springBone_extended_collider":{"shape":null}}}]})",
       "extension VRMC_springBone on collider 0: invalid type: null, expected struct Shape"},
      {"unused group naming a missing collider",
       R"({"colliders":[)" + sphere + "," + sphere + "," + sphere + R"(],"colliderGroups":[{"colliders":[0]},{"colliders":[2,7]}]})",
       "extension VRMC_springBone on collider group 1: names collider 7, but 3 are defined"},
      {"bad group before a bad spring",
       R"({"colliderGroups":[{"colliders":[0]}],"springs":[{"joints":[{"node":9}]}]})",
       "extension VRMC_springBone on collider group 0: names collider 0, but 0 are defined"},
      {"spring naming a missing group", R"({"colliderGroups":[{}],"springs":[{"joints":[{"node":0},{"node":1}],"colliderGroups":[1]}]})",
       "extension VRMC_springBone on spring 0: names collider group 1, but 1 are defined"},
  };
  for (const Case& c : cases) {
    // Only the outcome is compared, so a row with several mistakes shows which check runs first.
    const Imported imported = import_of(springs(c.body));
    EXPECT_EQ(imported.outcome(), c.outcome) << c.name;
  }
}

TEST(SpringImport, ShortSpringsAreSkippedAndTheRestFollow) {
  // Five springs with 0, 1, 2, 0 and 2 joints. Those with fewer than two are skipped, whether the
  // joints member is missing, empty or holds one entry.
  const Imported imported = import_of(springs(
      R"({"springs":[{"name":"none"},{"joints":[{"node":1}]},{"name":"tail","joints":[{"node":1},{"node":3}]},)"
      R"({"joints":[]},{"joints":[{"node":0},{"node":1}]}]})"));
  ASSERT_TRUE(imported.result) << imported.outcome();
  // Warnings carry the spring's position in the document: 0, 1 and 3.
  EXPECT_EQ(imported.warnings,
            (std::vector<GltfWarning>{model::SkippedSpring{0}, model::SkippedSpring{1}, model::SkippedSpring{3}}));
  // Springs 2 and 4 become chains 0 and 1, so a chain's index must not be taken for its spring's
  // index.
  ASSERT_EQ(imported.result->chains.size(), 2u);
  EXPECT_EQ(imported.result->chains[0].name, "tail");
  EXPECT_EQ(imported.result->chains[1].name, std::nullopt);
  EXPECT_EQ(imported.result->chains[1].joints[0].node, 0u);
}

TEST(SpringImport, ShapesTheFirstPresentFormAndTheExtendedOneWins) {
  // The first collider lists its plane before its sphere in the text, to show that the order of
  // the JSON members does not decide which shape is taken.
  const Imported imported = import_of(springs(
      R"({"colliders":[)"
      R"({"node":0,"shape":{"plane":{"normal":[0,0,3]},"sphere":{"offset":[1,2,3],"radius":0.5,"inside":true}}},)"
      R"({"node":1,"shape":{"capsule":{"tail":[0,1,0]}},)"
      R"("extensions":{"VRMC_springBone_extended_collider":{"shape":{"plane":{"offset":[1,0,0]}}}}},)"
      R"({"node":2,"shape":{"capsule":{"offset":[1,1,1],"radius":2,"tail":[0,-1,0]},"plane":{}}},)"
      R"({"node":3,"shape":{"plane":{"normal":[0,0,3]}}}]})"));
  ASSERT_TRUE(imported.result) << imported.outcome();
  // Within one shape a sphere wins over a plane, and a capsule over a plane. Collider 1 takes the
  // plane of the extended extension in place of its own capsule, and the normal it leaves out
  // becomes {0, 1, 0}.
  const std::vector<model::SpringCollider> expected{
      {0, model::SpringSphere{{1, 2, 3}, 0.5f, true}},
      {1, model::SpringPlane{{1, 0, 0}, {0, 1, 0}}},
      {2, model::SpringCapsule{{1, 1, 1}, {0, -1, 0}, 2.0f, false}},
      {3, model::SpringPlane{{0, 0, 0}, {0, 0, 3}}},  // not normalised
  };
  EXPECT_EQ(imported.result->colliders, expected);
}

TEST(SpringImport, ChainCollidersAreTheAscendingSetOfItsGroups) {
  std::string colliders;
  // Six equal spheres, with a comma before each but the first. Only their indices matter here.
  for (int i = 0; i < 6; ++i) colliders += std::string(i ? "," : "") + R"({"node":4,"shape":{"sphere":{}}})";
  const Imported imported = import_of(springs(
      R"({"colliders":[)" + colliders + R"(],"colliderGroups":[{"colliders":[5,3]},{"colliders":[3,1]},{"colliders":[0]}],)"
      R"("springs":[{"joints":[{"node":0},{"node":1}],"colliderGroups":[0,1,1]}]})"));
  ASSERT_TRUE(imported.result) << imported.outcome();
  ASSERT_EQ(imported.result->chains.size(), 1u);
  // The spring names groups 0, 1 and 1 again, which gives 5, 3, 3, 1 and repeats. Each collider is
  // kept once and in ascending order, and collider 0 stays out because its group 2 is not named.
  EXPECT_EQ(imported.result->chains[0].colliders, (std::vector<std::uint64_t>{1, 3, 5}));
}

TEST(SpringImport, JointValuesNormalisedAndClamped) {
  // The expected values follow the order node, hit radius, stiffness, gravity power, gravity
  // direction, drag; the last row sets three of them to tell them apart.
  struct Case {
    std::string joint;  // members beside "node"
    model::SpringJoint expected;
  };
  const model::Float3 down{0, -1, 0};
  // A direction is scaled to length one, so {0, 0, 2} becomes {0, 0, 1}. A zero vector falls back
  // to down, as do 1e20 and 1e-30, whose squares of 1e40 and 1e-60 do not fit a float. Drag is
  // limited to 0 through 1: 1.5 gives 1 and -0.2 gives 0. The other numbers pass unchanged, even a
  // hit radius of -0.25.
  const std::vector<Case> cases{
      {"", {1, 0.0f, 1.0f, 0.0f, down, 0.5f}},
      {R"("gravityDir":[0,0,0])", {1, 0.0f, 1.0f, 0.0f, down, 0.5f}},
      {R"("gravityDir":[1e20,0,0])", {1, 0.0f, 1.0f, 0.0f, down, 0.5f}},
      {R"("gravityDir":[1e-30,0,0])", {1, 0.0f, 1.0f, 0.0f, down, 0.5f}},
      {R"("gravityDir":[0,0,2])", {1, 0.0f, 1.0f, 0.0f, {0, 0, 1}, 0.5f}},
      {R"("dragForce":1.5)", {1, 0.0f, 1.0f, 0.0f, down, 1.0f}},
      {R"("dragForce":-0.2)", {1, 0.0f, 1.0f, 0.0f, down, 0.0f}},
      {R"("stiffness":7,"hitRadius":-0.25,"gravityPower":2)", {1, -0.25f, 7.0f, 2.0f, down, 0.5f}},
  };
  for (const Case& c : cases) {
    // The comma is added only when there are members to follow, so the empty case stays valid
    // JSON.
    const std::string joint = R"({"node":1)" + (c.joint.empty() ? "" : "," + c.joint) + "}";
    // Joint 0 on node 0 is there because a spring with one joint would be skipped; the joint under
    // test is the second.
    const Imported imported = import_of(springs(R"({"springs":[{"joints":[{"node":0},)" + joint + "]}]}"));
    ASSERT_TRUE(imported.result) << c.joint << ": " << imported.outcome();
    // at() throws on a missing chain or joint, which fails the test instead of reading past the
    // end.
    EXPECT_EQ(imported.result->chains.at(0).joints.at(1), c.expected) << c.joint;
  }
}

}  // namespace spring_import_test_cases
}  // namespace

#include "framework/assets/gltf/import_gltf.h"
#include "framework/assets/gltf/tests/gltf_fixture.h"

namespace {
namespace spring_import_test_cases {

// The tests above hand the node list over themselves. This one runs the whole import, where the
// count comes from the document, here two nodes.
TEST(SpringImport, TheImportChecksAgainstTheDocumentsNodes) {
  const auto imported = [](std::string_view body) {
    gltf_fixture::Neighbours neighbours;
    // The two closing braces at the end belong to the extensions object and to the document.
    const std::string text = R"({"asset":{"version":"2.0"},"nodes":[{},{}],"extensions":{"VRMC_springBone":)" +
                             std::string(body) + "}}";
    return import_gltf(gltf_fixture::bytes_of(text), GltfImportSettings{}, neighbours.context());
  };
  // The collider is kept although no chain uses it, since the only spring has no joints and is
  // skipped.
  const auto colliders = imported(R"({"colliders":[{"node":1,"shape":{"sphere":{"radius":2}}}],"springs":[{}]})");
  ASSERT_TRUE(colliders) << gltf_fixture::outcome(colliders);
  EXPECT_EQ(colliders->spring_colliders,
            (std::vector<model::SpringCollider>{{1, model::SpringSphere{{0, 0, 0}, 2.0f, false}}}));
  // The warning from the spring import must arrive in the asset's own list.
  EXPECT_EQ(colliders->warnings, (std::vector<model::GltfWarning>{model::SkippedSpring{0}}));
  // A single joint again, so the range check fails before the spring could count as too short.
  EXPECT_EQ(gltf_fixture::outcome(imported(R"({"springs":[{"joints":[{"node":2}]}]})")),
            "node index 2 is out of range (2 defined)");
}

}  // namespace spring_import_test_cases
}  // namespace
