/*
 * Reads whole documents through read_gltf_root and checks the resulting Root, or the exact error
 * text including line and column. One group covers the root's object and array forms and its
 * defaults, another the rules for numbers, keys, syntax faults and nesting depth. Many inputs are
 * built by gltf_document_with, which puts a fixed asset member in front, so the expected columns
 * depend on that member's length.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/assets/gltf/data.h"
#include "framework/assets/gltf/tests/data_test_support.h"

namespace {

using gltf_data_test::document_failure;
using gltf_data_test::FailureCase;
using vesk_assets::gltf::read_gltf_root;
using vesk_assets::gltf::Root;

// The asset member is required, so it leads the generated documents. It is 25 characters long;
// with the opening brace and the comma, the members that follow start at column 28. Changing this
// text shifts the columns expected by the tests that use it.
constexpr const char* kGltfAssetMember = R"("asset":{"version":"2.0"})";

// In the format string the doubled braces produce the document's own braces around three
// placeholders. The comma is left out for empty members, since a trailing comma would not be valid
// JSON.
std::string gltf_document_with(std::string_view members) {
  return fmt::format("{{{}{}{}}}", kGltfAssetMember, members.empty() ? "" : ",", members);
}

TEST(GltfRoot, ObjectAndArrayForms) {
  // A missing field is reported at the closing brace of the object that lacks it, column 2 for
  // "{}". A repeated listed key such as nodes is an error at the end of its second occurrence,
  // whereas extras is skipped and may repeat.
  const FailureCase cases[] = {
      {"{}", "missing field `asset` at line 1 column 2"},
      {R"({"asset":null})", "invalid type: null, expected struct AssetInfo at line 1 column 13"},
      {R"({"asset":{}})", "missing field `version` at line 1 column 11"},
      {R"({"asset":{"version":"2.0"},"nodes":[],"nodes":[]})", "duplicate field `nodes` at line 1 column 45"},
      {R"({"asset":{"version":"2.0"},"extensions":null})", "invalid type: null, expected a map at line 1 column 44"},
      {R"({"asset":{"version":"2.0"},"accessors":null})",
       "invalid type: null, expected a sequence at line 1 column 43"},
      {R"({"asset":{"version":"2.0"},"scene":null})", "ok"},
      {R"({"asset":{"version":"2.0"},"extras":{"deep":[1,{"x":null}]},"extras":3})", "ok"},
      {"7", "invalid type: integer `7`, expected struct Root at line 1 column 1"},
      {"[]", "invalid length 0, expected struct Root with 18 elements at line 1 column 2"},
      // Fields 2 to 13 take their defaults; the default scene at position 13 has none.
      {R"([{"version":"2.0"}])", "invalid length 13, expected struct Root with 18 elements at line 1 column 19"},
      {R"([{"version":"2.0"},[],[],[],[],[],[],[],[],[],[],[],[]])",
       "invalid length 13, expected struct Root with 18 elements at line 1 column 55"},
      {R"([{"version":"2.0"},[],[],[],[],[],[],[],[],[],[],[],[],null])", "ok"},
      {R"([{"version":"2.0"},[],[],[],[],[],[],[],[],[],[],[],[],0,[],[],[],{}])", "ok"},
      {R"([{"version":"2.0"},[],[],[],[],[],[],[],[],[],[],[],[],0,[],[],[],{},1])",
       "trailing characters at line 1 column 70"},
      {R"({"asset":{"version":"2.0"}} {})", "trailing characters at line 1 column 29"},
      {"{\"asset\":{\"version\":\"2.0\"}} \n\t\r\n ", "ok"},
      {" \n\t ", "EOF while parsing a value at line 2 column 3"},
      {"", "EOF while parsing a value at line 1 column 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(document_failure(c.text), c.message);
  }
}

TEST(GltfRoot, MinimalDocumentsHoldEmptyListsAndDefaults) {
  auto only_asset = read_gltf_root(R"({"asset":{"version":"2.0","generator":"x","minVersion":"2.0"}})");
  ASSERT_TRUE(only_asset.has_value());
  // The generator string leaves no trace in the result: the records compare equal with only the
  // two version strings set.
  Root expected;
  expected.asset = {"2.0", "2.0"};
  EXPECT_EQ(*only_asset, expected);

  // Fourteen elements is the shortest array accepted, because scene at zero-based position 13 must
  // be given. The four members after it, scenes, skins, textures and extensions, then take their
  // empty defaults.
  auto fourteen = read_gltf_root(R"([{"version":"2.0"},["A"],["B"],[],[],[],[],[],[],[],[],[],[],3])");
  ASSERT_TRUE(fourteen.has_value());
  EXPECT_EQ(fourteen->extensions_used, std::vector<std::string>{"A"});
  EXPECT_EQ(fourteen->extensions_required, std::vector<std::string>{"B"});
  EXPECT_EQ(fourteen->scene, 3u);
  EXPECT_TRUE(fourteen->scenes.empty());
  EXPECT_TRUE(fourteen->skins.empty());
  EXPECT_TRUE(fourteen->textures.empty());
  EXPECT_TRUE(fourteen->extensions.empty());
}

TEST(GltfRoot, EveryListReachesItsRecordsInDocumentOrder) {
  // The two buffers differ in length and the second node refers to the first, so a changed order
  // or a lost element would be noticed. The line breaks in the raw string are plain JSON
  // whitespace.
  const std::string text = gltf_document_with(R"(
    "accessors":[{"componentType":5126,"count":3,"type":"VEC3"}],
    "animations":[{"channels":[],"samplers":[]}],
    "buffers":[{"byteLength":8},{"byteLength":16}],
    "bufferViews":[{"buffer":1,"byteLength":4}],
    "cameras":[{"type":"perspective"}],
    "images":[{"uri":"a.png"}],
    "materials":[{"name":"m"}],
    "meshes":[{"primitives":[]}],
    "nodes":[{},{"children":[0]}],
    "samplers":[{}],
    "scenes":[{"nodes":[1]}],
    "skins":[{"joints":[0]}],
    "textures":[{"source":0}],
    "extensions":{"KHR_lights_punctual":{"lights":[]}})");
  auto root = read_gltf_root(text);
  ASSERT_TRUE(root.has_value()) << vesk_json::to_string(root.error());
  EXPECT_EQ(root->accessors.size(), 1u);
  EXPECT_EQ(root->animations.size(), 1u);
  // The size is asserted before [1] is used, as operator[] does no bounds check. The lists read
  // with at(0) would throw on an empty list, which fails the test.
  ASSERT_EQ(root->buffers.size(), 2u);
  EXPECT_EQ(root->buffers[1].byte_length, 16u);
  EXPECT_EQ(root->buffer_views.at(0).buffer, 1u);
  EXPECT_EQ(root->cameras.at(0).type, "perspective");
  EXPECT_EQ(root->images.at(0).uri, "a.png");
  EXPECT_EQ(root->materials.at(0).name, "m");
  EXPECT_EQ(root->meshes.size(), 1u);
  ASSERT_EQ(root->nodes.size(), 2u);
  EXPECT_EQ(root->nodes[1].children, std::vector<vesk_assets::gltf::Index>{0});
  EXPECT_EQ(root->samplers.at(0).wrap_s, 10497u);
  EXPECT_EQ(root->scenes.at(0).nodes, std::vector<vesk_assets::gltf::Index>{1});
  EXPECT_EQ(root->skins.at(0).joints, std::vector<vesk_assets::gltf::Index>{0});
  EXPECT_EQ(root->textures.at(0).source, 0u);
  EXPECT_TRUE(root->extensions.contains("KHR_lights_punctual"));
}

TEST(GltfReadingRules, ValueKindsKeysAndPositions) {
  const FailureCase cases[] = {
      {R"("nodes":[{"mesh":-1}])", "invalid value: integer `-1`, expected usize at line 1 column 46"},
      {R"("nodes":[{"mesh":1.5}])", "invalid type: floating point `1.5`, expected usize at line 1 column 47"},
      {R"("nodes":[{"mesh":18446744073709551616}])",
       "invalid type: floating point `1.8446744073709552e19`, expected usize at line 1 column 64"},
      {R"("nodes":[{"mesh":18446744073709551615}])", "ok"},
      {R"("accessors":[{"componentType":5126.0,"count":1,"type":"SCALAR"}])",
       "invalid type: floating point `5126.0`, expected u32 at line 1 column 63"},
      {R"("accessors":[{"componentType":5126,"count":1,"type":"SCALAR"}])", "ok"},
      // A key differing only in case is unlisted: skipped, and the listed one is missing.
      {R"("buffers":[{"ByteLength":1}])", "missing field `byteLength` at line 1 column 54"},
      {R"("buffers":[{"byteLength":1,"Uri":7}])", "ok"},
      // An unlisted key's value must still be well-formed.
      {R"("buffers":[{"byteLength":1,"extras":[1,}]})", "expected value at line 1 column 67"},
      {R"("nodes":{})", "invalid type: map, expected a sequence at line 1 column 37"},
      {R"("nodes":[1])", "invalid type: integer `1`, expected struct Node at line 1 column 37"},
      {R"("nodes":[{"name":7}])", "invalid type: integer `7`, expected a string at line 1 column 45"},
      {"\"nodes\":[\n{\"mesh\":\n\"x\"}]", "invalid type: string \"x\", expected usize at line 3 column 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(document_failure(gltf_document_with(c.text)), c.message);
  }
}

// The text is parsed completely before any record is read from it, so the bad index, which alone
// would be reported at column 46, is never reached. The members take columns 28 to 47, and column
// 48 is the document's closing brace, found where the node list should continue or end.
TEST(GltfReadingRules, TextTreeReportsASyntaxFaultAheadOfAnEarlierTypedFault) {
  // The typed fault (a negative mesh index) comes first in the text, the missing bracket last.
  EXPECT_EQ(document_failure(gltf_document_with(R"("nodes":[{"mesh":-1})")), "expected `,` or `]` at line 1 column 48");
}

// Three levels give "[[[]]]". The count must not be negative, since the cast to size_t would turn
// it into an enormous length.
std::string gltf_nested_arrays(int levels) {
  return std::string(static_cast<std::size_t>(levels), '[') + std::string(static_cast<std::size_t>(levels), ']');
}

TEST(GltfReadingRules, NestingStopsAtTheJsonReadersLimit) {
  // The root object is the first level, "extras" holds the rest.
  EXPECT_EQ(document_failure(gltf_document_with("\"extras\":" + gltf_nested_arrays(126))), "ok");
  // With the root object, 126 arrays make 127 levels and pass; 127 arrays make 128 and fail. The
  // column is that of the innermost opening bracket: 27 characters before the members, 9 for the
  // extras key and colon, then 127 brackets, 163 in all.
  EXPECT_EQ(document_failure(gltf_document_with("\"extras\":" + gltf_nested_arrays(127))),
            "recursion limit exceeded at line 1 column 163");
}

}  // namespace
