#pragma once
// The history store: journal.sqlite3 (one connection per process, behind a lock) and the audio
// folder of recordings beside it. Every write is a fixed statement with positional parameters;
// every row update goes through journal_update, which also stamps updated_at_ms.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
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

// A journal file that SQLite found damaged ("database disk image is malformed", "file is not a
// database"): moved aside under a new name, never deleted, and replaced by a new journal.
struct JournalSetAside {
  std::filesystem::path moved_to;  // the file's new name; its -wal and -shm took the same name
  std::string reason;              // SQLite's message
  bool operator==(const JournalSetAside&) const = default;
};

// "history was damaged (<reason>) and was moved to <file name>; a new history was started"
std::string to_string(const JournalSetAside& set_aside);

// True for the SQLite results that mean the file itself is damaged.
bool is_damaged_database(const JournalError& error);

// The connection as seen while the journal's lock is held.
class JournalConnection {
 public:
  explicit JournalConnection(SqliteConnection connection) : connection_(std::move(connection)) {}

  // Swaps in another connection; the cached statements of the old one go first.
  void replace(SqliteConnection connection) {
    cache_.clear();
    connection_ = std::move(connection);
  }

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

  // As with_connection for a write, whose `fn` returns std::expected<T, JournalError>. When the
  // write finds the file damaged, the file is set aside, a new journal is opened in its place and
  // `fn` runs once more on it, so that later dictations keep their rows.
  template <class F>
  auto write(F&& fn) {
    std::optional<JournalSetAside> set_aside;
    auto result = [&] {
      std::lock_guard lock(mutex_);
      auto r = fn(connection_);
      if (!r && is_damaged_database(r.error())) {
        set_aside = replace_damaged_file(r.error());
        if (set_aside) r = fn(connection_);
      }
      return r;
    }();
    if (set_aside) announce(std::move(*set_aside));
    return result;
  }

  // Where set-asides are reported (the engine turns them into notices). Those that happened
  // before a listener was set, at open, are handed to it at once; one the listener could not
  // deliver (it returns false) waits for the next listener.
  void on_set_aside(std::function<bool(const JournalSetAside&)> listener);

 private:
  friend std::expected<std::shared_ptr<Journal>, JournalError> open_journal(const std::filesystem::path&,
                                                                            std::shared_ptr<const vesk::Clock>);
  // With the lock held: closes the connection, moves the files aside and opens a new journal.
  // Nothing when this journal has no file of its own to replace.
  std::optional<JournalSetAside> replace_damaged_file(const JournalError& error);
  void announce(JournalSetAside set_aside);

  std::filesystem::path audio_dir_;
  std::filesystem::path database_file_;  // set by open_journal; empty for a journal built by hand
  std::shared_ptr<const vesk::Clock> clock_;
  std::mutex mutex_;
  JournalConnection connection_;

  std::mutex listener_mutex_;
  std::function<bool(const JournalSetAside&)> listener_;
  std::vector<JournalSetAside> unannounced_;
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
