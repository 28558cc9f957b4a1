/*
 * Exercises typed JSON reading and writing on a small settings-like model: records within records,
 * optionals, enumerations and a variant. JsonEnum tables, JsonRecord field tuples and one
 * JsonCodec tell the library how each type maps to JSON. Most failing reads go through tree_error,
 * which reads the same text both by way of a tree and directly and demands the same message from
 * each, with a position only on the direct read. Write tests compare exact text or read the output
 * back and compare records. The specializations must be declared before the tests use those types.
 */
#include <gtest/gtest.h>

#include <variant>

#include "framework/json/json.h"

// Small records shaped like the core's, to exercise every rule of typed reading and writing.
namespace {

enum class Appearance { system, light, dark };
enum class Category { messaging, ai_assistant, development, mail, other };
enum class Style { colloquial, written, as_spoken };
enum class Source { manual, learned_from_edit };
enum class Trigger { hold, toggle };
enum class Named { fn, left_shift, space };

// The initial values are what absent keys and missing trailing elements leave in place. Tests
// build this as an aggregate, so swapping two members would silently swap values in expressions
// such as `Deadlines{2500, 900, 8000, 3000, 8000}`, all five being the same type.
struct Deadlines {
  std::uint64_t final_ms = 3000;
  std::uint64_t cleanup_ms = 900;
  std::uint64_t rewrite_ms = 8000;
  std::uint64_t connect_ms = 3000;
  std::uint64_t segment_ms = 8000;
  bool operator==(const Deadlines&) const = default;
};

// The initial category matters only to records built in C++; its JsonRecord marks the field
// required, so a read without it fails instead of yielding other.
struct AppStyle {
  std::string app_id;
  Category category = Category::other;
  std::optional<Style> style;
  bool operator==(const AppStyle&) const = default;
};

struct VocabEntry {
  std::string term;
  std::vector<std::string> spoken;
  std::optional<std::string> replacement;
  Source source = Source::manual;
  std::uint32_t occurrences = 0;
  float confidence = 1.0f;
  std::optional<Category> app_category;
  bool operator==(const VocabEntry&) const = default;
};

// One field is enough to reach the singular wordings: "with 1 element" for an empty array, and
// "expected `x`" instead of "expected one of" for an unknown key. It has no equality operator, so
// tests compare x directly.
struct Single {
  std::string x;
};

// A key is a named key or one character: a variant with data, read and written by a codec.
struct CharKey {
  // Holds one code point rather than one byte, so a character outside ASCII such as `é` fits.
  char32_t c;
  bool operator==(const CharKey&) const = default;
};
using Key = std::variant<Named, CharKey>;

struct Shortcut {
  std::vector<Key> keys;
  Trigger trigger = Trigger::hold;
  bool operator==(const Shortcut&) const = default;
};

// Two optionals start with a value on purpose, so a test can tell an absent key that resets the
// field from one that leaves the default alone. Values here also fix the text expected by the
// pretty layout test.
struct Prefs {
  std::uint32_t version = 7;
  Appearance appearance = Appearance::system;
  std::uint64_t mic_warm_secs = 60;
  std::size_t short_units = 24;
  bool sounds = true;
  std::optional<std::string> microphone = "built-in";  // optional: absent means none all the same
  std::optional<std::string> fallback = "backup";      // defaulted: absent keeps "backup", null is none
  Deadlines deadlines;
  std::vector<VocabEntry> vocabulary;
  std::vector<AppStyle> app_styles;
  std::vector<Shortcut> shortcuts;
  bool operator==(const Prefs&) const = default;
};

}  // namespace

