/*
 * Pins down what parse_tree accepts, what it builds and how it reports a refusal. Tables of input
 * text drive the error and number tests, while nesting, strings and objects are checked step by
 * step. Refusals pass through error_of, which turns a result into one string, so a single
 * comparison covers both message and position. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "framework/json/json.h"

namespace {

using vesk_json::JsonErrorKind;
using vesk_json::JsonValue;
using vesk_json::parse_tree;

// Text that parses gives "(parsed)", so a wrongly accepted input shows up as an ordinary mismatch
// and error() is never called on a success.
std::string error_of(std::string_view text) {
  auto r = parse_tree(text);
  if (r) return "(parsed)";
  EXPECT_EQ(r.error().kind, JsonErrorKind::syntax);
  return vesk_json::to_string(r.error());
}

// Lines and columns count from 1. Input that ends too soon is reported one column past its last
// byte: "[1," has three bytes and fails at column 4.
TEST(ParseTree, SyntaxErrorsCarryTheirPosition) {
  struct Case {
    std::string text;
    std::string error;
  };
  // The position depends on the error. A number out of range and a lone surrogate point to where
  // the number or escape starts, while a bad escape points to the offending character: in "a\x"
  // with its quotes, the x is column 4. Where a literal is split in two, the split keeps the
  // following digit out of the hex escape.
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 1"},
      {"   ", "EOF while parsing a value at line 1 column 4"},
      {"[1,", "EOF while parsing a value at line 1 column 4"},
      {"[", "EOF while parsing a list at line 1 column 2"},
      {"[1", "EOF while parsing a list at line 1 column 3"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 7"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 5"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"[1]\n\n  x", "trailing characters at line 3 column 3"},
      {"{}\r\n}", "trailing characters at line 2 column 1"},
      {"nul", "EOF while parsing a value at line 1 column 4"},
      {"nulx", "expected ident at line 1 column 4"},
      {"True", "expected value at line 1 column 1"},
      {"\f1", "expected value at line 1 column 1"},  // form feed is not white space
      {"\xC2\xA0" "1", "expected value at line 1 column 1"},  // nor is NO-BREAK SPACE
      {"01", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 2"},
      {"-a", "invalid number at line 1 column 2"},
      {"+1", "expected value at line 1 column 1"},
      {"1.", "EOF while parsing a value at line 1 column 3"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 3"},
      {"1e+x", "invalid number at line 1 column 4"},
      {".5", "expected value at line 1 column 1"},
      {"[1e400]", "number out of range at line 1 column 2"},
      {"-1e400", "number out of range at line 1 column 1"},
      {"\"abc", "EOF while parsing a string at line 1 column 5"},
      {"\"a\\x\"", "invalid escape at line 1 column 4"},
      {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
      {"\"\\u12", "EOF while parsing a string at line 1 column 6"},
      {"\"\\uD800\"", "lone leading surrogate in hex escape at line 1 column 2"},
      {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 2"},
      {"\"x\\uDC00\"", "lone trailing surrogate in hex escape at line 1 column 3"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\n\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 2"},
      {"\"\xFF\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xC3\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 2"},  // an encoded surrogate
      {"\"\xC0\xAF\"", "invalid unicode code point at line 1 column 2"},      // overlong
      {"[\"\xC3\xA9\xFF\"]", "invalid unicode code point at line 1 column 5"},  // columns count bytes
  };
  // EXPECT rather than ASSERT, so one wrong message does not hide the cases after it.
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.error) << "text: " << c.text;
}

TEST(ParseTree, NestingStopsAtTheHundredAndTwentyEighthLevel) {
  const std::string ok = std::string(127, '[') + std::string(127, ']');
  ASSERT_TRUE(parse_tree(ok));
  // The refusal comes at the opening bracket of level 128, hence column 128, before any closing
  // bracket is read.
  const std::string deep = std::string(128, '[') + std::string(128, ']');
  EXPECT_EQ(error_of(deep), "recursion limit exceeded at line 1 column 128");

  std::string objects;
  // Objects count towards the limit just as arrays do: 127 of them around a number still parse.
  for (int i = 0; i < 127; ++i) objects += "{\"a\":";
  objects += "1" + std::string(127, '}');
  ASSERT_TRUE(parse_tree(objects));
  // Mixed, on a second line: each group of 6 bytes opens two levels; the 128th is the "{" of
  // the 64th group.
  std::string mixed = "\n ";
  for (int i = 0; i < 64; ++i) mixed += "[{\"k\":";
  EXPECT_EQ(error_of(mixed), fmt::format("recursion limit exceeded at line 2 column {}", 3 + 6 * 63));
}

TEST(ParseTree, NumbersTakeTheirForm) {
  struct Case {
    const char* text;
    JsonValue value;
  };
  // An integer stays an integer while it fits 64 bits, unsigned or signed. One step beyond either
  // end it becomes a double, as does any number with a fraction or exponent, even a whole one such
  // as 3e0. A value too small for a double turns into zero, whereas one too large is an error.
  const Case cases[] = {
      {"0", JsonValue(0)},
      {"-0", JsonValue(0)},
      {"42", JsonValue(42)},
      {"18446744073709551615", JsonValue(std::numeric_limits<std::uint64_t>::max())},
      {"18446744073709551616", JsonValue(18446744073709551616.0)},
      {"-1", JsonValue(-1)},
      {"-9223372036854775808", JsonValue(std::numeric_limits<std::int64_t>::min())},
      {"-9223372036854775809", JsonValue(-9223372036854775809.0)},
      {"1.0", JsonValue(1.0)},
      {"3e0", JsonValue(3.0)},
      {"1E2", JsonValue(100.0)},
      {"-2.5e-3", JsonValue(-0.0025)},
      {"0.1", JsonValue(0.1)},
      {"5e-324", JsonValue(5e-324)},
      {"1e-400", JsonValue(0.0)},
      {"1.7976931348623157e308", JsonValue(1.7976931348623157e308)},
  };
  for (const Case& c : cases) {
    auto r = parse_tree(c.text);
    ASSERT_TRUE(r) << c.text << ": " << vesk_json::to_string(r.error());
    EXPECT_EQ(*r, c.value) << c.text;
  }
  // Tested apart from the table because -0.0 and 0.0 compare equal as doubles; only the sign bit
  // shows that the minus survived.
  auto neg_zero = parse_tree("-1e-400");
  ASSERT_TRUE(neg_zero);
  EXPECT_TRUE(std::signbit(*neg_zero->as_f64()));
}

TEST(ParseTree, StringsDecodeEscapesAndKeepUnicode) {
  // A raw literal, so the backslashes reach the parser and are decoded there, not by the compiler.
  auto r = parse_tree(R"(["\"\\\/\b\f\n\r\t", "\u00e9\u4E2D", "\ud83d\ude00", "\u0000", "é😀"])");
  ASSERT_TRUE(r) << vesk_json::to_string(r.error());
  const auto& a = *r->as_array();
  EXPECT_EQ(*a[0].as_string(), "\"\\/\b\f\n\r\t");
  EXPECT_EQ(*a[1].as_string(), "\xC3\xA9\xE4\xB8\xAD");
  EXPECT_EQ(*a[2].as_string(), "\xF0\x9F\x98\x80");  // a surrogate pair is one character
  // Built from a count, since a string made from the literal "\0" would stop at the null and be
  // empty.
  EXPECT_EQ(*a[3].as_string(), std::string(1, '\0'));
  EXPECT_EQ(*a[4].as_string(), "é😀");
}

TEST(ParseTree, ObjectsKeepTheLastOfARepeatedKeyAndSortKeys) {
  auto r = parse_tree(" {\"spacing\": \"add\",\t\"b\": [true, false, null],\r\n \"spacing\": \"keep\", \"a\": {}} ");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r->find("spacing"), JsonValue("keep"));
  // Four members are written but the repeated "spacing" counts once.
  EXPECT_EQ(r->size(), 3u);
  std::string keys;
  for (const auto& [k, v] : *r->as_object()) keys += k;
  // The keys in iteration order, joined: "a", "b", "spacing".
  EXPECT_EQ(keys, "abspacing");
  // Byte order: upper case before lower case, non-ASCII last.
  auto bytes = parse_tree(R"({"é": 1, "b": 2, "B": 3})");
  ASSERT_TRUE(bytes);
  keys.clear();
  for (const auto& [k, v] : *bytes->as_object()) keys += k;
  // By first byte: B is 0x42, b is 0x62 and é starts with 0xC3.
  EXPECT_EQ(keys, "Bbé");
}

}  // namespace
