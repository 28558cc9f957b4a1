#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/history/journal.h"
#include "core/history/schema.h"
#include "core/history/tests/journal_test_support.h"

namespace murmel {
namespace {

using testing::exec;
using testing::open_or_fail;
using testing::query_int;
using testing::query_text;
using testing::TempDir;

mode_t mode_of(const std::filesystem::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

bool has_column(Journal& j, const std::string& table, const std::string& column) {
  return query_int(j, "SELECT count(*) FROM pragma_table_info('" + table + "') WHERE name = '" + column + "'") == 1;
}

bool has_object(Journal& j, const std::string& name) {
  return query_int(j, "SELECT count(*) FROM sqlite_master WHERE name = '" + name + "'") == 1;
}

// A database file made by hand, as an older build (or a damaged one) left it.
void make_file(const std::filesystem::path& dir, const std::string& sql) {
  auto db = SqliteConnection::open((dir / "journal.sqlite3").string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(db.has_value());
  ASSERT_TRUE(db->execute_batch(sql.c_str()).has_value()) << sql;
}

TEST(OpenJournal, FreshFolderGetsWholeSchemaWalAndOwnerOnlyFiles) {
  TempDir dir;
  const mode_t old_mask = ::umask(0);  // owner-only must not depend on the process mask
  auto j = open_or_fail(dir.path());
  ::umask(old_mask);
  ASSERT_TRUE(j);

  EXPECT_EQ(query_int(*j, "PRAGMA user_version"), 2);
  EXPECT_EQ(query_text(*j, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(query_int(*j, "PRAGMA synchronous"), 1);  // NORMAL
  EXPECT_TRUE(has_column(*j, "utterances", "transcript_source"));
  for (const char* name : {"segments", "utterances_started", "utterances_unfinished", "utterances_done_latency"}) {
    EXPECT_TRUE(has_object(*j, name)) << name;
  }
  EXPECT_EQ(j->audio_dir(), dir.path() / "audio");
  EXPECT_EQ(j->recording_path(42), dir.path() / "audio" / "42.pcm");

  ASSERT_TRUE(insert_utterance(*j, {UtteranceMode::Dictate{}}, std::nullopt));
  EXPECT_EQ(mode_of(dir.path() / "audio"), 0700u);
  for (const char* file : {"journal.sqlite3", "journal.sqlite3-wal", "journal.sqlite3-shm"}) {
    EXPECT_EQ(mode_of(dir.path() / file), 0600u) << file;
  }
}

TEST(OpenJournal, SecondOpenRunsOnlyTheIdempotentBaseBatch) {
  TempDir dir;
  {
    auto j = open_or_fail(dir.path());
    ASSERT_TRUE(j);
    ASSERT_TRUE(insert_utterance(*j, {UtteranceMode::Dictate{}}, std::nullopt));
    // Marks left for the second open: a migration rerun would bring back the latency index,
    // the base batch brings back the unfinished index.
    exec(*j, "DROP INDEX utterances_done_latency; DROP INDEX utterances_unfinished;");
  }
  auto j = open_or_fail(dir.path());
  ASSERT_TRUE(j);
  EXPECT_EQ(query_int(*j, "PRAGMA user_version"), 2);
  EXPECT_FALSE(has_object(*j, "utterances_done_latency"));
  EXPECT_TRUE(has_object(*j, "utterances_unfinished"));
  EXPECT_EQ(query_int(*j, "SELECT count(*) FROM utterances"), 1);
}

TEST(OpenJournal, MigratesOlderFilesAndLeavesNewerOnesAlone) {
  const std::string base = kBaseSchema;
  const std::string m1 = kMigrations[0].script;
  const struct {
    const char* name;
    std::string setup;
    std::int64_t version_after;
    bool segments_after;
    bool latency_index_after;
  } cases[] = {
      {"version 0 with the base table", base, 2, true, true},
      {"version 1", base + m1 + "PRAGMA user_version = 1;", 2, true, true},
      {"version 5 runs nothing", base + "PRAGMA user_version = 5;", 5, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    make_file(dir.path(), c.setup + "INSERT INTO utterances (started_at_ms, mode, stage, sample_rate, updated_at_ms)"
                                    " VALUES (1, 'dictate', 'done', 16000, 1);");
    auto j = open_or_fail(dir.path());
    ASSERT_TRUE(j);
    EXPECT_EQ(query_int(*j, "PRAGMA user_version"), c.version_after);
    EXPECT_EQ(has_object(*j, "segments"), c.segments_after);
    EXPECT_EQ(has_column(*j, "utterances", "transcript_source"), c.segments_after);
    EXPECT_EQ(has_object(*j, "utterances_done_latency"), c.latency_index_after);
    EXPECT_EQ(query_int(*j, "SELECT count(*) FROM utterances"), 1);
  }
}

TEST(OpenJournal, FailedMigrationRollsBackAndKeepsTheVersion) {
  TempDir dir;
  make_file(dir.path(), std::string(kBaseSchema) + "CREATE TABLE segments (x INTEGER);");
  auto failed = open_journal(dir.path());
  ASSERT_FALSE(failed.has_value());
  EXPECT_TRUE(failed.error().is<JournalError::Database>());
  EXPECT_EQ(to_string(failed.error()), "journal database: table segments already exists");

  auto db = SqliteConnection::open((dir.path() / "journal.sqlite3").string(), SQLITE_OPEN_READWRITE);
  ASSERT_TRUE(db.has_value());
  auto version = db->prepare("PRAGMA user_version");
  ASSERT_TRUE(version && version->step());
  EXPECT_EQ(version->column_int64(0), 0);
  // The column added earlier in the same migration went with the rollback.
  auto column = db->prepare("SELECT count(*) FROM pragma_table_info('utterances') WHERE name = 'transcript_source'");
  ASSERT_TRUE(column && column->step());
  EXPECT_EQ(column->column_int64(0), 0);
}

TEST(OpenJournal, FolderAndFileFailures) {
  {
    TempDir dir;
    std::FILE* f = std::fopen((dir.path() / "audio").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    auto j = open_journal(dir.path());
    ASSERT_FALSE(j.has_value());
    EXPECT_EQ(to_string(j.error()), "journal audio file: Not a directory");
  }
  {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "journal.sqlite3");
    auto j = open_journal(dir.path());
    ASSERT_FALSE(j.has_value());
    EXPECT_TRUE(j.error().is<JournalError::Database>());
    EXPECT_EQ(to_string(j.error()), "journal database: unable to open database file: Is a directory");
  }
  // A file that is not a database at all is set aside instead (damaged_journal_test.cpp).
}

TEST(OpenJournal, ExistingDatabaseKeepsItsMode) {
  TempDir dir;
  make_file(dir.path(), "CREATE TABLE unrelated (x);");
  ::chmod((dir.path() / "journal.sqlite3").c_str(), 0640);
  auto j = open_or_fail(dir.path());
  ASSERT_TRUE(j);
  EXPECT_EQ(mode_of(dir.path() / "journal.sqlite3"), 0640u);
}

}  // namespace
}  // namespace murmel
