#include "core/history/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdio.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <system_error>

#include "core/history/schema.h"

namespace murmel {

namespace fs = std::filesystem;

std::int64_t unix_ms(std::chrono::system_clock::time_point wall) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wall.time_since_epoch()).count();
  return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

std::int64_t now_unix_ms() { return unix_ms(std::chrono::system_clock::now()); }

// ---- connection and statement cache -------------------------------------------------------------

std::expected<StatementLease, JournalError> JournalConnection::statement(std::string_view sql) {
  if (auto it = cache_.find(sql); it != cache_.end()) return StatementLease(it->second);
  auto prepared = connection_.prepare(sql);
  if (!prepared) return std::unexpected(JournalError::database(prepared.error()));
  // The callers' texts are fixed, so the cache stays small; past the limit a statement is used
  // once and finalized (evicting could pull a statement from under a live lease).
  if (cache_.size() >= kCacheLimit) return StatementLease(std::move(*prepared));
  return StatementLease(cache_.emplace(std::string(sql), std::move(*prepared)).first->second);
}

std::expected<void, JournalError> JournalConnection::execute(std::string_view sql,
                                                             std::initializer_list<SqlParam> params) {
  auto lease = statement(sql);
  if (!lease) return std::unexpected(lease.error());
  int index = 1;
  for (const auto& p : params) {
    if (auto b = (*lease)->bind(index++, p); !b) return std::unexpected(JournalError::database(b.error()));
  }
  if (auto r = (*lease)->run(); !r) return std::unexpected(JournalError::database(r.error()));
  return {};
}

Journal::Journal(fs::path audio_dir, SqliteConnection connection, std::shared_ptr<const vesk::Clock> clock)
    : audio_dir_(std::move(audio_dir)), clock_(std::move(clock)), connection_(std::move(connection)) {}

fs::path Journal::recording_path(std::int64_t id) const { return audio_dir_ / (std::to_string(id) + ".pcm"); }

std::int64_t Journal::now_ms() const { return unix_ms(clock_->wall_now()); }

// ---- open ---------------------------------------------------------------------------------------

namespace {

// mkdir -p with owner-only folders: recordings are the user's voice.
std::error_code create_private_dirs(const fs::path& dir) {
  fs::path prefix;
  for (const auto& part : dir) {
    prefix /= part;
    if (part.empty() || part == prefix.root_path()) continue;
    if (::mkdir(prefix.c_str(), 0700) == 0) continue;
    const int err = errno;
    if (err != EEXIST) return {err, std::generic_category()};
    struct stat st {};
    if (::stat(prefix.c_str(), &st) != 0) return {errno, std::generic_category()};
    if (!S_ISDIR(st.st_mode)) return std::make_error_code(std::errc::not_a_directory);
  }
  return {};
}

// Creates a missing database file owner-only before SQLite opens it; SQLite gives its -wal and
// -shm files the mode of the main file. An existing file is left as it is.
std::expected<void, SqliteError> create_private_file(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    return std::unexpected(
        SqliteError{SQLITE_CANTOPEN, fmt::format("{}: {}", sqlite3_errstr(SQLITE_CANTOPEN), std::strerror(errno))});
  }
  ::close(fd);
  return {};
}

std::expected<std::int64_t, SqliteError> read_user_version(SqliteConnection& db) {
  auto stmt = db.prepare("PRAGMA user_version");
  if (!stmt) return std::unexpected(stmt.error());
  auto step = stmt->step();
  if (!step) return std::unexpected(step.error());
  if (*step != SqliteStep::Row) return 0;
  return stmt->column_int64(0);
}

// Each migration reads the version and applies itself inside one immediate transaction: another
// process opening the same file at the same moment waits for the write lock (the busy time-out)
// and then finds the migration done, instead of applying it a second time.
std::expected<void, SqliteError> apply_migration(SqliteConnection& db, const Migration& migration) {
  auto txn = SqliteTransaction::begin_immediate(db);
  if (!txn) return std::unexpected(txn.error());
  auto version = read_user_version(db);
  if (!version) return std::unexpected(version.error());
  if (*version >= migration.number) return txn->commit();
  if (auto r = db.execute_batch(migration.script); !r) return r;
  // The number is one of ours, never outside input.
  const auto set_version = fmt::format("PRAGMA user_version = {}", migration.number);
  if (auto r = db.execute_batch(set_version.c_str()); !r) return r;
  return txn->commit();
}

