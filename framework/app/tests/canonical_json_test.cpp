/*
 * Checks that canonical_json returns a copy with object keys in ascending byte order at every
 * depth, while array order and number forms stay as they were. The copy is also expected to equal
 * its source, so member order is checked through keys_of and the compact text, not through
 * equality.
 */
#include "framework/app/canonical_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "framework/json/json.h"

namespace vesk_app {
namespace {

using vesk_json::JsonArray;
using vesk_json::JsonObject;
using vesk_json::JsonValue;
using vesk_json::NumberForm;

std::string compact(const JsonValue& value) {
  vesk_json::JsonWriter writer(vesk_json::Layout::compact);
  writer.value(value);
  return writer.take();
}

// Lists the keys in the order the object iterates them, without sorting. The value must be an
// object, as the result of as_object() is dereferenced unchecked.
std::vector<std::string> keys_of(const JsonValue& value) {
  std::vector<std::string> keys;
  for (const auto& [key, member] : *value.as_object()) keys.push_back(key);
  return keys;
}

// A parse failure is recorded with EXPECT_TRUE, because the ASSERT macros need a function
// returning void; the caller then goes on with a default JsonValue.
JsonValue parsed(std::string_view text) {
  auto value = vesk_json::parse_tree(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value.value_or(JsonValue());
}

TEST(CanonicalJsonTest, KeysAscendByBytesAtEveryLevelAlsoInsideArrays) {
  const JsonValue document = parsed(R"({"b": {"b": 1, "a": 2},
      "a": [{"b": true, "a": null}, [{"b": "x", "a": "y"}]],
      "\u00e9": 0, "B": 0, "aa": 0})");
  const JsonValue copy = canonical_json(document);

  // 'B' (0x42) < 'a' (0x61) < "aa" < 'b' < "é" (0xC3 0xA9).
  EXPECT_EQ(keys_of(copy), (std::vector<std::string>{"B", "a", "aa", "b", "\xC3\xA9"}));
  EXPECT_EQ(keys_of(*copy.find("b")), (std::vector<std::string>{"a", "b"}));
  const JsonArray& array = *copy.find("a")->as_array();
  EXPECT_EQ(keys_of(array[0]), (std::vector<std::string>{"a", "b"}));
  // This object sits in an array inside an array, so sorting has to descend through nested arrays
  // as well as through objects.
  EXPECT_EQ(keys_of(array[1].as_array()->at(0)), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(compact(copy),
            R"({"B":0,"a":[{"a":null,"b":true},[{"a":"y","b":"x"}]],"aa":0,"b":{"a":2,"b":1},"é":0})");
  EXPECT_EQ(copy, document);
}

TEST(CanonicalJsonTest, ScalarsAndArraysAreCopiedUnchanged) {
  // This is 18446744073709551615, which does not fit an int64 and which a double would round to
  // 18446744073709551616, so a detour through either type would show.
  const std::uint64_t large = std::numeric_limits<std::uint64_t>::max();
  const JsonValue document(JsonArray{JsonValue(3), JsonValue(1), JsonValue(1.0), JsonValue(large),
                                     JsonValue(std::numeric_limits<std::int64_t>::min()), JsonValue(-0.0),
                                     JsonValue(nullptr), JsonValue(false), JsonValue("text"), JsonValue(JsonArray{}),
                                     JsonValue(JsonObject{})});
  const JsonValue copy = canonical_json(document);
  // Stops the test on a mismatch, since the lines below index elements on the assumption that all
  // of them are there.
  ASSERT_EQ(copy, document);  // the order of the elements included
  const JsonArray& elements = *copy.as_array();
  EXPECT_EQ(elements[1].number_form(), NumberForm::u64);
  EXPECT_EQ(elements[2].number_form(), NumberForm::f64);
  EXPECT_NE(elements[1], elements[2]);  // 1 and 1.0 stay distinct
  EXPECT_EQ(elements[3].as_u64(), large);
  EXPECT_EQ(elements[4].number_form(), NumberForm::i64);
  // For doubles -0.0 == 0.0 is true, so a lost sign is looked for in the sign bit itself.
  EXPECT_TRUE(std::signbit(*elements[5].as_f64()));
  EXPECT_EQ(compact(copy), R"([3,1,1.0,18446744073709551615,-9223372036854775808,-0.0,null,false,"text",[],{}])");

  // Each element also serves as a whole document, the empty array and empty object included.
  for (const JsonValue& scalar : elements) EXPECT_EQ(canonical_json(scalar), scalar);
}

TEST(CanonicalJsonTest, DocumentsThatDifferInKeyOrderAndSpacingGiveEqualCopies) {
  const JsonValue first = parsed(R"({"windows":[{"name":"main","size":[640,480]}],"version":1,"menu":{"z":1,"y":2}})");
  const JsonValue second = parsed(R"(
    { "menu" : { "y" : 2 , "z" : 1 },
      "version" : 1,
      "windows" : [ { "size" : [ 640, 480 ], "name" : "main" } ] })");
  EXPECT_EQ(canonical_json(first), canonical_json(second));
  // The text comparison adds what equality may not show: the members are written out in the same
  // order too.
  EXPECT_EQ(compact(canonical_json(first)), compact(canonical_json(second)));

  // A change of array order or number form is a different document.
  const JsonValue reordered = parsed(R"({"windows":[{"name":"main","size":[480,640]}],"version":1,"menu":{"z":1,"y":2}})");
  const JsonValue as_float = parsed(R"({"windows":[{"name":"main","size":[640,480]}],"version":1.0,"menu":{"z":1,"y":2}})");
  EXPECT_NE(canonical_json(first), canonical_json(reordered));
  EXPECT_NE(compact(canonical_json(first)), compact(canonical_json(as_float)));
}

}  // namespace
}  // namespace vesk_app
