#pragma once
// A thin RAII layer over the SQLite C API: a connection, prepared statements with positional
// parameters, stepping, column access, and transactions that roll back on every early exit.
// None of it locks; the owner of a connection serialises its use.
#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace murmel {

// An SQLite failure: the (extended) result code and the connection's message.
struct SqliteError {
  int code = SQLITE_ERROR;
  std::string message;
  bool operator==(const SqliteError&) const = default;
};

// One positional parameter: NULL, a 64-bit integer or a text. Texts are bound without copying, so
// the referenced characters must outlive the step.
class SqlParam {
 public:
  SqlParam(std::nullptr_t) {}
  SqlParam(std::nullopt_t) {}
  SqlParam(std::int64_t v) : value_(v) {}
  SqlParam(std::string_view v) : value_(v) {}
  SqlParam(const char* v) : value_(std::string_view(v)) {}
  SqlParam(const std::string& v) : value_(std::string_view(v)) {}
  SqlParam(const std::optional<std::int64_t>& v) {
    if (v) value_ = *v;
  }
  SqlParam(const std::optional<std::string_view>& v) {
    if (v) value_ = *v;
  }
  SqlParam(const std::optional<std::string>& v) {
    if (v) value_ = std::string_view(*v);
  }

  const std::variant<std::monostate, std::int64_t, std::string_view>& value() const { return value_; }

 private:
  std::variant<std::monostate, std::int64_t, std::string_view> value_;
};

class SqliteStatement;

class SqliteConnection {
 public:
  // `flags` are sqlite3_open_v2 flags.
  static std::expected<SqliteConnection, SqliteError> open(const std::string& filename, int flags);

  SqliteConnection(SqliteConnection&&) noexcept = default;
  SqliteConnection& operator=(SqliteConnection&&) noexcept = default;

  // Runs a batch of statements separated by semicolons.
  std::expected<void, SqliteError> execute_batch(const char* sql);
  std::expected<SqliteStatement, SqliteError> prepare(std::string_view sql);

  std::int64_t last_insert_rowid() const;
  std::int64_t changes() const;
  sqlite3* handle() const { return db_.get(); }

  // The connection's current error as a value.
  SqliteError last_error() const;
  SqliteError error_from(int code) const;

 private:
  struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  };
  explicit SqliteConnection(sqlite3* db) : db_(db) {}
  std::unique_ptr<sqlite3, Closer> db_;
};

enum class SqliteStep { Row, Done };

class SqliteStatement {
 public:
  SqliteStatement(SqliteStatement&&) noexcept = default;
  SqliteStatement& operator=(SqliteStatement&&) noexcept = default;

  // Binds parameter ?index (counted from 1).
  std::expected<void, SqliteError> bind(int index, const SqlParam& param);
  std::expected<SqliteStep, SqliteError> step();
  // Steps until the statement is done, discarding any rows.
  std::expected<void, SqliteError> run();
  void reset();

  int column_count() const;
  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
  int column_type(int index) const;
  std::string_view column_name(int index) const;
  std::int64_t column_int64(int index) const;
  // The column's text; nothing when the column is NULL.
  std::optional<std::string_view> column_text(int index) const;

 private:
  friend class SqliteConnection;
  struct Finalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
  };
  SqliteStatement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  SqliteError error_from(int code) const;

  sqlite3* db_;
  std::unique_ptr<sqlite3_stmt, Finalizer> stmt_;
};

// "BEGIN DEFERRED" (or "BEGIN IMMEDIATE", which takes the write lock at once, waiting out the busy
// time-out) at construction; rolls back at destruction unless commit() succeeded.
class SqliteTransaction {
 public:
  static std::expected<SqliteTransaction, SqliteError> begin(SqliteConnection& connection);
  static std::expected<SqliteTransaction, SqliteError> begin_immediate(SqliteConnection& connection);

  SqliteTransaction(SqliteTransaction&& other) noexcept : connection_(other.connection_) {
    other.connection_ = nullptr;
  }
  SqliteTransaction& operator=(SqliteTransaction&&) = delete;
  SqliteTransaction(const SqliteTransaction&) = delete;
  ~SqliteTransaction();

  std::expected<void, SqliteError> commit();

 private:
  explicit SqliteTransaction(SqliteConnection& c) : connection_(&c) {}
  SqliteConnection* connection_;  // not owned; null once committed or rolled back
};

}  // namespace murmel
