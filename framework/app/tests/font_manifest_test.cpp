/*
 * Feeds JSON texts to parse_font_manifest and checks either the complete error message, with its
 * line and column, or the parsed value. Rejected texts sit in tables that go through
 * expect_outcomes, while accepted texts whose content matters are parsed directly and compared
 * field by field. Wording and positions are both pinned, so a parser change that moves an error by
 * one column fails here.
 */
#include "framework/app/font_manifest.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace vesk_app {
namespace {

// The error text of reading `text`, or "ok".
std::string manifest_outcome(std::string_view text) {
  const auto manifest = parse_font_manifest(text);
  return manifest ? "ok" : to_string(manifest.error());
}

struct Case {
  std::string_view text;
  std::string_view outcome;  // after "the font manifest is malformed: ", or "ok"
};

// Rows hold only what follows the common prefix, which is added here. The expectation is
// non-fatal, so one failing row doesn't stop the rest, and the streamed text tells which row it
// was.
void expect_outcomes(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const std::string expected =
        c.outcome == "ok" ? std::string("ok") : "the font manifest is malformed: " + std::string(c.outcome);
    EXPECT_EQ(manifest_outcome(c.text), expected) << c.text;
  }
}

// A position is that of the last character read: in `{"ui": null}` the null ends at column 11, and
// the second `ui` of a duplicate is reported at its closing quote, column 15. Null is refused for
// lists and maps but accepted for roles, which is optional. A leading byte order mark is not
// skipped.
TEST(FontManifest, RootRules) {
  expect_outcomes({
      {"{}", "ok"},
      {"", "EOF while parsing a value at line 1 column 1"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"7", "invalid type: integer `7`, expected struct FontManifest at line 1 column 1"},
      {"{\"ui\": [],\n \"x\": 1}",
       "unknown field `x`, expected one of `ui`, `families`, `fallback`, `chunks`, `roles` at line 2 column 4"},
      {R"({"ui": [], "ui": []})", "duplicate field `ui` at line 1 column 15"},
      {R"([[], {}, [], [], null, 1])", "invalid length 6, expected fewer elements in array at line 1 column 25"},
      {R"({"ui": null})", "invalid type: null, expected a sequence at line 1 column 11"},
      {R"({"families": null})", "invalid type: null, expected a map at line 1 column 17"},
      {R"({"fallback": null})", "invalid type: null, expected a sequence at line 1 column 17"},
      {R"({"chunks": null})", "invalid type: null, expected a sequence at line 1 column 15"},
      {R"({"roles": null})", "ok"},
  });
  // An array can stand for the root object, its elements taken in the order ui, families,
  // fallback, chunks, roles. Trailing elements may be left out, so two are enough here and roles
  // stays unset; the table above shows a sixth being refused.
  const auto by_position = parse_font_manifest(R"([["a.ttf"], {"F": ["b.ttf"]}])");
  ASSERT_TRUE(by_position.has_value());
  EXPECT_EQ(by_position->ui, std::vector<std::string>{"a.ttf"});
  EXPECT_EQ(by_position->families.at("F"), std::vector<std::string>{"b.ttf"});
  EXPECT_FALSE(by_position->roles.has_value());
}

// An entry is a plain string or an object with both path and lang. A missing field is noticed at
// the closing brace, column 31 in the first row, while an array or a number matches neither form
// and gets the untagged enum message.
TEST(FontManifest, FallbackForms) {
  expect_outcomes({
      {R"({"fallback": [{"path": "a.ttf"}]})", "missing field `lang` at line 1 column 31"},
      {R"({"fallback": [{"lang": "ja"}]})", "missing field `path` at line 1 column 28"},
      {R"({"fallback": [{"path": "a", "lang": "ja", "path": "b"}]})", "duplicate field `path` at line 1 column 48"},
      {R"({"fallback": [["a.ttf", "ja"]]})",
       "data did not match any variant of untagged enum FallbackFace at line 1 column 29"},
      {R"({"fallback": [3]})", "data did not match any variant of untagged enum FallbackFace at line 1 column 15"},
  });
  // An unknown field such as `note` is ignored inside a fallback entry, though the root refuses
  // one. Both forms may share a list, and their order is kept.
  const auto manifest = parse_font_manifest(R"({"fallback": [{"path": "a.ttf", "lang": "ja", "note": 1}, "b.ttf"]})");
  ASSERT_TRUE(manifest.has_value());
  EXPECT_EQ(manifest->fallback,
            (std::vector<FallbackFace>{{FallbackFace::Lang{"a.ttf", "ja"}}, {FallbackFace::Path{"b.ttf"}}}));
}