namespace vesk_json {

// The table order is the order of names in "expected one of" messages, so reordering entries
// changes error text. Reading and writing both go by this table, and a value without an entry ends
// the process when written.
template <>
struct JsonEnum<Appearance> {
  static constexpr std::array names = {EnumName{Appearance::system, "system"}, EnumName{Appearance::light, "light"},
                                       EnumName{Appearance::dark, "dark"}};
};
template <>
struct JsonEnum<Category> {
  static constexpr std::array names = {EnumName{Category::messaging, "messaging"},
                                       EnumName{Category::ai_assistant, "ai_assistant"},
                                       EnumName{Category::development, "development"},
                                       EnumName{Category::mail, "mail"}, EnumName{Category::other, "other"}};
};
template <>
struct JsonEnum<Style> {
  static constexpr std::array names = {EnumName{Style::colloquial, "colloquial"}, EnumName{Style::written, "written"},
                                       EnumName{Style::as_spoken, "as_spoken"}};
};
template <>
struct JsonEnum<Source> {
  static constexpr std::array names = {EnumName{Source::manual, "manual"},
                                       EnumName{Source::learned_from_edit, "learned_from_edit"}};
};
template <>
struct JsonEnum<Trigger> {
  // A table of exactly two names, used to pin that enumeration errors say "expected one of `hold`,
  // `toggle`" by default and do not switch to "or".
  static constexpr std::array names = {EnumName{Trigger::hold, "hold"}, EnumName{Trigger::toggle, "toggle"}};
};
template <>
struct JsonEnum<Named> {
  static constexpr std::array names = {EnumName{Named::fn, "fn"}, EnumName{Named::left_shift, "left_shift"},
                                       EnumName{Named::space, "space"}};
};

template <>
struct JsonRecord<Deadlines> {
  static constexpr std::string_view name = "Deadlines";
  // The tuple order serves twice: it is the position of each field in the array form, and the
  // order of keys on writing. `[1, 2]` therefore sets final_ms and cleanup_ms and leaves the other
  // three at their defaults.
  static constexpr auto fields = std::tuple{
      defaulted("final_ms", &Deadlines::final_ms),     defaulted("cleanup_ms", &Deadlines::cleanup_ms),
      defaulted("rewrite_ms", &Deadlines::rewrite_ms), defaulted("connect_ms", &Deadlines::connect_ms),
      defaulted("segment_ms", &Deadlines::segment_ms),
  };
};
template <>
struct JsonRecord<AppStyle> {
  static constexpr std::string_view name = "AppStyle";
  // Both required fields come first, so a two-element array is complete and style becomes none. An
  // array of one element stops short of category and is refused.
  static constexpr auto fields = std::tuple{required("app_id", &AppStyle::app_id),
                                            required("category", &AppStyle::category),
                                            optional("style", &AppStyle::style)};
};
template <>
struct JsonRecord<VocabEntry> {
  static constexpr std::string_view name = "VocabEntry";
  // Only term has to be present. The order here is also the order in which the refusal of an
  // unknown key lists the accepted names.
  static constexpr auto fields = std::tuple{
      required("term", &VocabEntry::term),
      defaulted("spoken", &VocabEntry::spoken),
      optional("replacement", &VocabEntry::replacement),
      defaulted("source", &VocabEntry::source),
      defaulted("occurrences", &VocabEntry::occurrences),
      defaulted("confidence", &VocabEntry::confidence),
      optional("app_category", &VocabEntry::app_category),
  };
};
template <>
struct JsonRecord<Single> {
  static constexpr std::string_view name = "Single";
  static constexpr auto fields = std::tuple{required("x", &Single::x)};
};
template <>
struct JsonRecord<Shortcut> {
  static constexpr std::string_view name = "Shortcut";
  // trigger is required although the struct gives it an initial value, so `{"keys": []}` is not a
  // complete shortcut.
  static constexpr auto fields = std::tuple{required("keys", &Shortcut::keys), required("trigger", &Shortcut::trigger)};
};
template <>
struct JsonRecord<Prefs> {
  static constexpr std::string_view name = "Prefs";
  // microphone and fallback have the same type but different rules. An absent microphone becomes
  // none, dropping "built-in", while an absent fallback keeps "backup"; an explicit null makes
  // either one none. short_units is marked with as_usize() so that its errors say usize, where the
  // std::uint64_t field above it says u64.
  static constexpr auto fields = std::tuple{
      defaulted("version", &Prefs::version),
      defaulted("appearance", &Prefs::appearance),
      defaulted("mic_warm_secs", &Prefs::mic_warm_secs),
      defaulted("short_units", &Prefs::short_units).as_usize(),
      defaulted("sounds", &Prefs::sounds),
      optional("microphone", &Prefs::microphone),
      defaulted("fallback", &Prefs::fallback),
      defaulted("deadlines", &Prefs::deadlines),
      defaulted("vocabulary", &Prefs::vocabulary),
      defaulted("app_styles", &Prefs::app_styles),
      defaulted("shortcuts", &Prefs::shortcuts),
  };
};

// Maps the variant to JSON by hand: a named key is a bare string, and a character is an object
// with the single key `char`. As a codec it works on nodes, so the same code serves reads from
// trees and from text, and it is also what the vector of keys uses for each element.
template <>
struct JsonCodec<Key> {
  static std::expected<Key, JsonError> read(const JsonNode& node) {
    if (node.kind() == JsonKind::string) {
      // This test has to precede the lookup in Named. `char` is a known form that lacks its data,
      // so it gets its own message; the lookup would call it an unknown variant.
      if (node.as_string() == "char") return std::unexpected(node.invalid_type("newtype variant"));
      auto named = node.read<Named>();
      // Named's own message lists just its three names. Appending here extends that list, so `tab`
      // gives "expected one of `fn`, `left_shift`, `space`, `char`".
      if (!named) return std::unexpected(node.error(named.error().message + ", `char`"));
      return Key(*named);
    }
    if (node.kind() == JsonKind::object) {
      // Yields the one key and value of the object and fails otherwise, so member is dereferenced
      // only after this check.
      auto member = node.single_member();
      if (!member) return std::unexpected(member.error());
      if (member->key == "char") {
        // Exactly one character is accepted: `é` reads, while `ab` and an empty string are both
        // refused as "expected a character".
        auto c = member->value.read<char32_t>();
        if (!c) return std::unexpected(c.error());
        return Key(CharKey{*c});
      }
      // The whole node is read again, not the member's value, because the enumeration reader
      // itself takes the one-key object form. `{"space": null}` thus gives Named::space.
      auto named = node.read<Named>();
      if (!named) return std::unexpected(named.error());
      return Key(*named);
    }
    return std::unexpected(node.invalid_type("string or map"));
  }
  // Writes one form per key, while read accepts two for named keys: `{"space": null}` is read but
  // comes back as `"space"`. The result still reads back to an equal Key.
  static void write(JsonWriter& out, const Key& key) {
    if (const Named* n = std::get_if<Named>(&key)) {
      out.write(*n);
      return;
    }
    out.begin_object();
    out.key("char");
    // get_if found no Named, and CharKey is the variant's only other alternative, so std::get
    // picks it without a further test.
    out.write(std::get<CharKey>(key).c);
    out.end_object();
  }
};

}  // namespace vesk_json

