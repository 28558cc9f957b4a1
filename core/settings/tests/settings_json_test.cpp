/*
 * Pins down the JSON form of the settings record in both directions. Text goes through
 * vesk_json::parse_tree and then settings_from_tree, and records come back out through
 * settings_to_json. The tests compare against a golden file, round-trip a record with unusual
 * values, and then cover defaults for absent keys, alternative spellings and the exact text of
 * decode errors. The helper read hands back the error for the fault table, while read_ok turns an
 * error into a test failure and carries on with a default record.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "core/settings/settings_json.h"
#include "framework/json/json.h"
#include "framework/testing/source_dir.h"

namespace murmel {
namespace {

using vesk_json::JsonValue;

// A file that cannot be opened yields an empty string, not an error, so callers have to check for
// that. Binary mode keeps line endings as stored, which the byte-for-byte golden comparison needs.
std::string read_data(const std::string& name) {
  std::ifstream in(vesk_testing::source_dir() + "/core/settings/tests/data/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads a document that is already in the current layout (no migration).
std::expected<Settings, SettingsDecodeError> read(std::string_view text) {
  // Syntax errors get the prefix "parse: " and decode errors pass through unchanged. The messages
  // in ReadingFaults have no prefix, so each of those texts must be valid JSON that fails only
  // when it is decoded.
  auto tree = vesk_json::parse_tree(text);
  if (!tree) return std::unexpected(SettingsDecodeError{"parse: " + vesk_json::to_string(tree.error())});
  return settings_from_tree(*tree);
}

Settings read_ok(std::string_view text) {
  auto settings = read(text);
  // The streamed message is evaluated only when the expectation fails, so error() is not touched
  // on a record that was read.
  EXPECT_TRUE(settings.has_value()) << text << ": " << settings.error().message;
  return settings.value_or(Settings{});
}

TEST(SettingsJson, FreshRecordMatchesGoldenFile) {
  const std::string golden = read_data("settings-en-US.json");
  // A missing data file reads as empty, and stopping here separates that case from a real
  // difference in the output.
  ASSERT_FALSE(golden.empty());
  // Whole texts are compared, so key order, indentation and the absence of a final newline all
  // count. A change to any default for en-US needs the data file updated with it.
  EXPECT_EQ(settings_to_json(Settings::for_locale("en-US")), golden);
  EXPECT_EQ(read_ok(golden), Settings::for_locale("en-US"));
}

TEST(SettingsJson, FullRecordRoundTrips) {
  Settings s = Settings::for_locale("zh_HK.UTF-8");
  // Mixes named and character keys in one chord. The character é takes two bytes in UTF-8 and the
  // double quote has to be escaped in JSON, so both encoding paths are exercised.
  s.shortcuts.dictate = {Shortcut{{NamedKey::Fn, CharKey{U'a'}}, Trigger::Toggle},
                         Shortcut{{NamedKey::RightCommand, CharKey{U'é'}, CharKey{U'"'}}, Trigger::Hold}};
  s.shortcuts.ask.clear();
  s.spacing = Spacing::Remove;
  s.translate_targets = {"zh-Hant-HK", "ja"};
  s.speech.mode = SegmentMode::Hybrid;
  // An empty fallback has to be written as an explicit null. If the key were left out, reading
  // would bring the default fallback back and the round trip would fail.
  s.speech.fallback.reset();
  s.speech.preview = SpeechChoice::make(SpeechService::OrbentRelay, "x/y");
  s.cleanup.enabled = false;
  s.cleanup.endpoint = CleanupEndpoint::Orbent;
  // The confidences differ in kind: 0.75 is exact in binary, 0.1 is not. The second term holds a
  // line feed, a tab and the control character 1, which JSON forbids unescaped inside a string.
  s.vocabulary = {VocabEntry{"Murmel", {"marmel", "mur mel"}, "Murmel™", VocabSource::LearnedFromEdit, 3, 0.75f,
                             AppCategory::AiAssistant},
                  VocabEntry{"x\ny\t\x01", {}, std::nullopt, VocabSource::Team, 0, 0.1f, std::nullopt}};
  s.snippets = {Snippet{"my address", "1 Main St"}};
  s.app_styles = {AppStyle{"com.example.notes", AppCategory::Mail, ChineseStyle::AsSpoken},
                  AppStyle{"com.example.chat", AppCategory::Messaging, std::nullopt}};
  // This is 2^64 - 1, the largest 64-bit unsigned value. Passing it through a double would round
  // it to 2^64, so it must stay an integer all the way.
  s.deadlines.segment_ms = 18446744073709551615ull;
  s.short_utterance_units = 0;
  s.microphone = "BuiltInMicrophoneDevice";
  s.mic_warm_secs = 5;
  s.interaction_sounds = false;
  s.mute_other_audio = true;
  s.appearance = Appearance::Dark;
  s.launch_at_login = false;
  s.show_in_dock = true;
  const std::string text = settings_to_json(s);
  EXPECT_EQ(read_ok(text), s);
  // Written in the one normal form: the character key as an object, the float shortest.
  EXPECT_NE(text.find("      \"char\": \"é\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"confidence\": 0.75,"), std::string::npos);
  // The digits must be the shortest that give the same float. Widening 0.1f to double first would
  // print 0.10000000149011612 instead.
  EXPECT_NE(text.find("\"confidence\": 0.1,"), std::string::npos);
  EXPECT_NE(text.find("\"term\": \"x\\ny\\t\\u0001\""), std::string::npos);
  // An empty list is written out because an absent "ask" key would be read as the default
  // shortcuts.
  EXPECT_NE(text.find("\"ask\": [],"), std::string::npos);
  EXPECT_NE(text.find("\"fallback\": null,"), std::string::npos);
  EXPECT_EQ(text.back(), '}');
}

TEST(SettingsJson, MissingKeysTakeTheirDefaults) {
  // An empty object is the fresh record for en-US, whatever the system locale.
  EXPECT_EQ(read_ok("{}"), Settings::for_locale("en-US"));

  // Defaults apply inside nested objects too. Once the mode is set back to Auto, the whole struct
  // must equal a fresh one, which checks the remaining speech fields and also that Auto is the
  // default mode.
  Settings hybrid = read_ok(R"({"speech": {"mode": "hybrid"}})");
  EXPECT_EQ(hybrid.speech.mode, SegmentMode::Hybrid);
  hybrid.speech.mode = SegmentMode::Auto;
  EXPECT_EQ(hybrid.speech, SpeechSettings{});

  // Null and absent differ for this optional field: null clears the fallback, while an absent key
  // keeps the default one.
  EXPECT_FALSE(read_ok(R"({"speech": {"fallback": null}})").speech.fallback.has_value());
  EXPECT_EQ(read_ok(R"({"speech": {}})").speech.fallback, SpeechSettings{}.fallback);

  // The expected values are positional, so they depend on the field order of SegmenterSettings.
  // Only the fifth, 15000, comes from the text; the other five are defaults.
  EXPECT_EQ(read_ok(R"({"speech": {"segmenter": {"max_segment_ms": 15000}}})").speech.segmenter,
            (SegmenterSettings{300, 1000, 3000, 200, 15000, 700}));
  EXPECT_EQ(read_ok(R"({"deadlines": {"final_ms": 2500}})").deadlines, (Deadlines{2500, 900, 8000, 3000, 8000}));
  // A struct may also be given as an array of its fields in order, and missing trailing elements
  // take their defaults. An empty array therefore gives all five default deadlines, whereas six
  // elements are an error in ReadingFaults.
  EXPECT_EQ(read_ok(R"({"deadlines": []})").deadlines, Deadlines{});

  const Settings vocab = read_ok(R"({"vocabulary": [{"term": "x"}], "cleanup": {"model": "m"}})");
  // Must be an ASSERT, since the next check indexes the first element.
  ASSERT_EQ(vocab.vocabulary.size(), 1u);
  // Only "term" is required in an entry; an omitted confidence means 1.0, not zero.
  EXPECT_EQ(vocab.vocabulary[0], (VocabEntry{"x", {}, std::nullopt, VocabSource::Manual, 0, 1.0f, std::nullopt}));
  EXPECT_EQ(vocab.cleanup, (CleanupSettings{true, CleanupEndpoint::Murmel, "m"}));

  // An explicit empty list is kept as a choice to have no shortcut, and leaves the defaults of its
  // sibling "dictate" alone.
  const Settings shortcuts = read_ok(R"({"shortcuts": {"ask": []}})");
  EXPECT_TRUE(shortcuts.shortcuts.ask.empty());
  EXPECT_EQ(shortcuts.shortcuts.dictate, Shortcuts{}.dictate);
}

TEST(SettingsJson, AcceptedForms) {
  // Unknown keys are skipped; the array form; enumeration objects with a null value.
  const Settings s = read_ok(R"({
    "theme": {"anything": [1, 2]},
    "appearance": {"dark": null},
    "spacing": "keep",
    "app_styles": [["notes-app", "mail"], {"app_id": "b", "category": "other", "style": "written", "extra": 1}],
    "shortcuts": {"dictate": [[[{"char": "é"}, {"fn": null}], "toggle"]]},
    "vocabulary": [{"term": "t", "confidence": 1}]
  })");
  // An enumeration value may be a plain string or an object whose single key is the variant and
  // whose value is null, so {"dark": null} equals "dark".
  EXPECT_EQ(s.appearance, Appearance::Dark);
  EXPECT_EQ(s.spacing, Spacing::Keep);
  // The first entry is in array form with two of three elements, so its optional style is empty.
  // The second is in object form and its "extra" key is ignored.
  EXPECT_EQ(s.app_styles, (std::vector<AppStyle>{{"notes-app", AppCategory::Mail, std::nullopt},
                                                 {"b", AppCategory::Other, ChineseStyle::Written}}));
  // From the outside in, the brackets are the list of shortcuts, one shortcut as [keys, trigger],
  // and its list of keys. Key order is preserved.
  EXPECT_EQ(s.shortcuts.dictate, (std::vector<Shortcut>{{{CharKey{U'é'}, NamedKey::Fn}, Trigger::Toggle}}));
  // An integer is accepted where a float is expected, but it is written back as 1.0, so the output
  // keeps a single form.
  EXPECT_EQ(s.vocabulary.at(0).confidence, 1.0f);
  const std::string written = settings_to_json(s);
  // Unknown keys are not carried along: reading a document and writing it again drops them.
  EXPECT_EQ(written.find("theme"), std::string::npos);
  EXPECT_NE(written.find("\"confidence\": 1.0,"), std::string::npos);
  // A key repeated in the text keeps its last value.
  EXPECT_EQ(read_ok(R"({"spacing": "keep", "spacing": "remove"})").spacing, Spacing::Remove);
}

TEST(SettingsJson, ReadingFaults) {
  // The order of names is part of the expected message. `char` closes the list because character
  // keys are a variant of the same enumeration, though one that needs a value.
  const std::string named_keys =
      "`fn`, `left_shift`, `right_shift`, `left_control`, `right_control`, `left_option`, `right_option`, "
      "`left_command`, `right_command`, `space`, `escape`, `left`, `right`, `char`";
  // Each row pairs a document with its complete error message. Variant names are case-sensitive,
  // so "Fn" and "Keep" are unknown. Numbers fail in two ways: 7.0 has the wrong type for an
  // integer field even though it is whole, while -1 and 4294967296, one past the u32 maximum, have
  // the right type but a value out of range. A bare "char" fails because that variant needs a
  // character, and {"fn": 1} because a named key takes none.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"shortcuts": {"dictate": [{"keys": ["fn"]}]}})", "missing field `trigger`"},
      {R"({"shortcuts": {"dictate": [{"keys": ["fn"], "mode": "hold"}]}})", "missing field `trigger`"},
      {R"({"shortcuts": {"dictate": [{"keys": [{"char": "ab"}], "trigger": "hold"}]}})",
       "invalid value: string \"ab\", expected a character"},
      {R"({"shortcuts": {"dictate": [{"keys": [{"char": ""}], "trigger": "hold"}]}})",
       "invalid value: string \"\", expected a character"},
      {R"({"shortcuts": {"dictate": [{"keys": [{"char": null}], "trigger": "hold"}]}})",
       "invalid type: null, expected a character"},
      {R"({"shortcuts": {"dictate": [{"keys": [{"char": 7}], "trigger": "hold"}]}})",
       "invalid type: integer `7`, expected a character"},
      {R"({"shortcuts": {"dictate": [{"keys": ["char"], "trigger": "hold"}]}})",
       "invalid type: unit variant, expected newtype variant"},
      {R"({"shortcuts": {"dictate": [{"keys": ["Fn"], "trigger": "hold"}]}})",
       "unknown variant `Fn`, expected one of " + named_keys},
      {R"({"shortcuts": {"dictate": [{"keys": [{"hyper": null}], "trigger": "hold"}]}})",
       "unknown variant `hyper`, expected one of " + named_keys},
      {R"({"shortcuts": {"dictate": [{"keys": [{"fn": 1}], "trigger": "hold"}]}})",
       "invalid type: integer `1`, expected unit"},
      {R"({"shortcuts": {"dictate": [{"keys": [{}], "trigger": "hold"}]}})",
       "invalid value: map, expected map with a single key"},
      {R"({"shortcuts": {"dictate": [{"keys": [3], "trigger": "hold"}]}})",
       "invalid type: integer `3`, expected string or map"},
      {R"({"spacing": "Keep"})", "unknown variant `Keep`, expected one of `add`, `remove`, `keep`"},
      {R"({"appearance": {}})", "invalid value: map, expected map with a single key"},
      {R"({"appearance": 2})", "invalid type: integer `2`, expected string or map"},
      {R"({"version": 7.0})", "invalid type: floating point `7.0`, expected u32"},
      {R"({"version": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"version": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"mic_warm_secs": -1})", "invalid value: integer `-1`, expected u64"},
      {R"({"mic_warm_secs": 1.5})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"short_utterance_units": -1})", "invalid value: integer `-1`, expected usize"},
      {R"({"deadlines": [1, 2, 3, 4, 5, 6]})", "invalid length 6, expected fewer elements in array"},
      {R"({"app_styles": [["notes-app"]]})", "invalid length 1, expected struct AppStyle with 3 elements"},
      {R"({"app_styles": [{"app_id": "a"}]})", "missing field `category`"},
      {R"({"vocabulary": [{}]})", "missing field `term`"},
      {R"({"vocabulary": {}})", "invalid type: map, expected a sequence"},
      {R"({"interaction_sounds": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"microphone": 3})", "invalid type: integer `3`, expected a string"},
      {R"({"speech": {"preview": {"service": "elsewhere", "model": "m"}}})",
       "unknown variant `elsewhere`, expected one of `murmel`, `murmel_file`, `orbent_relay`, `orbent_file`"},
      {R"({"speech": {"preview": {"service": "murmel"}}})", "missing field `model`"},
      {R"("settings")", "invalid type: string \"settings\", expected struct Settings"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    const auto settings = read(text);
    // A row that is wrongly accepted ends the test here, because error() may not be called on a
    // value. A wrong message only fails its own row and the loop goes on.
    ASSERT_FALSE(settings.has_value());
    EXPECT_EQ(settings.error().message, message);
  }
}

}  // namespace
}  // namespace murmel
