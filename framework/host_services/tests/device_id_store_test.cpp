#include <gtest/gtest.h>
#include <fcntl.h>
#include <cstdint>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/host_services/device_id_store.h"
#include "framework/host_services/uuid_v7.h"
#include "framework/testing/scratch_dir.h"

extern char** environ;

namespace vesk_host_services {
namespace {

namespace fs = std::filesystem;
using vesk_testing::ScratchDir;

constexpr const char* kApp = "ai.murmel.test";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

AppDataEnvironment anchored(const fs::path& anchor) { return AppDataEnvironment{anchor.string(), std::nullopt, std::nullopt}; }

fs::path app_dir(const ScratchDir& scratch) { return fs::canonical(scratch.path()) / "vesk" / kApp; }

std::string valid_id_text() { return device_id_text(new_uuid_v7()); }

TEST(DeviceIdStore, AFreshFolderGetsOneTypedIdWithoutLineFeed) {
  ScratchDir scratch;
  auto identity = establish_device_identity(kApp, anchored(scratch.path()));
  ASSERT_TRUE(identity) << identity.error();
  const std::string stored = read_file(app_dir(scratch) / "device_id");
  EXPECT_EQ(stored.size(), 30u);
  EXPECT_EQ(stored.substr(0, 4), "dev_");
  EXPECT_EQ(stored.find('\n'), std::string::npos);
  EXPECT_EQ(stored, device_id_text(identity->device_id));
  EXPECT_EQ(identity->legacy_device_id, std::nullopt);
  EXPECT_EQ(identity->platform_id, "desktop");
  EXPECT_EQ(identity->storage, "app data");
  EXPECT_TRUE(fs::exists(app_dir(scratch) / "device_id.lock"));
  EXPECT_FALSE(fs::exists(app_dir(scratch) / "device_id.replacement"));

  // Established again: the same id, nothing rewritten, no temporary file left.
  auto again = establish_device_identity(kApp, anchored(scratch.path()));
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *identity);
  for (const auto& entry : fs::directory_iterator(app_dir(scratch))) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

TEST(DeviceIdStore, ALegacyIdIsKeptAndTheNewIdLivesBesideIt) {
  ScratchDir scratch;
  fs::create_directories(app_dir(scratch));
  write_file(app_dir(scratch) / "device_id", "  8d3c1f0e-legacy-id\n");
  auto identity = establish_device_identity(kApp, anchored(scratch.path()));
  ASSERT_TRUE(identity) << identity.error();
  EXPECT_EQ(identity->legacy_device_id, "8d3c1f0e-legacy-id");
  EXPECT_EQ(read_file(app_dir(scratch) / "device_id"), "  8d3c1f0e-legacy-id\n");
  EXPECT_EQ(read_file(app_dir(scratch) / "device_id.replacement"), device_id_text(identity->device_id));

  auto again = establish_device_identity(kApp, anchored(scratch.path()));
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *identity);
}

TEST(DeviceIdStore, WhatTheFilesHoldDecidesTheIdentity) {
  const std::string primary = valid_id_text();
  const std::string other = valid_id_text();
  struct Case {
    std::string label;
    std::optional<std::string> primary_file;
    std::optional<std::string> replacement_file;
    std::string expected;  // "id <text>", "legacy <text> id <text>", "none", "none taken", "error <text>"
  };
  const std::vector<Case> cases = {
      {"nothing", std::nullopt, std::nullopt, "none"},
      {"a valid id with a final line feed", primary + "\n", std::nullopt, "id " + primary},
      {"white space around a valid id", "\t " + primary + " \r\n", std::nullopt, "id " + primary},
      {"an old id", "old-format", std::nullopt, "none taken"},
      {"an empty primary", "", std::nullopt, "none taken"},
      {"bytes that are not UTF-8", "dev_\xff", std::nullopt, "none taken"},
      {"a UUID is no id here", "0190f5b2-7d3e-7a4c-9b1d-2c3e4f5a6b7c", std::nullopt, "none taken"},
      {"an upper-case id", "DEV_" + primary.substr(4), std::nullopt, "none taken"},
      {"a replacement wins", "old-format", other, "legacy old-format id " + other},
      {"garbage replacement, valid primary", primary, "garbage", "id " + primary},
      {"both invalid", "old", "garbage", "error the replacement device identity is not an id; it is kept"},
      {"a replacement without primary", std::nullopt, other, "id " + other},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    if (c.primary_file) write_file(scratch.path() / "device_id", *c.primary_file);
    if (c.replacement_file) write_file(scratch.path() / "device_id.replacement", *c.replacement_file);
    auto read = read_device_identity(scratch.path());
    std::string got;
    if (!read) {
      got = "error " + read.error();
    } else if (auto* found = std::get_if<StoredIdentity>(&*read)) {
      if (found->legacy_device_id) got = "legacy " + *found->legacy_device_id + " ";
      got += "id " + device_id_text(found->device_id);
    } else {
      got = std::get<NoStoredIdentity>(*read).primary_is_not_an_id ? "none taken" : "none";
    }
    EXPECT_EQ(got, c.expected) << c.label;
    // Reading never touches the files.
    if (c.replacement_file) {
      EXPECT_EQ(read_file(scratch.path() / "device_id.replacement"), *c.replacement_file) << c.label;
    }
  }
}

TEST(DeviceIdStore, AnExistingFileWinsOverANewWrite) {
  ScratchDir scratch;
  const std::string first = valid_id_text();
  ASSERT_TRUE(write_device_id_file(scratch.path(), DeviceIdFile::primary, first));
  ASSERT_TRUE(write_device_id_file(scratch.path(), DeviceIdFile::primary, valid_id_text()));
  EXPECT_EQ(read_file(scratch.path() / "device_id"), first);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(scratch.path())) ++entries;
  EXPECT_EQ(entries, 1u);  // no temporary file stays behind