namespace {

using vesk_json::JsonValue;
using vesk_json::record_from_text;

// Builds an entry with everything but term and confidence at its defaults, matching what a read of
// `{"term": "x"}` should produce.
VocabEntry entry(std::string term, float confidence = 1.0f) {
  VocabEntry e;
  e.term = std::move(term);
  e.confidence = confidence;
  return e;
}
using vesk_json::record_from_tree;

// Goes through a tree, so a repeated key has already been reduced to its last value before the
// record is read. The options affect the record step, not the parse, and a syntax error is
// returned through the same expected as a read error.
template <class T>
std::expected<T, vesk_json::JsonError> from_tree_text(std::string_view text, vesk_json::ReadOptions options = {}) {
  auto tree = vesk_json::parse_tree(text);
  if (!tree) return std::unexpected(tree.error());
  return record_from_tree<T>(*tree, options);
}

// The message of a failed read through the tree; the same read from text must fail with the
// same message followed by a position.
template <class T>
std::string tree_error(std::string_view text) {
  auto r = from_tree_text<T>(text);
  // A fixed marker instead of an empty string makes an unexpected success stand out when the
  // caller compares messages.
  if (r) return "(read)";
  EXPECT_FALSE(r.error().position) << text;
  // Fatal gtest assertions return without a value, so they cannot be used in a function returning
  // std::string. The expectation is therefore followed by an if, since calling error() on an
  // expected that holds a value is undefined.
  auto direct = record_from_text<T>(text);
  EXPECT_FALSE(direct) << text;
  if (!direct) {
    EXPECT_EQ(direct.error().message, r.error().message) << text;
    EXPECT_TRUE(direct.error().position) << text;
  }
  return r.error().message;
}

// Unlike tree_error, this keeps the position in the result, for tests that pin the line and
// column.
template <class T>
std::string text_error(std::string_view text) {
  auto r = record_from_text<T>(text);
  return r ? "(read)" : vesk_json::to_string(r.error());
}

// An empty array is a valid Deadlines because none of its fields is required. Too many elements
// are still refused, and from text the error points at the closing bracket, column 13 of
// `[1,2,3,4,5,6]`, after the surplus has been counted.
TEST(RecordRead, DeadlinesTakeDefaultsForAbsentKeysAndTrailingElements) {
  auto partial = from_tree_text<Deadlines>(R"({"final_ms": 2500})");
  ASSERT_TRUE(partial);
  EXPECT_EQ(*partial, (Deadlines{2500, 900, 8000, 3000, 8000}));
  auto empty = from_tree_text<Deadlines>("[]");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, Deadlines{});
  auto two = record_from_text<Deadlines>("[1, 2]");
  ASSERT_TRUE(two);
  EXPECT_EQ(*two, (Deadlines{1, 2, 8000, 3000, 8000}));
  EXPECT_EQ(tree_error<Deadlines>("[1, 2, 3, 4, 5, 6]"), "invalid length 6, expected fewer elements in array");
  EXPECT_EQ(text_error<Deadlines>("[1,2,3,4,5,6]"), "invalid length 6, expected fewer elements in array at line 1 column 13");
}

TEST(RecordRead, ArrayFormOfARecordWithRequiredFields) {
  auto two = from_tree_text<AppStyle>(R"(["notes-app", "mail"])");
  ASSERT_TRUE(two);
  EXPECT_EQ(*two, (AppStyle{"notes-app", Category::mail, std::nullopt}));
  auto three = record_from_text<AppStyle>(R"(["notes-app", "mail", "written"])");
  ASSERT_TRUE(three);
  EXPECT_EQ(three->style, Style::written);

  // The length is the number of elements found, and the 3 counts the optional style too, although
  // two elements would have been enough.
  EXPECT_EQ(tree_error<AppStyle>(R"(["notes-app"])"), "invalid length 1, expected struct AppStyle with 3 elements");
  EXPECT_EQ(tree_error<AppStyle>("[]"), "invalid length 0, expected struct AppStyle with 3 elements");
  EXPECT_EQ(tree_error<Single>("[]"), "invalid length 0, expected struct Single with 1 element");
  EXPECT_EQ(tree_error<Single>(R"(["a", "b"])"), "invalid length 2, expected fewer elements in array");
  EXPECT_EQ(tree_error<AppStyle>(R"({"app_id": "x", "style": null})"), "missing field `category`");
  EXPECT_EQ(text_error<AppStyle>(R"({"app_id":"x"})"), "missing field `category` at line 1 column 14");
  // An element's own error comes before the length check.
  EXPECT_EQ(tree_error<Single>("[1, 2]"), "invalid type: integer `1`, expected a string");
}