// Numbers are checked against the width of their field: weight is a u16, so 70000 is above its
// limit of 65535, and range ends are u32, so 4294967296 is one too large.
TEST(FontManifest, RolesAndChunks) {
  expect_outcomes({
      {R"({"roles": {"base": {"b": {"family": "F", "weight": 70000}}}})",
       "invalid value: integer `70000`, expected u16 at line 1 column 56"},
      {R"({"roles": {"base": {"b": {"family": "F", "weight": -1}}}})",
       "invalid value: integer `-1`, expected u16 at line 1 column 53"},
      {R"({"roles": {"base": {"b": {"family": "F", "weight": 1.5}}}})",
       "invalid type: floating point `1.5`, expected u16 at line 1 column 54"},
      {R"({"roles": {"base": {"b": {"family": "F", "style": "oblique"}}}})",
       "unknown variant `oblique`, expected one of `normal`, `italic` at line 1 column 59"},
      {R"({"roles": {"base": {"b": {"weight": 400}}}})", "missing field `family` at line 1 column 40"},
      {R"({"roles": {"x": {}}})", "unknown field `x`, expected one of `base`, `locales` at line 1 column 14"},
      {R"({"chunks": [{"file": "c.ttf", "ranges": [[1, 2, 3]]}]})",
       "invalid length 3, expected fewer elements in array at line 1 column 50"},
      {R"({"chunks": [{"file": "c.ttf", "ranges": [[1]]}]})",
       "invalid length 1, expected an array of length 2 at line 1 column 44"},
      {R"({"chunks": [{"file": "c.ttf", "ranges": [[1, 4294967296]]}]})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 55"},
      {R"({"chunks": [["c.ttf"]]})", "invalid length 1, expected struct FontChunk with 2 elements at line 1 column 21"},
      {R"({"chunks": [{"file": "c.ttf", "ranges": [], "x": 0}]})",
       "unknown field `x`, expected one of `file`, `ranges` at line 1 column 47"},
  });
  // Covers the alternative spellings in one text: a null weight reads as unset, a one-key object
  // names a style just as a string does, and an array gives family, weight and style by position,
  // with the tail optional.
  const auto manifest = parse_font_manifest(R"({
    "roles": {"base": {"body": {"family": "Inter", "weight": null, "style": {"italic": null}, "note": 1},
                       "title": ["Inter", 700]},
              "locales": {"ja": {"body": ["Noto", null, "normal"]}}},
    "chunks": [["c.ttf", [[0, 127], [4294967295, 4294967295]]]]})");
  // The streamed part is evaluated only when the assertion fails, so error() is not called on a
  // manifest that parsed.
  ASSERT_TRUE(manifest.has_value()) << to_string(manifest.error());
  using vesk_text::FontFace;
  using vesk_text::FontStyle;
  ASSERT_TRUE(manifest->roles.has_value());
  EXPECT_EQ(manifest->roles->base,
            (std::map<std::string, FontFace>{{"body", {"Inter", std::nullopt, FontStyle::Italic}},
                                             {"title", {"Inter", 700, std::nullopt}}}));
  EXPECT_EQ(manifest->roles->locales.at("ja").at("body"), (FontFace{"Noto", std::nullopt, FontStyle::Normal}));
  EXPECT_EQ(manifest->chunks, (std::vector<FontChunk>{{"c.ttf", {{0, 127}, {4294967295U, 4294967295U}}}}));
}

// A repeated key is an error for a struct field but not in a map, where the later value replaces
// the earlier one: B ends as "3", and role r ends with family Y.
TEST(FontManifest, RepeatedMapKeysKeepTheirLastValue) {
  const auto manifest = parse_font_manifest(R"({"families": {"B": ["1"], "A": ["2"], "B": ["3"]},
      "roles": {"base": {"r": {"family": "X"}, "r": {"family": "Y"}}}})");
  ASSERT_TRUE(manifest.has_value()) << to_string(manifest.error());
  EXPECT_EQ(manifest->families, (std::map<std::string, std::vector<std::string>>{{"A", {"2"}}, {"B", {"3"}}}));
  EXPECT_EQ(manifest->roles->base.at("r").family, "Y");
}

// Encoding errors carry a byte index counted from 0 instead of a line and column. The opening
// `{"ui": ["` fills bytes 0 to 8, so the bad byte is at 9. The second text ends after two bytes of
// a three-byte sequence, hence incomplete and not invalid.
TEST(FontManifest, BytesThatAreNotUtf8) {
  expect_outcomes({
      {"{\"ui\": [\"\xFF\"]}", "invalid utf-8 sequence of 1 bytes from index 9"},
      {"{\"ui\": [\"\xE2\x82", "incomplete utf-8 byte sequence from index 9"},
  });
}

}  // namespace
}  // namespace vesk_app
