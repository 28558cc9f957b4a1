/*
 * Saves and loads the updater's two on-disk records, state.json and pending.json, in scratch
 * folders and compares both the file text and the values read back. One fixed sample serves as the
 * value to save and as the value expected on loading, so it has to agree with the literal JSON
 * beside it. The state record is forgiving: what cannot be read becomes a default `Saved`, and a
 * save that cannot be encoded leaves the old file alone. The pending record reads as nothing when
 * broken, but its writer returns an error that the tests compare word for word.
 */
#include "framework/update/update_state_files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "framework/json/parse.h"
#include "framework/testing/file_bytes.h"
#include "framework/testing/scratch_dir.h"

namespace vesk_update {
namespace {

namespace fs = std::filesystem;
using vesk_testing::read_file;
using vesk_testing::write_file;

// Mixes filled and empty optional fields, so the saved text has to show real values as well as
// nulls. The initializers are positional: 12 lands in `version_code` and 3 in `priority`, so
// reordering the struct's fields would change what this builds.
Saved staged_sample() {
  Saved saved;
  saved.skipped = {"1.1.0"};
  saved.staged = Staged{"1.2.0",
                        UpdateInfo{std::nullopt, 12, std::nullopt, 3, true, false, "Fixes", std::nullopt},
                        ArtifactKind::bundle, "/data/updates/staged/1.2.0"};
  saved.install = InstallPolicy::Idle;
  return saved;
}

// Compared byte for byte, so key order, two-space indents, explicit nulls and the lack of a final
// newline are all part of the expected layout.
constexpr std::string_view kStagedSampleText = R"({
  "skipped": [
    "1.1.0"
  ],
  "staged": {
    "version": "1.2.0",
    "info": {
      "store_version": null,
      "version_code": 12,
      "staleness_days": null,
      "priority": 3,
      "flexible": true,
      "immediate": false,
      "notes": "Fixes",
      "download_bytes": null
    },
    "kind": "bundle",
    "path": "/data/updates/staged/1.2.0"
  },
  "install": "Idle"
})";

UpdateConfig config_for(const fs::path& updates_dir) {
  UpdateConfig config;
  config.updates_dir = updates_dir;
  return config;
}

TEST(UpdateStateFilesTest, SavedStateIsWrittenInThePrettyLayoutAndReadsBack) {
  vesk_testing::ScratchDir scratch("update-state");
  // U does not exist yet: it is created with its ancestors.
  const fs::path updates = scratch.path() / "a" / "b" / "updates";
  save_update_state(config_for(updates), staged_sample());
  EXPECT_EQ(read_file(updates / "state.json"), kStagedSampleText);
  EXPECT_EQ(load_update_state(updates), staged_sample());
}

// A bad record is dropped whole, not field by field: the "unknown policy" row carries a readable
// skipped version, 1.0.0, yet the result must equal an empty `Saved`.
TEST(UpdateStateFilesTest, LoadingTable) {
  // A state.json with a staged msi release whose info has `priority` and `extra` fields.
  const auto staged_with = [](std::string_view priority, std::string_view extra) {
    // Doubled braces are literal braces to fmt. `extra` follows the `notes` value directly, so a
    // non-empty one has to bring its own leading comma.
    return fmt::format(R"({{"skipped": [], "staged": {{"version": "2.0.0", "kind": "msi", "path": "/p",
        "info": {{"priority": {}, "flexible": false, "immediate": true, "notes": "n"{}}}}}}})",
                       priority, extra);
  };
  struct Case {
    std::string name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"skipped only", R"({"skipped": []})"},
      {"no skipped", "{}"},
      {"unknown policy", R"({"skipped": ["1.0.0"], "install": "Later"})"},
      {"text after the record", R"({"skipped": ["1.0.0"]}x)"},
      {"priority 256", staged_with("256", "")},
      {"priority -1", staged_with("-1", "")},
      {"version_code above i64", staged_with("1", R"(, "version_code": 9223372036854775808)")},
      {"not JSON", "skipped"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // A new folder for each row keeps one row's state.json from being read by the next.
    vesk_testing::ScratchDir scratch("update-state");
    write_file(scratch.path() / "state.json", row.text);
    EXPECT_EQ(load_update_state(scratch.path()), Saved{});
  }

  vesk_testing::ScratchDir scratch("update-state");
  EXPECT_EQ(load_update_state(scratch.path() / "missing"), Saved{});
  // The same record with a valid priority loads: the rows above fail on their one change.
  write_file(scratch.path() / "state.json", staged_with("255", R"(, "version_code": -9223372036854775808)"));
  // Both numbers sit on their limits: 255 is the largest priority accepted, as 256 is refused
  // above, and the version code is the smallest signed 64-bit value. `value()` throws if the
  // record was dropped, which also fails the test.
  EXPECT_EQ(load_update_state(scratch.path()).staged.value().info.priority, 255);

  // Three tolerances in one text: space around the record, an unknown key, and a policy spelled as
  // an object whose single key holds null.
  write_file(scratch.path() / "state.json", R"(  {"install": {"Now": null}, "skipped": ["0.9"], "other": 1}  )");
  const Saved now = load_update_state(scratch.path());
  EXPECT_EQ(now.install, InstallPolicy::Now);
  EXPECT_EQ(now.skipped, std::vector<std::string>{"0.9"});
  EXPECT_FALSE(now.staged.has_value());

  // This is the number refused above as a `version_code`, 2^63. Here it must load, because
  // `download_bytes` is unsigned and has room for it.
  write_file(scratch.path() / "state.json", staged_with("1", R"(, "download_bytes": 9223372036854775808)"));
  const Saved big = load_update_state(scratch.path());
  ASSERT_TRUE(big.staged.has_value());
  EXPECT_EQ(big.staged->info.download_bytes, 9223372036854775808u);
  EXPECT_EQ(big.staged->kind, ArtifactKind::msi);

  // Without download_bytes it reads as nothing and is written back as the key with null.
  write_file(scratch.path() / "state.json", staged_with("1", ""));
  const Saved without = load_update_state(scratch.path());
  ASSERT_TRUE(without.staged.has_value());
  EXPECT_EQ(without.staged->info.download_bytes, std::nullopt);
  save_update_state(config_for(scratch.path()), without);
  // Six spaces put the key inside `info`, and the newline straight after null shows that no comma
  // follows, so it is the last key there.
  EXPECT_NE(read_file(scratch.path() / "state.json").find("\n      \"download_bytes\": null\n"), std::string::npos);
  EXPECT_EQ(load_update_state(scratch.path()), without);
}

