// Utterances per second: every write of one dictation, through the journal and through raw
// sqlite3 calls with the same statements and pragmas.
#include <sqlite3.h>
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/history/journal.h"
#include "core/history/schema.h"
#include "framework/testing/scratch_dir.h"

namespace {

using ScratchDir = vesk_testing::ScratchDir;

// Writes the same ten steps of a dictation twice over, once through the journal's functions and
// once by binding and stepping prepared statements by hand. Each side opens its own database in a
// scratch directory before the loop, so opening and preparing are not timed. One ok flag runs
// through each side: the first failure stops the writes chained after it and is reported once the
// loop ends. Any change to the steps or values on one side has to be made on the other too.
void BM_JournalUtterance(benchmark::State& state) {
  using namespace murmel;
  ScratchDir dir;
  auto opened = open_journal(dir.path());
  if (!opened) {
    state.SkipWithError(to_string(opened.error()).c_str());
    return;
  }
  Journal& j = **opened;
  const UtteranceTimings timings{400, 250, 50, 700, 1500};
  bool ok = true;
  for (auto _ : state) {
    auto id = insert_utterance(j, {UtteranceMode::Dictate{}}, "com.example.notes");
    ok = ok && id.has_value();
    // The 0 is never written with: when the insert failed, ok is already false and the chained
    // calls below are skipped.
    const std::int64_t row = id.value_or(0);
    ok = ok && set_stage(j, row, UtteranceStage::Finalizing).has_value();
    ok = ok && set_partial(j, row, "hello world this is").has_value();
    ok = ok && insert_segment(j, {row, 0, 0, 32000, "murmel_file", "hello world", std::nullopt}).has_value();
    ok = ok && insert_segment(j, {row, 1, 32000, 64000, "murmel_file", "this is a test", std::nullopt}).has_value();
    ok = ok && set_transcript(j, row, "hello world this is a test", TranscriptSource::Segments).has_value();
    ok = ok && set_stage(j, row, UtteranceStage::Cleaning).has_value();
    ok = ok && set_cleaned(j, row, "Hello world, this is a test.", CleanedBy::Rules, 6).has_value();
    ok = ok && set_stage(j, row, UtteranceStage::Inserting).has_value();
    ok = ok && finish_row(j, row, false, Outcome::Inserted, std::nullopt, timings).has_value();
  }
  if (!ok) state.SkipWithError("a journal write failed");
  state.SetItemsProcessed(state.iterations());
}

// ---- the same through the C API --------------------------------------------------------------

struct Raw {
  // Starts out null, as do the statements, so the destructor also works after a failed open or
  // prepare: SQLite ignores a null handle in both calls.
  sqlite3* db = nullptr;
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* stage = nullptr;
  sqlite3_stmt* partial = nullptr;
  sqlite3_stmt* transcript = nullptr;
  sqlite3_stmt* cleaned = nullptr;
  sqlite3_stmt* finish = nullptr;
  sqlite3_stmt* segment = nullptr;

