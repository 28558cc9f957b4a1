#include "framework/runtime/channel_async.h"

#include "framework/runtime/deadline.h"
#include "framework/runtime/runtime.h"
#include "framework/runtime/tests/runtime_test_helpers.h"

#include <boost/asio/local/connect_pair.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/write.hpp>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;
using vesk_runtime::Runtime;
using test::start_runtime;

asio::awaitable<bool> send_one(vesk::Sender<int>* tx, int v) { co_return co_await vesk_runtime::send(*tx, v); }

asio::awaitable<std::optional<int>> recv_one(vesk::Receiver<int>* rx) { co_return co_await vesk_runtime::recv(*rx); }

asio::awaitable<long> sum_all(vesk::Receiver<int>* rx) {
  long sum = 0;
  for (;;) {
    auto v = co_await vesk_runtime::recv(*rx);
    if (!v) break;
    sum += *v;
  }
  co_return sum;
}

// Until a coroutine waits on the channel: it holds a watcher from just before its first look at the
// channel until its wait ends, so nothing that happens from here on can pass it by.
template <class End>
void wait_for_a_waiter(const End& end) {
  while (end.watcher_count() == 0) std::this_thread::yield();
}

TEST(ChannelAsync, TheSendPastCapacityWaitsForRoom) {
  auto rt = start_runtime();
  auto [tx, rx] = vesk::bounded_channel<int>(128);
  for (int i = 0; i < 128; ++i) ASSERT_TRUE(tx.try_send(i));
  auto full = tx.try_send(128);
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().kind, vesk::TrySendErrorKind::Full);
  EXPECT_EQ(full.error().value, 128);

  auto waiting = rt.spawn(send_one(&tx, 128));
  wait_for_a_waiter(tx);
  EXPECT_FALSE(waiting.is_finished()) << "the 129th send waits";
  EXPECT_EQ(rx.try_recv().value(), 0);
  EXPECT_TRUE(waiting.join_blocking().value());
  EXPECT_EQ(rx.queued(), 128u);
}

TEST(ChannelAsync, ClosedEndsAndEmptyReceives) {
  auto rt = start_runtime();
  {
    auto [tx, rx] = vesk::bounded_channel<int>(4);
    EXPECT_EQ(rx.try_recv().error(), vesk::RecvError::Empty);
    ASSERT_TRUE(tx.try_send(5));
    auto waiting = rt.spawn(recv_one(&rx));
    EXPECT_EQ(waiting.join_blocking().value(), 5);
    auto pending = rt.spawn(recv_one(&rx));
    wait_for_a_waiter(rx);
    { auto gone = std::move(tx); }
    EXPECT_EQ(pending.join_blocking().value(), std::nullopt) << "the last sender leaving ends the wait";
  }
  {
    auto [tx, rx] = vesk::bounded_channel<int>(1);
    ASSERT_TRUE(tx.try_send(1));
    auto waiting = rt.spawn(send_one(&tx, 2));
    wait_for_a_waiter(rx);
    rx.close();
    EXPECT_FALSE(waiting.join_blocking().value()) << "a closed receiver ends a waiting send";
  }
}

TEST(ChannelAsync, PlainThreadSendsNeverStallTheRuntime) {
  // One worker only: if a waiting coroutine held the worker, the timer task below could not run.
  auto rt = start_runtime({.worker_threads = 1});
  auto [tx, rx] = vesk::bounded_channel<int>(128);
  constexpr int kCount = 5000;
  std::thread producer([tx = std::move(tx)]() mutable {
    for (int i = 1; i <= kCount; ++i) ASSERT_TRUE(tx.send(i));
  });
  auto consumer = rt.spawn(sum_all(&rx));
  auto unrelated = rt.spawn(vesk_runtime::sleep_for(1ms));
  EXPECT_TRUE(unrelated.join_blocking().has_value());
  EXPECT_EQ(consumer.join_blocking().value(), static_cast<long>(kCount) * (kCount + 1) / 2);
  producer.join();
}