// The switch of a new file to WAL needs the file to itself. When two processes try it at once,
// SQLite answers one of them "database is locked" without waiting (its busy handler would wait for
// a process that waits in turn); that one tries again until the same 2 s have passed.
std::expected<void, SqliteError> switch_to_wal(SqliteConnection& db) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
  for (int pause_ms = 1;; pause_ms = std::min(pause_ms * 2, 50)) {
    // Answers with the new mode; the statement is finalized at the end of each attempt.
    auto mode = db.prepare("PRAGMA journal_mode = WAL");
    if (!mode) return std::unexpected(mode.error());
    auto r = mode->run();
    if (r || (r.error().code & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline) return r;
    sqlite3_sleep(pause_ms);
  }
}

std::expected<SqliteConnection, SqliteError> open_database(const fs::path& file) {
  if (auto r = create_private_file(file); !r) return std::unexpected(r.error());
  // The Journal's lock serialises all use, so SQLite's own connection mutex is off.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX |
                    SQLITE_OPEN_EXRESCODE;
  auto db = SqliteConnection::open(file.string(), flags);
  if (!db) return db;
  sqlite3_extended_result_codes(db->handle(), 1);

  // First of all: switching to WAL and the first schema batch take locks that another process
  // opening the same file may hold for a moment; they wait up to 2 s instead of failing at once.
  if (const int rc = sqlite3_busy_timeout(db->handle(), 2000); rc != SQLITE_OK) {
    return std::unexpected(db->error_from(rc));
  }
  if (auto r = switch_to_wal(*db); !r) return std::unexpected(r.error());

  if (auto r = db->execute_batch("PRAGMA synchronous = NORMAL"); !r) return std::unexpected(r.error());
  if (auto r = db->execute_batch(kBaseSchema); !r) return std::unexpected(r.error());

  // The version only grows, so a file already past every migration needs no write lock.
  auto version = read_user_version(*db);
  if (!version) return std::unexpected(version.error());
  for (const auto& migration : kMigrations) {
    if (migration.number <= *version) continue;
    if (auto r = apply_migration(*db, migration); !r) return std::unexpected(r.error());
  }
  return db;
}

// Renames the damaged file and its companions to "<name>.damaged-<ms>" (and "-2", "-3", ... when
// that is taken), the companions keeping their "-wal"/"-shm" suffix so that the set-aside file can
// still be opened with its log. Returns the new name of the main file.
std::expected<fs::path, std::string> move_damaged_aside(const fs::path& file, std::int64_t now_ms) {
  for (int n = 1; n < 100; ++n) {
    fs::path aside = file;
    aside += ".damaged-" + std::to_string(now_ms) + (n == 1 ? "" : "-" + std::to_string(n));
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno == EEXIST) continue;
      return std::unexpected(std::string(std::strerror(errno)));
    }
    for (const char* suffix : {"-wal", "-shm"}) {
      fs::path from = file;
      from += suffix;
      fs::path to = aside;
      to += suffix;
      // A companion that is missing is fine; one that cannot move would be taken for the new
      // journal's own, so it stops the replacement.
      if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0 && errno != ENOENT) {
        return std::unexpected(std::string(std::strerror(errno)));
      }
    }
    return aside;
  }
  return std::unexpected(std::string("too many damaged journals beside ") + file.filename().string());
}

std::string damage_reason(const JournalError& error) {
  if (const auto* db = std::get_if<JournalError::Database>(&error.kind)) return db->error.message;
  return to_string(error);
}

}  // namespace

