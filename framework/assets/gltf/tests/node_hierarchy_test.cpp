// The node hierarchy and node conversion: parent links and the forest checks over children
// lists, each node's references in their fixed order, its light link read by the extension
// record rules, and its placement from fields or from a matrix taken apart.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <variant>

#include "framework/assets/gltf/node_convert.h"
#include "framework/assets/gltf/node_hierarchy.h"
#include "framework/assets/gltf/node_transform.h"
#include "framework/assets/gltf/tests/data_test_support.h"
#include "framework/assets/gltf/tests/gltf_fixture.h"
#include "framework/math/transform.h"

namespace vesk_assets::gltf {
namespace node_hierarchy_test {

// The outer position is the node's index and the inner list its children, so {{1}, {0}} makes two
// nodes that list each other. Other fields keep their defaults, which leaves the child links as
// the one thing that can fail.
Root root_with_children(const std::vector<std::vector<Index>>& children) {
  Root root;
  for (const auto& list : children) {
    Node node;
    node.children = list;
    root.nodes.push_back(std::move(node));
  }
  return root;
}

using Parents = std::vector<std::optional<std::uint64_t>>;

TEST(GltfNodeHierarchy, ParentLinksAndForestChecks) {
  struct Case {
    const char* name;
    std::vector<std::vector<Index>> children;
    std::variant<Parents, std::string> expected;  // the parents, or the error text
  };
  // Expected parents are listed by node index. In "two levels", node 0 lists 1 and 2 and node 1
  // lists 3, which gives none, 0, 0, 1. A node that lists itself beside unlisted nodes is reported
  // as having more than one parent, not as a cycle.
  const std::vector<Case> cases{
      {"no nodes", {}, Parents{}},
      {"two levels", {{1, 2}, {3}, {}, {}}, Parents{std::nullopt, 0, 0, 1}},
      {"a node no one lists is a root", {{}, {}}, Parents{std::nullopt, std::nullopt}},
      {"two parents", {{2}, {2}, {}}, "node 2: has more than one parent"},
      {"listed twice by one parent", {{1, 1}, {}}, "node 1: has more than one parent"},
      {"lists itself", {{}, {}, {}, {}, {4}}, "node 4: has more than one parent"},
      {"two-node cycle", {{1}, {0}}, "node 0: is its own ancestor (hierarchy cycle)"},
      {"child equal to the node count", {{2}, {}}, "node index 2 is out of range (2 defined)"},
      // 0 -> 1 -> 2 <-> 3: the walk from 0 never ends, so 0 is named though it is not on the cycle.
      {"nodes hanging below a cycle, listed first", {{}, {0}, {3, 1}, {2}},
       "node 0: is its own ancestor (hierarchy cycle)"},
      // 0 -> 1 ends at a root; 2 hangs below 3 <-> 4 and is the first whose walk does not end.
      {"a finished walk does not excuse a later one", {{1}, {}, {}, {4, 2}, {3}},
       "node 2: is its own ancestor (hierarchy cycle)"},
      {"range is checked before the second parent", {{1}, {1, 9}}, "node 1: has more than one parent"},
  };
  for (const Case& c : cases) {
    const auto nodes = build_node_list(root_with_children(c.children), 0);
    // The alternative held by the variant decides the check: a string means the build must fail
    // with that text, and the parent comparison below is skipped.
    if (const auto* text = std::get_if<std::string>(&c.expected)) {
      EXPECT_EQ(gltf_fixture::outcome(nodes), *text) << c.name;
      continue;
    }
    // This must stop the test on failure, because the loop below dereferences the result.
    ASSERT_TRUE(nodes) << c.name << ": " << gltf_fixture::outcome(nodes);
    Parents parents;
    for (const auto& node : *nodes) parents.push_back(node.parent);
    EXPECT_EQ(parents, std::get<Parents>(c.expected)) << c.name;
  }
}

// Nothing is timed here; the length does the work. Walking from every node up to the root
// separately would take about 100,000 * 99,999 / 2, or five billion steps, and the test would
// visibly stall.
TEST(GltfNodeHierarchy, LongChainPassesInLinearTime) {
  constexpr std::size_t kCount = 100'000;
  std::vector<std::vector<Index>> children(kCount);
  // The bound leaves the last node without children. One step further would list index 100,000,
  // which is out of range for 100,000 nodes.
  for (std::size_t i = 0; i + 1 < kCount; ++i) children[i] = {i + 1};
  const auto parents = build_parent_table(root_with_children(children));
  ASSERT_TRUE(parents) << gltf_fixture::outcome(parents);
  EXPECT_EQ(parents->front(), std::nullopt);
  // The last node is 99,999 and its parent is 99,998, hence kCount - 2.
  EXPECT_EQ(parents->back(), kCount - 2);
}

struct NodeCase {
  const char* name;
  std::string node;  // the node's JSON
  std::size_t light_count = 0;
  std::variant<model::GltfNode, std::string> expected;  // the node, or the error text
};

// Fields not set here stay at their defaults, so comparing against this node also requires that
// the conversion set no reference, name or weights.
model::GltfNode placed(vesk_math::Vec3 t, vesk_math::Quat r, vesk_math::Vec3 s) {
  model::GltfNode node;
  node.translation = t;
  node.rotation = r;
  node.scale = s;
  return node;
}

// The placement is left at the default, which has to equal what a node without transform keys
// converts to.
model::GltfNode with_light(std::uint64_t light) {
  model::GltfNode node;
  node.light = light;
  return node;
}

const vesk_math::Vec3 kZero{0, 0, 0};
const vesk_math::Vec3 kOnes{1, 1, 1};
const vesk_math::Quat kNoTurn{0, 0, 0, 1};
// kLightError spells this index out as "node 3", so the two must change together. It must also
// stay inside the five-entry parent table in check_nodes.
constexpr Index kPosition = 3;  // the converted node's index in the document
const std::string kLightError = "extension KHR_lights_punctual on node 3: ";

// The sizes set here are the limits the range errors quote: meshes 0 to 4, skins 0 and 1, and
// camera 0 are valid. The light limit is passed per case instead, since it does not come from the
// root.
void check_nodes(const std::vector<NodeCase>& cases) {
  Root root;
  root.meshes.resize(5);
  root.skins.resize(2);
  root.cameras.resize(1);
  // Parentheses give five entries without a parent; braces would give a single entry holding
  // parent 5.
  const ParentTable parents(5);
  for (const NodeCase& c : cases) {
    const Node node = gltf_data_test::record_of<Node>(c.node);
    const auto converted = convert_node(node, kPosition, root, c.light_count, parents);
    if (const auto* text = std::get_if<std::string>(&c.expected)) {
      EXPECT_EQ(gltf_fixture::outcome(converted), *text) << c.name;
      continue;
    }
    ASSERT_TRUE(converted) << c.name << ": " << gltf_fixture::outcome(converted);
    EXPECT_EQ(*converted, std::get<model::GltfNode>(c.expected)) << c.name;
  }
}

// Matrices are written column by column, so the translation 1, 2, 3 sits in the last four numbers.
// The rotation [0,0,0,2] has length 2 and becomes [0,0,0,1], while [0,0.6,0,0.8] already has
// length 1 because 0.36 + 0.64 = 1.
TEST(GltfNodeConversion, Placement) {
  check_nodes({
      {"no transform keys", "{}", 0, placed(kZero, kNoTurn, kOnes)},
      {"rotation divided by its length", R"({"rotation":[0,0,0,2]})", 0, placed(kZero, kNoTurn, kOnes)},
      {"fields as written", R"({"translation":[1,2,3],"rotation":[0,0.6,0,0.8],"scale":[2,3,4]})", 0,
       placed({1, 2, 3}, {0, 0.6f, 0, 0.8f}, {2, 3, 4})},
      {"identity matrix", R"({"matrix":[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]})", 0, placed(kZero, kNoTurn, kOnes)},
      {"translation in the last column", R"({"matrix":[1,0,0,0, 0,1,0,0, 0,0,1,0, 1,2,3,1]})", 0,
       placed({1, 2, 3}, kNoTurn, kOnes)},
      {"mirrored x is a negative x scale", R"({"matrix":[-1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]})", 0,
       placed(kZero, kNoTurn, {-1, 1, 1})},
      {"a matrix wins over the fields",
       R"({"translation":[5,5,5],"scale":[2,2,2],"matrix":[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]})", 0,
       placed(kZero, kNoTurn, kOnes)},
  });
}

// Cases with two bad references fix which one is reported: mesh before skin, even where the JSON
// writes skin first, and camera before light.
TEST(GltfNodeConversion, ReferencesInTheirOrder) {
  model::GltfNode full;
  full.name = "arm";
  full.children = {0, 4};
  full.mesh = 4;
  full.skin = 1;
  full.camera = 0;
  full.light = 1;
  full.weights = std::vector<float>{0.5f, 0.25f};
  check_nodes({
      {"every field copied",
       R"({"name":"arm","children":[0,4],"mesh":4,"skin":1,"camera":0,"weights":[0.5,0.25],)"
       R"("extensions":{"KHR_lights_punctual":{"light":1}}})",
       2, full},
      {"mesh 5 of 5", R"({"mesh":5})", 0, "mesh index 5 is out of range (5 defined)"},
      {"bad skin and bad mesh report the mesh", R"({"skin":9,"mesh":9})", 0,
       "mesh index 9 is out of range (5 defined)"},
      {"bad skin", R"({"skin":2})", 0, "skin index 2 is out of range (2 defined)"},
      {"bad camera before a bad light", R"({"camera":1,"extensions":{"KHR_lights_punctual":{"light":7}}})", 0,
       "camera index 1 is out of range (1 defined)"},
  });
}

// A malformed record is reported behind kLightError, but a well-formed index past the light count
// gets the plain range message. The array form is read by position, so [1] means light 1.
TEST(GltfNodeConversion, LightLink) {
  // The value is pasted in as raw JSON, so a case can supply an object, an array or a bare number.
  const auto light = [](std::string value) { return R"({"extensions":{"KHR_lights_punctual":)" + value + "}}"; };
  check_nodes({
      {"light 0 without lights", light(R"({"light":0})"), 0, "light index 0 is out of range (0 defined)"},
      {"array form", light("[1]"), 2, with_light(1)},
      {"array of two", light("[1,2]"), 2, kLightError + "invalid length 2, expected fewer elements in array"},
      {"empty array", light("[]"), 2, kLightError + "invalid length 0, expected struct NodeLight with 1 element"},
      {"other keys ignored", light(R"({"light":0,"x":1})"), 1, with_light(0)},
      {"a repeated key: the parsed value kept the later", light(R"({"light":0,"light":1})"), 2, with_light(1)},
      {"no light key", light("{}"), 1, kLightError + "missing field `light`"},
      {"a number", light("7"), 1, kLightError + "invalid type: integer `7`, expected struct NodeLight"},
      {"a negative index", light(R"({"light":-1})"), 1, kLightError + "invalid value: integer `-1`, expected usize"},
      {"a fraction", light(R"({"light":0.5})"), 1, kLightError + "invalid type: floating point `0.5`, expected usize"},
      {"other extensions are not a light", R"({"extensions":{"KHR_other":{"light":9}}})", 0, model::GltfNode{}},
  });
}

// Both nodes are blank, so the parent can come only from the table entry at the position passed
// in: entry 1 holds 0 and entry 0 holds none.
TEST(GltfNodeConversion, ParentFromTheTable) {
  Root root;
  const ParentTable parents{std::nullopt, 0};
  const auto child = convert_node(Node{}, 1, root, 0, parents);
  const auto top = convert_node(Node{}, 0, root, 0, parents);
  ASSERT_TRUE(child && top);
  EXPECT_EQ(child->parent, 0u);
  EXPECT_EQ(top->parent, std::nullopt);
}

// Placements built from rotations that take each of the four branches (the largest of x, y, z,
// w), scales that differ per axis and a mirror, recomposed after taking their matrix apart.
TEST(GltfNodeTransform, DecomposedMatricesRecompose) {
  // A quaternion uses half the angle, so degrees become radians and are halved in one step:
  // degrees * pi / 360. Dividing the sine by the axis length lets callers give an axis of any
  // length but zero.
  const auto turn = [](float x, float y, float z, float degrees) {
    const float half = degrees * std::numbers::pi_v<float> / 360.0f;
    const float n = std::sqrt(x * x + y * y + z * z);
    const float s = std::sin(half) / n;
    return vesk_math::Quat{x * s, y * s, z * s, std::cos(half)};
  };
  // At 170 degrees the half angle is 85, so the axis component (sine 0.996) outweighs w (cosine
  // 0.087); the first three thus make x, y and z largest in turn. At 20 degrees w is largest. At
  // 250 degrees w is negative, about -0.57, and x is largest in size.
  const std::vector<vesk_math::Quat> rotations{
      turn(1, 0, 0, 170), turn(0, 1, 0, 170), turn(0, 0, 1, 170), turn(1, 2, 3, 20), turn(-2, 1, 0.5f, 250),
  };
  const std::vector<vesk_math::Vec3> scales{{1, 1, 1}, {2, 0.5f, 3}, {-1.5f, 2, 0.25f}, {0.01f, 40, 7}};
  for (const auto& r : rotations) {
    for (const auto& s : scales) {
      const vesk_math::Mat4 matrix = vesk_math::transform3d_to_mat4({{4, -5, 6}, r, s});
      // The matrices are compared, not the parts, because different parts can describe one matrix:
      // a quaternion and its negation give the same rotation, and a mirror can move to another
      // axis if the rotation changes with it.
      const vesk_math::Transform3d parts = decompose_node_matrix(matrix.m);
      const vesk_math::Mat4 again = vesk_math::transform3d_to_mat4(parts);
      for (std::size_t i = 0; i < 16; ++i) {
        // The tolerance grows with entries above 1, so an entry of 40 may differ by 4e-4, while
        // smaller entries keep a fixed 1e-5.
        EXPECT_NEAR(again.m[i], matrix.m[i], 1e-5f * std::max(1.0f, std::abs(matrix.m[i])))
            << "rotation (" << r.x << ", " << r.y << ", " << r.z << ", " << r.w << ") scale (" << s.x << ", " << s.y
            << ", " << s.z << ") entry " << i;
      }
    }
  }
}

}  // namespace node_hierarchy_test
}  // namespace vesk_assets::gltf
