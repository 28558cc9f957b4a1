/*
 * Wraps SQLite calls so that result codes come back as std::expected values and handles are
 * released by their owners. A connection prepares statements; a statement is bound, stepped until
 * Done, and reset before it is used again. Statements and transactions point back to their
 * connection without owning it, and take their error messages from it. A message therefore has to
 * be copied right after the failing call, before another call on the same connection replaces it.
 */
#include "core/history/sqlite.h"

#include <climits>

namespace murmel {

std::expected<SqliteConnection, SqliteError> SqliteConnection::open(const std::string& filename, int flags) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(filename.c_str(), &db, flags, nullptr);
  SqliteConnection connection(db);  // owns the handle even when the open failed
  if (rc != SQLITE_OK) {
    // Without a handle there is no connection to ask for a message, so the general text for the
    // code is used.
    if (db == nullptr) return std::unexpected(SqliteError{rc, sqlite3_errstr(rc)});
    return std::unexpected(connection.error_from(rc));
  }
  return connection;
}

SqliteError SqliteConnection::last_error() const {
  return SqliteError{sqlite3_extended_errcode(db_.get()), sqlite3_errmsg(db_.get())};
}

// Keeps the code it is given and pairs it with the connection's current message, unlike
// last_error(), which asks the connection for both.
SqliteError SqliteConnection::error_from(int code) const {
  const char* message = db_ ? sqlite3_errmsg(db_.get()) : sqlite3_errstr(code);
  return SqliteError{code, message != nullptr ? message : sqlite3_errstr(code)};
}

// Stops at the first statement that fails. Earlier ones keep their effect unless the caller has a
// transaction open.
std::expected<void, SqliteError> SqliteConnection::execute_batch(const char* sql) {
  const int rc = sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return std::unexpected(error_from(rc));
  return {};
}

// Compiles only the first statement in the text; execute_batch() is the one that runs several.
std::expected<SqliteStatement, SqliteError> SqliteConnection::prepare(std::string_view sql) {
  // The length is passed to SQLite as an int, so a larger size would not survive the cast below.
  if (sql.size() > static_cast<std::size_t>(INT_MAX)) return std::unexpected(SqliteError{SQLITE_TOOBIG, "statement too long"});
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  SqliteStatement statement(db_.get(), stmt);
  if (rc != SQLITE_OK) return std::unexpected(error_from(rc));
  // Text with only white space or comments compiles without an error but yields no statement.
  if (stmt == nullptr) return std::unexpected(SqliteError{SQLITE_MISUSE, "empty statement"});
  return statement;
}

std::int64_t SqliteConnection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_.get()); }
std::int64_t SqliteConnection::changes() const { return sqlite3_changes64(db_.get()); }

SqliteError SqliteStatement::error_from(int code) const { return SqliteError{code, sqlite3_errmsg(db_)}; }

std::expected<void, SqliteError> SqliteStatement::bind(int index, const SqlParam& param) {
  struct Binder {
    sqlite3_stmt* s;
    int i;
    int operator()(std::monostate) const { return sqlite3_bind_null(s, i); }
    int operator()(std::int64_t v) const { return sqlite3_bind_int64(s, i, v); }
    int operator()(std::string_view v) const {
      // A view with a null data pointer is bound as NULL, not as an empty text.
      return sqlite3_bind_text64(s, i, v.data(), v.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
  };
  const int rc = std::visit(Binder{stmt_.get(), index}, param.value());
  if (rc != SQLITE_OK) return std::unexpected(error_from(rc));
  return {};
}

std::expected<SqliteStep, SqliteError> SqliteStatement::step() {
  const int rc = sqlite3_step(stmt_.get());
  if (rc == SQLITE_ROW) return SqliteStep::Row;
  if (rc == SQLITE_DONE) return SqliteStep::Done;
  // Any other code is an error here, SQLITE_BUSY included.
  return std::unexpected(error_from(rc));
}

std::expected<void, SqliteError> SqliteStatement::run() {
  for (;;) {
    auto s = step();
    if (!s) return std::unexpected(s.error());
    if (*s == SqliteStep::Done) return {};
  }
}

// sqlite3_reset keeps the bindings, so they are cleared separately; parameters then read as NULL
// until bound again. Its return code only repeats the last step's failure, which step() has
// already reported.
void SqliteStatement::reset() {
  sqlite3_reset(stmt_.get());
  sqlite3_clear_bindings(stmt_.get());
}

int SqliteStatement::column_count() const { return sqlite3_column_count(stmt_.get()); }
int SqliteStatement::column_type(int index) const { return sqlite3_column_type(stmt_.get(), index); }

std::string_view SqliteStatement::column_name(int index) const {
  const char* name = sqlite3_column_name(stmt_.get(), index);
  return name != nullptr ? std::string_view(name) : std::string_view();
}

std::int64_t SqliteStatement::column_int64(int index) const { return sqlite3_column_int64(stmt_.get(), index); }

// The view points into memory owned by the statement and ends with the next step, reset or
// destruction, so callers copy what they keep.
std::optional<std::string_view> SqliteStatement::column_text(int index) const {
  // The type has to be read first, since fetching the text may convert the value.
  if (column_type(index) == SQLITE_NULL) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), index));
  // Asked for after the text, so that it counts the bytes of the converted UTF-8 form.
  const int size = sqlite3_column_bytes(stmt_.get(), index);
  if (text == nullptr) return std::string_view();
  return std::string_view(text, static_cast<std::size_t>(size));
}

std::expected<SqliteTransaction, SqliteError> SqliteTransaction::begin(SqliteConnection& connection) {
  if (auto r = connection.execute_batch("BEGIN DEFERRED"); !r) return std::unexpected(r.error());
  return SqliteTransaction(connection);
}

std::expected<SqliteTransaction, SqliteError> SqliteTransaction::begin_immediate(SqliteConnection& connection) {
  if (auto r = connection.execute_batch("BEGIN IMMEDIATE"); !r) return std::unexpected(r.error());
  return SqliteTransaction(connection);
}

// A destructor cannot return a failure, so the result of the rollback is dropped.
SqliteTransaction::~SqliteTransaction() {
  if (connection_ != nullptr) sqlite3_exec(connection_->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

std::expected<void, SqliteError> SqliteTransaction::commit() {
  if (connection_ == nullptr) return std::unexpected(SqliteError{SQLITE_MISUSE, "transaction already ended"});
  auto r = connection_->execute_batch("COMMIT");
  // A failed COMMIT leaves the transaction open; the destructor still rolls it back.
  if (!r) return r;
  // Clearing the pointer is what keeps the destructor from rolling back, and makes a second
  // commit() return SQLITE_MISUSE.
  connection_ = nullptr;
  return {};
}

}  // namespace murmel
