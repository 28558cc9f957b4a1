/*
 * Checks how utterance and segment rows are written, read back, finished and recovered, using a
 * journal opened in a temporary folder and a clock moved by hand. The fixture opens the journal
 * and offers insert, load and updated_at, so a test can write through the journal functions and
 * then compare either the decoded row or the raw column. Where a stored value has to be one the
 * writers would not produce, raw SQL plants it and the read is judged by its error. The plain
 * tests at the end need no journal: they pin error texts, clock conversion and the stored enum
 * names.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/history/journal.h"
#include "core/history/tests/journal_test_support.h"

namespace murmel {
namespace {

using namespace std::chrono_literals;
using testing::exec;
using testing::query_int;
using testing::query_text;
using testing::TempDir;

// Googletest builds a new fixture object for each test, so rows and clock changes never carry over
// from one test to the next.
class JournalRows : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the journal opens, so an insert without a later advance is stamped exactly
    // 1'700'000'000'000.
    clock_->set_wall(std::chrono::system_clock::time_point{} + 1'700'000'000'000ms);
    journal_ = testing::open_or_fail(dir_.path(), clock_);
    // open_or_fail records an error and returns null. A fatal failure here makes googletest skip
    // the test body, so j() is not reached with a null journal.
    ASSERT_TRUE(journal_);
  }
  Journal& j() { return *journal_; }

  // A function that returns a value cannot use ASSERT, so a failed insert is recorded and -1 is
  // returned in place of an id.
  std::int64_t insert(const UtteranceMode& mode = {UtteranceMode::Dictate{}}) {
    auto id = insert_utterance(j(), mode, std::nullopt);
    EXPECT_TRUE(id.has_value());
    return id.value_or(-1);
  }
  // The result has two layers: the outer one holds a read error, the inner one is empty when no
  // row has this id. Both count as failures here and give a default row, so the caller's
  // comparisons still run.
  UtteranceRow load(std::int64_t id) {
    auto row = journal_load_utterance(j(), id);
    EXPECT_TRUE(row.has_value()) << (row ? "" : to_string(row.error()));
    EXPECT_TRUE(row && row->has_value());
    return row && *row ? **row : UtteranceRow{};
  }
  // Goes straight to the column with SQL. For an id without a row, query_int gives -999, which
  // matches no expected stamp.
  std::int64_t updated_at(std::int64_t id) {
    return query_int(j(), "SELECT updated_at_ms FROM utterances WHERE id = " + std::to_string(id));
  }

  // Members are destroyed in reverse order, so the fixture drops its journal before the clock and
  // the folder. Keep dir_ first.
  TempDir dir_;
  std::shared_ptr<vesk::ManualClock> clock_ = std::make_shared<vesk::ManualClock>();
  std::shared_ptr<Journal> journal_;
};

// Compares whole rows, so a setter that disturbs a column other than its own is noticed as well.
// Fields not assigned in expected must read back as their defaults.
TEST_F(JournalRows, OneUtteranceFromInsertToFinish) {
  auto id = insert_utterance(j(), {UtteranceMode::Translate{"de"}}, "com.example.notes");
  ASSERT_TRUE(id.has_value());
  UtteranceRow expected;
  expected.id = *id;
  expected.started_at_ms = 1'700'000'000'000;
  expected.mode = "translate:de";
  expected.app_id = "com.example.notes";
  expected.stage = UtteranceStage::Recording;
  expected.sample_rate = 16000;
  EXPECT_EQ(load(*id), expected);
  EXPECT_EQ(updated_at(*id), 1'700'000'000'000);

  // The two advances tell the stamps apart: set_stage must write ...000'005, and finish_row, the
  // only write after the extra second, must write ...001'005.
  clock_->advance(5ms);
  ASSERT_TRUE(set_stage(j(), *id, UtteranceStage::Finalizing));
  EXPECT_EQ(updated_at(*id), 1'700'000'000'005);
  ASSERT_TRUE(set_partial(j(), *id, "hallo wel"));
  ASSERT_TRUE(set_transcript(j(), *id, "hallo welt", TranscriptSource::PreviewAfterDeadline));
  ASSERT_TRUE(set_stage(j(), *id, UtteranceStage::Cleaning));
  ASSERT_TRUE(set_cleaned(j(), *id, "Hallo Welt.", CleanedBy::RulesAfterModelError, 2));
  ASSERT_TRUE(set_stage(j(), *id, UtteranceStage::Inserting));
  clock_->advance(1s);
  // The timings are positional and audio comes last: 400 is release to final, 250 cleanup, 700
  // total and 1480 audio. The flag false selects stage Done.
  ASSERT_TRUE(finish_row(j(), *id, false, Outcome::HistoryOnly, std::nullopt,
                         UtteranceTimings{400, 250, std::nullopt, 700, 1480}));

  expected.stage = UtteranceStage::Done;
  expected.partial = "hallo wel";
  expected.transcript = "hallo welt";
  expected.transcript_source = TranscriptSource::PreviewAfterDeadline;
  expected.cleaned = "Hallo Welt.";
  expected.cleaned_by = CleanedBy::RulesAfterModelError;
  expected.units = 2;
  expected.outcome = Outcome::HistoryOnly;
  expected.audio_ms = 1480;
  expected.release_to_final_ms = 400;
  expected.cleanup_ms = 250;
  expected.total_ms = 700;
  EXPECT_EQ(load(*id), expected);
  EXPECT_EQ(updated_at(*id), 1'700'000'001'005);
  // The row was updated many times by now, yet its start must still be the time of the insert.
  EXPECT_EQ(query_int(j(), "SELECT started_at_ms FROM utterances"), 1'700'000'000'000);
}

// The flag true selects stage Failed. With empty timings audio_ms reads as 0, as it is a plain
// number, while total_ms stays empty.
TEST_F(JournalRows, FailedFinishStoresErrorAndClearsOutcome) {
  const auto id = insert({UtteranceMode::Ask{std::nullopt}});
  ASSERT_TRUE(finish_row(j(), id, true, std::nullopt, "cancelled", UtteranceTimings{}));
  const auto row = load(id);
  EXPECT_EQ(row.mode, "ask");
  EXPECT_EQ(row.stage, UtteranceStage::Failed);
  EXPECT_EQ(row.error, "cancelled");
  EXPECT_EQ(row.outcome, std::nullopt);
  EXPECT_EQ(row.audio_ms, 0);
  EXPECT_EQ(row.total_ms, std::nullopt);
}

// Only Translate carries its argument into the stored text. The words given to Command and Ask
// must not show up in the mode column.
TEST_F(JournalRows, ModeTexts) {
  const struct {
    UtteranceMode mode;
    const char* text;
  } cases[] = {
      {{UtteranceMode::Dictate{}}, "dictate"},
      {{UtteranceMode::Translate{"en"}}, "translate:en"},
      {{UtteranceMode::Command{"selected words"}}, "command"},
      {{UtteranceMode::Ask{"selected"}}, "ask"},
  };
  for (const auto& c : cases) EXPECT_EQ(load(insert(c.mode)).mode, c.text);
}

// An update that matches no row succeeds, and a load of an unknown id is a success holding
// nothing. The one existing row is there to show that the update for 999 did not land on it.
TEST_F(JournalRows, MissingIdsAreNoErrors) {
  insert();
  // The caller's first value binds as ?3, so an assignment text has to number its placeholders
  // from there.
  ASSERT_TRUE(journal_update(j(), 999, "partial = ?3", {"x"}));
  EXPECT_EQ(query_int(j(), "SELECT count(*) FROM utterances WHERE partial IS NOT NULL"), 0);
  auto missing = journal_load_utterance(j(), 999);
  ASSERT_TRUE(missing.has_value());
  EXPECT_FALSE(missing->has_value());
}

TEST_F(JournalRows, BadAssignmentsAreDatabaseErrorsAndChangeNothing) {
  const auto id = insert();
  auto r = journal_update(j(), id, "no_such_column = ?3", {"x"});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(to_string(r.error()), "journal database: no such column: no_such_column");
  EXPECT_EQ(load(id).stage, UtteranceStage::Recording);
}

// A segment is identified by utterance and index together. Writing index 0 twice leaves one row
// with the later values, so four inserts give three rows, and the old error is gone instead of
// being kept beside the new text.
TEST_F(JournalRows, SegmentRowsAreReplacedPerIndex) {
  const auto id = insert();
  ASSERT_TRUE(insert_segment(j(), {id, 0, 0, 32000, "murmel_file", std::nullopt, "transcription failed"}));
  ASSERT_TRUE(insert_segment(j(), {id, 1, 32000, 48000, std::nullopt, "world", std::nullopt}));
  ASSERT_TRUE(insert_segment(j(), {id, 0, 0, 32000, "openai_file", "hello", std::nullopt}));
  // The largest unsigned 32-bit index must be stored as 4294967295 and not wrap to -1.
  ASSERT_TRUE(insert_segment(j(), {id, 4294967295u, 1, 2, std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(query_int(j(), "SELECT count(*) FROM segments"), 3);
  // In SQL, joining text with NULL gives NULL, so coalesce turns the expected missing error into a
  // visible dash.
  EXPECT_EQ(query_text(j(), "SELECT service || '|' || text || '|' || coalesce(error, '-') FROM segments WHERE idx = 0"),
            "openai_file|hello|-");
  EXPECT_EQ(query_text(j(), "SELECT coalesce(service, '-') || '|' || text FROM segments WHERE idx = 1"), "-|world");
  EXPECT_EQ(query_int(j(), "SELECT idx FROM segments WHERE start_sample = 1"), 4294967295);
}

// Rows that are neither done nor failed become interrupted, and their ids come back in insertion
// order. An error already on the row is kept, as for cleaning; recording had none and gets the
// standard text.
TEST_F(JournalRows, RecoveryMarksUnfinishedRowsOnly) {
  const auto recording = insert();
  const auto done = insert();
  const auto cleaning = insert();
  const auto failed = insert();
  const auto finalizing = insert();
  ASSERT_TRUE(finish_row(j(), done, false, Outcome::Inserted, std::nullopt, {}));
  ASSERT_TRUE(set_stage(j(), cleaning, UtteranceStage::Cleaning));
  ASSERT_TRUE(journal_update(j(), cleaning, "error = ?3", {"words may not be saved"}));
  ASSERT_TRUE(finish_row(j(), failed, true, std::nullopt, "transcription failed", {}));
  ASSERT_TRUE(set_stage(j(), finalizing, UtteranceStage::Finalizing));
  // Taken before the clock moves, so a recovery that touched the finished row would show up as a
  // stamp 60'000 ms later.
  const auto done_updated = updated_at(done);

  clock_->advance(1min);
  auto ids = recover_unfinished(j());
  ASSERT_TRUE(ids.has_value()) << to_string(ids.error());
  EXPECT_EQ(*ids, (std::vector<std::int64_t>{recording, cleaning, finalizing}));

  EXPECT_EQ(load(recording).stage, UtteranceStage::Interrupted);
  EXPECT_EQ(load(recording).error, "interrupted before finishing");
  EXPECT_EQ(load(cleaning).stage, UtteranceStage::Interrupted);
  EXPECT_EQ(load(cleaning).error, "words may not be saved");
  EXPECT_EQ(updated_at(recording), 1'700'000'060'000);
  EXPECT_EQ(updated_at(cleaning), 1'700'000'060'000);
  EXPECT_EQ(updated_at(finalizing), 1'700'000'060'000);
  EXPECT_EQ(load(done).stage, UtteranceStage::Done);
  EXPECT_EQ(load(done).error, std::nullopt);
  EXPECT_EQ(updated_at(done), done_updated);
  EXPECT_EQ(load(failed).error, "transcription failed");

  // Nothing left: an empty list and no visible change.
  clock_->advance(1min);
  auto again = recover_unfinished(j());
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(again->empty());
  // Still the stamp of the first recovery; a second pass that wrote to the row would have left
  // 1'700'000'120'000.
  EXPECT_EQ(updated_at(recording), 1'700'000'060'000);
}

// Stored names are matched exactly: a capital letter, a trailing space or an empty text is an
// error, not a fallback to some default. The error carries the text as it was found.
TEST_F(JournalRows, UnknownStoredTextsFailTheRead) {
  const struct {
    const char* assignment;
    const char* text;
  } cases[] = {
      {"outcome = 'Inserted'", "Inserted"},
      {"cleaned_by = 'rules '", "rules "},
      {"transcript_source = 'live'", "live"},
      {"stage = 'Recording'", "Recording"},
      {"stage = ''", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.assignment);
    const auto id = insert();
    // Raw SQL gets around the typed setters, which take enum values and so could not store these
    // texts.
    exec(j(), std::string("UPDATE utterances SET ") + c.assignment + " WHERE id = " + std::to_string(id));
    auto row = journal_load_utterance(j(), id);
    ASSERT_FALSE(row.has_value());
    EXPECT_EQ(row.error(), JournalError::unknown_value(c.text));
    EXPECT_EQ(to_string(row.error()), std::string("journal row has an unknown value: ") + c.text);
    exec(j(), "DELETE FROM utterances WHERE id = " + std::to_string(id));
  }
}

// Recovery is all or nothing. The good row has the lower id, yet it must stay in recording when
// the row after it cannot be read.
TEST_F(JournalRows, RecoveryThatCannotReadARowChangesNothing) {
  const auto good = insert();
  const auto bad = insert();
  exec(j(), "UPDATE utterances SET outcome = 'Inserted' WHERE id = " + std::to_string(bad));
  auto ids = recover_unfinished(j());
  ASSERT_FALSE(ids.has_value());
  EXPECT_EQ(to_string(ids.error()), "journal row has an unknown value: Inserted");
  // Counted with SQL because loading the bad row would itself fail.
  EXPECT_EQ(query_int(j(), "SELECT count(*) FROM utterances WHERE stage = 'recording'"), 2);
  EXPECT_EQ(load(good).stage, UtteranceStage::Recording);
  // The lock and the connection are usable again: no transaction was left open.
  ASSERT_TRUE(set_stage(j(), good, UtteranceStage::Finalizing));
  EXPECT_EQ(query_int(j(), "SELECT count(*) FROM utterances WHERE stage = 'finalizing'"), 1);
}

// Two kinds of columns behave differently. The unsigned 32-bit ones, sample_rate and units, reject
// text, fractions, negatives and 4294967296, one past their limit; a blob as mode is rejected too.
// The millisecond columns are lenient: a value that is not an integer reads as 0 for audio_ms and
// as empty for the optional ones, while a negative integer is kept.
TEST_F(JournalRows, ColumnReadingRules) {
  const struct {
    const char* assignment;
    bool fails;
    // Null exactly in the cases that fail, where the loop never calls it.
    std::function<void(const UtteranceRow&)> check;
  } cases[] = {
      {"sample_rate = 'abc'", true, nullptr},
      {"sample_rate = 4294967296", true, nullptr},
      {"sample_rate = -1", true, nullptr},
      {"units = 4294967296", true, nullptr},
      {"units = -1", true, nullptr},
      {"units = 2.5", true, nullptr},
      {"mode = x'00'", true, nullptr},
      {"units = 4294967295", false, [](const UtteranceRow& r) { EXPECT_EQ(r.units, 4294967295u); }},
      {"sample_rate = 4294967295", false, [](const UtteranceRow& r) { EXPECT_EQ(r.sample_rate, 4294967295u); }},
      {"audio_ms = 'long'", false, [](const UtteranceRow& r) { EXPECT_EQ(r.audio_ms, 0); }},
      {"audio_ms = 2.5", false, [](const UtteranceRow& r) { EXPECT_EQ(r.audio_ms, 0); }},
      {"total_ms = 1.5, cleanup_ms = 'x', insert_ms = -4", false,
       [](const UtteranceRow& r) {
         EXPECT_EQ(r.total_ms, std::nullopt);
         EXPECT_EQ(r.cleanup_ms, std::nullopt);
         EXPECT_EQ(r.insert_ms, -4);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.assignment);
    const auto id = insert();
    exec(j(), std::string("UPDATE utterances SET ") + c.assignment + " WHERE id = " + std::to_string(id));
    auto row = journal_load_utterance(j(), id);
    if (c.fails) {
      ASSERT_FALSE(row.has_value());
      // A wrong type or range is reported as a database error, unlike an unknown enum text, which
      // has its own error kind.
      EXPECT_TRUE(row.error().is<JournalError::Database>()) << to_string(row.error());
    } else {
      ASSERT_TRUE(row.has_value()) << to_string(row.error());
      ASSERT_TRUE(row->has_value());
      c.check(**row);
    }
  }
}

// Four threads write 50 rows each through one journal. A thread stops at its first failed call
// without reporting it, and the counts at the end then fall short of 200.
TEST_F(JournalRows, WritersOnSeveralThreadsNeverInterleave) {
  constexpr int kThreads = 4, kRows = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The loop variable t is captured by value, since it changes while the threads run; the
    // journal is reached through the fixture, which outlives them because of the joins below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRows; ++i) {
        auto id = insert_utterance(j(), {UtteranceMode::Dictate{}}, std::nullopt);
        if (!id) return;
        // The id must be this thread's own insert, so the next write lands on its row.
        if (!set_partial(j(), *id, fmt::format("{}:{}", t, i))) return;
        // Index 0 is used for every utterance, so two threads holding the same id would replace
        // each other's segment and leave fewer than 200.
        if (!insert_segment(j(), {*id, 0, 0, 16, std::nullopt, "x", std::nullopt})) return;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(query_int(j(), "SELECT count(*) FROM utterances"), kThreads * kRows);
  // If an id came from another thread's insert, one partial would be overwritten and another row
  // left NULL, which DISTINCT does not count.
  EXPECT_EQ(query_int(j(), "SELECT count(DISTINCT partial) FROM utterances"), kThreads * kRows);
  EXPECT_EQ(query_int(j(), "SELECT count(*) FROM segments"), kThreads * kRows);
}

// A database error shows its message but not the SQLite code. The fmt formatter is expected to
// give the same kind of text as to_string.
TEST(JournalErrorText, Forms) {
  EXPECT_EQ(to_string(JournalError::database({SQLITE_BUSY, "database is locked"})),
            "journal database: database is locked");
  EXPECT_EQ(to_string(JournalError::audio_file("Permission denied")), "journal audio file: Permission denied");
  EXPECT_EQ(fmt::format("{}", JournalError::unknown_value("Inserted")), "journal row has an unknown value: Inserted");
}

// Times before the epoch become 0 and not a negative number. The last check also catches a wrong
// unit, as a count in seconds would be about a thousand times too small.
TEST(UnixMs, ClampsBeforeTheEpoch) {
  using std::chrono::system_clock;
  EXPECT_EQ(unix_ms(system_clock::time_point{} + 1234ms), 1234);
  EXPECT_EQ(unix_ms(system_clock::time_point{} - 1ms), 0);
  EXPECT_GT(now_unix_ms(), 1'600'000'000'000);
}

// The words stand in the order of the enum, because the index is cast to a stage. Reordering the
// enumerators breaks this test even if the texts stay the same.
TEST(StageTexts, ExactWords) {
  const char* words[] = {"recording", "finalizing", "cleaning", "inserting", "done", "failed", "interrupted"};
  for (std::size_t i = 0; i < std::size(words); ++i) {
    EXPECT_EQ(to_string(static_cast<UtteranceStage>(i)), words[i]);
    EXPECT_EQ(parse_utterance_stage(words[i]), static_cast<UtteranceStage>(i));
  }
  EXPECT_EQ(parse_utterance_stage("Done"), std::nullopt);
}

// These names are what rows hold, so renaming one would make rows written earlier unreadable.
// Parsing does not accept a hyphen for the underscore.
TEST(HistoryEnumTexts, StoredNamesReadBackExactly) {
  EXPECT_EQ(to_string(Outcome::HistoryOnly), "history_only");
  EXPECT_EQ(to_string(TranscriptSource::PreviewAfterError), "preview_after_error");
  EXPECT_EQ(to_string(CleanedBy::RulesAfterRejectedOutput), "rules_after_rejected_output");
  EXPECT_EQ(parse_stored<CleanedBy>("snippet"), CleanedBy::Snippet);
  EXPECT_EQ(parse_stored<Outcome>("history-only"), std::nullopt);
  // Pins the numeric value, so a new enumerator placed before this one is noticed.
  EXPECT_EQ(static_cast<int>(CleanedBy::RulesAfterDeadline), 3);
}

}  // namespace
}  // namespace murmel
