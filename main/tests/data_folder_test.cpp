/*
 * Checks where the program keeps its data and what it falls back to when that place cannot be
 * used. The tests go up in layers: the path worked out from the environment alone, the creation of
 * a folder private to the user, the fallback under a shared temporary folder, and the start-up
 * step that joins these and reports the result in log lines and notices. All file work happens in
 * a temporary folder made for the test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "main/data_folder.h"
#include "main/tests/temp_folder.h"

namespace murmel_main {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Uses lstat, so a symlink is judged by its own mode and not its target's. The mask keeps the
// setuid, setgid and sticky bits as well, so an expected 0700 also rules those out.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// The effective user id keeps the names of different users apart in one shared temporary folder.
std::string stable_fallback_name() { return std::string("ai.murmel.app-") + std::to_string(::geteuid()); }

TEST(DataFolder, Location) {
  struct Case {
    Environment env;
    std::string expected;  // empty: "no home directory"
  };
  // The first field is the home folder, the second the data folder, which wins when it is
  // absolute. A relative or empty one counts as unset, and so does an empty home.
  const Case cases[] = {
      {{"/home/u", "/data", {}, {}}, "/data/ai.murmel.app"},
      {{"/home/u", "relative/data", {}, {}}, "/home/u/.local/share/ai.murmel.app"},
      {{"/home/u", "", {}, {}}, "/home/u/.local/share/ai.murmel.app"},
      {{"/home/u", {}, {}, {}}, "/home/u/.local/share/ai.murmel.app"},
      {{{}, "/data", {}, {}}, "/data/ai.murmel.app"},
      {{{}, {}, {}, {}}, ""},
      {{{}, "relative", {}, {}}, ""},
      {{"", {}, {}, {}}, ""},
  };
  for (const Case& c : cases) {
    const auto path = data_folder_path(c.env);
    if (c.expected.empty()) {
      ASSERT_FALSE(path.has_value());
      EXPECT_EQ(path.error(), "no home directory");
    } else {
      ASSERT_TRUE(path.has_value()) << c.expected;
      EXPECT_EQ(path->string(), c.expected);
    }
  }
}

TEST(DataFolder, CreatedPrivateWithParents) {
  TempFolder temp;
  // Neither a nor b exists yet; a parent made on the way has to be as private as the folder
  // itself.
  const fs::path folder = temp.path() / "a" / "b" / "ai.murmel.app";
  ASSERT_TRUE(create_private_folder(folder).has_value());
  EXPECT_EQ(mode_of(temp.path() / "a"), 0700u);
  EXPECT_EQ(mode_of(folder), 0700u);
  // Existing folders are fine.
  EXPECT_TRUE(create_private_folder(folder).has_value());
}

TEST(DataFolder, CreationErrorNamesFolderAndCause) {
  TempFolder temp;
  // A regular file stands where a parent folder is needed, so making that parent fails with "File
  // exists".
  testing::write_file(temp.path() / "file", "x");
  const fs::path folder = temp.path() / "file" / "ai.murmel.app";
  const auto created = create_private_folder(folder);
  ASSERT_FALSE(created.has_value());
  EXPECT_EQ(created.error(), folder.string() + ": File exists");
}

TEST(DataFolder, FallbackUsesOwnPrivateFolderOnly) {
  TempFolder temp;
  Environment env{{}, {}, {}, temp.path().string()};
  const fs::path stable = temp.path() / stable_fallback_name();

  const FallbackFolder made = fallback_data_folder(env);
  EXPECT_EQ(made.path, stable);
  EXPECT_FALSE(made.replaced);
  EXPECT_EQ(mode_of(stable), 0700u);
  EXPECT_EQ(fallback_data_folder(env).path, stable);  // reused

  // A folder under our name that others may enter is not used.
  ASSERT_EQ(::chmod(stable.c_str(), 0755), 0);
  const FallbackFolder wide = fallback_data_folder(env);
  EXPECT_TRUE(wide.replaced);
  EXPECT_NE(wide.path, stable);
  EXPECT_EQ(wide.path.parent_path(), temp.path());
  EXPECT_EQ(mode_of(wide.path), 0700u);

  // Nor a symlink, even to a private folder of ours.
  fs::remove(stable);
  const fs::path target = temp.path() / "target";
  ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
  fs::create_directory_symlink(target, stable);
  const FallbackFolder linked = fallback_data_folder(env);
  EXPECT_TRUE(linked.replaced);
  EXPECT_EQ(mode_of(linked.path), 0700u);
  EXPECT_FALSE(fs::is_symlink(linked.path));

  // Nor a file.
  fs::remove(stable);
  testing::write_file(stable, "");
  EXPECT_TRUE(fallback_data_folder(env).replaced);
}

TEST(DataFolder, StepLogsFolderAndNoticesFallback) {
  TempFolder temp;
  std::vector<std::string> lines;
  const LogLine log = [&](std::string_view line) { lines.emplace_back(line); };

  std::vector<std::string> notices;
  const fs::path home = temp.path() / "home";
  const fs::path folder = prepare_data_folder({home.string(), {}, {}, {}}, log, notices);
  EXPECT_EQ(folder, home / ".local/share/ai.murmel.app");
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(lines, std::vector<std::string>{"startup: data folder " + folder.string()});

  lines.clear();
  const fs::path fallback = prepare_data_folder({{}, {}, {}, temp.path().string()}, log, notices);
  EXPECT_EQ(fallback, temp.path() / stable_fallback_name());
  const std::string notice = "data folder unavailable (no home directory); using " + fallback.string() + " for now";
  EXPECT_EQ(notices, std::vector<std::string>{notice});
  // Order counts here: the reason for the fallback is logged before the folder it led to.
  EXPECT_EQ(lines, (std::vector<std::string>{"startup: " + notice, "startup: data folder " + fallback.string()}));

  // A folder that cannot be created gives its path and the system's reason.
  lines.clear();
  notices.clear();
  testing::write_file(temp.path() / "blocked", "");
  // The path returned is not needed: the notice has to name the same fallback as before, since the
  // private folder made in the previous step is used again.
  prepare_data_folder({{}, (temp.path() / "blocked").string(), {}, temp.path().string()}, log, notices);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "data folder unavailable (" + (temp.path() / "blocked/ai.murmel.app").string() +
                            ": File exists); using " + fallback.string() + " for now");
}

TEST(DataFolder, NoticeSaysWhenTheUsualFallbackIsNotOurs) {
  TempFolder temp;
  const fs::path stable = temp.path() / stable_fallback_name();
  ASSERT_EQ(::mkdir(stable.c_str(), 0700), 0);
  // A separate chmod, because the umask takes bits away from the mode given to mkdir.
  ASSERT_EQ(::chmod(stable.c_str(), 0777), 0);
  std::vector<std::string> notices;
  const fs::path folder = prepare_data_folder({{}, {}, {}, temp.path().string()}, [](std::string_view) {}, notices);
  // The folder belongs to this user, yet it is open to everyone, which is enough to refuse it.
  EXPECT_NE(folder, stable);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "data folder unavailable (no home directory); using " + folder.string() +
                            " for now (the shared temporary folder held no private folder of ours under the usual name)");
}

}  // namespace
}  // namespace murmel_main
