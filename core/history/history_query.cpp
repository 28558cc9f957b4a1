#include "core/history/history_query.h"

#include <fmt/format.h>

#include "framework/base/utf8.h"

namespace murmel {

namespace {

// The White_Space property of Unicode.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Length in bytes of the valid UTF-8 sequence starting at `pos`, 0 when there is none.
std::size_t valid_sequence_length(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  const std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || pos + n > text.size() || !vesk::is_valid_utf8(text.substr(pos, n))) return 0;
  return n;
}

}  // namespace

const std::string& history_list_sql() {
  static const std::string sql = fmt::format("SELECT {} FROM utterances ORDER BY id DESC LIMIT ?1", kUtteranceColumns);
  return sql;
}

const std::string& history_search_sql() {
  static const std::string sql = fmt::format(
      "SELECT {} FROM utterances\n"
      "WHERE cleaned LIKE ?1 ESCAPE '\\' OR transcript LIKE ?1 ESCAPE '\\'\n"
      "ORDER BY id DESC LIMIT ?2",
      kUtteranceColumns);
  return sql;
}

std::string_view trim_search_text(std::string_view text) {
  // Leading: decode forward while the characters are white space.
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t n = valid_sequence_length(text, begin);
    if (n == 0) break;
    std::size_t pos = begin;
    if (!is_white_space(vesk::next_char(text, pos))) break;
    begin += n;
  }
  // Trailing: step back over continuation bytes to the start of each character.
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (valid_sequence_length(text, start) != end - start) break;
    std::size_t pos = start;
    if (!is_white_space(vesk::next_char(text, pos))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string like_pattern(std::string_view text) {
  std::string pattern = "%";
  pattern.reserve(text.size() + 2);
  for (const char c : text) {
    if (c == '\\' || c == '%' || c == '_') pattern.push_back('\\');
    pattern.push_back(c);
  }
  pattern.push_back('%');
  return pattern;
}

std::expected<std::vector<HistoryItem>, JournalError> history_list(Journal& journal, std::string_view search_text) {
  const std::string_view search = trim_search_text(search_text);
  const std::string pattern = search.empty() ? std::string() : like_pattern(search);
  return journal.with_connection([&](JournalConnection& c) -> std::expected<std::vector<HistoryItem>, JournalError> {
    auto lease = c.statement(search.empty() ? history_list_sql() : history_search_sql());
    if (!lease) return std::unexpected(lease.error());
    auto bind = [&](int index, const SqlParam& p) -> std::expected<void, JournalError> {
      if (auto b = (*lease)->bind(index, p); !b) return std::unexpected(JournalError::database(b.error()));
      return {};
    };
    if (search.empty()) {
      if (auto b = bind(1, kHistoryListLimit); !b) return std::unexpected(b.error());
    } else {
      if (auto b = bind(1, pattern); !b) return std::unexpected(b.error());
      if (auto b = bind(2, kHistoryListLimit); !b) return std::unexpected(b.error());
    }
    std::vector<HistoryItem> items;
    for (;;) {
      auto step = (*lease)->step();
      if (!step) return std::unexpected(JournalError::database(step.error()));
      if (*step == SqliteStep::Done) break;
      auto row = read_utterance_row(**lease);
      if (!row) return std::unexpected(row.error());
      items.push_back(history_item(*row));
    }
    return items;
  });
}

}  // namespace murmel
