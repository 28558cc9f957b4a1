/*
 * Holds the SQL that lays out the journal's tables and indexes, as constants that other code has
 * to run. The base batch creates only what is absent and leaves an existing `utterances` table as
 * it is, so a column added later has to come from a migration.
 */
#pragma once
// The history file's schema: the base batch, run on every open (idempotent), and the numbered
// migrations recorded in user_version.
#include <array>
#include <cstdint>

namespace murmel {

// The second index covers only rows in other than the three listed stages, so SQLite can use it
// only for queries whose WHERE implies that.
inline constexpr const char* kBaseSchema = R"sql(
CREATE TABLE IF NOT EXISTS utterances (
  id INTEGER PRIMARY KEY,
  started_at_ms INTEGER NOT NULL,
  mode TEXT NOT NULL,
  app_id TEXT,
  stage TEXT NOT NULL,
  sample_rate INTEGER NOT NULL,
  partial TEXT,
  transcript TEXT,
  cleaned TEXT,
  cleaned_by TEXT,
  outcome TEXT,
  error TEXT,
  units INTEGER,
  audio_ms INTEGER NOT NULL DEFAULT 0,
  release_to_final_ms INTEGER,
  cleanup_ms INTEGER,
  insert_ms INTEGER,
  total_ms INTEGER,
  updated_at_ms INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS utterances_started ON utterances (started_at_ms);
CREATE INDEX IF NOT EXISTS utterances_unfinished ON utterances (stage)
  WHERE stage NOT IN ('done', 'failed', 'interrupted');
)sql";

struct Migration {
  std::int64_t number;
  const char* script;
};

// Script 1 fails if repeated, because the column and the table then exist already.
inline constexpr std::array<Migration, 2> kMigrations{{
    {1, R"sql(
ALTER TABLE utterances ADD COLUMN transcript_source TEXT;
CREATE TABLE segments (
  utterance_id INTEGER NOT NULL REFERENCES utterances (id),
  idx INTEGER NOT NULL,
  start_sample INTEGER NOT NULL,
  end_sample INTEGER NOT NULL,
  service TEXT,
  text TEXT,
  error TEXT,
  PRIMARY KEY (utterance_id, idx)
);
)sql"},
    {2, R"sql(
CREATE INDEX IF NOT EXISTS utterances_done_latency ON utterances (stage, started_at_ms, total_ms)
  WHERE stage = 'done' AND total_ms IS NOT NULL;
)sql"},
}};

}  // namespace murmel
