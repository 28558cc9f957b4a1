// The engine's end of a session: the waiting sends, with the session task stood in for by the test.
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <variant>

#include "core/speech/service.h"
#include "framework/runtime/runtime.h"

namespace murmel::testing {
namespace {

vesk_runtime::Runtime one_worker() {
  auto rt = vesk_runtime::Runtime::start({.worker_threads = 1, .thread_name = "session-test"});
  if (!rt) throw std::runtime_error(rt.error());
  return std::move(*rt);
}

boost::asio::awaitable<SpeechSession::CommandHandOver> send_finalize(SpeechSession* session) {
  SessionCommand finalize{SessionCommand::Finalize{}};
  const auto handed_over = co_await session->send_command(std::move(finalize));
  co_return handed_over;
}

// Takes one command off a full channel; runs only once the sender has suspended (see below).
boost::asio::awaitable<bool> take_one(vesk::Receiver<SessionCommand>* commands) {
  auto taken = commands->try_recv();
  co_return taken.has_value();
}

TEST(SpeechSessionHandle, AFinalizeSentIntoAFullChannelWaitsForRoom) {
  // One worker runs the tasks one after another: the taker, spawned second, runs only when the
  // sender has suspended in its wait for room, so the waiting path is taken every time.
  auto rt = one_worker();
  SessionChannels channels = make_session_channels();
  for (std::size_t i = 0; i < SESSION_CHANNEL_CAPACITY; ++i) {
    ASSERT_TRUE(channels.commands_tx.try_send(SessionCommand{SessionCommand::Audio{{1, 2}}}));
  }
  SpeechSession session(std::move(channels.commands_tx), std::move(channels.events_rx), std::nullopt, rt.handle());
  auto sender = rt.spawn(send_finalize(&session));
  auto taker = rt.spawn(take_one(&channels.commands_rx));
  EXPECT_TRUE(taker.join_blocking().value());
  EXPECT_EQ(sender.join_blocking().value(), SpeechSession::CommandHandOver::Sent);
  // The Finalize went in behind the audio.
  SessionCommand last;
  while (auto next = channels.commands_rx.try_recv()) last = std::move(*next);
  EXPECT_TRUE(std::holds_alternative<SessionCommand::Finalize>(last.kind));
  EXPECT_FALSE(session.first_error());
}

TEST(SpeechSessionHandle, AWaitingFinalizeEndsClosedWhenTheTaskGoes) {
  auto rt = one_worker();
  SessionChannels channels = make_session_channels();
  for (std::size_t i = 0; i < SESSION_CHANNEL_CAPACITY; ++i) {
    ASSERT_TRUE(channels.commands_tx.try_send(SessionCommand{SessionCommand::Audio{{1}}}));
  }
  SpeechSession session(std::move(channels.commands_tx), std::move(channels.events_rx), std::nullopt, rt.handle());
  auto sender = rt.spawn(send_finalize(&session));
  // Dropped by a task spawned after the sender: the sender is already waiting.
  auto dropper = rt.spawn([](vesk::Receiver<SessionCommand> gone) -> boost::asio::awaitable<void> {
    gone.close();
    co_return;
  }(std::move(channels.commands_rx)));
  (void)dropper.join_blocking();
  EXPECT_EQ(sender.join_blocking().value(), SpeechSession::CommandHandOver::Closed);
  ASSERT_TRUE(session.first_error());
  EXPECT_EQ(*session.first_error(), transport_stopped_error());
}

}  // namespace
}  // namespace murmel::testing