  // Statements go before the connection, since sqlite3_close_v2 keeps a connection alive until its
  // last statement is finalized.
  ~Raw() {
    for (auto* s : {insert, stage, partial, transcript, cleaned, finish, segment}) sqlite3_finalize(s);
    sqlite3_close_v2(db);
  }
};

std::int64_t raw_now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The result is taken from the step, before the reset makes the statement ready for its next run.
// Clearing the bindings means every parameter must be bound again for each use; one left out would
// be written as NULL.
bool step_reset(sqlite3_stmt* s) {
  const bool ok = sqlite3_step(s) == SQLITE_DONE;
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return ok;
}

// Works for every UPDATE here because they share a layout: ?1 the time, ?2 the row id, ?3 the
// text. Parameters from ?4 up must be bound before the call, as it steps the statement and clears
// the bindings.
bool raw_update_text(sqlite3_stmt* s, std::int64_t id, const char* text) {
  sqlite3_bind_int64(s, 1, raw_now_ms());
  sqlite3_bind_int64(s, 2, id);
  // SQLITE_STATIC makes SQLite keep the pointer without a copy, so the text must stay valid until
  // the step is over. The callers pass string literals.
  sqlite3_bind_text(s, 3, text, -1, SQLITE_STATIC);
  return step_reset(s);
}

bool raw_segment(sqlite3_stmt* s, std::int64_t id, int idx, std::int64_t start, std::int64_t end, const char* text) {
  sqlite3_bind_int64(s, 1, id);
  sqlite3_bind_int64(s, 2, idx);
  sqlite3_bind_int64(s, 3, start);
  sqlite3_bind_int64(s, 4, end);
  sqlite3_bind_text(s, 5, "murmel_file", -1, SQLITE_STATIC);
  sqlite3_bind_text(s, 6, text, -1, SQLITE_STATIC);
  sqlite3_bind_null(s, 7);
  return step_reset(s);
}

void BM_RawSqliteUtterance(benchmark::State& state) {
  ScratchDir dir;
  const std::string file = (dir.path() / "journal.sqlite3").string();
  Raw raw;
  // NOMUTEX leaves out the connection's own locking, so the connection must not be used by two
  // threads at once. From here on each set-up step runs only if those before it worked.
  bool ok = sqlite3_open_v2(file.c_str(), &raw.db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX |
                                SQLITE_OPEN_EXRESCODE,
                            nullptr) == SQLITE_OK;
  ok = ok && sqlite3_exec(raw.db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr) == SQLITE_OK;
  ok = ok && sqlite3_exec(raw.db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr) == SQLITE_OK;
  ok = ok && sqlite3_busy_timeout(raw.db, 2000) == SQLITE_OK;
  // The base schema comes first, then the migrations in their array order. Both come from the
  // journal's own header, so the two sides write to the same tables.
  ok = ok && sqlite3_exec(raw.db, murmel::kBaseSchema, nullptr, nullptr, nullptr) == SQLITE_OK;
  for (const auto& m : murmel::kMigrations) {
    ok = ok && sqlite3_exec(raw.db, m.script, nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  // Does nothing once a step has failed, so the message read from the connection below still
  // belongs to the first failure.
  auto prepare = [&](const char* sql, sqlite3_stmt** out) {
    ok = ok && sqlite3_prepare_v2(raw.db, sql, -1, out, nullptr) == SQLITE_OK;
  };
  prepare(
      "INSERT INTO utterances (started_at_ms, mode, app_id, stage, sample_rate, updated_at_ms)\n"
      "VALUES (?1, ?2, ?3, 'recording', ?4, ?1)",
      &raw.insert);
  prepare("UPDATE utterances SET stage = ?3, updated_at_ms = ?1 WHERE id = ?2", &raw.stage);
  prepare("UPDATE utterances SET partial = ?3, updated_at_ms = ?1 WHERE id = ?2", &raw.partial);
  prepare("UPDATE utterances SET transcript = ?3, transcript_source = ?4, updated_at_ms = ?1 WHERE id = ?2",
          &raw.transcript);
  prepare("UPDATE utterances SET cleaned = ?3, cleaned_by = ?4, units = ?5, updated_at_ms = ?1 WHERE id = ?2",
          &raw.cleaned);
  prepare(
      "UPDATE utterances SET stage = ?3, outcome = ?4, error = ?5, audio_ms = ?6, release_to_final_ms = ?7, "
      "cleanup_ms = ?8, insert_ms = ?9, total_ms = ?10, updated_at_ms = ?1 WHERE id = ?2",
      &raw.finish);
  prepare(
      "INSERT OR REPLACE INTO segments\n"
      "(utterance_id, idx, start_sample, end_sample, service, text, error)\n"
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
      &raw.segment);
  // Nothing has been timed yet; returning here lets the destructor of raw clean up whatever was
  // opened.
  if (!ok) {
    state.SkipWithError(sqlite3_errmsg(raw.db));
    return;
  }

  for (auto _ : state) {
    // There is no BEGIN in this loop, so each of the ten writes commits as a transaction of its
    // own.
    sqlite3_bind_int64(raw.insert, 1, raw_now_ms());
    sqlite3_bind_text(raw.insert, 2, "dictate", -1, SQLITE_STATIC);
    sqlite3_bind_text(raw.insert, 3, "com.example.notes", -1, SQLITE_STATIC);
    sqlite3_bind_int64(raw.insert, 4, 16000);
    ok = ok && step_reset(raw.insert);
    // Has to be read right after the insert, because the segment inserts further down can change
    // the connection's last row id.
    const std::int64_t id = sqlite3_last_insert_rowid(raw.db);
    ok = ok && raw_update_text(raw.stage, id, "finalizing");
    ok = ok && raw_update_text(raw.partial, id, "hello world this is");
    ok = ok && raw_segment(raw.segment, id, 0, 0, 32000, "hello world");
    ok = ok && raw_segment(raw.segment, id, 1, 32000, 64000, "this is a test");
    // Bound ahead of the helper, which fills only ?1 to ?3 before it steps.
    sqlite3_bind_text(raw.transcript, 4, "segments", -1, SQLITE_STATIC);
    ok = ok && raw_update_text(raw.transcript, id, "hello world this is a test");
    ok = ok && raw_update_text(raw.stage, id, "cleaning");
    sqlite3_bind_text(raw.cleaned, 4, "rules", -1, SQLITE_STATIC);
    sqlite3_bind_int64(raw.cleaned, 5, 6);
    ok = ok && raw_update_text(raw.cleaned, id, "Hello world, this is a test.");
    ok = ok && raw_update_text(raw.stage, id, "inserting");
    sqlite3_bind_text(raw.finish, 4, "inserted", -1, SQLITE_STATIC);
    sqlite3_bind_null(raw.finish, 5);
    // Slots 6 to 10 are audio, release to final, cleanup, insert and total. They hold the numbers
    // of the timings constant on the journal side, where the audio length stands last instead of
    // first.
    sqlite3_bind_int64(raw.finish, 6, 1500);
    sqlite3_bind_int64(raw.finish, 7, 400);
    sqlite3_bind_int64(raw.finish, 8, 250);
    sqlite3_bind_int64(raw.finish, 9, 50);
    sqlite3_bind_int64(raw.finish, 10, 700);
    ok = ok && raw_update_text(raw.finish, id, "done");
  }
  if (!ok) state.SkipWithError("a raw write failed");
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_JournalUtterance);
BENCHMARK(BM_RawSqliteUtterance);

}  // namespace

BENCHMARK_MAIN();
