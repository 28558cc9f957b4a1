/*
 * Reads the newest utterances, either all of them or those matching a search text. history_list
 * trims the text, picks one of two fixed statements, binds the pattern and the limit, and converts
 * each row to a HistoryItem while it holds the journal's connection. The first error ends the read
 * and discards the rows gathered so far.
 */
#include "core/history/history_query.h"

#include <fmt/format.h>

#include "framework/base/white_space.h"

namespace murmel {

namespace {

}  // namespace

const std::string& history_list_sql() {
  // Formatted once; the unchanging text is also the key under which the connection caches the
  // prepared statement.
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

std::string_view trim_search_text(std::string_view text) { return vesk::trim_white_space(text); }

std::string like_pattern(std::string_view text) {
  std::string pattern = "%";
  pattern.reserve(text.size() + 2);
  for (const char c : text) {
    // The backslash needs escaping too, since it is the ESCAPE character itself: the text 5%_a
    // becomes %5\%\_a%.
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
    // The limit is ?1 in the plain statement but ?2 in the search, where the pattern takes ?1 and
    // is used for both columns.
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
