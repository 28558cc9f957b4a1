// A history file found damaged reaches the user as a notice of the engine that is current: at
// build time for one found at open, at once for one found by a write.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/engine/engine.h"
#include "core/engine/tests/temp_dir.h"
#include "core/history/journal.h"

namespace murmel::test {
namespace {

// Overwrites the first 100 bytes, the size of the SQLite file header, so the file is no longer
// recognised as a database. Opening with both in and out keeps the rest of the file; out alone
// would truncate it.
void damage_header(const std::filesystem::path& file) {
  std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
  const std::string junk(100, '\xAA');
  f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

// Takes everything waiting in the channel and keeps only the set-aside notices. Other events are
// lost, and a second call sees only what was sent since the first.
std::vector<EngineNotice::HistorySetAside> set_aside_notices(EngineEventReceiver& events) {
  std::vector<EngineNotice::HistorySetAside> out;
  while (auto e = events.try_recv()) {
    const auto* notice = std::get_if<EngineNotice>(&e->kind);
    if (notice == nullptr) continue;
    if (const auto* s = std::get_if<EngineNotice::HistorySetAside>(&notice->kind)) out.push_back(*s);
  }
  return out;
}

TEST(HistorySetAside, IsANoticeOfTheNewestEngine) {
  TempDir dir;
  { ASSERT_TRUE(open_journal(dir.path())); }
  // The journal opened above is closed again at its brace, so the file exists and is not in use
  // when it is damaged.
  damage_header(dir.path() / "journal.sqlite3");
  // Opening succeeds in spite of the damage, before any engine exists, so the notice has to wait
  // for build_engine to deliver it.
  auto journal = open_journal(dir.path());
  ASSERT_TRUE(journal);

  auto [first_sender, first_events] = engine_event_channel();
  EngineParts parts;
  parts.journal = *journal;
  parts.events = first_sender;
  auto first = build_engine(parts);
  const auto at_open = set_aside_notices(first_events);
  ASSERT_EQ(at_open.size(), 1u);
  // Only the fixed part of the new name is compared; what follows the dash is left open.
  EXPECT_TRUE(at_open[0].moved_to.find("journal.sqlite3.damaged-") != std::string::npos);
  EXPECT_TRUE(at_open[0].text.starts_with("history was damaged (file is not a database) and was moved to "))
      << at_open[0].text;

}

TEST(HistorySetAside, FoundByAWriteGoesToTheEngineBuiltLast) {
  TempDir dir;
  {
    auto journal = open_journal(dir.path());
    ASSERT_TRUE(journal);
    // 60 transcripts of 300 characters are 18,000 bytes, far more than one 4096-byte page, so the
    // table spreads over several pages.
    for (int i = 0; i < 60; ++i) {
      auto id = insert_utterance(**journal, {UtteranceMode::Dictate{}}, std::nullopt);
      ASSERT_TRUE(id);
      ASSERT_TRUE(set_transcript(**journal, *id, std::string(300, 'w'), TranscriptSource::Stream));
    }
  }
  {
    // The table's root page: the file still opens, every write fails.
    std::fstream f(dir.path() / "journal.sqlite3", std::ios::binary | std::ios::in | std::ios::out);
    // Skips the first 4096 bytes, which hold the file header, so the damage stays unseen until a
    // write reaches the table.
    f.seekp(4096);
    const std::string junk(4096, '\xAA');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  auto journal = open_journal(dir.path());
  ASSERT_TRUE(journal);
  auto [first_sender, first_events] = engine_event_channel();
  auto [second_sender, second_events] = engine_event_channel();
  EngineParts parts;
  parts.journal = *journal;
  parts.events = first_sender;
  auto first = build_engine(parts);
  // The same parts with another sender: both engines share one journal, and the later build
  // becomes the receiver of its notices.
  parts.events = second_sender;
  auto second = build_engine(parts);
  // No damage has been found yet, so building an engine reports nothing.
  EXPECT_TRUE(set_aside_notices(second_events).empty());

  // This write meets the damaged page and still returns an id, so the caller does not lose the
  // utterance to the damage.
  auto id = insert_utterance(**journal, {UtteranceMode::Dictate{}}, std::nullopt);
  ASSERT_TRUE(id) << to_string(id.error());
  // The first engine is still alive here, so its silence shows that the notice went to the newest
  // engine and not to every one.
  EXPECT_TRUE(set_aside_notices(first_events).empty());
  const auto notices = set_aside_notices(second_events);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_TRUE(notices[0].text.starts_with("history was damaged (database disk image is malformed)")) << notices[0].text;
}

}  // namespace
}  // namespace murmel::test
