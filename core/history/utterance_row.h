#pragma once
// One row of the utterances table, read back.
#include <cstdint>
#include <optional>
#include <string>

#include "core/history/history_enums.h"
#include "core/history/utterance_stage.h"

namespace murmel {

// The columns read into an UtteranceRow, in its field order (updated_at_ms is not read).
inline constexpr std::string_view kUtteranceColumns =
    "id, started_at_ms, mode, app_id, stage, sample_rate, partial, transcript, cleaned, cleaned_by, outcome, "
    "error, units, audio_ms, release_to_final_ms, cleanup_ms, insert_ms, total_ms, transcript_source";

struct UtteranceRow {
  std::int64_t id = 0;
  std::int64_t started_at_ms = 0;
  std::string mode;
  std::optional<std::string> app_id;
  UtteranceStage stage = UtteranceStage::Recording;
  std::uint32_t sample_rate = 0;
  std::optional<std::string> partial;
  std::optional<std::string> transcript;
  std::optional<std::string> cleaned;
  std::optional<CleanedBy> cleaned_by;
  std::optional<Outcome> outcome;
  std::optional<std::string> error;
  std::optional<std::uint32_t> units;
  std::int64_t audio_ms = 0;
  std::optional<std::int64_t> release_to_final_ms;
  std::optional<std::int64_t> cleanup_ms;
  std::optional<std::int64_t> insert_ms;
  std::optional<std::int64_t> total_ms;
  std::optional<TranscriptSource> transcript_source;

  bool operator==(const UtteranceRow&) const = default;
};

}  // namespace murmel
