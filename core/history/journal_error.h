#pragma once
// The error of every history operation.
#include <string>
#include <variant>

#include <fmt/format.h>

#include "core/history/sqlite.h"

namespace murmel {

struct JournalError {
  struct Database {
    SqliteError error;
    bool operator==(const Database&) const = default;
  };
  // An input/output failure of the audio folder or of a recording file.
  struct AudioFile {
    std::string message;
    bool operator==(const AudioFile&) const = default;
  };
  // A stored enumeration text that matches none of the values.
  struct UnknownValue {
    std::string text;
    bool operator==(const UnknownValue&) const = default;
  };

  using Kind = std::variant<Database, AudioFile, UnknownValue>;
  Kind kind;

  bool operator==(const JournalError&) const = default;

  template <class K>
  bool is() const {
    return std::holds_alternative<K>(kind);
  }

  static JournalError database(SqliteError e) { return {Database{std::move(e)}}; }
  static JournalError audio_file(std::string message) { return {AudioFile{std::move(message)}}; }
  static JournalError unknown_value(std::string text) { return {UnknownValue{std::move(text)}}; }
};

// "journal database: {}", "journal audio file: {}", "journal row has an unknown value: {}"
std::string to_string(const JournalError& error);

}  // namespace murmel

template <>
struct fmt::formatter<murmel::JournalError> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const murmel::JournalError& e, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(murmel::to_string(e), ctx);
  }
};