TEST(RecordRead, RepeatedKeysLastWinsInTreesButFailStraightFromText) {
  auto tree = vesk_json::parse_tree(R"({"x":"first","x":"last"})");
  ASSERT_TRUE(tree);
  auto from_tree = record_from_tree<Single>(*tree);
  ASSERT_TRUE(from_tree);
  EXPECT_EQ(from_tree->x, "last");

  // A direct read meets both keys in turn and fails at the end of the second one: in
  // `{"x":"a","x":"b"}` that key fills columns 10 to 12.
  EXPECT_EQ(text_error<Single>(R"({"x":"a","x":"b"})"), "duplicate field `x` at line 1 column 12");
  EXPECT_EQ(text_error<Deadlines>("{\n  \"final_ms\": 1,\n  \"final_ms\": 2\n}"),
            "duplicate field `final_ms` at line 3 column 12");
  // A repeated key that names no field is skipped.
  auto skipped = record_from_text<Single>(R"({"other":1,"other":[2],"x":"a"})");
  ASSERT_TRUE(skipped);
  EXPECT_EQ(skipped->x, "a");
}

// By default an unknown key is skipped along with its whole value, however nested. With
// deny_unknown_fields the key is an error that lists the accepted names, and from text the
// position is the end of the key: column 14 for `"y"` in `{"x": "a", "y": 1}`.
TEST(RecordRead, UnknownKeysAreSkippedUnlessRefused) {
  const char* text = R"({"term": "x", "future_option": {"deep": [1, {"a": null}]}})";
  auto r = from_tree_text<VocabEntry>(text);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, entry("x"));
  ASSERT_TRUE(record_from_text<VocabEntry>(text));

  const vesk_json::ReadOptions strict{.deny_unknown_fields = true};
  auto refused = from_tree_text<VocabEntry>(text, strict);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            "unknown field `future_option`, expected one of `term`, `spoken`, `replacement`, `source`, "
            "`occurrences`, `confidence`, `app_category`");
  auto one = record_from_text<Single>(R"({"x": "a", "y": 1})", strict);
  ASSERT_FALSE(one);
  EXPECT_EQ(vesk_json::to_string(one.error()), "unknown field `y`, expected `x` at line 1 column 14");
  // The option reaches nested records.
  EXPECT_FALSE(from_tree_text<Prefs>(R"({"deadlines": {"extra": 1}})", strict));
}

TEST(RecordRead, VocabularyEntryDefaults) {
  auto r = from_tree_text<VocabEntry>(R"({"term": "x"})");
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->spoken.empty());
  EXPECT_FALSE(r->replacement);
  EXPECT_EQ(r->source, Source::manual);
  EXPECT_EQ(r->occurrences, 0u);
  EXPECT_EQ(r->confidence, 1.0f);
  EXPECT_FALSE(r->app_category);
  EXPECT_EQ(tree_error<VocabEntry>("{}"), "missing field `term`");
}

TEST(RecordRead, EnumerationsAsStringsOrOneKeyObjects) {
  // The object form is a variant name with null as its data, and both spellings must give the same
  // value on both read routes.
  for (const char* text : {R"({"appearance": "dark"})", R"({"appearance": {"dark": null}})"}) {
    auto tree = from_tree_text<Prefs>(text);
    ASSERT_TRUE(tree) << text;
    EXPECT_EQ(tree->appearance, Appearance::dark);
    auto direct = record_from_text<Prefs>(text);
    ASSERT_TRUE(direct) << text;
    EXPECT_EQ(direct->appearance, Appearance::dark);
  }
  struct Case {
    const char* text;
    const char* error;
  };
  // Names are matched exactly, so case and a leading space count. In the object form there must be
  // one key, and its value must be null: `{"dark": 1}` fails on the 1, not on the name.
  const Case cases[] = {
      {R"({"appearance": "Dark"})", "unknown variant `Dark`, expected one of `system`, `light`, `dark`"},
      {R"({"appearance": " dark"})", "unknown variant ` dark`, expected one of `system`, `light`, `dark`"},
      {R"({"appearance": {"Dark": null}})", "unknown variant `Dark`, expected one of `system`, `light`, `dark`"},
      {R"({"appearance": {}})", "invalid value: map, expected map with a single key"},
      {R"({"appearance": {"dark": null, "light": null}})", "invalid value: map, expected map with a single key"},
      {R"({"appearance": 2})", "invalid type: integer `2`, expected string or map"},
      {R"({"appearance": null})", "invalid type: null, expected string or map"},
      {R"({"appearance": ["dark"]})", "invalid type: sequence, expected string or map"},
      {R"({"appearance": {"dark": 1}})", "invalid type: integer `1`, expected unit"},
      {R"({"appearance": {"dark": {}}})", "invalid type: map, expected unit"},
      // Two names still read "one of".
      {R"({"shortcuts": [{"keys": [], "trigger": "press"}]})", "unknown variant `press`, expected one of `hold`, `toggle`"},
  };
  for (const Case& c : cases) EXPECT_EQ(tree_error<Prefs>(c.text), c.error) << c.text;

  // The error is placed at the end of the offending name inside the object, columns 17 to 22, not
  // at the end of the object.
  EXPECT_EQ(text_error<Prefs>(R"({"appearance": {"Dark": null}})"),
            "unknown variant `Dark`, expected one of `system`, `light`, `dark` at line 1 column 22");
}