  auto failed = write_device_id_file(scratch.path() / "missing", DeviceIdFile::primary, first);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(),
            "cannot create " + (scratch.path() / "missing" / "device_id").string() + ": No such file or directory");
}

TEST(DeviceIdStore, TheAppDataLocationAndItsErrors) {
  ScratchDir scratch;
  const fs::path outside = scratch.path() / "outside";
  fs::create_directories(outside);
  const fs::path anchor = scratch.path() / "anchor";
  fs::create_directories(anchor);
  fs::create_symlink(outside, anchor / "vesk");
  write_file(scratch.path() / "a-file", "x");

  struct Case {
    std::string label;
    std::string application_id;
    AppDataEnvironment env;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"dot-dot", "..", anchored(scratch.path()), "storage: invalid storage id `..`"},
      {"a slash", "a/b", anchored(scratch.path()), "storage: invalid storage id `a/b`"},
      {"a backslash", "a\\b", anchored(scratch.path()), "storage: invalid storage id `a\\b`"},
      {"empty", "", anchored(scratch.path()), "storage: invalid storage id ``"},
      {"a relative anchor", kApp, AppDataEnvironment{"relative/dir", std::nullopt, "/tmp"},
       "storage: IO: app-data anchor is not a directory"},
      {"an anchor that is a file", kApp, anchored(scratch.path() / "a-file"),
       "storage: IO: app-data anchor is not a directory"},
      {"a missing anchor", kApp, anchored(scratch.path() / "missing"), "storage: IO: No such file or directory"},
      {"no home", kApp, AppDataEnvironment{std::nullopt, std::nullopt, std::nullopt},
       "storage: HOME is not set; configure the host app-data location"},
      {"a relative data home and no home", kApp, AppDataEnvironment{std::nullopt, "relative", std::nullopt},
       "storage: HOME is not set; configure the host app-data location"},
      {"a symlink out of the anchor", kApp, anchored(anchor),
       "storage: IO: app-data path must remain inside its absolute host anchor"},
  };
  for (const Case& c : cases) {
    auto identity = establish_device_identity(c.application_id, c.env);
    ASSERT_FALSE(identity) << c.label;
    EXPECT_EQ(identity.error(), c.expected) << c.label;
  }
  EXPECT_TRUE(fs::is_empty(outside));  // nothing was written through the link
}

