/*
 * Tests SpeechSession alone, with no socket and no transport task. The fixture keeps the far ends
 * of the two channels: it reads the commands the session queues and supplies the events a task
 * would send. Dropping one of those ends plays the end of the task. Coroutine calls go through
 * run, which blocks the test thread until the runtime has finished them.
 */
#include "core/speech/service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/speech/tests/transcript_events.h"
#include "framework/runtime/runtime.h"

namespace murmel {
namespace {

using namespace std::chrono_literals;

using testing::final_text;
using testing::partial;

// A session whose task is played by the test through the other channel ends.
struct SessionTest : ::testing::Test {
  SessionTest() {
    auto rt = vesk_runtime::Runtime::start();
    if (!rt) throw std::runtime_error(rt.error());
    runtime.emplace(std::move(*rt));
    SessionChannels ch = make_session_channels();
    session.emplace(std::move(ch.commands_tx), std::move(ch.events_rx), "label-7", runtime->handle());
    commands = std::move(ch.commands_rx);
    events = std::move(ch.events_tx);
  }

  template <class T>
  T run(boost::asio::awaitable<T> task) {
    return runtime->block_on(std::move(task)).value();
  }
  std::expected<void, SpeechError> send(std::vector<std::int16_t> samples) {
    return run(session->send_audio(std::move(samples)));
  }
  FinishResult finish(std::chrono::nanoseconds limit) { return run(session->finish(limit)); }

  // Declared before the session so that it is destroyed after it; the session was given this
  // runtime's handle.
  std::optional<vesk_runtime::Runtime> runtime;
  std::optional<SpeechSession> session;
  vesk::Receiver<SessionCommand> commands;
  vesk::Sender<SessionEvent> events;
};

const SpeechError transport_stopped{SpeechError::Closed{"transport stopped"}};

TEST_F(SessionTest, AudioGoesOutAsOneCommandPerBlock) {
  ASSERT_TRUE(send({1, 2, 3}));
  ASSERT_TRUE(session->try_send_audio({4}));
  EXPECT_EQ(commands.try_recv().value(), (SessionCommand{SessionCommand::Audio{{1, 2, 3}}}));
  EXPECT_EQ(commands.try_recv().value(), (SessionCommand{SessionCommand::Audio{{4}}}));
  EXPECT_EQ(session->dictation_header(), "label-7");
}

TEST_F(SessionTest, AfterTheTaskHasEndedEverySendGivesTheFirstError) {
  { auto gone = std::move(commands); }
  // With the command receiver gone a send cannot be delivered, and the session records that as its
  // first error. Later sends, the non-waiting send and finish then repeat the recorded error.
  EXPECT_EQ(send({1}), std::unexpected(transport_stopped));
  EXPECT_EQ(session->first_error(), transport_stopped);
  session->record_error(SpeechError{SpeechError::Unexpected{"later"}});  // dropped: keep-first
  EXPECT_EQ(send({2}), std::unexpected(transport_stopped));
  auto tried = session->try_send_audio({3});
  ASSERT_FALSE(tried);
  EXPECT_EQ(std::get<SpeechError>(tried.error()), transport_stopped);
  EXPECT_EQ(finish(1s).text, std::unexpected(transport_stopped));
}

TEST_F(SessionTest, ANonWaitingSendHandsTheSamplesBackWhenTheChannelIsFull) {
  // Nothing reads the commands here, so the channel stays full. That is not a failure of the
  // session: the samples come back inside AudioBackpressure for another try, and first_error stays
  // empty.
  for (std::size_t i = 0; i < SESSION_CHANNEL_CAPACITY; ++i) ASSERT_TRUE(session->try_send_audio({1}));
  auto full = session->try_send_audio({7, 8});
  ASSERT_FALSE(full);
  EXPECT_EQ(std::get<AudioBackpressure>(full.error()).samples, (std::vector<std::int16_t>{7, 8}));
  EXPECT_FALSE(session->first_error());
}

TEST_F(SessionTest, FinishEndsAsTheEventsSay) {
  struct Case {
    const char* name;
    std::vector<SessionEvent> events;
    bool end_events;
    std::expected<std::string, SpeechError> text;
    std::string partial;
  };
  const SpeechError denied{SpeechError::Credentials{"m"}};
  // Events are handled in order and the first final text or error decides: "late" behind the error
  // is not used. The last partial is returned in every case, even beside an error.
  const Case cases[] = {
      {"final after partials", {partial("he"), partial("hel"), final_text("hello")}, false, "hello", "hel"},
      {"an error event", {partial("he"), denied, final_text("late")}, false, std::unexpected(denied), "he"},
      {"the task ends", {partial("he")}, true, std::unexpected(transport_stopped), "he"},
      {"only partials: the limit", {partial("a"), partial("ab")}, false,
       std::unexpected(SpeechError{SpeechError::Timeout{150ms}}), "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionChannels ch = make_session_channels();
    session.emplace(std::move(ch.commands_tx), std::move(ch.events_rx), std::nullopt, runtime->handle());
    commands = std::move(ch.commands_rx);
    for (const SessionEvent& e : c.events) ASSERT_TRUE(ch.events_tx.try_send(e));
    // Moving the sender into the fixture keeps the event channel open, and the block below then
    // destroys an empty shell. If the case wants the events to end, that block destroys the real
    // sender, and finish meets the end after the queued events.
    if (!c.end_events) events = std::move(ch.events_tx);
    { auto dropped = std::move(ch.events_tx); }

    const FinishResult done = finish(150ms);
    EXPECT_EQ(done.text, c.text);
    EXPECT_EQ(done.partial, c.partial);
    EXPECT_EQ(commands.try_recv().value(), SessionCommand{SessionCommand::Finalize{}});
  }
}

TEST_F(SessionTest, FinishDoesNotWaitForeverForRoomToSendFinalize) {
  // A full command channel leaves no place for Finalize. The limit given to finish has to cover
  // this wait too, not just the wait for the final text.
  for (std::size_t i = 0; i < SESSION_CHANNEL_CAPACITY; ++i) ASSERT_TRUE(session->try_send_audio({1}));
  const FinishResult done = finish(50ms);
  EXPECT_EQ(done.text, std::unexpected(SpeechError{SpeechError::Timeout{50ms}}));
}

TEST_F(SessionTest, CloseQueuesCloseBehindTheAudioAndReleasesTheSession) {
  ASSERT_TRUE(session->try_send_audio({1}));
  SpeechSession::close(std::move(*session));
  // Destroys the moved-from session left in the optional. The loop below blocks until no command
  // sender is left, so a session kept alive would hang it.
  session.reset();
  std::vector<SessionCommand> got;
  while (auto c = commands.recv()) got.push_back(std::move(*c));  // ends when the session is gone
  EXPECT_EQ(got, (std::vector<SessionCommand>{SessionCommand{SessionCommand::Audio{{1}}},
                                              SessionCommand{SessionCommand::Close{}}}));
  // The event receiver went with the session, which the sending side sees as a closed channel.
  EXPECT_TRUE(events.is_closed());
}

}  // namespace
}  // namespace murmel