bool is_damaged_database(const JournalError& error) {
  const auto* db = std::get_if<JournalError::Database>(&error.kind);
  if (db == nullptr) return false;
  const int primary = db->error.code & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string to_string(const JournalSetAside& set_aside) {
  return fmt::format("history was damaged ({}) and was moved to {}; a new history was started", set_aside.reason,
                     set_aside.moved_to.filename().string());
}

std::optional<JournalSetAside> Journal::replace_damaged_file(const JournalError& error) {
  if (database_file_.empty()) return std::nullopt;
  // The damaged file is closed before it moves: SQLite's clean-up at close works on the names,
  // and must not reach the new journal's log.
  auto placeholder = SqliteConnection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
  if (!placeholder) return std::nullopt;
  connection_.replace(std::move(*placeholder));
  auto moved = move_damaged_aside(database_file_, now_ms());
  if (!moved) {
    // Back to the file as it was: writes go on failing with their own error.
    if (auto db = open_database(database_file_)) connection_.replace(std::move(*db));
    return std::nullopt;
  }
  auto fresh = open_database(database_file_);
  if (!fresh) return std::nullopt;  // the empty placeholder answers every statement with an error
  connection_.replace(std::move(*fresh));
  return JournalSetAside{*moved, damage_reason(error)};
}

void Journal::announce(JournalSetAside set_aside) {
  std::lock_guard lock(listener_mutex_);
  if (!listener_ || !listener_(set_aside)) unannounced_.push_back(std::move(set_aside));
}

void Journal::on_set_aside(std::function<bool(const JournalSetAside&)> listener) {
  std::lock_guard lock(listener_mutex_);
  listener_ = std::move(listener);
  if (!listener_) return;
  std::erase_if(unannounced_, [&](const JournalSetAside& set_aside) { return listener_(set_aside); });
}

std::expected<std::shared_ptr<Journal>, JournalError> open_journal(const fs::path& data_dir,
                                                                   std::shared_ptr<const vesk::Clock> clock) {
  // An absolute path never starts with "file:", so URI parsing cannot reinterpret it.
  std::error_code ec;
  const fs::path root = fs::absolute(data_dir, ec);
  if (ec) return std::unexpected(JournalError::audio_file(ec.message()));

  const fs::path audio_dir = root / "audio";
  if (const auto err = create_private_dirs(audio_dir); err) {
    return std::unexpected(JournalError::audio_file(err.message()));
  }
  const fs::path file = root / "journal.sqlite3";
  auto db = open_database(file);
  std::optional<JournalSetAside> set_aside;
  if (!db && is_damaged_database(JournalError::database(db.error()))) {
    auto moved = move_damaged_aside(file, unix_ms(clock->wall_now()));
    if (!moved) return std::unexpected(JournalError::database(db.error()));
    set_aside = JournalSetAside{*moved, db.error().message};
    db = open_database(file);
  }
  if (!db) return std::unexpected(JournalError::database(db.error()));
  auto journal = std::make_shared<Journal>(audio_dir, std::move(*db), std::move(clock));
  journal->database_file_ = file;
  if (set_aside) journal->unannounced_.push_back(std::move(*set_aside));
  return journal;
}

// ---- row reading --------------------------------------------------------------------------------

namespace {

JournalError column_type_error(const SqliteStatement& s, int i, std::string_view expected) {
  static constexpr const char* kTypes[] = {"", "Integer", "Real", "Text", "Blob", "Null"};
  const int t = s.column_type(i);
  return JournalError::database(SqliteError{
      SQLITE_MISMATCH, fmt::format("invalid column type {} at index {} ({}), expected {}",
                                   t >= 1 && t <= 5 ? kTypes[t] : "?", i, s.column_name(i), expected)});
}

JournalError range_error(const SqliteStatement& s, int i, std::int64_t value) {
  return JournalError::database(SqliteError{
      SQLITE_MISMATCH, fmt::format("integer {} out of range at index {} ({})", value, i, s.column_name(i))});
}

std::expected<std::int64_t, JournalError> required_int(const SqliteStatement& s, int i) {
  if (s.column_type(i) != SQLITE_INTEGER) return std::unexpected(column_type_error(s, i, "Integer"));
  return s.column_int64(i);
}

std::expected<std::uint32_t, JournalError> required_u32(const SqliteStatement& s, int i) {
  auto v = required_int(s, i);
  if (!v) return std::unexpected(v.error());
  if (*v < 0 || *v > std::numeric_limits<std::uint32_t>::max()) return std::unexpected(range_error(s, i, *v));
  return static_cast<std::uint32_t>(*v);
}

std::expected<std::optional<std::uint32_t>, JournalError> optional_u32(const SqliteStatement& s, int i) {
  if (s.column_type(i) == SQLITE_NULL) return std::nullopt;
  auto v = required_u32(s, i);
  if (!v) return std::unexpected(v.error());
  return *v;
}

std::expected<std::optional<std::string>, JournalError> optional_text(const SqliteStatement& s, int i) {
  const int t = s.column_type(i);
  if (t == SQLITE_NULL) return std::nullopt;
  if (t != SQLITE_TEXT) return std::unexpected(column_type_error(s, i, "Text"));
  return std::string(*s.column_text(i));
}

std::expected<std::string, JournalError> required_text(const SqliteStatement& s, int i) {
  if (s.column_type(i) != SQLITE_TEXT) return std::unexpected(column_type_error(s, i, "Text"));
  return std::string(*s.column_text(i));
}

// Timings written by older or foreign code may hold anything; what is not an integer is absent.
std::optional<std::int64_t> lenient_int(const SqliteStatement& s, int i) {
  if (s.column_type(i) != SQLITE_INTEGER) return std::nullopt;
  return s.column_int64(i);
}

template <class E>
std::expected<std::optional<E>, JournalError> optional_enum(const SqliteStatement& s, int i) {
  auto text = optional_text(s, i);
  if (!text) return std::unexpected(text.error());
  if (!*text) return std::nullopt;
  auto value = parse_stored<E>(**text);
  if (!value) return std::unexpected(JournalError::unknown_value(**text));
  return *value;
}

}  // namespace

std::expected<UtteranceRow, JournalError> read_utterance_row(const SqliteStatement& s) {
  UtteranceRow row;
  // Each step either fills a field or ends the read with the first error.
#define MURMEL_TAKE(target, expr)                     \
  do {                                                \
    auto taken = (expr);                              \
    if (!taken) return std::unexpected(taken.error()); \
    target = std::move(*taken);                       \
  } while (false)

  MURMEL_TAKE(row.id, required_int(s, 0));
  MURMEL_TAKE(row.started_at_ms, required_int(s, 1));
  MURMEL_TAKE(row.mode, required_text(s, 2));
  MURMEL_TAKE(row.app_id, optional_text(s, 3));
  std::string stage_text;
  MURMEL_TAKE(stage_text, required_text(s, 4));
  const auto stage = parse_utterance_stage(stage_text);
  if (!stage) return std::unexpected(JournalError::unknown_value(stage_text));
  row.stage = *stage;
  MURMEL_TAKE(row.sample_rate, required_u32(s, 5));
  MURMEL_TAKE(row.partial, optional_text(s, 6));
  MURMEL_TAKE(row.transcript, optional_text(s, 7));
  MURMEL_TAKE(row.cleaned, optional_text(s, 8));
  MURMEL_TAKE(row.cleaned_by, optional_enum<CleanedBy>(s, 9));
  MURMEL_TAKE(row.outcome, optional_enum<Outcome>(s, 10));
  MURMEL_TAKE(row.error, optional_text(s, 11));
  MURMEL_TAKE(row.units, optional_u32(s, 12));
  row.audio_ms = lenient_int(s, 13).value_or(0);
  row.release_to_final_ms = lenient_int(s, 14);
  row.cleanup_ms = lenient_int(s, 15);
  row.insert_ms = lenient_int(s, 16);
  row.total_ms = lenient_int(s, 17);
  MURMEL_TAKE(row.transcript_source, optional_enum<TranscriptSource>(s, 18));
#undef MURMEL_TAKE
  return row;
}

// ---- recovery -----------------------------------------------------------------------------------

std::expected<std::vector<std::int64_t>, JournalError> recover_unfinished(Journal& journal) {
  const std::int64_t now = journal.now_ms();
  return journal.write(
      [&](JournalConnection& c) -> std::expected<std::vector<std::int64_t>, JournalError> {
        auto txn = SqliteTransaction::begin(c.raw());
        if (!txn) return std::unexpected(JournalError::database(txn.error()));

        std::vector<std::int64_t> ids;
        {
          auto select = c.statement(fmt::format("SELECT {} FROM utterances\n"
                                                "WHERE stage NOT IN ('done', 'failed', 'interrupted') ORDER BY id",
                                                kUtteranceColumns));
          if (!select) return std::unexpected(select.error());
          for (;;) {
            auto step = (*select)->step();
            if (!step) return std::unexpected(JournalError::database(step.error()));
            if (*step == SqliteStep::Done) break;
            auto row = read_utterance_row(**select);
            if (!row) return std::unexpected(row.error());
            ids.push_back(row->id);
          }
        }
        auto marked = c.execute(
            "UPDATE utterances SET stage = 'interrupted', error = COALESCE(error, 'interrupted before finishing'),\n"
            "updated_at_ms = ?1\n"
            "WHERE stage NOT IN ('done', 'failed', 'interrupted')",
            {now});
        if (!marked) return std::unexpected(marked.error());
        if (auto r = txn->commit(); !r) return std::unexpected(JournalError::database(r.error()));
        return ids;
      });
}

// ---- writes -------------------------------------------------------------------------------------

namespace {

std::optional<std::int64_t> as_stored(const std::optional<std::uint64_t>& ms) {
  if (!ms) return std::nullopt;
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(*ms > max ? max : *ms);
}

}  // namespace

std::expected<void, JournalError> journal_update(Journal& journal, std::int64_t id, std::string_view assignments,
                                                 std::initializer_list<SqlParam> params) {
  const std::int64_t now = journal.now_ms();
  const auto sql = fmt::format("UPDATE utterances SET {}, updated_at_ms = ?1 WHERE id = ?2", assignments);
  return journal.write([&](JournalConnection& c) -> std::expected<void, JournalError> {
    auto lease = c.statement(sql);
    if (!lease) return std::unexpected(lease.error());
    auto bind = [&](int index, const SqlParam& p) -> std::expected<void, JournalError> {
      if (auto b = (*lease)->bind(index, p); !b) return std::unexpected(JournalError::database(b.error()));
      return {};
    };
    if (auto b = bind(1, now); !b) return b;
    if (auto b = bind(2, id); !b) return b;
    int index = 3;
    for (const auto& p : params) {
      if (auto b = bind(index++, p); !b) return b;
    }
    if (auto r = (*lease)->run(); !r) return std::unexpected(JournalError::database(r.error()));
    return {};
  });
}

std::expected<std::int64_t, JournalError> insert_utterance(Journal& journal, const UtteranceMode& mode,
                                                           std::optional<std::string_view> app_id) {
  const std::int64_t now = journal.now_ms();
  const std::string mode_text = to_string(mode);
  return journal.write([&](JournalConnection& c) -> std::expected<std::int64_t, JournalError> {
    auto r = c.execute(
        "INSERT INTO utterances (started_at_ms, mode, app_id, stage, sample_rate, updated_at_ms)\n"
        "VALUES (?1, ?2, ?3, 'recording', ?4, ?1)",
        {now, mode_text, app_id, std::int64_t{16000}});
    if (!r) return std::unexpected(r.error());
    return c.raw().last_insert_rowid();
  });
}

std::expected<void, JournalError> set_stage(Journal& journal, std::int64_t id, UtteranceStage stage) {
  return journal_update(journal, id, "stage = ?3", {to_string(stage)});
}

std::expected<void, JournalError> set_partial(Journal& journal, std::int64_t id, std::string_view partial) {
  return journal_update(journal, id, "partial = ?3", {partial});
}

std::expected<void, JournalError> set_transcript(Journal& journal, std::int64_t id, std::string_view transcript,
                                                 TranscriptSource source) {
  return journal_update(journal, id, "transcript = ?3, transcript_source = ?4", {transcript, to_string(source)});
}

std::expected<void, JournalError> set_cleaned(Journal& journal, std::int64_t id, std::string_view cleaned,
                                              CleanedBy cleaned_by, std::uint32_t units) {
  return journal_update(journal, id, "cleaned = ?3, cleaned_by = ?4, units = ?5",
                        {cleaned, to_string(cleaned_by), std::int64_t{units}});
}

std::expected<void, JournalError> finish_row(Journal& journal, std::int64_t id, bool failed,
                                             std::optional<Outcome> outcome, std::optional<std::string_view> error,
                                             const UtteranceTimings& timings) {
  std::optional<std::string_view> outcome_text;
  if (outcome) outcome_text = to_string(*outcome);
  return journal_update(journal, id,
                        "stage = ?3, outcome = ?4, error = ?5, audio_ms = ?6, release_to_final_ms = ?7, "
                        "cleanup_ms = ?8, insert_ms = ?9, total_ms = ?10",
                        {failed ? "failed" : "done", outcome_text, error, *as_stored(timings.audio_ms),
                         as_stored(timings.release_to_final_ms), as_stored(timings.cleanup_ms),
                         as_stored(timings.insert_ms), as_stored(timings.total_ms)});
}

std::expected<void, JournalError> insert_segment(Journal& journal, const SegmentRow& segment) {
  return journal.write([&](JournalConnection& c) {
    return c.execute(
        "INSERT OR REPLACE INTO segments\n"
        "(utterance_id, idx, start_sample, end_sample, service, text, error)\n"
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
        {segment.utterance_id, std::int64_t{segment.idx}, segment.start_sample, segment.end_sample, segment.service,
         segment.text, segment.error});
  });
}

std::expected<std::optional<UtteranceRow>, JournalError> journal_load_utterance(Journal& journal, std::int64_t id) {
  const auto sql = fmt::format("SELECT {} FROM utterances WHERE id = ?1", kUtteranceColumns);
  return journal.with_connection([&](JournalConnection& c) -> std::expected<std::optional<UtteranceRow>, JournalError> {
    auto lease = c.statement(sql);
    if (!lease) return std::unexpected(lease.error());
    if (auto b = (*lease)->bind(1, id); !b) return std::unexpected(JournalError::database(b.error()));
    auto step = (*lease)->step();
    if (!step) return std::unexpected(JournalError::database(step.error()));
    if (*step == SqliteStep::Done) return std::nullopt;
    auto row = read_utterance_row(**lease);
    if (!row) return std::unexpected(row.error());
    return std::optional<UtteranceRow>(std::move(*row));
  });
}

}  // namespace murmel