TEST(ChannelAsync, AbortEndsAWaitingReceive) {
  auto rt = start_runtime();
  auto [tx, rx] = vesk::bounded_channel<int>(4);
  auto waiting = rt.spawn(recv_one(&rx));
  wait_for_a_waiter(rx);
  waiting.abort();
  auto out = waiting.join_blocking();
  ASSERT_FALSE(out);
  EXPECT_TRUE(out.error().is_cancelled());
  ASSERT_TRUE(tx.try_send(9)) << "nothing was taken by the aborted receive";
  EXPECT_EQ(rx.try_recv().value(), 9);
}

// The read side of recv_or_read: one byte from a local socket.
struct ByteRead {
  boost::system::error_code ec;
  std::size_t n = 0;
};

struct Counts {
  int from_channel = 0;
  int from_socket = 0;
  bool closed_seen = false;
  int channel_at_socket_done = -1;  // values taken when the last socket byte arrived
  int socket_at_first_value = -1;   // socket bytes taken when the first value arrived
};

asio::awaitable<Counts> select_loop(vesk::Receiver<int>* rx, int socket_bytes) {
  auto executor = co_await asio::this_coro::executor;
  asio::local::stream_protocol::socket a(executor), b(executor);
  asio::local::connect_pair(a, b);
  std::vector<char> payload(static_cast<std::size_t>(socket_bytes), 'x');
  co_await asio::async_write(b, asio::buffer(payload), asio::use_awaitable);

  auto buffer = std::make_shared<std::array<char, 1>>();
  vesk_runtime::PendingRead<ByteRead> read;
  Counts counts;
  while (counts.from_socket < socket_bytes || !counts.closed_seen) {
    if (counts.from_socket < socket_bytes) {
      read.start_if_idle([&a, buffer](auto done) {
        a.async_read_some(asio::buffer(*buffer),
                          [done, buffer](boost::system::error_code ec, std::size_t n) { done(ByteRead{ec, n}); });
      });
    }
    auto got = co_await vesk_runtime::recv_or_read(*rx, read);
    if (got.index() == 0) {
      if (std::get<0>(got)) {
        if (counts.from_channel++ == 0) counts.socket_at_first_value = counts.from_socket;
      } else {
        counts.closed_seen = true;
        if (counts.from_socket >= socket_bytes) break;
        // Once closed the channel stays ready: only the socket can make progress.
        while (counts.from_socket < socket_bytes) {
          read.start_if_idle([&a, buffer](auto done) {
            a.async_read_some(asio::buffer(*buffer),
                              [done, buffer](boost::system::error_code ec, std::size_t n) { done(ByteRead{ec, n}); });
          });
          while (!read.ready()) co_await read.notifier().wait();
          counts.from_socket += static_cast<int>(read.take().n);
        }
      }
    } else {
      auto r = std::get<1>(std::move(got));
      if (r.ec) break;
      counts.from_socket += static_cast<int>(r.n);
      if (counts.from_socket == socket_bytes) counts.channel_at_socket_done = counts.from_channel;
    }
  }
  co_return counts;
}

TEST(ChannelAsync, RecvOrReadServesBothSidesAndPicksAtRandom) {
  auto rt = start_runtime();
  auto [tx, rx] = vesk::unbounded_channel<int>();
  // Far more values than socket bytes: a read completion that a slow machine (or ThreadSanitizer)
  // delivers late only costs a few values, never the whole channel.
  constexpr int kValues = 3000;
  for (int i = 0; i < kValues; ++i) ASSERT_TRUE(tx.try_send(i));
  { auto gone = std::move(tx); }
  // Both sides are ready from the start: with a fair pick neither side is served only after the
  // other has run dry, so the socket finishes before the channel is exhausted.
  auto counts = rt.block_on(select_loop(&rx, 64)).value();
  EXPECT_EQ(counts.from_channel, kValues);
  EXPECT_EQ(counts.from_socket, 64);
  EXPECT_TRUE(counts.closed_seen);
  EXPECT_GE(counts.channel_at_socket_done, 0) << "the socket was served before the channel ran dry";
  EXPECT_LT(counts.channel_at_socket_done, kValues);
  EXPECT_LT(counts.socket_at_first_value, 20) << "the channel was not starved by the socket";
}

}  // namespace
