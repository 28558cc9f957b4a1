#pragma once
// The history store: journal.sqlite3 (one connection per process, behind a lock) and the audio
// folder of recordings beside it. Every write is a fixed statement with positional parameters;
// every row update goes through journal_update, which also stamps updated_at_ms.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dictation/utterance_mode.h"
#include "core/dictation/utterance_timings.h"
#include "core/history/history_enums.h"
#include "core/history/journal_error.h"
#include "core/history/sqlite.h"
#include "core/history/utterance_row.h"
#include "core/history/utterance_stage.h"
#include "framework/base/clock.h"

namespace murmel {

// Wall-clock milliseconds since the Unix epoch; 0 for instants before it.
std::int64_t unix_ms(std::chrono::system_clock::time_point wall);
std::int64_t now_unix_ms();

// A prepared statement borrowed from the journal's cache; reset (bindings cleared, read locks
// released) when the lease ends.
class StatementLease {
 public:
  explicit StatementLease(SqliteStatement& cached) : statement_(&cached) {}
  explicit StatementLease(SqliteStatement&& own) : owned_(std::move(own)), statement_(&*owned_) {}
  StatementLease(StatementLease&& other) noexcept
      : owned_(std::move(other.owned_)), statement_(owned_ ? &*owned_ : other.statement_) {
    other.statement_ = nullptr;
  }
  StatementLease& operator=(StatementLease&&) = delete;
  ~StatementLease() {
    if (statement_ != nullptr) statement_->reset();
  }
  SqliteStatement& operator*() const { return *statement_; }
  SqliteStatement* operator->() const { return statement_; }

 private:
  std::optional<SqliteStatement> owned_;  // set for a statement that is not cached
  SqliteStatement* statement_;
};

// The connection as seen while the journal's lock is held.
class JournalConnection {
 public:
  explicit JournalConnection(SqliteConnection connection) : connection_(std::move(connection)) {}

  SqliteConnection& raw() { return connection_; }
  // A cached prepared statement for a fixed SQL text.
  std::expected<StatementLease, JournalError> statement(std::string_view sql);
  // Prepares, binds ?1.. in order and runs a statement that returns no rows of interest.
  std::expected<void, JournalError> execute(std::string_view sql, std::initializer_list<SqlParam> params);

 private:
  static constexpr std::size_t kCacheLimit = 32;
  SqliteConnection connection_;
  std::map<std::string, SqliteStatement, std::less<>> cache_;
};

class Journal {
 public:
  Journal(std::filesystem::path audio_dir, SqliteConnection connection, std::shared_ptr<const vesk::Clock> clock);
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  const std::filesystem::path& audio_dir() const { return audio_dir_; }
  // audio_dir joined with "<id>.pcm".
  std::filesystem::path recording_path(std::int64_t id) const;
  // now_unix_ms by the journal's clock.
  std::int64_t now_ms() const;

  // Runs `fn(JournalConnection&)` holding the lock for its whole duration. Never nest.
  template <class F>
  decltype(auto) with_connection(F&& fn) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(fn)(connection_);
  }

 private:
  std::filesystem::path audio_dir_;
  std::shared_ptr<const vesk::Clock> clock_;
  std::mutex mutex_;
  JournalConnection connection_;
};

// Creates the audio folder (owner-only), opens or creates journal.sqlite3 (owner-only) in WAL
// mode and brings its schema up to date. The data folder itself must exist.
std::expected<std::shared_ptr<Journal>, JournalError> open_journal(
    const std::filesystem::path& data_dir, std::shared_ptr<const vesk::Clock> clock = vesk::system_clock());

// Marks every unfinished row 'interrupted' (keeping an error text it already has) and returns the
// ids in ascending order; on failure nothing changes.
std::expected<std::vector<std::int64_t>, JournalError> recover_unfinished(Journal& journal);

// "UPDATE utterances SET <assignments>, updated_at_ms = ?1 WHERE id = ?2" with `params` bound to
// ?3 onwards. `assignments` must be one of the fixed texts of the callers, never outside input.
// An id that does not exist changes nothing and is no error.
std::expected<void, JournalError> journal_update(Journal& journal, std::int64_t id, std::string_view assignments,
                                                 std::initializer_list<SqlParam> params);

// Inserts the row of a new utterance in stage 'recording'; returns its id.
std::expected<std::int64_t, JournalError> insert_utterance(Journal& journal, const UtteranceMode& mode,
                                                           std::optional<std::string_view> app_id);
std::expected<void, JournalError> set_stage(Journal& journal, std::int64_t id, UtteranceStage stage);
std::expected<void, JournalError> set_partial(Journal& journal, std::int64_t id, std::string_view partial);
std::expected<void, JournalError> set_transcript(Journal& journal, std::int64_t id, std::string_view transcript,
                                                 TranscriptSource source);
std::expected<void, JournalError> set_cleaned(Journal& journal, std::int64_t id, std::string_view cleaned,
                                              CleanedBy cleaned_by, std::uint32_t units);
// The final update: stage 'failed' or 'done' with the outcome, the error text and the timings.
std::expected<void, JournalError> finish_row(Journal& journal, std::int64_t id, bool failed,
                                             std::optional<Outcome> outcome, std::optional<std::string_view> error,
                                             const UtteranceTimings& timings);

struct SegmentRow {
  std::int64_t utterance_id = 0;
  std::uint32_t idx = 0;
  std::int64_t start_sample = 0;
  std::int64_t end_sample = 0;
  std::optional<std::string> service;
  std::optional<std::string> text;
  std::optional<std::string> error;
};
// Writes (or replaces) the row of one segment.
std::expected<void, JournalError> insert_segment(Journal& journal, const SegmentRow& segment);

// The row with that id, or nothing when there is none.
std::expected<std::optional<UtteranceRow>, JournalError> journal_load_utterance(Journal& journal, std::int64_t id);

// Reads the current row of a statement that selects kUtteranceColumns.
std::expected<UtteranceRow, JournalError> read_utterance_row(const SqliteStatement& statement);

}  // namespace murmel
