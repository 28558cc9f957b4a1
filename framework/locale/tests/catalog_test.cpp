/*
 * Tests the path of a translation catalog from JSON text to translated message: reading the file
 * into entries, building and splitting keys, and filing the parsed translations in a `Localizer`.
 * Small catalogs are built in memory by `catalog`, and results are mostly observed through
 * `translate`, so the load tests cover key lookup and formatting too. Error texts are compared
 * literally, which makes their wording part of what is tested.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "framework/locale/catalog.h"
#include "framework/locale/catalog_file.h"
#include "framework/locale/catalog_key.h"

namespace {

using namespace vesk_locale;

// A catalog-1 text around `messages` (the inside of the "messages" object).
std::string catalog(std::string_view messages, std::string_view head = R"("locale": "fr", "source_locale": "en",)") {
  // Doubled braces are literal to fmt, so the result is `{`, the head, `"messages": {`, the
  // messages and `}}`. The head must bring its own trailing comma, and passing one replaces both
  // default locale fields.
  return fmt::format("{{{} \"messages\": {{{}}}}}", head, messages);
}

// An empty context asks for the plain key, without a `|` part.
std::string translate(const Localizer& localizer, std::string text, std::string context = {},
                      std::vector<MessageArg> args = {}) {
  return translate_message(MessageRequest::in_context(std::move(text), std::move(context), std::move(args)), localizer);
}

TEST(CatalogFile, ReadsBothEntryFormsAndTheirLimits) {
  // The array form is positional: text, description, source_hash, max_length, pinned. Trailing
  // elements may be left out, and null stands for an absent optional. Entry "c" shows that a
  // `max_length` of 0 stays distinct from none, and "a" holds the largest u32 and an unknown field
  // that is skipped.
  const auto file = read_catalog_file(catalog(
      R"("b": ["B"],
         "a": {"text": "A", "description": "note", "source_hash": "h1", "max_length": 4294967295, "pinned": true,
               "comment": "ignored"},
         "c": ["C", null, "h2", 0, false],
         "d": {"text": "D", "max_length": null})"));
  ASSERT_TRUE(file) << vesk_json::to_string(file.error());
  EXPECT_EQ(file->schema, default_catalog_schema);
  EXPECT_EQ(file->locale, "fr");
  EXPECT_EQ(file->source_locale, "en");
  EXPECT_EQ(file->messages.at("a"), (Entry{"A", "note", "h1", 4294967295u, true}));
  EXPECT_EQ(file->messages.at("b"), (Entry{"B", std::nullopt, std::nullopt, std::nullopt, false}));
  EXPECT_EQ(file->messages.at("c"), (Entry{"C", std::nullopt, "h2", 0u, false}));
  EXPECT_EQ(file->messages.at("d"), (Entry{"D", std::nullopt, std::nullopt, std::nullopt, false}));
  // Keys in ascending byte order, whatever order the file gives.
  std::string keys;
  // Joining the keys in iteration order makes the order itself testable: the file gives b, a, c,
  // d.
  for (const auto& [key, entry] : file->messages) keys += key;
  EXPECT_EQ(keys, "abcd");

  // An unknown top-level field is skipped too, even when its value is an array.
  const auto with_schema = read_catalog_file(catalog("", R"("$schema": "anything at all", "locale": "fr",
                                                              "source_locale": "en", "extra": [1, 2],)"));
  ASSERT_TRUE(with_schema);
  EXPECT_EQ(with_schema->schema, "anything at all");
}

TEST(CatalogFile, RefusesWhatTheShapeDoesNotAllow) {
  // Each row breaks one rule. Null is fine for `max_length` but not for `pinned`, and `1e3` is
  // refused as a u32 because its spelling makes it a float, although its value is whole. In the
  // first row the missing field is noticed at the closing brace of the outer object, which is
  // character 39 of that text.
  struct Case {
    std::string text;
    std::string_view error;
  } cases[] = {
      {catalog("", R"("source_locale": "en",)"), "missing field `locale` at line 1 column 39"},
      {catalog("", R"("locale": "fr", "locale": "de", "source_locale": "en",)"), "duplicate field `locale`"},
      {R"({"locale": "fr", "source_locale": "en"})", "missing field `messages`"},
      {catalog(R"("a": [])"), "invalid length 0, expected struct Entry with 5 elements"},
      {catalog(R"("a": ["A", null, null, null, false, 1])"), "invalid length 6, expected fewer elements in array"},
      {catalog(R"("a": {"pinned": true})"), "missing field `text`"},
      {catalog(R"("a": {"text": "A", "text": "B"})"), "duplicate field `text`"},
      {catalog(R"("a": {"text": "A", "max_length": -1})"), "invalid value: integer `-1`, expected u32"},
      {catalog(R"("a": {"text": "A", "max_length": 4294967296})"), "invalid value: integer `4294967296`, expected u32"},
      {catalog(R"("a": {"text": "A", "max_length": 2.5})"), "invalid type: floating point `2.5`, expected u32"},
      {catalog(R"("a": {"text": "A", "max_length": 1e3})"), "invalid type: floating point `1000.0`, expected u32"},
      {catalog(R"("a": {"text": "A", "pinned": null})"), "invalid type: null, expected a boolean"},
      {catalog(R"("a": "A")"), "invalid type: string \"A\", expected struct Entry"},
      {catalog("") + " x", "trailing characters"},
  };
  for (const auto& c : cases) {
    const auto file = read_catalog_file(c.text);
    ASSERT_FALSE(file) << c.text;
    // Only the start is compared, so a row may leave out the position that follows the message.
    EXPECT_TRUE(vesk_json::to_string(file.error()).starts_with(c.error))
        << c.text << "\n" << vesk_json::to_string(file.error());
  }
}

TEST(CatalogKey, EscapesSplitsAndUnescapes) {
  // Backslashes and bars are escaped in both halves before they are joined by a bare bar, so the
  // joining bar can be told from one in the text. An empty context adds no bar at all.
  EXPECT_EQ(catalog_key("Open", "menu"), "Open|menu");
  EXPECT_EQ(catalog_key("a|b", ""), "a\\|b");
  EXPECT_EQ(catalog_key("back\\slash", "a|b"), "back\\\\slash|a\\|b");

  // The cut is at the last unescaped bar: "a|b|c" gives "a|b" and "c". In the fourth row the two
  // backslashes are one escaped backslash, so the bar after them is bare and does split. Both
  // halves come back still escaped. `has_context` tells "Open|", with an empty context, from a key
  // without a bar.
  struct Case {
    std::string_view key, source, context;
    bool has_context;
  } cases[] = {
      {"Open|menu", "Open", "menu", true},
      {"a\\|b", "a\\|b", "", false},
      {"a|b|c", "a|b", "c", true},
      {"x\\\\|y", "x\\\\", "y", true},
      {"Open|", "Open", "", true},
  };
  for (const auto& c : cases) {
    const auto split = split_catalog_key(c.key);
    EXPECT_EQ(split.source, c.source) << c.key;
    EXPECT_EQ(split.context, c.context) << c.key;
    EXPECT_EQ(split.has_context, c.has_context) << c.key;
  }
  EXPECT_EQ(unescape_catalog_text("a\\|b\\\\c"), "a|b\\c");
  // A backslash with nothing after it is kept as it stands.
  EXPECT_EQ(unescape_catalog_text("end\\"), "end\\");
}

TEST(LoadCatalog, FilesParsedTranslationsUnderTheGivenTag) {
  Localizer localizer("en");
  // A message key given twice is accepted and the later entry wins, whereas a repeated field such
  // as `locale` is refused.
  ASSERT_TRUE(load_catalog(localizer, "fr", catalog(R"(
      "Open": ["Ouvrir"],
      "Open|menu": ["Ouvrir…"],
      "{$n} files": ["{$n} fichiers"],
      "Dup": ["first"],
      "Dup": ["second"],
      "50% off": ["-50 %"])")));
  EXPECT_TRUE(localizer.has_catalog("fr"));
  // This has to follow the load: a tag without a catalog falls back to the source locale, so
  // asking for "fr" earlier would select "en".
  localizer.set_locale("fr");
  EXPECT_EQ(translate(localizer, "Open"), "Ouvrir");
  EXPECT_EQ(translate(localizer, "Open", "menu"), "Ouvrir…");
  // The group separator is a comma in French as well, since number texts do not vary by locale.
  EXPECT_EQ(translate(localizer, "{$n} files", "", {MessageArg::integer("n", 1200)}), "1,200 fichiers");
  EXPECT_EQ(translate(localizer, "Dup"), "second");
  EXPECT_EQ(translate(localizer, "50% off"), "-50 %");
}

TEST(LoadCatalog, ErrorsNameTheKeyAndLeaveTheLocalizerAsItWas) {
  // In the second row `$m` is declared by the translation itself, so what counts is the `$z`
  // behind it; `$a` is known from the source, which leaves `$b` and `$z`. They are listed in that
  // order although `$z` comes first in the text. In the third row the context "menu" does not
  // declare a variable. The lone brace is at character 4 counted from zero: u, n, e, space, brace.
  struct Case {
    std::string text;
    std::string_view display;
  } cases[] = {
      {catalog(R"("Hello": ["Bonjour {$name}"])"),
       "message `Hello`: the translation reads $name but the source text does not declare it"},
      {catalog(R"("{$a} x": [".local $m = {$z} {{{$m} {$b} {$a}}}"])"),
       "message `{$a} x`: the translation reads $b, $z but the source text does not declare it"},
      {catalog(R"("Open|menu": ["{$menu}"])"),
       "message `Open|menu`: the translation reads $menu but the source text does not declare it"},
      {catalog(R"("a": ["fine"], "b": ["une } seule"])"), "message `b`: a lone `}` must be written `\\}` (at character 4)"},
      {catalog("", R"("source_locale": "en",)"),
       "catalog is not valid JSON of the catalog-1 shape: missing field `locale` at line 1 column 39"},
      {"", "catalog is not valid JSON of the catalog-1 shape: EOF while parsing a value at line 1 column 1"},
  };
  for (const auto& c : cases) {
    Localizer localizer("en");
    // A good catalog goes in first, so that the failed load has something it could damage.
    ASSERT_TRUE(load_catalog(localizer, "fr", catalog(R"("Hello": ["Salut"])")));
    const auto loaded = load_catalog(localizer, "fr", c.text);
    ASSERT_FALSE(loaded) << c.text;
    EXPECT_EQ(fmt_catalog_error(loaded.error()), c.display);
    // The fmt formatter of the error type must give the same text as the plain function.
    EXPECT_EQ(fmt::format("{}", loaded.error()), c.display);
    localizer.set_locale("fr");
    // In the row with "a" and "b" the first entry is fine and only the second fails, so this also
    // shows that a load is all or nothing.
    EXPECT_EQ(translate(localizer, "Hello"), "Salut") << "the earlier catalog stays whole";
  }
}

TEST(LoadCatalog, ChecksVariablesOnlyAgainstASourceThatParses) {
  Localizer localizer("en");
  // The source "a } b" is not a message: its translation is filed without the check.
  ASSERT_TRUE(load_catalog(localizer, "fr", catalog(R"("a } b": ["{$x}"], "a \\| b": ["c"])")));
  localizer.set_locale("fr");
  // The translation is still treated as a message, so `$x` is filled in although the source text
  // never declared it.
  EXPECT_EQ(translate(localizer, "a } b", "", {MessageArg::text("x", "y")}), "y");
  // JSON turns the doubled backslash into one, so the key is `a \| b`; a request for the plain
  // text with a bare bar finds it.
  EXPECT_EQ(translate(localizer, "a | b"), "c");
}

TEST(LoadCatalog, ASecondCatalogForOneTagReplacesTheFirstWhole) {
  Localizer localizer("en");
  ASSERT_TRUE(load_catalog(localizer, "de", catalog(R"("Open": ["Öffnen"], "Close": ["Schließen"])")));
  ASSERT_TRUE(load_catalog(localizer, "de", catalog(R"("Open": ["Aufmachen"])")));
  localizer.set_locale("de");
  EXPECT_EQ(translate(localizer, "Open"), "Aufmachen");
  // "Close" was only in the first catalog. Merging the two would give "Schließen"; replacement
  // leaves the source text.
  EXPECT_EQ(translate(localizer, "Close"), "Close");
}

}  // namespace
