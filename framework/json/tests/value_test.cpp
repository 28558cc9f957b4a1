/*
 * Pins down the rules of the value tree: how numbers are classed, what a look at the wrong kind
 * gives, how edits change a node and which misuse ends the process. The tests share no state, but
 * the edits within one test build on each other.
 */
#include <gtest/gtest.h>

#include <limits>

#include "framework/json/json.h"

namespace {

using vesk_json::JsonKind;
using vesk_json::JsonObject;
using vesk_json::JsonValue;
using vesk_json::NumberForm;

TEST(JsonValue, IntegersAreNormalisedSoEqualNumbersCompareEqual) {
  EXPECT_EQ(JsonValue(5).number_form(), NumberForm::u64);
  // The signed 5 is not negative, so both sides hold the same unsigned alternative.
  EXPECT_EQ(JsonValue(std::int64_t{5}), JsonValue(std::uint64_t{5}));
  EXPECT_EQ(JsonValue(-5).number_form(), NumberForm::i64);
  EXPECT_EQ(JsonValue(std::numeric_limits<std::uint64_t>::max()).as_u64(), std::numeric_limits<std::uint64_t>::max());
  // 1 and 1.0 are different forms and so different values.
  EXPECT_NE(JsonValue(1), JsonValue(1.0));
  EXPECT_EQ(JsonValue(1.0).number_form(), NumberForm::f64);
  EXPECT_EQ(JsonValue(2.5f), JsonValue(2.5));
}

TEST(JsonValue, TypedLooksGiveNothingForOtherKinds) {
  const JsonValue s("text");
  EXPECT_EQ(s.kind(), JsonKind::string);
  EXPECT_FALSE(s.as_bool());
  EXPECT_FALSE(s.as_u64());
  EXPECT_EQ(s.as_array(), nullptr);
  EXPECT_EQ(*s.as_string(), "text");
  EXPECT_EQ(JsonValue(-3).as_i64(), -3);
  EXPECT_EQ(JsonValue(3).as_i64(), 3);
  // The value lies above INT64_MAX, so the look refuses it instead of wrapping it to -1.
  EXPECT_FALSE(JsonValue(std::numeric_limits<std::uint64_t>::max()).as_i64());
  EXPECT_EQ(JsonValue(-3).as_f64(), -3.0);
  EXPECT_FALSE(JsonValue(-3).as_u64());
  EXPECT_EQ(s.find("x"), nullptr);
  EXPECT_EQ(s.size(), 0u);
}

TEST(JsonValue, ObjectEditsForMigrations) {
  JsonValue v;  // null becomes an object on the first edit
  v["b"] = 1;
  v.insert_or_assign("a", "x");
  // The first [] inserts a null under "c" and the second turns that null into an object; only "c"
  // counts towards the size of v.
  v["c"]["nested"] = true;
  EXPECT_EQ(v.size(), 3u);
  EXPECT_EQ(v.as_object()->begin()->first, "a");  // ascending key order
  EXPECT_TRUE(v.contains("b"));

  EXPECT_TRUE(v.rename("b", "a"));  // replaces what "a" held
  EXPECT_FALSE(v.contains("b"));
  EXPECT_EQ(*v.find("a"), JsonValue(1));
  EXPECT_FALSE(v.rename("missing", "z"));
  EXPECT_FALSE(v.contains("z"));

  auto taken = v.take("c");
  ASSERT_TRUE(taken);
  EXPECT_EQ(*taken->find("nested"), JsonValue(true));
  EXPECT_FALSE(v.take("c"));
  // After the rename and the take, "a" is the last member. Erasing it leaves an empty object, not
  // null.
  EXPECT_TRUE(v.erase("a"));
  EXPECT_FALSE(v.erase("a"));
  EXPECT_EQ(v, JsonValue::object());
}

TEST(JsonValue, ArraysAndEquality) {
  JsonValue a;
  a.push_back(1);
  a.push_back("two");
  a.push_back(JsonValue::array());
  EXPECT_EQ(a, JsonValue(vesk_json::JsonArray{1, "two", JsonValue::array()}));
  EXPECT_NE(a, JsonValue(vesk_json::JsonArray{1, "two"}));
  EXPECT_NE(JsonValue(), JsonValue(false));
  EXPECT_NE(JsonValue::array(), JsonValue::object());
}

TEST(JsonValueDeathTest, EditsOfTheWrongKindAreProgrammingErrors) {
  JsonValue n(3);
  // EXPECT_DEATH runs its statement in a child process, so n is still 3 for the next check.
  EXPECT_DEATH(n["k"], "json: object edit on a node that is not an object");
  EXPECT_DEATH(n.push_back(1), "json: push_back on a node that is not an array");
  EXPECT_DEATH((void)JsonValue("s").number_form(), "json: number_form of a node that is not a number");
}

}  // namespace
