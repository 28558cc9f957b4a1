/*
 * Checks how start-up puts other apps' audio back from the journal an earlier run left behind. A
 * test prepares what stands at the journal's path, runs the restore once, and judges it by the log
 * lines, the state of the in-process devices and what became of the journal. The outcomes range
 * from a silent removal, through a journal kept because targets failed, to one renamed because it
 * cannot be parsed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/platform/audio_journal.h"
#include "framework/platform/in_process_volume_control.h"
#include "main/startup.h"
#include "main/tests/temp_folder.h"

namespace murmel_main {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using vesk_platform::AudioLevel;
using vesk_platform::AudioOperation;
using vesk_platform::AudioTarget;
using vesk_platform::AudioTargetKind;
using vesk_platform::audio_journal::Entry;

constexpr const char* kPrefix = "startup: other apps' audio could not be restored: ";

struct Recovery {
  TempFolder folder;
  vesk_platform::InProcessVolumeControl control;
  std::vector<std::string> lines;

  fs::path journal() const { return folder.path() / "system-audio.json"; }
  void run() {
    restore_other_apps_audio(folder.path(), control, [&](std::string_view line) { lines.emplace_back(line); });
  }
};

// Records one duck: the saved level is the one to return to, the applied level the one the duck
// had set.
Entry entry(const std::string& id, AudioLevel saved, AudioLevel applied) {
  return {AudioTarget{id, AudioTargetKind::OutputDevice, std::nullopt}, std::move(saved), std::move(applied)};
}

TEST(AudioRecovery, NothingToDoOrEverythingRestoredRemovesTheJournalSilently) {
  struct Case {
    const char* name;
    std::optional<std::string> journal;
  };
  // Both encoded entries want 0.8 back after an applied 0.4. The first names a device that is not
  // there; for the second, the device already stands at 0.8, so there is nothing to write.
  const Case cases[] = {
      {"no journal", std::nullopt},
      {"empty list", "[]"},
      {"target gone", vesk_platform::audio_journal::encode({entry("test:unplugged", {{0.8f}, false}, {{0.4f}, false})})},
      {"already as saved", vesk_platform::audio_journal::encode({entry("test:speakers", {{0.8f}, false}, {{0.4f}, false})})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recovery r;
    r.control.add_device("test:speakers", {{0.8f}, true, false});
    if (c.journal) testing::write_file(r.journal(), *c.journal);
    r.run();
    EXPECT_TRUE(r.lines.empty());
    EXPECT_FALSE(fs::exists(r.journal()));
    EXPECT_EQ(r.control.writes(), 0u);
  }
}

// Nested ducks come off in the reverse order they went on: the last entry is undone first, so
// each earlier entry then finds the level it had applied.
TEST(AudioRecovery, LastEntryIsRestoredFirst) {
  Recovery r;
  // The device stands where the second entry left it, at 0.2 and muted. Undoing that entry gives
  // 0.5 unmuted, which is the first entry's applied level, and undoing that one gives 0.9. In list
  // order the first entry would meet 0.2 instead of its 0.5.
  r.control.add_device("test:speakers", {{0.2f, 0.2f}, true, true});
  testing::write_file(r.journal(), vesk_platform::audio_journal::encode({
                                       entry("test:speakers", {{0.9f, 0.9f}, false}, {{0.5f, 0.5f}, false}),
                                       entry("test:speakers", {{0.5f, 0.5f}, false}, {{0.2f, 0.2f}, true}),
                                   }));
  r.run();
  EXPECT_TRUE(r.lines.empty());
  const auto device = r.control.device("test:speakers");
  ASSERT_EQ(device.volumes.size(), 2u);
  EXPECT_FLOAT_EQ(device.volumes[0], 0.9f);
  EXPECT_FLOAT_EQ(device.volumes[1], 0.9f);
  EXPECT_FALSE(device.muted);
  EXPECT_FALSE(fs::exists(r.journal()));
}

TEST(AudioRecovery, FailingEntriesKeepTheJournalAndLogOneLine) {
  Recovery r;
  // Both devices stand at their applied level, muted, so restoring each needs a mute change, and
  // the two refusals set up below meet one each.
  r.control.add_device("test:a", {{0.3f}, true, true});
  r.control.add_device("test:b", {{0.3f}, true, true});
  const std::string journal = vesk_platform::audio_journal::encode({
      entry("test:a", {{0.9f}, false}, {{0.3f}, true}),
      entry("test:gone", {{0.9f}, false}, {{0.3f}, true}),
      entry("test:b", {{0.9f}, false}, {{0.3f}, true}),
  });
  testing::write_file(r.journal(), journal);
  r.control.fail_next(AudioOperation::SetMute, 2);
  r.run();
  // Of the failures, the one nearest the start of the list is named.
  EXPECT_EQ(r.lines, std::vector<std::string>{std::string(kPrefix) +
                                              "2 audio target(s) could not be restored: audio control failed for "
                                              "test:a: setting mute failed: refused"});
  EXPECT_EQ(testing::read_file(r.journal()), journal);
}

TEST(AudioRecovery, UnparsableJournalIsSetAsideAndNothingRestored) {
  const std::string cases[] = {
      "not json",
      // The second entry lacks `applied`: the first is not restored either.
      R"([{"target":{"id":"test:speakers","kind":"OutputDevice","app":null},"saved":{"volumes":[0.9],"muted":false},)"
      R"("applied":{"volumes":[0.3],"muted":false}},{"target":["test:speakers","OutputDevice"],"saved":[[0.9],false]}])",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    Recovery r;
    // The device stands at the first entry's applied 0.3, so restoring that entry alone would show
    // up as a write.
    r.control.add_device("test:speakers", {{0.3f}, true, false});
    testing::write_file(r.journal(), text);
    r.run();
    const fs::path moved = r.folder.path() / "system-audio.corrupt";
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_TRUE(r.lines[0].starts_with(std::string(kPrefix) + "the recovery journal " + r.journal().string() +
                                       " could not be used: "))
        << r.lines[0];
    EXPECT_TRUE(r.lines[0].ends_with("; moved to " + moved.string())) << r.lines[0];
    EXPECT_EQ(testing::read_file(moved), text);
    EXPECT_FALSE(fs::exists(r.journal()));
    EXPECT_EQ(r.control.writes(), 0u);
  }
}

TEST(AudioRecovery, UnreadableJournalIsLogged) {
  Recovery r;
  fs::create_directory(r.journal());  // reading a folder fails with something other than "missing"
  r.run();
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0], std::string(kPrefix) + "the recovery journal " + r.journal().string() +
                            " could not be used: Is a directory");
  // Unlike text that cannot be parsed, a journal that cannot be read stays in its place, and the
  // logged line names no new one.
  EXPECT_TRUE(fs::is_directory(r.journal()));
}

}  // namespace
}  // namespace murmel_main