// For an optional field null means none and is settled before the enumeration is read. The same
// null in the required category reaches the enumeration reader, which takes only a string or a
// map.
TEST(RecordRead, OptionalEnumerationTakesNullFirst) {
  auto r = from_tree_text<AppStyle>(R"({"app_id": "a", "category": "mail", "style": null})");
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->style);
  EXPECT_EQ(tree_error<AppStyle>(R"({"app_id": "a", "category": null})"), "invalid type: null, expected string or map");
}

TEST(RecordRead, EnumerationStoredAsBareText) {
  // How a stored enumeration name is read back: as a string node.
  auto ok = record_from_tree<Category>(JsonValue("ai_assistant"));
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, Category::ai_assistant);
  auto bad = record_from_tree<Category>(JsonValue("Mail"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(vesk_json::to_string(bad.error()),
            "unknown variant `Mail`, expected one of `messaging`, `ai_assistant`, `development`, `mail`, `other`");
  EXPECT_EQ(vesk_json::enum_name(Category::ai_assistant), "ai_assistant");
  EXPECT_EQ(vesk_json::enum_from_name<Category>("other"), Category::other);
  // The cut at 19 characters is the length of "unknown variant `x`", leaving out the list of names
  // that follows it.
  EXPECT_EQ(vesk_json::enum_from_name<Category>("x").error().message.substr(0, 19), "unknown variant `x`");
}

// Errors fall into two sorts. An integer out of range is an "invalid value", as -1 is for u64 or
// 4294967296, one above the u32 maximum. A value of another kind is an "invalid type", and that
// includes 3.0 and 1e20: a number written as floating point is not turned into an integer even
// when it is whole.
TEST(RecordRead, NumberWidthsAndKinds) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"mic_warm_secs": -1})", "invalid value: integer `-1`, expected u64"},
      {R"({"mic_warm_secs": 1.5})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"mic_warm_secs": 3.0})", "invalid type: floating point `3.0`, expected u64"},
      {R"({"mic_warm_secs": 1e20})", "invalid type: floating point `1e20`, expected u64"},
      {R"({"mic_warm_secs": "60"})", "invalid type: string \"60\", expected u64"},
      {R"({"version": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"version": -3})", "invalid value: integer `-3`, expected u32"},
      {R"({"short_units": -1})", "invalid value: integer `-1`, expected usize"},
      {R"({"short_units": true})", "invalid type: boolean `true`, expected usize"},
      {R"({"sounds": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"sounds": "true"})", "invalid type: string \"true\", expected a boolean"},
      {R"({"microphone": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"vocabulary": {}})", "invalid type: map, expected a sequence"},
      {R"({"vocabulary": "x\n\"y\""})", "invalid type: string \"x\\n\\\"y\\\"\", expected a sequence"},
      {R"({"deadlines": "soon"})", "invalid type: string \"soon\", expected struct Deadlines"},
      {R"({"deadlines": {"final_ms": false}})", "invalid type: boolean `false`, expected u64"},
      {R"({"vocabulary": [{"term": "a"}, {"term": "b", "confidence": "high"}, {}]})",
       "invalid type: string \"high\", expected f32"},
      {R"({"vocabulary": [{"term": "a", "occurrences": 4294967296}]})",
       "invalid value: integer `4294967296`, expected u32"},
  };
  for (const Case& c : cases) EXPECT_EQ(tree_error<Prefs>(c.text), c.error) << c.text;

  // The largest u32 and u64 values must survive exactly. 18446744073709551615 has no exact double,
  // so a detour through floating point would change it.
  auto edges = from_tree_text<Prefs>(
      R"({"version": 4294967295, "mic_warm_secs": 18446744073709551615, "short_units": 0})");
  ASSERT_TRUE(edges);
  EXPECT_EQ(edges->version, 4294967295u);
  EXPECT_EQ(edges->mic_warm_secs, 18446744073709551615u);
  EXPECT_EQ(edges->short_units, 0u);

  EXPECT_EQ(text_error<Prefs>("{\n  \"version\": 4294967296\n}"),
            "invalid value: integer `4294967296`, expected u32 at line 2 column 23");
  EXPECT_EQ(text_error<Prefs>(R"({"mic_warm_secs": -1})"), "invalid value: integer `-1`, expected u64 at line 1 column 20");
}