TEST(UpdateStateFilesTest, StagedValueReadsAsRecordOrNull) {
  const auto parsed = vesk_json::parse_tree("null");
  ASSERT_TRUE(parsed.has_value());
  const vesk_json::detail::ReadState state{{}, {}, false};
  const auto null_staged = read_staged_update(vesk_json::JsonNode(*parsed, state));
  // Two layers of result: the outer one says the reading succeeded, the inner one whether there is
  // a staged update. A null is a successful read of nothing.
  ASSERT_TRUE(null_staged.has_value());
  EXPECT_FALSE(null_staged->has_value());

  // Goes through the compact writer, so reading is shown not to depend on the pretty layout used
  // in the file.
  const auto tree = vesk_json::parse_tree(vesk_json::write_compact(*staged_sample().staged));
  ASSERT_TRUE(tree.has_value());
  const auto staged = read_staged_update(vesk_json::JsonNode(*tree, state));
  ASSERT_TRUE(staged.has_value());
  EXPECT_EQ(*staged, staged_sample().staged);
}

// The byte 0xff never occurs in UTF-8, so this path has no JSON text. Finding "old" afterwards
// shows that the failed save neither emptied nor replaced the earlier file.
TEST(UpdateStateFilesTest, AStagedPathThatIsNotUtf8IsNotWritten) {
  vesk_testing::ScratchDir scratch("update-state");
  write_file(scratch.path() / "state.json", "old");
  Saved saved = staged_sample();
  saved.staged->path = "/data/\xff/1.2.0";
  save_update_state(config_for(scratch.path()), saved);
  EXPECT_EQ(read_file(scratch.path() / "state.json"), "old");
}

TEST(UpdateStateFilesTest, PendingInstallWritesReadsAndRefuses) {
  vesk_testing::ScratchDir scratch("update-state");
  const fs::path updates = scratch.path() / "updates";
  const PendingInstall pending{"1.2.0", "1.1.0", "/opt/Murmel", "/opt/Murmel.previous", 1};
  // The updates folder does not exist yet, so this write also has to create it.
  ASSERT_TRUE(write_pending_install(updates, pending).has_value());
  EXPECT_EQ(read_file(updates / "pending.json"), R"({
  "version": "1.2.0",
  "previous_version": "1.1.0",
  "bundle": "/opt/Murmel",
  "previous": "/opt/Murmel.previous",
  "attempts": 1
})");
  EXPECT_EQ(read_pending_install(updates), pending);

  // Without `attempts` (or any other key) it reads as none.
  write_file(updates / "pending.json",
             R"({"version": "1.2.0", "previous_version": "1.1.0", "bundle": "/b", "previous": "/p"})");
  // A missing key, cut-off JSON and an absent folder all give the same empty result, so a caller
  // cannot tell them apart.
  EXPECT_EQ(read_pending_install(updates), std::nullopt);
  write_file(updates / "pending.json", "{");
  EXPECT_EQ(read_pending_install(updates), std::nullopt);
  EXPECT_EQ(read_pending_install(scratch.path() / "none"), std::nullopt);

  PendingInstall bad_path = pending;
  // 0xc3 opens a two-byte UTF-8 sequence, but "(" is 0x28, outside the 0x80 to 0xbf range a second
  // byte needs. Unlike the state save, this writer reports the refusal to its caller.
  bad_path.previous = "/opt/\xc3(";
  const auto refused = write_pending_install(updates, bad_path);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), (UpdateError{UpdateError::Install{"path contains invalid UTF-8 characters"}}));
}

TEST(UpdateStateFilesTest, PendingInstallFailsWhenTheFolderCannotBeMade) {
  vesk_testing::ScratchDir scratch("update-state");
  // A regular file where a folder must go: refused for every user, root included.
  write_file(scratch.path() / "file", "x");
  const fs::path updates = scratch.path() / "file" / "updates";
  const auto written = write_pending_install(updates, PendingInstall{"1", "0", "/b", "/p", 0});
  ASSERT_FALSE(written.has_value());
  ASSERT_TRUE(written.error().is<UpdateError::Install>());
  // The message names the folder that was asked for, not the regular file standing in its way.
  EXPECT_EQ(to_string(written.error()), fmt::format("install: {}: Not a directory", updates.string()));
}

}  // namespace
}  // namespace vesk_update
