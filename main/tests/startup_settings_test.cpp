/*
 * Runs the settings start-up step on a scratch folder and checks what it returns together with the
 * lines it logs and the notices it leaves. With no file it reports a first run and takes defaults
 * for the given locale; a readable file is loaded; anything else found at settings.json is renamed
 * to settings.json.unreadable and en-US defaults are used. If that rename fails, the file stays
 * where it is and a flag in the result, handed to the service, makes the first save keep a copy.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/service/settings_save.h"
#include "app/service/tests/service_harness.h"
#include "core/settings/languages.h"
#include "core/settings/settings_file.h"
#include "main/startup_settings.h"
#include "main/tests/temp_folder.h"

namespace murmel_main {
namespace {

namespace fs = std::filesystem;
using murmel::Settings;
using testing::TempFolder;

struct StepRun {
  StartupSettings result;
  std::vector<std::string> lines;
  std::vector<std::string> notices;
};

StepRun run_step(const fs::path& folder, std::optional<std::string> lang) {
  StepRun r;
  // The step fills both lists while it runs: log lines through the callback, notices through the
  // last argument. emplace_back copies each line, because a string_view does not own its text.
  r.result = load_startup_settings(folder, lang, [&](std::string_view line) { r.lines.emplace_back(line); }, r.notices);
  return r;
}

TEST(StartupSettings, FirstRunUsesLangUnchanged) {
  struct Case {
    std::optional<std::string> lang;
    std::string locale;
  };
  // An unset value and one holding the byte 0xFF, which never occurs in UTF-8, both end at en-US;
  // the zh_TW before the bad byte is not used. The other values go to for_locale as they are,
  // encoding suffix included.
  const Case cases[] = {
      {"zh_HK.UTF-8", "zh_HK.UTF-8"},
      {"fr_CA", "fr_CA"},
      {std::nullopt, "en-US"},
      {std::string("zh_TW\xff"), "en-US"},  // not valid text
  };
  for (const Case& c : cases) {
    TempFolder temp;
    const StepRun r = run_step(temp.path(), c.lang);
    EXPECT_TRUE(r.result.first_run);
    EXPECT_EQ(r.result.settings, Settings::for_locale(c.locale)) << c.locale;
    EXPECT_TRUE(r.notices.empty());
    EXPECT_EQ(r.lines, std::vector<std::string>{"startup: settings loaded (first run: true)"});
    EXPECT_FALSE(fs::exists(temp.path() / "settings.json"));  // nothing is written at start-up
  }
}

TEST(StartupSettings, ReadableFileIsLoaded) {
  TempFolder temp;
  testing::write_file(temp.path() / "settings.json", R"({"version": 7, "languages": ["fr-CA"], "spacing": "keep"})");
  // The locale disagrees with the file on purpose: fr-CA from the file must win over zh_HK.
  const StepRun r = run_step(temp.path(), "zh_HK.UTF-8");
  EXPECT_FALSE(r.result.first_run);
  EXPECT_EQ(r.result.settings.languages, std::vector<std::string>{"fr-CA"});
  EXPECT_EQ(r.result.settings.spacing, murmel::Spacing::Keep);
  EXPECT_TRUE(r.notices.empty());
  EXPECT_EQ(r.lines, std::vector<std::string>{"startup: settings loaded (first run: false)"});
}

TEST(StartupSettings, UnreadableFileIsSetAsideAndEnglishDefaultsUsed) {
  const std::vector<std::string> contents = {
      "{\"version\": 7,,}",   // not JSON
      "{\"version\": 8}",     // from a newer build
      "{\"spacing\": \"Keep\"}",  // a bad value
  };
  for (const std::string& content : contents) {
    SCOPED_TRACE(content);
    TempFolder temp;
    const fs::path path = temp.path() / "settings.json";
    testing::write_file(path, content);
    // Loaded directly first, while the file is still in place, to get the error whose text the
    // expected notice below contains.
    const auto error = murmel::load_settings(path);
    ASSERT_FALSE(error.has_value());
    // The set-aside name is already taken by a file, which the step must replace: afterwards it
    // holds the new content.
    testing::write_file(temp.path() / "settings.json.unreadable", "an older one");

    const StepRun r = run_step(temp.path(), "zh_HK.UTF-8");
    // An unreadable file does not count as a first run, so the zh_HK locale is ignored and the
    // defaults are the en-US ones.
    EXPECT_FALSE(r.result.first_run);
    EXPECT_EQ(r.result.settings, Settings::for_locale("en-US"));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(testing::read_file(temp.path() / "settings.json.unreadable"), content);
    EXPECT_FALSE(r.result.unreadable_in_place);
    const std::string message =
        "settings could not be read (" + murmel::to_string(error.error()) + "); defaults are in use";
    EXPECT_EQ(r.notices, std::vector<std::string>{message});
    EXPECT_EQ(r.lines, (std::vector<std::string>{"startup: " + message, "startup: settings loaded (first run: false)"}));
  }
}

// A start-up that could not set the unreadable file aside leaves it for the service, whose first
// save keeps a copy beside it before writing the new settings.
TEST(StartupSettings, AFileThatCannotBeSetAsideIsKeptByTheFirstSave) {
  murmel_app::testing::ServiceFixture service;
  const fs::path folder = service.data.path();
  const std::string unreadable = "{\"version\": 7,,} and the user's vocabulary";
  testing::write_file(folder / "settings.json", unreadable);
  fs::create_directories(folder / "settings.json.unreadable" / "inside");  // the rename cannot replace it
  const StepRun r = run_step(folder, std::nullopt);
  ASSERT_TRUE(r.result.unreadable_in_place);
  EXPECT_EQ(testing::read_file(folder / "settings.json"), unreadable);

  murmel_app::DictationService& running = service.open(r.result.settings, r.result.unreadable_in_place);
  murmel::Settings next = running.settings;
  // Flipping one value makes the saved settings differ from the defaults the service was opened
  // with, so the reload below matches only what this save wrote.
  next.show_in_dock = !next.show_in_dock;
  murmel_app::save_settings(running, next);
  // The directory still holds the plain .unreadable name, so the copy gets the numbered name .1.
  EXPECT_EQ(testing::read_file(folder / "settings.json.unreadable.1"), unreadable);
  EXPECT_EQ(murmel::load_settings(folder / "settings.json"), next);
  EXPECT_TRUE(service.notices().empty());
}

TEST(StartupSettings, FifoInPlaceOfFileIsSetAsideWithoutWaiting) {
  TempFolder temp;
  // No one opens this FIFO for writing, so an ordinary blocking open for reading would hang the
  // test.
  ASSERT_EQ(::mkfifo((temp.path() / "settings.json").c_str(), 0600), 0);
  const StepRun r = run_step(temp.path(), std::nullopt);
  EXPECT_EQ(r.result.settings, Settings::for_locale("en-US"));
  EXPECT_EQ(r.notices,
            std::vector<std::string>{"settings could not be read (settings file I/O: not a regular file); defaults are in use"});
  EXPECT_FALSE(fs::exists(temp.path() / "settings.json"));
  struct stat info {};
  // lstat examines the entry without opening it, which shows that the FIFO itself was moved.
  ASSERT_EQ(::lstat((temp.path() / "settings.json.unreadable").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  // The next start finds no file: a first run, not the same failure again.
  EXPECT_TRUE(run_step(temp.path(), std::nullopt).result.first_run);
}

TEST(StartupSettings, DirectoryInPlaceOfFileIsAnIoFailure) {
  TempFolder temp;
  fs::create_directory(temp.path() / "settings.json");
  const StepRun r = run_step(temp.path(), std::nullopt);
  EXPECT_FALSE(r.result.first_run);
  // Stops the test here if the count is wrong, since the next check indexes the first notice.
  ASSERT_EQ(r.notices.size(), 1u);
  EXPECT_EQ(r.notices[0], "settings could not be read (settings file I/O: Is a directory); defaults are in use");
  // A rename moves a directory as well as a file, so this case also leaves settings.json free.
  EXPECT_TRUE(fs::is_directory(temp.path() / "settings.json.unreadable"));
}

}  // namespace
}  // namespace murmel_main