// Reads bare integers with no record around them. 3000000000 is above the i32 maximum of
// 2147483647, and 9223372036854775808 is one above the i64 maximum, so the error names the
// target's width and sign.
TEST(RecordRead, SignedAndSmallIntegersNameTheirWidth) {
  EXPECT_EQ(record_from_tree<std::int32_t>(JsonValue(3000000000u)).error().message,
            "invalid value: integer `3000000000`, expected i32");
  EXPECT_EQ(record_from_tree<std::int64_t>(JsonValue(9223372036854775808u)).error().message,
            "invalid value: integer `9223372036854775808`, expected i64");
  EXPECT_EQ(record_from_tree<std::int64_t>(JsonValue(-5)), -5);
  EXPECT_EQ(record_from_tree<std::uint8_t>(JsonValue(256)).error().message, "invalid value: integer `256`, expected u8");
  EXPECT_EQ(record_from_tree<std::int16_t>(JsonValue(-40000)).error().message,
            "invalid value: integer `-40000`, expected i16");
}

// Integers are accepted here, unlike floating point in integer fields. A float has 24 bits of
// precision, so 16777217, which is 2 to the 24th plus 1, becomes 16777216. A magnitude beyond the
// float range gives infinity instead of an error.
TEST(RecordRead, FloatFieldsTakeAnyNumber) {
  struct Case {
    const char* text;
    float value;
  };
  const Case cases[] = {
      {R"({"term": "x", "confidence": 1})", 1.0f},
      {R"({"term": "x", "confidence": -2})", -2.0f},
      {R"({"term": "x", "confidence": 0.1})", 0.1f},
      {R"({"term": "x", "confidence": 16777217})", 16777216.0f},  // nearest float
      {R"({"term": "x", "confidence": 1e300})", std::numeric_limits<float>::infinity()},
      {R"({"term": "x", "confidence": 3.4028235e38})", 3.4028235e38f},
  };
  for (const Case& c : cases) {
    auto r = from_tree_text<VocabEntry>(c.text);
    ASSERT_TRUE(r) << c.text;
    EXPECT_EQ(r->confidence, c.value) << c.text;
  }
  auto one = from_tree_text<VocabEntry>(R"({"term": "x", "confidence": 1})");
  ASSERT_TRUE(one);
  // The value arrived as the integer 1 but is written as 1.0, so its text still shows a floating
  // point number.
  EXPECT_NE(vesk_json::write_compact(*one).find(R"("confidence":1.0,)"), std::string::npos);
}

TEST(RecordRead, OptionalFieldsAbsentOrNull) {
  auto absent = from_tree_text<Prefs>("{}");
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->microphone);         // optional: absent is none, whatever the default record holds
  EXPECT_EQ(absent->fallback, "backup");    // defaulted optional: absent keeps its default
  auto null = from_tree_text<Prefs>(R"({"microphone": null, "fallback": null})");
  ASSERT_TRUE(null);
  EXPECT_FALSE(null->microphone);
  EXPECT_FALSE(null->fallback);
  auto given = record_from_text<Prefs>(R"({"microphone": "usb", "fallback": "other"})");
  ASSERT_TRUE(given);
  EXPECT_EQ(given->microphone, "usb");
  EXPECT_EQ(given->fallback, "other");
  // Missing array positions follow the same rules as absent keys: after two elements, microphone
  // becomes none and fallback keeps its default.
  auto array_form = from_tree_text<Prefs>("[7, \"light\"]");
  ASSERT_TRUE(array_form);
  EXPECT_EQ(array_form->appearance, Appearance::light);
  EXPECT_FALSE(array_form->microphone);
  EXPECT_EQ(array_form->fallback, "backup");
}

