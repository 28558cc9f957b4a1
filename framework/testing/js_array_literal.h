#pragma once
// Reading the number tables of a pinned npm package's JavaScript source, as the table
// generator (scripts/generate_tables.mjs) does, so tests can check the checked-in tables
// against the package itself.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vesk_testing {

// The number tokens, as written, of the first array literal after `opening` (which ends with
// its "[") in `text`, searching from `from`.
inline std::expected<std::vector<std::string>, std::string> js_array_numbers(std::string_view text,
                                                                             std::string_view opening,
                                                                             std::size_t from = 0) {
  const std::size_t start = text.find(opening, from);
  if (start == std::string_view::npos) return std::unexpected("no \"" + std::string(opening) + "\"");
  const std::size_t end = text.find(']', start + opening.size());
  if (end == std::string_view::npos) return std::unexpected("unclosed \"" + std::string(opening) + "\"");
  std::vector<std::string> tokens;
  std::string token;
  for (std::size_t i = start + opening.size(); i <= end; ++i) {
    const char c = text[i];
    if (c == ',' || c == ']' || c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      if (!token.empty()) tokens.push_back(std::move(token));
      token.clear();
    } else if ((c >= '0' && c <= '9') || c == '.' || c == '-') {
      token += c;
    } else {
      return std::unexpected("unexpected '" + std::string(1, c) + "' in \"" + std::string(opening) + "\"");
    }
  }
  return tokens;
}

}  // namespace vesk_testing
