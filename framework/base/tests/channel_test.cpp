/*
 * Exercises the channel's queueing, closing, time limits and watchers. Where one side has to
 * block, a second thread takes the other side and polls `blocked_threads` until the wait has
 * begun, so the order of events does not rest on a guessed delay. Those threads are joined before
 * the test ends, since their lambdas refer to its locals.
 */
#include "framework/base/channel.h"
#include "framework/base/saturating.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

using namespace std::chrono_literals;

TEST(Channel, UnboundedNeverWaitsAndDropsAfterClose) {
  auto [tx, rx] = vesk::unbounded_channel<int>();
  for (int i = 0; i < 10000; ++i) ASSERT_TRUE(tx.send(i));
  EXPECT_EQ(rx.queued(), 10000u);
  EXPECT_EQ(*rx.recv(), 0);
  rx.close();
  EXPECT_FALSE(tx.send(1));
  EXPECT_TRUE(tx.is_closed());
}

TEST(Channel, BoundedTrySendReportsFullAndGivesTheValueBack) {
  auto [tx, rx] = vesk::bounded_channel<std::string>(2);
  ASSERT_TRUE(tx.try_send("a"));
  ASSERT_TRUE(tx.try_send("b"));
  auto full = tx.try_send("c");
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().kind, vesk::TrySendErrorKind::Full);
  EXPECT_EQ(full.error().value, "c");
  EXPECT_EQ(tx.free_slots(), 0u);
}

TEST(Channel, BoundedSendWaitsForRoom) {
  auto [tx, rx] = vesk::bounded_channel<int>(128);
  for (int i = 0; i < 128; ++i) ASSERT_TRUE(tx.send(i));
  std::atomic<bool> sent{false};
  // The thread sends through its own copy of the sender; `sent` turns true after that send
  // returns.
  std::thread t([&, tx = tx]() mutable {
    tx.send(128);
    sent = true;
  });
  while (rx.blocked_threads() == 0) std::this_thread::yield();  // the send is waiting for room
  EXPECT_FALSE(sent.load());
  EXPECT_EQ(*rx.recv(), 0);
  t.join();
  EXPECT_TRUE(sent.load());
  // Still 128: one value was taken out and the waiting one took its place.
  EXPECT_EQ(rx.queued(), 128u);
}

TEST(Channel, ClosesWhenLastSenderLeavesButDrainsFirst) {
  auto [tx, rx] = vesk::unbounded_channel<int>();
  {
    auto tx2 = tx;
    tx2.send(7);
  }
  tx.send(8);
  // The copy `tx2` is already gone, so overwriting `tx` drops the last sender. The two queued
  // values must still come out before `Closed` is reported.
  tx = vesk::Sender<int>();
  EXPECT_EQ(*rx.recv(), 7);
  EXPECT_EQ(*rx.try_recv(), 8);
  EXPECT_EQ(rx.try_recv().error(), vesk::RecvError::Closed);
  EXPECT_FALSE(rx.recv().has_value());
}

TEST(Channel, ReceiveWithATimeLimit) {
  auto [tx, rx] = vesk::unbounded_channel<int>();
  EXPECT_EQ(rx.recv_for(10ms).error(), vesk::RecvError::Timeout);
  EXPECT_EQ(rx.try_recv().error(), vesk::RecvError::Empty);
  // Limits of any size wait for the value (a conversion to nanoseconds used to overflow into an
  // instant timeout); the value goes out only once the receive is waiting, 200 ms after that.
  const auto sent_while_waiting = [&](auto limit) {
    // Lets the helper thread leave its polling loop if `recv_for` returns before it was seen
    // waiting; otherwise `join` could hang.
    std::atomic<bool> returned{false};
    std::thread t([&, tx = tx]() mutable {
      while (rx.blocked_threads() == 0 && !returned) std::this_thread::yield();
      std::this_thread::sleep_for(200ms);
      tx.send(4);
    });
    auto got = rx.recv_for(limit);
    returned = true;
    t.join();
    return got;
  };
  EXPECT_EQ(sent_while_waiting(5s).value_or(0), 4);
  EXPECT_EQ(sent_while_waiting(std::chrono::milliseconds::max()).value_or(0), 4);
  // UINT64_MAX exceeds the signed count of milliseconds, so it is clamped to the same limit as on
  // the line before.
  EXPECT_EQ(sent_while_waiting(vesk::millis_saturating(UINT64_MAX)).value_or(0), 4);
  EXPECT_EQ(sent_while_waiting(std::chrono::seconds::max()).value_or(0), 4);
}

TEST(Channel, DroppingTheReceiverWakesAWaitingSender) {
  auto [tx, rx] = vesk::bounded_channel<int>(1);
  tx.send(1);
  std::thread t([&] {
    while (rx.blocked_threads() == 0) std::this_thread::yield();  // the send below is waiting
    rx.close();
  });
  // The queue's single slot is taken, so this send waits until the thread closes the channel, then
  // reports failure.
  EXPECT_FALSE(tx.send(2));
  t.join();
}

TEST(Channel, WatchersSeeEveryChange) {
  auto [tx, rx] = vesk::bounded_channel<int>(4);
  int calls = 0;
  auto id = rx.add_watcher([&] { ++calls; });
  tx.send(1);
  (void)rx.try_recv();
  // One call for the send and one for the receive.
  EXPECT_EQ(calls, 2);
  rx.remove_watcher(id);
  tx.send(2);
  EXPECT_EQ(calls, 2);
}
