/*
 * Checks validate_packed_model by its exact error text and by its cost on deep hierarchies. The
 * first test builds a fresh valid asset for each table row, applies that row's edit and compares
 * the outcome with the expected message, so a row should break one thing only, unless it is about
 * which check comes first. The second test runs two chains of 300,000 nodes under limits, one
 * sound and one looping, to catch a parent walk that starts over for each node.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "framework/assets/gltf/packed/packed_validation.h"
#include "framework/testing/limited_child.h"

namespace {
namespace packed_validation_test_cases {

using namespace vesk_assets::gltf::model;
using vesk_assets::gltf::packed_model::validate_packed_model;

// Three nodes (0 the root of 1 and 2), a scene, a triangle mesh, a material, a skin, a camera, a
// light, an animation and a spring: every check has something to look at, and all pass.
GltfAsset valid_packed_model_fixture() {
  GltfAsset m;
  m.scenes = {GltfAssetScene{std::nullopt, {0}}};
  m.scene = 0;
  m.nodes.resize(3);
  // Links are stored both ways, and the child rows below expect an error when the two sides
  // disagree, so an edit to one side usually needs the other changed too.
  m.nodes[0].children = {1, 2};
  m.nodes[1].parent = 0;
  m.nodes[2].parent = 0;
  m.nodes[1].mesh = 0;
  m.nodes[1].skin = 0;
  m.nodes[2].camera = 0;
  m.nodes[2].light = 0;
  GltfPrimitive triangle;
  triangle.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  triangle.material = 0;
  // One delta per position, 3 and 3; the normal and tangent deltas stay absent, which is allowed.
  triangle.targets = {GltfMorphTarget{std::vector<Float3>(3), std::nullopt, std::nullopt}};
  m.meshes = {GltfMesh{.primitives = {triangle}}};
  m.materials.resize(1);
  // Two joints need two matrices; the last value is the skeleton, node 0.
  m.skins = {GltfSkin{std::nullopt, {1, 2}, {Float16{}, Float16{}}, 0}};
  m.cameras.resize(1);
  m.lights.resize(1);
  // A cubic spline stores three values per key (in-tangent, value, out-tangent), so the two times
  // 0 and 1 need 6 values.
  m.animations = {GltfAnimation{.channels = {AnimationChannel{1, ChannelPath::Translation,
                                                              Interpolation::CubicSpline, {0, 1},
                                                              Vec3Keys{std::vector<Float3>(6)}}}}};
  m.spring_colliders = {SpringCollider{2, SpringSphere{}}, SpringCollider{0, SpringPlane{}}};
  m.spring_chains = {SpringChain{std::nullopt, {SpringJoint{.node = 1}, SpringJoint{.node = 2}}, {0, 1}}};
  return m;
}

// Both helpers return references into the model's own vectors, so an edit through them changes the
// model; a reference must not be kept across a resize of those vectors.
GltfPrimitive& fixture_first_primitive(GltfAsset& m) { return m.meshes[0].primitives[0]; }
AnimationChannel& fixture_first_channel(GltfAsset& m) { return m.animations[0].channels[0]; }

TEST(PackedValidation, NamesTheFirstFailingCheck) {
  struct Case {
    const char* name;
    std::function<void(GltfAsset&)> edit;
    std::string message;  // empty: passes
  };
  // The fixture has 3 nodes and one scene, mesh, skin, camera, light and material, so index 3 for
  // a node and index 1 for the others are the first values out of range. A scene root with a
  // parent passes here, although convert_scene refuses it on import.
  const Case cases[] = {
      {"the valid model", [](GltfAsset&) {}, ""},
      {"default scene past the scenes", [](GltfAsset& m) { m.scene = 1; }, "scene reference out of range"},
      {"scene root past the nodes", [](GltfAsset& m) { m.scenes[0].nodes = {3}; }, "scene reference out of range"},
      {"scene root that has a parent", [](GltfAsset& m) { m.scenes[0].nodes = {1}; }, ""},
      {"parent past the nodes", [](GltfAsset& m) { m.nodes[0].parent = 3; }, "node reference out of range"},
      {"child past the nodes", [](GltfAsset& m) { m.nodes[0].children.push_back(3); }, "node reference out of range"},
      {"child whose parent names another node",
       [](GltfAsset& m) {
         // Node 2 still names node 0 as its parent, so node 1 claims a child that does not point
         // back.
         m.nodes[1].children = {2};
       },
       "node reference out of range"},
      {"child without a parent", [](GltfAsset& m) { m.nodes[2].parent.reset(); }, "node reference out of range"},
      {"mesh past the meshes", [](GltfAsset& m) { m.nodes[0].mesh = 1; }, "node reference out of range"},
      {"skin past the skins", [](GltfAsset& m) { m.nodes[0].skin = 1; }, "node reference out of range"},
      {"camera past the cameras", [](GltfAsset& m) { m.nodes[0].camera = 1; }, "node reference out of range"},
      {"light past the lights", [](GltfAsset& m) { m.nodes[0].light = 1; }, "node reference out of range"},
      {"self-parent", [](GltfAsset& m) { m.nodes[0].parent = 0; }, "cyclic node hierarchy"},
      {"two nodes each other's parent",
       [](GltfAsset& m) {
         // Node 0 must let go of its children first: their parents change below, and the stale
         // list would be a bad node reference instead of a cycle.
         m.nodes[0].children = {};
         m.nodes[1].parent = 2;
         m.nodes[2].parent = 1;
       },
       "cyclic node hierarchy"},
      {"a loop above the node",
       [](GltfAsset& m) {
         m.nodes[0].children = {};
         // The new node 3 hangs below the loop of 1 and 2 without being part of it: its walk goes
         // 3, 1, 2, 1 and never comes back to 3.
         m.nodes.push_back(GltfNode{.parent = 1});
         m.nodes[1].parent = 2;
         m.nodes[2].parent = 1;
       },
       "cyclic node hierarchy"},
      {"skin with two joints and one matrix", [](GltfAsset& m) { m.skins[0].inverse_bind_matrices.pop_back(); },
       "invalid skin"},
      {"skin joint past the nodes", [](GltfAsset& m) { m.skins[0].joints[1] = 3; }, "invalid skin"},
      {"skeleton past the nodes", [](GltfAsset& m) { m.skins[0].skeleton = 3; }, "invalid skin"},
      {"material past the materials", [](GltfAsset& m) { fixture_first_primitive(m).material = 1; },
       "invalid primitive metadata"},
      {"morph deltas of the wrong length",
       [](GltfAsset& m) { fixture_first_primitive(m).targets[0].normals = std::vector<Float3>(2); },
       "invalid primitive metadata"},
      {"4 triangle positions without indices",
       [](GltfAsset& m) {
         fixture_first_primitive(m).positions.push_back({0, 0, 1});
         // The morph target has 3 deltas and would no longer match 4 positions; without it the
         // only fault is that 4 is not a multiple of 3.
         fixture_first_primitive(m).targets.clear();
       },
       "invalid primitive length"},
      {"3 indices of lines",
       [](GltfAsset& m) {
         fixture_first_primitive(m).topology = Topology::Lines;
         // Lines use indices in pairs, so 3 leaves one over.
         fixture_first_primitive(m).indices = std::vector<std::uint32_t>{0, 1, 2};
       },
       "invalid primitive length"},
      {"3 points", [](GltfAsset& m) { fixture_first_primitive(m).topology = Topology::Points; }, ""},
      {"6 triangle indices over 3 positions",
       [](GltfAsset& m) { fixture_first_primitive(m).indices = std::vector<std::uint32_t>{0, 1, 2, 2, 1, 0}; }, ""},
      {"channel node past the nodes", [](GltfAsset& m) { fixture_first_channel(m).node = 3; }, "invalid animation channel"},
      {"no key times", [](GltfAsset& m) { fixture_first_channel(m).times.clear(); }, "invalid animation channel"},
      {"key times 0, 0", [](GltfAsset& m) { fixture_first_channel(m).times = {0, 0}; }, "invalid animation channel"},
      {"key times 0, 1, 1",
       [](GltfAsset& m) {
         fixture_first_channel(m).times = {0, 1, 1};
         // Three cubic keys need 9 values, so the count is right and the repeated time 1 is the
         // only fault.
         fixture_first_channel(m).output = Vec3Keys{std::vector<Float3>(9)};
       },
       "invalid animation channel"},
      {"a NaN key time", [](GltfAsset& m) { fixture_first_channel(m).times = {0, std::numeric_limits<float>::quiet_NaN()}; }, "invalid animation channel"},
      {"an infinite key time",
       [](GltfAsset& m) { fixture_first_channel(m).times = {0, std::numeric_limits<float>::infinity()}; },
       "invalid animation channel"},
      {"cubic spline of 2 keys and 2 values",
       [](GltfAsset& m) { fixture_first_channel(m).output = Vec3Keys{std::vector<Float3>(2)}; },
       "animation value count mismatch"},
      {"linear quat of 3 times and 4 values",
       [](GltfAsset& m) {
         // Linear keys take one value each: 3 are needed and 4 are given.
         fixture_first_channel(m) = AnimationChannel{0, ChannelPath::Rotation, Interpolation::Linear, {0, 1, 2},
                                             QuatKeys{std::vector<Float4>(4)}};
       },
       "animation value count mismatch"},
      {"weights of width 2 over 3 step keys",
       [](GltfAsset& m) {
         // Width 2 times 3 step keys is 6 floats, so the count matches. The row passes although
         // node 0 has no mesh.
         fixture_first_channel(m) = AnimationChannel{0, ChannelPath::Weights, Interpolation::Step, {0, 1, 2},
                                             WeightKeys{2, std::vector<float>(6)}};
       },
       ""},
      {"weights whose count overflows",
       [](GltfAsset& m) {
         // The count needed is 2^62 times 2 keys times 3, which is 3 * 2^63 and does not fit in 64
         // bits, while no values are given. The validator has to report a mismatch rather than
         // rely on a wrapped product.
         fixture_first_channel(m) = AnimationChannel{0, ChannelPath::Weights, Interpolation::CubicSpline, {0, 1},
                                             WeightKeys{std::uint64_t{1} << 62, {}}};
       },
       "animation value count mismatch"},
      {"collider node past the nodes", [](GltfAsset& m) { m.spring_colliders[1].node = 3; },
       "invalid spring reference"},
      {"spring joint past the nodes", [](GltfAsset& m) { m.spring_chains[0].joints[0].node = 3; },
       "invalid spring reference"},
      {"collider 2 of two colliders", [](GltfAsset& m) { m.spring_chains[0].colliders = {2}; },
       "invalid spring reference"},
      {"the earlier check wins",
       [](GltfAsset& m) {
         // Both edits are faults on their own; expecting the skin message pins the skin check
         // ahead of the spring check.
         m.spring_chains[0].colliders = {2};
         m.skins[0].skeleton = 3;
       },
       "invalid skin"},
  };
  for (const Case& c : cases) {
    // Built anew for each row, so that no edit leaks into the next.
    GltfAsset model = valid_packed_model_fixture();
    c.edit(model);
    const std::expected<void, std::string> result = validate_packed_model(model);
    // Success becomes an empty string, so one comparison covers both outcomes and a failure prints
    // the unexpected message beside the row's name.
    EXPECT_EQ(result ? std::string() : result.error(), c.message) << c.name;
  }
}

// A hierarchy as deep as the model is large, listed tip first: every node's walk to the root
// would pass every node above it again, so the check must reuse what earlier walks found.
TEST(PackedValidation, DeepHierarchyTakesOnePass) {
  // Each case returns true when the validator gave the expected result.
  const vesk_testing::LimitedCase cases[] = {
      {"300,000 nodes in one chain, tip first",
       [] {
         constexpr std::uint64_t kDepth = 300000;
         GltfAsset m;
         m.nodes.resize(kDepth);
         // Node 0 is the tip and node 299,999 the root. Walking from each node to the root
         // separately would take about 45 billion steps. The child lists are filled as well, so
         // the links agree both ways.
         for (std::uint64_t k = 0; k + 1 < kDepth; ++k) {
           m.nodes[k].parent = k + 1;
           m.nodes[k + 1].children = {k};
         }
         return validate_packed_model(m).has_value();
       }},
      {"the same chain closed into a loop at its root",
       [] {
         constexpr std::uint64_t kDepth = 300000;
         GltfAsset m;
         m.nodes.resize(kDepth);
         for (std::uint64_t k = 0; k + 1 < kDepth; ++k) m.nodes[k].parent = k + 1;
         // The last node points back to node 150,000, so the upper half is a loop and the lower
         // half a long tail leading into it. Child lists stay empty; only parent links matter
         // here.
         m.nodes[kDepth - 1].parent = kDepth / 2;
         const auto valid = validate_packed_model(m);
         // The error may be read only when there is no value, so `!valid` has to come first.
         return !valid && valid.error() == "cyclic node hierarchy";
       }},
  };
  vesk_testing::expect_each_within_limits(20, std::uint64_t{1} << 30, cases);
}

}  // namespace packed_validation_test_cases
}  // namespace
