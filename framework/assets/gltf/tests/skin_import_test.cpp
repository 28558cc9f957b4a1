// Skin import: joints and skeleton against the node count, and one inverse bind matrix per
// joint from a MAT4 accessor of any component type, or identities without one.
#include <gtest/gtest.h>

#include <variant>

#include "framework/assets/gltf/skin_import.h"
#include "framework/assets/gltf/tests/animation_fixture.h"
#include "framework/assets/gltf/tests/gltf_fixture.h"

namespace vesk_assets::gltf {
namespace skin_import_test {

using animation_fixture::AccessorData;

// Reads the same by rows and by columns, so it cannot show a transposed matrix; the numbered
// matrices below do that.
constexpr model::Float16 kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Matrix k holds 100 k + i at position i.
std::vector<float> numbered_matrices(std::size_t count) {
  // No two entries of a matrix are equal, and each matrix starts at its own hundred. Position 3 of
  // matrix 1 is 103, so a swapped matrix or a shifted element shows in the failure output.
  std::vector<float> values;
  for (std::size_t k = 0; k < count; ++k)
    for (std::size_t i = 0; i < 16; ++i) values.push_back(static_cast<float>(100 * k + i));
  return values;
}

// The expected form of matrix k from the flat list above. Small whole numbers are exact in a
// float, so the tests can compare with plain equality.
model::Float16 numbered(std::size_t k) {
  model::Float16 m{};
  for (std::size_t i = 0; i < 16; ++i) m[i] = static_cast<float>(100 * k + i);
  return m;
}

TEST(GltfSkinImport, JointsSkeletonAndMatrices) {
  // Four one-byte components fill a column to 4 bytes, so the columns need no padding between
  // them.
  gltf_fixture::Bytes integer_matrix;  // bytes 0..15: four 4-byte columns
  for (std::uint8_t i = 0; i < 16; ++i) integer_matrix.push_back(i);
  // Byte 15 is expected as 15.0, so the components are converted without being scaled to a 0 to 1
  // range.
  model::Float16 integer_values{};
  for (std::size_t i = 0; i < 16; ++i) integer_values[i] = static_cast<float>(i);

  // The accessors go into a document of their own for each case, so inverseBindMatrices 0 means
  // the first one listed in the row. A string in expected is an error text.
  struct Case {
    const char* name;
    std::vector<AccessorData> accessors;
    std::string skin;
    std::variant<model::GltfSkin, std::string> expected;
  };
  // The rows with two mistakes fix the order of the checks: an empty joint list, then the joints'
  // node indices, then the skeleton, then the matrices. Three matrices for two joints keep the
  // first two, while one matrix for two joints is an error; identities are used only when no
  // accessor is named.
  const std::vector<Case> cases{
      {"no matrices: identities", {}, R"({"joints":[2,5]})",
       model::GltfSkin{std::nullopt, {2, 5}, {kIdentity, kIdentity}, std::nullopt}},
      {"name and skeleton copied", {}, R"({"name":"rig","joints":[1],"skeleton":0})",
       model::GltfSkin{"rig", {1}, {kIdentity}, 0}},
      {"surplus matrices dropped", {animation_fixture::floats(numbered_matrices(3), "MAT4", 16)},
       R"({"joints":[0,1],"inverseBindMatrices":0})",
       model::GltfSkin{std::nullopt, {0, 1}, {numbered(0), numbered(1)}, std::nullopt}},
      {"too few matrices", {animation_fixture::floats(numbered_matrices(1), "MAT4", 16)},
       R"({"joints":[0,1],"inverseBindMatrices":0})", "skin 0: 1 inverse bind matrices for 2 joints"},
      {"integer components read as numbers", {AccessorData{integer_matrix, 5121, 1, "MAT4"}},
       R"({"joints":[3],"inverseBindMatrices":0})",
       model::GltfSkin{std::nullopt, {3}, {integer_values}, std::nullopt}},
      {"MAT3", {animation_fixture::floats(std::vector<float>(9, 1.0f), "MAT3", 9)},
       R"({"joints":[0],"inverseBindMatrices":0})", "skin 0: inverseBindMatrices has type MAT3"},
      {"no glTF type at all fails in the accessor", {animation_fixture::floats(numbered_matrices(1), "mat4", 16)},
       R"({"joints":[0],"inverseBindMatrices":0})", "accessor 0: unknown type \"mat4\""},
      {"matrices accessor out of range", {}, R"({"joints":[0],"inverseBindMatrices":4})",
       "accessor index 4 is out of range (0 defined)"},
      {"no joints, even with matrices", {animation_fixture::floats(numbered_matrices(1), "MAT4", 16)},
       R"({"joints":[],"inverseBindMatrices":0})", "skin 0: has no joints"},
      {"a joint equal to the node count", {}, R"({"joints":[0,6]})", "node index 6 is out of range (6 defined)"},
      {"the skeleton equal to the node count", {}, R"({"joints":[0],"skeleton":6})",
       "node index 6 is out of range (6 defined)"},
      {"joints are checked before the skeleton", {}, R"({"joints":[7],"skeleton":6})",
       "node index 7 is out of range (6 defined)"},
      {"nodes are checked before the matrices", {}, R"({"joints":[7],"inverseBindMatrices":4})",
       "node index 7 is out of range (6 defined)"},
  };
  for (const Case& c : cases) {
    // Every document has six nodes, which makes 5 the highest valid joint or skeleton index and 6
    // the first refused.
    const animation_fixture::AccessorDocument document(
        c.accessors, {animation_fixture::empty_nodes(6), "\"skins\":[" + c.skin + "]"});
    ASSERT_EQ(document.root().skins.size(), 1u) << c.name;
    // The third argument is the skin's position, which is the 0 in the messages beginning "skin
    // 0".
    const auto skin = import_skin(document.root(), document.buffers(), 0, document.root().skins[0]);
    if (const auto* text = std::get_if<std::string>(&c.expected)) {
      EXPECT_EQ(gltf_fixture::outcome(skin), *text) << c.name;
      continue;
    }
    // A fatal check, since the next line dereferences the result.
    ASSERT_TRUE(skin) << c.name << ": " << gltf_fixture::outcome(skin);
    EXPECT_EQ(*skin, std::get<model::GltfSkin>(c.expected)) << c.name;
  }
}

TEST(GltfSkinImport, ErrorsNameTheSkinByItsPosition) {
  // The first skin is valid, so the error can only come from the second. The 1 in the message
  // shows that import_skins passes each skin's own position on.
  const animation_fixture::AccessorDocument document({}, {animation_fixture::empty_nodes(1),
                                                          R"("skins":[{"joints":[0]},{"joints":[]}])"});
  EXPECT_EQ(gltf_fixture::outcome(import_skins(document.root(), document.buffers())), "skin 1: has no joints");
}

}  // namespace skin_import_test
}  // namespace vesk_assets::gltf
