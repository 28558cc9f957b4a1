/*
 * Exercises reading, migration and saving of settings from end to end. The migration and fault
 * tests feed text to settings_from_text and compare whole records or exact messages, while the
 * disk tests use a scratch folder and go through load_settings and save_settings. Version numbers
 * in the texts choose which migration steps run, so the same body is often tried under several
 * versions. Exact messages are compared on purpose, which means that rewording an error breaks
 * tests here.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/settings/settings_file.h"
#include "core/settings/settings_json.h"
#include "framework/testing/scratch_dir.h"

namespace murmel {
namespace {

namespace fs = std::filesystem;
using Tags = std::vector<std::string>;

using TempFolder = vesk_testing::ScratchDir;

// The stream is a temporary, closed at the end of the statement, so the bytes are written out
// before the next step reads the file. Existing content is replaced.
void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reports a failed read together with its text and returns a default record, so the calling test
// continues with its other checks. It uses EXPECT because an ASSERT cannot return from a function
// that yields a value.
Settings load_ok(std::string_view text) {
  auto settings = settings_from_text(text);
  EXPECT_TRUE(settings.has_value()) << text << ": " << (settings ? "" : to_string(settings.error()));
  return settings.value_or(Settings{});
}

// Covers build_languages: which old fields feed the new list, how wrong types are treated, and
// that duplicates and unknown names vanish.
TEST(SettingsMigration, LanguagesFromOldFields) {
  struct Case {
    const char* text;
    Tags languages;
  };
  // Fields of the wrong type act as absent: "chinese_style" as an array leaves the colloquial
  // default, and "en": 3 leaves "en-GB". Within a list, 1, null and "klingon" are passed over
  // while the names around them keep their order.
  const Case cases[] = {
      // No version: a version 0 file with the three old default names.
      {"{}", {"yue-Hant-HK", "en-GB", "zh-Hant-HK"}},
      {R"({"version": 5})", {"yue-Hant-HK", "en-GB", "zh-Hant-HK"}},
      // Cantonese and Mandarin both give the Chinese variant; the duplicate goes.
      {R"({"version": 5, "chinese_style": "written"})", {"zh-Hant-HK", "en-GB"}},
      {R"({"version": 5, "chinese_style": ["written"]})", {"yue-Hant-HK", "en-GB", "zh-Hant-HK"}},
      {R"({"version": 5, "speech": {"languages": ["english"]}, "variants": {"en": "en-US"}})", {"en-US"}},
      // A locale alias is not a catalogue tag: the empty list becomes the en-US default.
      {R"({"version": 5, "speech": {"languages": ["english"]}, "variants": {"en": "en-AU"}})", {"en-US"}},
      {R"({"version": 5, "speech": {"languages": []}})", {"en-US"}},
      {R"({"version": 5, "speech": {"languages": [1, null, "mandarin", "klingon", "english"]},
           "variants": {"zh": "zh-Hans", "en": 3}})",
       {"zh-Hans", "en-GB"}},
      {R"({"version": 5, "speech": {"languages": "english"}, "variants": {"zh": "zh-Hant-TW"}})",
       {"yue-Hant-HK", "en-GB", "zh-Hant-TW"}},
      // From version 6 on the languages are kept as written.
      {R"({"version": 6, "languages": ["xx"], "variants": {"en": "en-US"}})", {"xx"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Settings s = load_ok(c.text);
    EXPECT_EQ(s.languages, c.languages);
    EXPECT_EQ(s.version, 7u);
    // With the languages levelled, the rest must equal the defaults. This shows that the old
    // fields left no trace in any other member.
    s.languages = Settings{}.languages;
    EXPECT_EQ(s, Settings::for_locale("en-US"));
  }
}

// Sends one speech and cleanup body through versions 2 to 7, so each difference in the results
// comes from the version alone.
TEST(SettingsMigration, SpeechAndCleanupOfOlderVersions) {
  const std::string speech = R"("speech": {"mode": "single", "preview": {"service": "orbent_relay", "model": "p"}})";
  const std::string cleanup = R"("cleanup": {"endpoint": "orbent", "model": "c"})";
  // Builds the document around the given version. The body is valid in the current layout, so what
  // disappears was taken by the migration and not by a read error.
  const auto with = [&](int version) {
    return load_ok("{\"version\": " + std::to_string(version) + ", " + speech + ", " + cleanup + "}");
  };
  const SpeechChoice relay = SpeechChoice::make(SpeechService::OrbentRelay, "p");

  // Up to version 2: the whole speech member and the cleanup endpoint go.
  const Settings v2 = with(2);
  EXPECT_EQ(v2.speech, SpeechSettings{});
  // Only the endpoint is dropped from the cleanup member: the model "c" survives, and `enabled`
  // takes its default.
  EXPECT_EQ(v2.cleanup, (CleanupSettings{true, CleanupEndpoint::Murmel, "c"}));
  // Version 3: the speech member goes, a valid endpoint stays.
  const Settings v3 = with(3);
  // The preview service in the text is a known one, yet it goes too, because version 3 drops the
  // speech member without looking inside.
  EXPECT_EQ(v3.speech, SpeechSettings{});
  EXPECT_EQ(v3.cleanup.endpoint, CleanupEndpoint::Orbent);
  // Version 4: "single" meant what auto means now.
  const Settings v4 = with(4);
  EXPECT_EQ(v4.speech.mode, SegmentMode::Auto);
  // Rewriting the mode must leave its neighbours alone, so the preview choice is still the one
  // from the file.
  EXPECT_EQ(v4.speech.preview, relay);
  // Version 5 and later keep single.
  for (int version : {5, 6, 7}) {
    const Settings s = with(version);
    EXPECT_EQ(s.speech.mode, SegmentMode::Single) << version;
    EXPECT_EQ(s.speech.preview, relay) << version;
    EXPECT_EQ(s.cleanup.endpoint, CleanupEndpoint::Orbent) << version;
  }
}

TEST(SettingsMigration, UnknownChoicesAndEndpointOfVersion6TakeDefaults) {
  // Three kinds of bad choice in one document: an unknown service, a number instead of an object,
  // and an object without a service.
  const Settings s = load_ok(R"({"version": 6,
      "speech": {"preview": {"service": "elsewhere", "model": "x"}, "final_text": 3,
                 "fallback": {"model": "no service"}},
      "cleanup": {"endpoint": "elsewhere"}})");
  EXPECT_EQ(s.speech, SpeechSettings{});  // a removed fallback is the default choice, not none
  EXPECT_EQ(s.cleanup.endpoint, CleanupEndpoint::Murmel);
  // An explicit null passes the same check untouched and means no fallback, unlike the erased one
  // above.
  EXPECT_FALSE(load_ok(R"({"version": 6, "speech": {"fallback": null}})").speech.fallback.has_value());

  // The same unknown service at version 7 is an error, since the repair step stops at version 6.
  // The message lists the accepted names in table order.
  const auto v7 = settings_from_text(R"({"version": 7, "speech": {"preview": {"service": "elsewhere", "model": "x"}}})");
  ASSERT_FALSE(v7.has_value());
  EXPECT_EQ(to_string(v7.error()),
            "settings file is not valid: unknown variant `elsewhere`, expected one of `murmel`, `murmel_file`, "
            "`orbent_relay`, `orbent_file`");
  const auto endpoint = settings_from_text(R"({"version": 7, "cleanup": {"endpoint": "elsewhere"}})");
  ASSERT_FALSE(endpoint.has_value());
  EXPECT_EQ(to_string(endpoint.error()),
            "settings file is not valid: unknown variant `elsewhere`, expected one of `murmel`, `orbent`");
}

// Compares the full text for each kind of refusal: a version too new, an unknown name, broken JSON
// and a root of the wrong type.
TEST(SettingsLoad, Faults) {
  // The column counts from 1: in {"version": 7} x the object takes 14 characters and a space
  // follows, so the stray x is at column 16.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"version": 8})", "settings file version 8 is newer than this build supports (7)"},
      // Versions beyond 32 bits are shown as written, never cut to a smaller number.
      {R"({"version": 4294967296})", "settings file version 4294967296 is newer than this build supports (7)"},
      {R"({"version": 18446744073709551615})",
       "settings file version 18446744073709551615 is newer than this build supports (7)"},
      {R"({"version": 7, "spacing": "Keep"})",
       "settings file is not valid: unknown variant `Keep`, expected one of `add`, `remove`, `keep`"},
      {R"({"version": 7} x)", "settings file is not valid: trailing characters at line 1 column 16"},
      {"", "settings file is not valid: EOF while parsing a value at line 1 column 1"},
      {"3", "settings file is not valid: invalid type: integer `3`, expected struct Settings"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    const auto settings = settings_from_text(text);
    ASSERT_FALSE(settings.has_value());
    EXPECT_EQ(to_string(settings.error()), message);
  }
  // Compares the error value as well as its text.
  EXPECT_EQ(settings_from_text(R"({"version": 9})").error(), SettingsError::too_new(9));
}

TEST(SettingsLoad, CorrectionsAfterReading) {
  // Five targets are cut to the first three without an error, and the unknown key "future_option"
  // is skipped.
  const Settings s = load_ok(R"({"version": 6, "translate_targets": ["a", "b", "c", "d", "e"], "future_option": 1})");
  EXPECT_EQ(s.translate_targets, (Tags{"a", "b", "c"}));
  EXPECT_EQ(s.version, 7u);
  // Trailing white space of the four kinds is allowed.
  EXPECT_TRUE(settings_from_text("{\"version\": 7} \t\r\n").has_value());
}

// Follows one path through four states: missing, an old file, a file too new, and a directory.
TEST(SettingsLoad, FromDisk) {
  TempFolder temp;
  const fs::path path = temp.path() / "settings.json";
  // A missing file is the en-US defaults, not an error.
  EXPECT_EQ(load_settings(path), Settings::for_locale("en-US"));
  // A version 4 file is used because its mode visibly changes on loading, which makes an unwanted
  // write-back detectable below.
  write_file(path, R"({"version": 4, "speech": {"mode": "single"}})");
  const auto loaded = load_settings(path);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->speech.mode, SegmentMode::Auto);
  // Loading never writes the migrated record back.
  EXPECT_EQ(read_file(path), R"({"version": 4, "speech": {"mode": "single"}})");

  // 4294967303 is 2^32 + 7, so a version cut to 32 bits would read as 7 and be accepted.
  write_file(path, R"({"version": 4294967303})");
  EXPECT_EQ(to_string(load_settings(path).error()),
            "settings file version 4294967303 is newer than this build supports (7)");

  fs::remove(path);
  // A directory can be opened for reading, so the refusal comes from the file type check after the
  // open, not from the open itself.
  fs::create_directory(path);
  EXPECT_EQ(to_string(load_settings(path).error()), "settings file I/O: Is a directory");
}

// Entries that never end or never answer are refused at once, never read: the set-aside at start-up
// then deals with them. A link to a regular file is still followed.
TEST(SettingsLoad, OnlyARegularFileOfSaneSizeIsRead) {
  TempFolder temp;
  const fs::path path = temp.path() / "settings.json";
  struct Case {
    const char* what;
    // A plain function pointer is enough, as the lambdas capture nothing. An ASSERT inside one
    // leaves just that lambda, not the test.
    void (*make)(const fs::path&);
    const char* message;
  };
  // The last case is refused by its reported size: 17 MiB is above the 16 MiB limit, so no content
  // is read. Growing the file with resize_file avoids writing that much data.
  const Case cases[] = {
      {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "settings file I/O: not a regular file"},
      {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       "settings file I/O: not a regular file"},
      {"sparse 17 MiB", [](const fs::path& p) { write_file(p, "{}"); fs::resize_file(p, 17u << 20); },
       "settings file I/O: larger than 16 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the entry of the previous case, because mkfifo and create_symlink fail on an existing
    // path. For a link, this removes the link and not its target.
    fs::remove(path);
    c.make(path);
    // The FIFO has no writer, so this call would hang if the file were opened in blocking mode.
    const auto loaded = load_settings(path);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(to_string(loaded.error()), c.message);
  }

  fs::remove(path);
  write_file(temp.path() / "real.json", R"({"version": 7, "spacing": "keep"})");
  // The type check runs on the opened descriptor and so sees the target of the link, a regular
  // file.
  fs::create_symlink(temp.path() / "real.json", path);
  const auto linked = load_settings(path);
  ASSERT_TRUE(linked.has_value());
  EXPECT_EQ(linked->spacing, Spacing::Keep);
}

unsigned mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  // Keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the file type,
  // so the result can be compared with 0600 directly.
  return info.st_mode & 07777;
}

TEST(SettingsSave, WritesPrivateFileAndLeavesNoTemporary) {
  TempFolder temp;
  const fs::path path = temp.path() / "settings.json";
  // A Canadian French record differs from the en-US defaults, so reading it back equal proves that
  // the values came from the file.
  Settings s = Settings::for_locale("fr_CA");
  VocabEntry entry;
  // A non-ASCII term checks that the text survives writing and reading.
  entry.term = "Québec";
  s.vocabulary.push_back(entry);
  ASSERT_TRUE(save_settings(path, s).has_value());
  EXPECT_EQ(read_file(path), settings_to_json(s));
  EXPECT_FALSE(fs::exists(temp.path() / "settings.json.tmp"));
  EXPECT_EQ(mode_of(path), 0600u);
  EXPECT_EQ(load_settings(path), s);

  // A stale temporary file with a wide mode does not pass its mode on.
  const fs::path stale = temp.path() / "settings.json.tmp";
  // Stands for an interrupted save. The chmod below is needed because the mode at creation depends
  // on the umask.
  write_file(stale, "partial");
  ::chmod(stale.c_str(), 0666);
  // Changes the record, so the load below tells the second save from the first.
  s.spacing = Spacing::Keep;
  ASSERT_TRUE(save_settings(path, s).has_value());
  EXPECT_EQ(mode_of(path), 0600u);
  EXPECT_EQ(load_settings(path), s);
  EXPECT_FALSE(fs::exists(stale));
}

// A save that fails must report an I/O error and leave the existing file byte for byte as it was.
TEST(SettingsSave, FailedRenameLeavesOldFile) {
  TempFolder temp;
  const fs::path path = temp.path() / "settings.json";
  // The old version, the unknown key and the final line break are things a save would not
  // reproduce, so any rewrite of the file would show.
  const std::string old_text = "{\"version\": 3, \"hand\": \"edited\"}\n";
  write_file(path, old_text);
  // A directory under the temporary name blocks the save before settings.json can be replaced.
  fs::create_directory(temp.path() / "settings.json.tmp");
  const auto saved = save_settings(path, Settings{});
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().kind, SettingsError::Kind::Io);
  EXPECT_EQ(to_string(saved.error()), "settings file I/O: Is a directory");
  EXPECT_EQ(read_file(path), old_text);

  // A folder that does not exist.
  const auto missing = save_settings(temp.path() / "gone" / "settings.json", Settings{});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(to_string(missing.error()), "settings file I/O: No such file or directory");
}

}  // namespace
}  // namespace murmel
