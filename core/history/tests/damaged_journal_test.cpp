// A journal file that SQLite finds damaged is moved aside (never deleted) with its companions, a
// new journal takes its place, the set-aside is reported once, and the recordings stay.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/history/journal.h"
#include "core/history/tests/journal_test_support.h"
#include "framework/testing/file_bytes.h"

namespace murmel {
namespace {

namespace fs = std::filesystem;
using testing::open_or_fail;
using testing::query_int;
using testing::TempDir;


void overwrite(const fs::path& p, std::size_t offset, std::size_t length) {
  std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(offset));
  const std::string junk(length, '\xAA');
  f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

// A journal of a few pages of rows, closed (so it is all in the main file), and one recording.
void fill_journal(const fs::path& dir) {
  auto j = open_or_fail(dir);
  ASSERT_TRUE(j);
  const std::string long_text(300, 'w');
  for (int i = 0; i < 60; ++i) {
    auto id = insert_utterance(*j, {UtteranceMode::Dictate{}}, std::nullopt);
    ASSERT_TRUE(id);
    ASSERT_TRUE(set_transcript(*j, *id, long_text, TranscriptSource::Stream));
  }
  std::ofstream(dir / "audio" / "1.pcm", std::ios::binary) << "voice";
}

std::vector<fs::path> set_aside_files(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().starts_with("journal.sqlite3.damaged-")) found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

struct Reports {
  std::vector<JournalSetAside> seen;
  void listen(Journal& j) {
    j.on_set_aside([this](const JournalSetAside& s) {
      seen.push_back(s);
      return true;
    });
  }
};

struct DamageCase {
  const char* what;
  std::size_t offset;  // bytes overwritten from here
  std::size_t length;
  const char* reason;
  bool found_at_open;  // else by the first write
};

TEST(DamagedJournal, IsSetAsideAndReplacedAtOpenOrOnAWrite) {
  const DamageCase cases[] = {
      {"header overwritten", 0, 100, "file is not a database", true},
      // The table's root page: the open still works, every write fails.
      {"one page overwritten", 4096, 4096, "database disk image is malformed", false},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fill_journal(dir.path());
    const fs::path file = dir.path() / "journal.sqlite3";
    overwrite(file, c.offset, c.length);
    const std::string damaged = vesk_testing::read_file(file);

    auto j = open_or_fail(dir.path());
    ASSERT_TRUE(j);
    Reports reports;
    reports.listen(*j);
    EXPECT_EQ(reports.seen.size(), c.found_at_open ? 1u : 0u);

    // The write that meets the damage is done again on the new journal.
    auto id = insert_utterance(*j, {UtteranceMode::Dictate{}}, std::nullopt);
    ASSERT_TRUE(id) << to_string(id.error());
    EXPECT_EQ(*id, 1);
    ASSERT_TRUE(set_transcript(*j, *id, "after", TranscriptSource::Stream));
    EXPECT_EQ(query_int(*j, "SELECT count(*) FROM utterances"), 1);
    EXPECT_EQ(query_int(*j, "PRAGMA user_version"), 2);

    ASSERT_EQ(reports.seen.size(), 1u);
    EXPECT_EQ(reports.seen[0].reason, c.reason);
    const auto aside = set_aside_files(dir.path());
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(aside.front(), reports.seen[0].moved_to);
    EXPECT_EQ(vesk_testing::read_file(aside.front()), damaged);  // moved, not rewritten
    EXPECT_EQ(to_string(reports.seen[0]), "history was damaged (" + std::string(c.reason) + ") and was moved to " +
                                              aside.front().filename().string() + "; a new history was started");
    EXPECT_EQ(vesk_testing::read_file(dir.path() / "audio" / "1.pcm"), "voice");
  }
}

TEST(DamagedJournal, CompanionFilesMoveWithTheFileAndNamesNeverCollide) {
  TempDir dir;
  fill_journal(dir.path());
  const fs::path file = dir.path() / "journal.sqlite3";
  // A log beside the damaged file belongs to it, not to the new journal.
  std::ofstream(dir.path() / "journal.sqlite3-wal", std::ios::binary) << "";
  overwrite(file, 0, 100);
  auto first = open_or_fail(dir.path(), std::make_shared<vesk::ManualClock>());
  ASSERT_TRUE(first);
  first.reset();
  overwrite(file, 0, 100);
  auto second = open_or_fail(dir.path(), std::make_shared<vesk::ManualClock>());
  ASSERT_TRUE(second);
  Reports reports;
  reports.listen(*second);
  ASSERT_EQ(reports.seen.size(), 1u);

  // Both set-asides carry the same clock reading; the second gets a number of its own.
  const auto aside = set_aside_files(dir.path());
  std::vector<std::string> names;
  for (const auto& p : aside) names.push_back(p.filename().string());
  const std::string stem = names.empty() ? "" : names.front();
  EXPECT_EQ(names, (std::vector<std::string>{stem, stem + "-2", stem + "-wal"}));
  EXPECT_EQ(reports.seen[0].moved_to.filename().string(), stem + "-2");
}

// Nothing is lost in a file of zero bytes: SQLite reads it as a new, empty database, and the
// journal starts afresh in place.
TEST(DamagedJournal, TruncatedToZeroStartsANewJournal) {
  TempDir dir;
  fill_journal(dir.path());
  fs::resize_file(dir.path() / "journal.sqlite3", 0);
  auto j = open_or_fail(dir.path());
  ASSERT_TRUE(j);
  EXPECT_EQ(query_int(*j, "PRAGMA user_version"), 2);
  auto id = insert_utterance(*j, {UtteranceMode::Dictate{}}, std::nullopt);
  ASSERT_TRUE(id);
  EXPECT_EQ(vesk_testing::read_file(dir.path() / "audio" / "1.pcm"), "voice");
}

TEST(DamagedJournal, AReportTheListenerCannotDeliverWaitsForTheNext) {
  TempDir dir;
  fill_journal(dir.path());
  overwrite(dir.path() / "journal.sqlite3", 0, 100);
  auto j = open_or_fail(dir.path());
  ASSERT_TRUE(j);
  int refused = 0;
  j->on_set_aside([&](const JournalSetAside&) {
    ++refused;
    return false;
  });
  Reports reports;
  reports.listen(*j);
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(reports.seen.size(), 1u);
  Reports later;
  later.listen(*j);
  EXPECT_TRUE(later.seen.empty());
}

}  // namespace
}  // namespace murmel
