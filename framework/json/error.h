#pragma once
// The one failure of every JSON read: a fixed message, and where in the text it was found.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace vesk_json {

// Line and column, both counted from 1; the column counts bytes of the line.
struct JsonPosition {
  std::size_t line = 1;
  std::size_t column = 1;
  bool operator==(const JsonPosition&) const = default;
};

enum class JsonErrorKind {
  syntax,  // the text is not one well-formed JSON document (or nests too deep)
  data,    // well-formed JSON whose content does not fit the type being read
};

struct JsonError {
  JsonErrorKind kind = JsonErrorKind::data;
  std::string message;                  // the fixed text, without the position
  std::optional<JsonPosition> position; // set for every error found while reading text

  bool operator==(const JsonError&) const = default;
};

// The full display text: the message, then " at line <l> column <c>" when there is a position.
std::string to_string(const JsonError& error);

// The position of byte `offset` of `text` (an offset equal to the size names the end of the text).
JsonPosition position_of(std::string_view text, std::size_t offset);

}  // namespace vesk_json

template <>
struct fmt::formatter<vesk_json::JsonError> : fmt::formatter<std::string_view> {
  auto format(const vesk_json::JsonError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(vesk_json::to_string(e), ctx);
  }
};
