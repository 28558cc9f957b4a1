#include "framework/json/error.h"

#include <algorithm>

namespace vesk_json {

std::string to_string(const JsonError& error) {
  if (!error.position) return error.message;
  return fmt::format("{} at line {} column {}", error.message, error.position->line, error.position->column);
}

JsonPosition position_of(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  const std::string_view before = text.substr(0, offset);
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t last_break = before.rfind('\n');
  const std::size_t line_start = last_break == std::string_view::npos ? 0 : last_break + 1;
  return JsonPosition{line, offset - line_start + 1};
}

}  // namespace vesk_json
