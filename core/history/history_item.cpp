/*
 * Turns a stored utterance row into the flat entry the history list shows; history_item takes
 * text, status and the retry flag from the functions above it, which depend on nothing but the
 * row.
 */
#include "core/history/history_item.h"

namespace murmel {

std::optional<std::string> display_text(const UtteranceRow& row) {
  // Only null falls through: a cleaned text that is present but empty still wins over the
  // transcript.
  if (row.cleaned) return row.cleaned;
  if (row.transcript) return row.transcript;
  return row.partial;
}

std::string_view status_word(const UtteranceRow& row) {
  // Stage is tested before outcome because finish_row can store an outcome on a failed row, which
  // must still read as failed.
  if (row.stage == UtteranceStage::Failed) return "failed";
  if (row.stage == UtteranceStage::Interrupted) return "interrupted";
  if (!row.outcome) return "active";
  switch (*row.outcome) {
    case Outcome::Inserted:
      return "inserted";
    case Outcome::Clipboard:
      return "clipboard";
    case Outcome::HistoryOnly:
      return "history";
    case Outcome::Empty:
      return "empty";
  }
  return "active";
}

bool is_retryable(const UtteranceRow& row) {
  const bool finished = row.stage == UtteranceStage::Done || row.stage == UtteranceStage::Failed ||
                        row.stage == UtteranceStage::Interrupted;
  // An absent outcome compares unequal to Empty, so an interrupted row without one can be retried.
  return finished && row.outcome != Outcome::Empty;
}

HistoryItem history_item(const UtteranceRow& row) {
  return HistoryItem{
      .id = row.id,
      .started_at_ms = row.started_at_ms,
      .mode = row.mode,
      .text = display_text(row).value_or(std::string()),
      .status = std::string(status_word(row)),
      .app_id = row.app_id,
      .total_ms = row.total_ms,
      .retryable = is_retryable(row),
  };
}

}  // namespace murmel