// Mixes the three accepted spellings in one list: a bare name, a character object and a name as a
// one-key object. The errors also show that a failure inside the codec passes unchanged through
// the list and the record around it.
TEST(RecordRead, CodecReadsVariantsWithDataFromTreesAndText) {
  const char* text = R"({"keys": ["fn", {"char": "é"}, {"space": null}], "trigger": "toggle"})";
  const Shortcut expected{{Named::fn, CharKey{U'é'}, Named::space}, Trigger::toggle};
  auto tree = from_tree_text<Shortcut>(text);
  ASSERT_TRUE(tree);
  EXPECT_EQ(*tree, expected);
  auto direct = record_from_text<Shortcut>(text);
  ASSERT_TRUE(direct);
  EXPECT_EQ(*direct, expected);

  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"keys": ["char"], "trigger": "hold"})", "invalid type: string \"char\", expected newtype variant"},
      {R"({"keys": [{"char": "ab"}], "trigger": "hold"})", "invalid value: string \"ab\", expected a character"},
      {R"({"keys": [{"char": ""}], "trigger": "hold"})", "invalid value: string \"\", expected a character"},
      {R"({"keys": [{"char": null}], "trigger": "hold"})", "invalid type: null, expected a character"},
      {R"({"keys": ["tab"], "trigger": "hold"})", "unknown variant `tab`, expected one of `fn`, `left_shift`, `space`, `char`"},
      {R"({"keys": "fn", "trigger": "hold"})", "invalid type: string \"fn\", expected a sequence"},
      {R"({"trigger": "hold"})", "missing field `keys`"},
  };
  for (const Case& c : cases) EXPECT_EQ(tree_error<Shortcut>(c.text), c.error) << c.text;
}

// Reading into a JsonValue keeps the last of repeated keys even straight from text, where a record
// would fail on a repeated field. A std::map target is written back in key order, so y comes
// before z although the input had z first.
TEST(RecordRead, ValueTreesAndMapsAsFieldTypes) {
  auto tree = record_from_text<JsonValue>(R"({"b": [1, -2, 2.5], "a": "x", "a": "y"})");
  ASSERT_TRUE(tree);
  EXPECT_EQ(*tree->find("a"), JsonValue("y"));
  auto map = record_from_text<std::map<std::string, std::vector<std::uint32_t>>>(R"({"z": [1], "y": []})");
  ASSERT_TRUE(map);
  EXPECT_EQ(map->at("z"), std::vector<std::uint32_t>{1});
  EXPECT_EQ(vesk_json::write_compact(*map), R"({"y":[],"z":[1]})");
  using IntMap = std::map<std::string, int>;
  // The alias keeps the comma of the map type out of the macro argument, where the preprocessor
  // would split on it.
  EXPECT_EQ(record_from_tree<IntMap>(JsonValue(1)).error().message,
            "invalid type: integer `1`, expected a map");
}

TEST(RecordRead, SyntaxErrorsAndNestingFromText) {
  EXPECT_EQ(text_error<Prefs>(R"({"version": 1,})"), "trailing comma at line 1 column 15");
  EXPECT_EQ(text_error<Prefs>("{} x"), "trailing characters at line 1 column 4");
  // The opening brace is one level and the brackets add 127, so the last bracket opens level 128
  // and is refused. Fifteen characters precede the brackets, which puts that one at column 15 +
  // 127 = 142.
  std::string deep = R"({"vocabulary": )" + std::string(127, '[');
  EXPECT_EQ(text_error<Prefs>(deep), "recursion limit exceeded at line 1 column 142");
}

// Sets many fields away from their defaults, so a value lost on the way shows up as a difference.
// fallback as none is the telling one: it has to be written as null, because leaving the key out
// would bring "backup" back on reading. The replacement holds quotes and a newline to force
// escaping.
Prefs sample() {
  Prefs p;
  p.version = 9;
  p.appearance = Appearance::dark;
  p.short_units = 5;
  p.microphone = std::nullopt;
  p.fallback = std::nullopt;
  p.deadlines.final_ms = 2500;
  VocabEntry full = entry("Kubernetes", 0.75f);
  full.spoken = {"cube ernetes", "k8s"};
  full.replacement = "K8s \"quoted\"\n";
  full.source = Source::learned_from_edit;
  full.occurrences = 3;
  full.app_category = Category::development;
  p.vocabulary = {full, entry("x", 1e20f), entry("y", 0.001f)};
  p.app_styles = {AppStyle{"notes-app", Category::mail, Style::as_spoken}};
  p.shortcuts = {Shortcut{{Named::fn, CharKey{U'a'}}, Trigger::hold}};
  return p;
}

// Equality is checked over three routes: pretty text through a tree, pretty text directly, and
// compact text directly.
TEST(RecordWrite, PrettyRecordsReadBackEqual) {
  const Prefs p = sample();
  const std::string text = vesk_json::write_pretty(p);
  auto tree = from_tree_text<Prefs>(text);
  ASSERT_TRUE(tree) << vesk_json::to_string(tree.error());
  EXPECT_EQ(*tree, p);
  auto direct = record_from_text<Prefs>(text);
  ASSERT_TRUE(direct);
  EXPECT_EQ(*direct, p);
  auto compact = record_from_text<Prefs>(vesk_json::write_compact(p));
  ASSERT_TRUE(compact);
  EXPECT_EQ(*compact, p);
  // Floats are written with the digits that a float needs. 1e20f widened to double is
  // 100000002004087734272, so printing it as a double would not give 1e20.
  EXPECT_NE(text.find("\"confidence\": 1e20"), std::string::npos);
  EXPECT_NE(text.find("\"confidence\": 0.001"), std::string::npos);
  EXPECT_NE(text.find("\"confidence\": 0.75"), std::string::npos);
}

