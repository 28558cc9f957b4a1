/*
 * Checks how typed JSON reading treats positional arrays, fixed-length arrays and named integers,
 * comparing exact error messages. Three shapes are bound to JSON by JsonRecord field tables, two
 * with the strict array form and one without. Table cases run each text through two helpers, one
 * reading straight from text and one parsing to a tree first, so expected strings come in pairs,
 * with and without a line and column.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/json/json.h"

// The strict array form, fixed-length arrays, and integer names that reach into lists and maps.
namespace {

// A defaulted field ahead of an optional one: the strict count is the optional field's position.
struct StrictShape {
  std::string label;
  std::uint32_t mode = 4;
  std::optional<std::uint64_t> target;
  std::vector<std::uint64_t> links;
  bool operator==(const StrictShape&) const = default;
};

// The same fields under the default rules, for the contrast.
struct LenientShape {
  std::string label;
  std::uint32_t mode = 4;
  std::optional<std::uint64_t> target;
  std::vector<std::uint64_t> links;
  bool operator==(const LenientShape&) const = default;
};

// Needs no input at all: color starts as three ones, offset as none and slots empty, so each case
// can name just the field it is about.
struct TintedShape {
  std::array<float, 3> color{1.0f, 1.0f, 1.0f};
  std::optional<std::array<float, 2>> offset;
  std::map<std::string, std::uint64_t> slots;
  bool operator==(const TintedShape&) const = default;
};

}  // namespace

template <>
struct vesk_json::JsonRecord<StrictShape> {
  static constexpr std::string_view name = "StrictShape";
  // Turns on the position rule: an array that ends before an optional field is refused, where the
  // default rules would fill in none. A defaulted field may still be left off, so `["a",7,null]`
  // reads with empty links.
  static constexpr bool strict_array_form = true;
  static constexpr auto fields = std::tuple{
      vesk_json::required("label", &StrictShape::label),
      vesk_json::defaulted("mode", &StrictShape::mode),
      vesk_json::optional("target", &StrictShape::target).as_usize(),
      vesk_json::defaulted("links", &StrictShape::links).as_usize(),
  };
};

template <>
struct vesk_json::JsonRecord<LenientShape> {
  static constexpr std::string_view name = "LenientShape";
  // With no strict_array_form here, a short array such as `["a"]` reads; only label must be
  // present.
  static constexpr auto fields = std::tuple{
      vesk_json::required("label", &LenientShape::label),
      vesk_json::defaulted("mode", &LenientShape::mode),
      vesk_json::optional("target", &LenientShape::target).as_usize(),
      vesk_json::defaulted("links", &LenientShape::links).as_usize(),
  };
};

template <>
struct vesk_json::JsonRecord<TintedShape> {
  static constexpr std::string_view name = "TintedShape";
  static constexpr bool strict_array_form = true;
  static constexpr auto fields = std::tuple{
      vesk_json::defaulted("color", &TintedShape::color),
      vesk_json::optional("offset", &TintedShape::offset),
      vesk_json::defaulted("slots", &TintedShape::slots).as_usize(),
  };
};

namespace {

template <class T>
std::string strict_form_text_failure(std::string_view text) {
  auto r = vesk_json::record_from_text<T>(text);
  return r ? std::string("ok") : vesk_json::to_string(r.error());
}

// Syntax errors get their own prefix, so a malformed case text cannot be taken for a record error.
template <class T>
std::string strict_form_tree_failure(std::string_view text) {
  auto tree = vesk_json::parse_tree(text);
  if (!tree) return "bad test input: " + vesk_json::to_string(tree.error());
  auto r = vesk_json::record_from_tree<T>(*tree);
  return r ? std::string("ok") : vesk_json::to_string(r.error());
}

struct StrictArrayFormCase {
  const char* text;
  const char* strict_from_text;
  const char* strict_from_tree;
  const char* lenient_from_text;
};

// Lengths in the strict messages are field positions, not the number of elements given: `["a"]`
// holds one element, mode at position 1 takes its default, and the read fails at target with
// length 2. With five elements the tree read knows the full length, while the strict text read
// stops with a trailing characters error and reports no count.
TEST(StrictArrayForm, CountsPositionsRefusesMissingOptionalsAndLongArrays) {
  const StrictArrayFormCase cases[] = {
      {R"([])", "invalid length 0, expected struct StrictShape with 4 elements at line 1 column 2",
       "invalid length 0, expected struct StrictShape with 4 elements",
       "invalid length 0, expected struct LenientShape with 4 elements at line 1 column 2"},
      // The defaulted mode is counted: the optional target at position 2 has no value.
      {R"(["a"])", "invalid length 2, expected struct StrictShape with 4 elements at line 1 column 5",
       "invalid length 2, expected struct StrictShape with 4 elements", "ok"},
      {R"(["a",7])", "invalid length 2, expected struct StrictShape with 4 elements at line 1 column 7",
       "invalid length 2, expected struct StrictShape with 4 elements", "ok"},
      {R"(["a",7,null])", "ok", "ok", "ok"},
      {R"(["a",7,null,[1]])", "ok", "ok", "ok"},
      {R"(["a",7,null,[1],"x"])", "trailing characters at line 1 column 19",
       "invalid length 5, expected fewer elements in array",
       "invalid length 5, expected fewer elements in array at line 1 column 20"},
      // A field error comes before the length error of the same array.
      {R"(["a",-1,null,[],0])", "invalid value: integer `-1`, expected u32 at line 1 column 7",
       "invalid value: integer `-1`, expected u32", "invalid value: integer `-1`, expected u32 at line 1 column 7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(strict_form_text_failure<StrictShape>(c.text), c.strict_from_text);
    EXPECT_EQ(strict_form_tree_failure<StrictShape>(c.text), c.strict_from_tree);
    EXPECT_EQ(strict_form_text_failure<LenientShape>(c.text), c.lenient_from_text);
  }
}

// Strictness concerns arrays alone. In an object a missing target is none and a missing mode is 4;
// the missing label is reported at the closing brace, column 10 of `{"mode":1}`.
TEST(StrictArrayForm, ObjectFormIsUnchanged) {
  auto r = vesk_json::record_from_text<StrictShape>(R"({"label":"a"})");
  ASSERT_TRUE(r.has_value()) << vesk_json::to_string(r.error());
  EXPECT_EQ(*r, (StrictShape{"a", 4, std::nullopt, {}}));
  EXPECT_EQ(strict_form_text_failure<StrictShape>(R"({"mode":1})"), "missing field `label` at line 1 column 10");
}

struct FixedLengthArrayCase {
  const char* text;
  const char* from_text;
  const char* from_tree;
};

// A null is refused for color, a plain array, but accepted for offset, which is optional. In
// `{"color":[0.5,2]}` the shortage shows at the closing bracket, column 16; in
// `{"color":[1,2,3,4]}` the text read stops at the surplus 4, column 17.
TEST(FixedLengthArray, ExactLengthShortLongAndWrongKinds) {
  const FixedLengthArrayCase cases[] = {
      {R"({"color":[0.5,2,1e1]})", "ok", "ok"},
      {R"({"color":[0.5,2]})", "invalid length 2, expected an array of length 3 at line 1 column 16",
       "invalid length 2, expected an array of length 3"},
      {R"({"color":[1,2,3,4]})", "trailing characters at line 1 column 17",
       "invalid length 4, expected fewer elements in array"},
      {R"({"color":null})", "invalid type: null, expected an array of length 3 at line 1 column 13",
       "invalid type: null, expected an array of length 3"},
      {R"({"color":[1,null,3]})", "invalid type: null, expected f32 at line 1 column 16",
       "invalid type: null, expected f32"},
      {R"({"offset":null})", "ok", "ok"},
      {R"({"offset":[1]})", "invalid length 1, expected an array of length 2 at line 1 column 13",
       "invalid length 1, expected an array of length 2"},
      {R"({"slots":{"a":1.5}})", "invalid type: floating point `1.5`, expected usize at line 1 column 17",
       "invalid type: floating point `1.5`, expected usize"},
      {R"({"slots":[]})", "invalid type: sequence, expected a map at line 1 column 11",
       "invalid type: sequence, expected a map"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(strict_form_text_failure<TintedShape>(c.text), c.from_text);
    EXPECT_EQ(strict_form_tree_failure<TintedShape>(c.text), c.from_tree);
  }
  auto r = vesk_json::record_from_text<TintedShape>(R"({"color":[0.5,2,1e1],"offset":[3,4]})");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->color, (std::array<float, 3>{0.5f, 2.0f, 10.0f}));
  EXPECT_EQ(r->offset, (std::array<float, 2>{3.0f, 4.0f}));
  // Whole numbers in float fields are written with a decimal part, so 2 comes back as 2.0, and the
  // empty slots map is written as `{}` rather than left out.
  EXPECT_EQ(vesk_json::write_compact(*r), R"({"color":[0.5,2.0,10.0],"offset":[3.0,4.0],"slots":{}})");
}

// The member types are std::uint64_t, so the word usize in these messages comes from as_usize() on
// the field and reaches through the vector and the optional to the integer inside. The last case
// fails on the list itself, so its message names a sequence.
TEST(UsizeName, ReachesIntegersInsideListsAndOptionals) {
  EXPECT_EQ(strict_form_text_failure<StrictShape>(R"({"label":"a","links":[0,-2]})"),
            "invalid value: integer `-2`, expected usize at line 1 column 26");
  EXPECT_EQ(strict_form_text_failure<StrictShape>(R"({"label":"a","target":2.5})"),
            "invalid type: floating point `2.5`, expected usize at line 1 column 25");
  EXPECT_EQ(strict_form_text_failure<StrictShape>(R"({"label":"a","links":null})"),
            "invalid type: null, expected a sequence at line 1 column 25");
}

}  // namespace
