// The skinned mesh's upload checks: one joint and one weight set per vertex, and usable weights.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/render/skinned_mesh/skinned_mesh_gpu_data.h"

namespace vesk_render::skinned_mesh::skinned_mesh_validation_test {
namespace {

using Weights = std::array<float, 4>;

// The vertex and joint-set counts are given apart from the weights, so a case can make any of the
// three disagree. The vertices keep their default contents because validation reads only how many
// there are.
SkinnedMeshGpuData skinned_with(std::size_t vertices, std::size_t joint_sets, std::vector<Weights> weights) {
  SkinnedMeshGpuData skinned;
  skinned.mesh.vertices.resize(vertices);
  skinned.joints.resize(joint_sets, {0, 1, 2, 3});
  skinned.weights = std::move(weights);
  return skinned;
}

TEST(SkinnedMeshValidation, CountsThenWeightsInVertexOrder) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const Weights bound = {0.5f, 0.5f, 0.0f, 0.0f};
  // Messages are compared whole, so rewording one in validate_skinned_mesh means changing the
  // matching cases here.
  struct Case {
    std::string_view what;
    SkinnedMeshGpuData mesh;
    std::optional<std::string_view> message;  // none: passes
  };
  // The cases follow the order of the checks. For "all negative zero" each weight passes the sign
  // test, the sum stays 0, and the missing influence is what gets reported; "infinite, after a
  // good vertex" shows that the index in the message is the failing vertex's, 1 and not 0.
  const Case cases[] = {
      {"empty", skinned_with(0, 0, {}), std::nullopt},
      {"negative zero", skinned_with(1, 1, {{-0.0f, 1, 0, 0}}), std::nullopt},
      {"bound", skinned_with(2, 2, {bound, {0, 0, 0, 1}}), std::nullopt},
      {"no influence", skinned_with(1, 1, {{0, 0, 0, 0}}),
       "skinned mesh vertex 0 has no weighted influence; bind it to at least one joint"},
      {"all negative zero", skinned_with(1, 1, {{-0.0f, -0.0f, -0.0f, -0.0f}}),
       "skinned mesh vertex 0 has no weighted influence; bind it to at least one joint"},
      {"nan", skinned_with(1, 1, {{kNan, 1, 0, 0}}),
       "skinned mesh vertex 0 has a negative or non-finite weight; weights must be finite and >= 0"},
      {"infinite, after a good vertex", skinned_with(2, 2, {bound, {0, 0, 0, kInf}}),
       "skinned mesh vertex 1 has a negative or non-finite weight; weights must be finite and >= 0"},
      // A later negative weight is found before the sum of the earlier ones is judged.
      {"negative last", skinned_with(1, 1, {{0, 0, 0, -0.25f}}),
       "skinned mesh vertex 0 has a negative or non-finite weight; weights must be finite and >= 0"},
      {"joint sets short", skinned_with(3, 2, {bound, bound, bound}),
       "skinned mesh has 3 vertices but 2 joint sets and 3 weight sets; supply exactly one of each per vertex"},
      {"weight sets short", skinned_with(2, 2, {bound}),
       "skinned mesh has 2 vertices but 2 joint sets and 1 weight sets; supply exactly one of each per vertex"},
      {"sets without vertices", skinned_with(0, 1, {bound}),
       "skinned mesh has 0 vertices but 1 joint sets and 1 weight sets; supply exactly one of each per vertex"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result = validate_skinned_mesh(c.mesh);
    if (!c.message) {
      // The streamed text is evaluated only when the expectation fails, so error() is not called
      // on a result that holds a value.
      EXPECT_TRUE(result.has_value()) << to_string(result.error());
      // A passing case has no error to inspect, so the checks below must be skipped.
      continue;
    }
    // Fatal, because reading error() from a successful result is undefined; a failure here also
    // ends the test, leaving the later cases unrun.
    ASSERT_FALSE(result.has_value());
    // get_if gives null when the error holds another alternative, which the next assertion turns
    // into a test failure and not a crash.
    const auto* backend = std::get_if<Backend>(&result.error());
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(backend->operation, "validate");
    EXPECT_EQ(backend->message, *c.message);
  }
}

}  // namespace
}  // namespace vesk_render::skinned_mesh::skinned_mesh_validation_test