// Pins the whole text: two spaces per level, empty lists kept as `[]` on one line, none written as
// null, and no newline after the last brace. Keys follow the field tuples, so moving a field there
// changes this output.
TEST(RecordWrite, PrettyLayoutInDeclarationOrder) {
  Prefs p;
  p.microphone = std::nullopt;
  p.shortcuts = {Shortcut{{Named::fn, CharKey{U'a'}}, Trigger::hold}};
  EXPECT_EQ(vesk_json::write_pretty(p),
            "{\n"
            "  \"version\": 7,\n"
            "  \"appearance\": \"system\",\n"
            "  \"mic_warm_secs\": 60,\n"
            "  \"short_units\": 24,\n"
            "  \"sounds\": true,\n"
            "  \"microphone\": null,\n"
            "  \"fallback\": \"backup\",\n"
            "  \"deadlines\": {\n"
            "    \"final_ms\": 3000,\n"
            "    \"cleanup_ms\": 900,\n"
            "    \"rewrite_ms\": 8000,\n"
            "    \"connect_ms\": 3000,\n"
            "    \"segment_ms\": 8000\n"
            "  },\n"
            "  \"vocabulary\": [],\n"
            "  \"app_styles\": [],\n"
            "  \"shortcuts\": [\n"
            "    {\n"
            "      \"keys\": [\n"
            "        \"fn\",\n"
            "        {\n"
            "          \"char\": \"a\"\n"
            "        }\n"
            "      ],\n"
            "      \"trigger\": \"hold\"\n"
            "    }\n"
            "  ]\n"
            "}");
}

// Skipped means dropped: the record has nowhere to keep future_option, so reading and writing back
// loses it, while the defaulted fields now appear in full.
TEST(RecordWrite, SkippedKeysAreNotWrittenBack) {
  auto r = from_tree_text<Deadlines>(R"({"future_option": 1, "final_ms": 5})");
  ASSERT_TRUE(r);
  EXPECT_EQ(vesk_json::write_compact(*r),
            R"({"final_ms":5,"cleanup_ms":900,"rewrite_ms":8000,"connect_ms":3000,"segment_ms":8000})");
}

// A record writes its keys in field order, but its tree holds them sorted. AppStyle's fields are
// already in alphabetical order, so the second check is the one that shows it, with cleanup_ms
// moving ahead of final_ms.
TEST(RecordWrite, ToTreeSortsKeys) {
  const JsonValue tree = vesk_json::to_tree(AppStyle{"a", Category::mail, std::nullopt});
  EXPECT_EQ(vesk_json::write_compact(tree), R"({"app_id":"a","category":"mail","style":null})");
  EXPECT_EQ(vesk_json::write_compact(vesk_json::to_tree(Deadlines{})),
            R"({"cleanup_ms":900,"connect_ms":3000,"final_ms":3000,"rewrite_ms":8000,"segment_ms":8000})");
}

// Appearance has a fixed underlying type, so the cast to 9 is well defined even though no
// enumerator has that value. The write ends the process, and EXPECT_DEATH runs it in a child
// process and matches the message on its error output.
TEST(RecordWriteDeathTest, EnumerationValueOutsideItsTable) {
  EXPECT_DEATH((void)vesk_json::write_compact(static_cast<Appearance>(9)), "json: enumeration value without a name");
}

}  // namespace

// Calls the message builders directly, since the pair form is an option the reads above do not
// use. The third argument is how many names to list: with 0 the message says there are no fields,
// even though the array holds three. The option changes lists of exactly two names; one name or
// three read as they do without it.
TEST(RecordMessages, TwoExpectedNamesJoinByOrOnlyWhenAsked) {
  using vesk_json::NameListForm;
  using vesk_json::detail::unknown_field_message;
  using vesk_json::detail::unknown_variant_message;
  const std::string_view one[] = {"a"};
  const std::string_view two[] = {"source", "mesh"};
  const std::string_view three[] = {"x", "y", "z"};
  struct Case {
    // Owns its text, because the builders' results are temporaries that end with the initializer;
    // want points at literals, so a view is enough.
    std::string got;
    std::string_view want;
  };
  const Case cases[] = {
      {unknown_field_message("k", two, 2), "unknown field `k`, expected one of `source`, `mesh`"},
      {unknown_field_message("k", two, 2, NameListForm::pair_joined_by_or), "unknown field `k`, expected `source` or `mesh`"},
      {unknown_variant_message("V", two, 2, NameListForm::pair_joined_by_or), "unknown variant `V`, expected `source` or `mesh`"},
      {unknown_field_message("k", one, 1, NameListForm::pair_joined_by_or), "unknown field `k`, expected `a`"},
      {unknown_variant_message("V", three, 3, NameListForm::pair_joined_by_or),
       "unknown variant `V`, expected one of `x`, `y`, `z`"},
      {unknown_field_message("k", three, 0, NameListForm::pair_joined_by_or), "unknown field `k`, there are no fields"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}