TEST(DeviceIdStore, WithoutAnAnchorTheDataHomeIsUsed) {
  ScratchDir scratch;
  const fs::path home = scratch.path() / "home";
  fs::create_directories(home);
  auto under_home = locate_app_data_dir(kApp, AppDataEnvironment{std::nullopt, std::nullopt, home.string()});
  ASSERT_TRUE(under_home) << to_string(under_home.error());
  EXPECT_EQ(*under_home, fs::canonical(home) / ".local/share/vesk" / kApp);

  const fs::path data = scratch.path() / "xdg" / "data";
  auto under_xdg = locate_app_data_dir(kApp, AppDataEnvironment{std::nullopt, data.string(), home.string()});
  ASSERT_TRUE(under_xdg) << to_string(under_xdg.error());
  EXPECT_EQ(*under_xdg, fs::canonical(data) / "vesk" / kApp);
}

TEST(DeviceIdStore, EightProcessesRacingEndWithOneId) {
  ScratchDir scratch;
  int start[2];
  ASSERT_EQ(::pipe2(start, O_CLOEXEC), 0);
  ::setenv("VESK_APP_FILES_DIR", scratch.path().c_str(), 1);
  std::vector<pid_t> racers;
  for (int i = 0; i < 8; ++i) {
    const std::string out = (scratch.path() / ("racer-" + std::to_string(i))).string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, start[0], 3);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char program[] = DEVICE_ID_RACER;
    char fd[] = "3";
    char* argv[] = {program, fd, nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, program, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    racers.push_back(pid);
  }
  ::unsetenv("VESK_APP_FILES_DIR");
  ::close(start[0]);
  ::close(start[1]);  // every racer sees the end of its start pipe now, and they all go

  for (pid_t pid : racers) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::set<std::string> ids;
  for (int i = 0; i < 8; ++i) ids.insert(read_file(scratch.path() / ("racer-" + std::to_string(i))));
  ASSERT_EQ(ids.size(), 1u);
  const fs::path dir = fs::canonical(scratch.path()) / "vesk" / "ai.murmel.race";
  EXPECT_EQ(*ids.begin(), read_file(dir / "device_id") + "\n");
}

TEST(UuidV7, LayoutAndOrderWithinOneProcess) {
  // Ahead of the clock, so that ids made earlier in this process do not hold the sequence.
  std::uint64_t now_ms = 0;
  for (int i = 0; i < 6; ++i) now_ms = (now_ms << 8) | new_uuid_v7().bytes[i];
  const std::uint64_t ms = now_ms + 10'000'000;
  std::vector<vesk_identity::Id128> ids;
  for (int i = 0; i < 5000; ++i) ids.push_back(new_uuid_v7_at(ms));  // more than the counter holds
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const auto& b = ids[i].bytes;
    EXPECT_EQ(b[6] >> 4, 7);            // version 7
    EXPECT_EQ(b[8] >> 6, 2);            // the RFC variant
    if (i > 0) {
      EXPECT_LT(ids[i - 1], ids[i]);
    }
  }
  std::uint64_t first_ms = 0;
  for (int i = 0; i < 6; ++i) first_ms = (first_ms << 8) | ids.front().bytes[i];
  EXPECT_EQ(first_ms, ms);
  // A clock that goes back never makes an id go back.
  EXPECT_LT(ids.back(), new_uuid_v7_at(ms - 1000));
  EXPECT_LT(ids.back(), new_uuid_v7());
}

}  // namespace
}  // namespace vesk_host_services
