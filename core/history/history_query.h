#pragma once
// The history page's list and the fixed statements behind the history page and the insights.
// Outside input (the search text) reaches SQL only as a bound parameter.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/history/history_item.h"
#include "core/history/journal.h"

namespace murmel {

inline constexpr std::int64_t kHistoryListLimit = 100;
// Distinct days read for the streak, newest first: ten years.
inline constexpr std::int64_t kStreakDayLimit = 3660;

// "SELECT <columns> FROM utterances ORDER BY id DESC LIMIT ?1"
const std::string& history_list_sql();
// The same with "WHERE cleaned LIKE ?1 ESCAPE '\' OR transcript LIKE ?1 ESCAPE '\'" and LIMIT ?2.
const std::string& history_search_sql();

// Done count, units sum, audio sum and the number of done rows with a total_ms, from ?1 on.
inline constexpr std::string_view kDoneTotalsSql =
    "SELECT COUNT(*), COALESCE(SUM(units), 0), COALESCE(SUM(audio_ms), 0), COUNT(total_ms)\n"
    "FROM utterances WHERE started_at_ms >= ?1 AND stage = 'done'";
// The ?2-th smallest total_ms of the done rows from ?1 on.
inline constexpr std::string_view kLatencyPercentileSql =
    "SELECT total_ms FROM utterances\n"
    "WHERE started_at_ms >= ?1 AND stage = 'done' AND total_ms IS NOT NULL\n"
    "ORDER BY total_ms\n"
    "LIMIT 1 OFFSET ?2";
// The distinct UTC days (shifted by ?1 ms) that have a done row, newest first.
inline constexpr std::string_view kDoneDaysSql =
    "SELECT DISTINCT (started_at_ms + ?1) / 86400000 AS day FROM utterances\n"
    "WHERE stage = 'done' ORDER BY day DESC LIMIT 3660";
// Done count, units sum and audio sum of the rows started in [?1, ?2).
inline constexpr std::string_view kWeekTotalsSql =
    "SELECT COUNT(*), COALESCE(SUM(units), 0), COALESCE(SUM(audio_ms), 0)\n"
    "FROM utterances WHERE started_at_ms >= ?1 AND started_at_ms < ?2 AND stage = 'done'";

// `text` without leading and trailing Unicode white space.
std::string_view trim_search_text(std::string_view text);

// "%" + text + "%" with "\", "%" and "_" escaped by a backslash, so that LIKE ... ESCAPE '\'
// matches the text literally anywhere.
std::string like_pattern(std::string_view text);

// The newest rows first, at most kHistoryListLimit of them; with a search text (trimmed; white
// space only is no search) only rows whose cleaned text or transcript contains it, ASCII letters
// compared without regard to case. Fails when any row cannot be read.
std::expected<std::vector<HistoryItem>, JournalError> history_list(Journal& journal, std::string_view search_text);

}  // namespace murmel
