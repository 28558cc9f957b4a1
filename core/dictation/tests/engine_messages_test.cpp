/*
 * Checks the exact texts of engine and insertion errors, and how the engine's event channel
 * behaves under load and after its receiving end is gone. The text tests walk a table of error and
 * expected string, so a changed word fails its own row. The channel tests both start from the
 * sender and receiver pair that engine_event_channel returns: one fills it from several threads
 * and drains it afterwards, the other destroys the receiver and goes on sending.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/dictation/engine_error.h"
#include "core/dictation/engine_event.h"
#include "core/dictation/insert_error.h"

namespace murmel {
namespace {

TEST(EngineError, DisplayTexts) {
  const struct {
    EngineError error;
    const char* text;
  } cases[] = {
      // The journal's text passes through with nothing added.
      {EngineError::journal(JournalError::database({SQLITE_FULL, "database or disk is full"})),
       "journal database: database or disk is full"},
      {EngineError::journal(JournalError::audio_file("No space left on device")),
       "journal audio file: No space left on device"},
      {{EngineError::UtteranceMissing{-7}}, "utterance -7 is not in the journal"},
      {{EngineError::UtteranceMissing{42}}, "utterance 42 is not in the journal"},
      {{EngineError::NoSpeechService{}}, "no speech service is configured"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_string(c.error), c.text);
    // Formatting with fmt goes through a formatter, a second way to the text that has to agree
    // with to_string.
    EXPECT_EQ(fmt::format("{}", c.error), c.text);
  }
}

TEST(InsertError, DisplayTexts) {
  const struct {
    InsertError error;
    const char* text;
  } cases[] = {
      {{InsertError::SecureField{}}, "the focused field is a password or secure field"},
      {{InsertError::NoFocus{}}, "no text field has focus"},
      {{InsertError::NotAccepted{}}, "the focused app does not accept inserted text"},
      {{InsertError::Other{"AXError -25200"}}, "insertion failed: AXError -25200"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_string(c.error), c.text);
}

TEST(EngineEvents, ArriveInOrderFromSeveralThreads) {
  auto [sender, receiver] = engine_event_channel();
  constexpr int kThreads = 3, kEach = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread owns a copy of the sender, and `mutable` makes that copy non-const. The thread
    // number travels as the event's id, so the receiving side can tell the streams apart.
    threads.emplace_back([sender = sender, t]() mutable {
      for (int i = 0; i < kEach; ++i) sender.send({EngineEvent::PartialChanged{std::to_string(i), t}});
    });
  }
  // With all threads joined, the 600 events are already sent, so a try_recv below that finds
  // nothing means a lost event, not a slow thread.
  for (auto& t : threads) t.join();
  // Holds the number expected next from each thread. Only the order within one thread is checked:
  // 0 from thread 2, 0 from thread 0, then 1 from thread 2 passes.
  std::vector<int> next(kThreads, 0);
  for (int n = 0; n < kThreads * kEach; ++n) {
    auto event = receiver.try_recv();
    ASSERT_TRUE(event.has_value());
    const auto& partial = std::get<EngineEvent::PartialChanged>(event->kind);
    EXPECT_EQ(partial.text, std::to_string(next[partial.id]++));
  }
  // `sender` is still alive here, so a drained channel reports Empty.
  EXPECT_EQ(receiver.try_recv().error(), vesk::RecvError::Empty);
}

TEST(EngineEvents, SendAfterTheServiceLeftIsDropped) {
  auto [sender, receiver] = engine_event_channel();
  // Sent while the receiver exists and never read, so the receiver is destroyed with an event
  // outstanding.
  sender.send({EngineEvent::StageChanged{1, UtterancePhase::Recording}});
  { auto gone = std::move(receiver); }
  EXPECT_TRUE(sender.is_closed());
  sender.send({EngineEvent::Notice{{EngineNotice::InterruptedFound{{1, 2, 3}}}}});  // returns, never waits
  // This sender does not come from engine_event_channel; sending through it has to return as well.
  EngineEventSender unconnected;
  unconnected.send({EngineEvent::StageChanged{2, UtterancePhase::Done}});
}

}  // namespace
}  // namespace murmel
