#pragma once
// One row of the history page's list, built from a stored utterance row.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/history/utterance_row.h"

namespace murmel {

struct HistoryItem {
  std::int64_t id = 0;
  std::int64_t started_at_ms = 0;
  std::string mode;
  std::string text;    // display_text of the row, empty when it has none
  std::string status;  // status_word of the row
  std::optional<std::string> app_id;
  std::optional<std::int64_t> total_ms;
  bool retryable = false;

  bool operator==(const HistoryItem&) const = default;
};

// The text a person would recognise the row by: cleaned, else transcript, else the live text.
std::optional<std::string> display_text(const UtteranceRow& row);

// "failed" and "interrupted" by stage; otherwise by outcome: "active" (none yet), "inserted",
// "clipboard", "history" (history_only) or "empty".
std::string_view status_word(const UtteranceRow& row);

// A finished row (done, failed or interrupted) that produced something worth transcribing again,
// that is any outcome but `empty`.
bool is_retryable(const UtteranceRow& row);

HistoryItem history_item(const UtteranceRow& row);

}  // namespace murmel
