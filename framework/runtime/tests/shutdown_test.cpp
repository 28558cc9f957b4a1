// Join and abort handles that outlive their runtime: whatever stage a task was in when the runtime
// went, its handle must be safe to join, abort and drop afterwards, in any order.
#include "framework/runtime/runtime.h"

#include "framework/runtime/deadline.h"
#include "framework/runtime/notify.h"
#include "framework/runtime/tests/runtime_test_helpers.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;
using vesk_runtime::AbortOnDrop;
using vesk_runtime::JoinHandle;
using vesk_runtime::Runtime;
using test::SetOnExit;
using test::start_runtime;
using test::value_task;

using Flag = std::shared_ptr<std::atomic<bool>>;
Flag make_flag() { return std::make_shared<std::atomic<bool>>(false); }

asio::awaitable<int> sleeping(std::chrono::milliseconds d, SetOnExit) {
  co_await vesk_runtime::sleep_for(d);
  co_return 7;
}

// Ignores every abort: only the destruction of the io_context ends it.
asio::awaitable<int> stubborn(SetOnExit) {
  co_await asio::this_coro::throw_if_cancelled(false);
  for (;;) {
    co_await asio::this_coro::reset_cancellation_state();
    asio::steady_timer timer(co_await asio::this_coro::executor, 1h);
    co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
  }
}

// One handle of each kind, with a way to check it after the runtime has gone.
struct Held {
  std::optional<JoinHandle<int>> joined;          // finished and already joined
  std::optional<JoinHandle<int>> finished;        // finished, never joined
  std::optional<JoinHandle<int>> asleep;          // waiting when the runtime goes
  std::optional<JoinHandle<int>> ignoring;        // ignores the abort
  std::optional<JoinHandle<int>> awaited;         // joined by `joiner`, never directly
  std::optional<JoinHandle<JoinHandle<int>::Outcome>> joiner;  // joins `awaited` from a task
  std::optional<AbortOnDrop<int>> aborting;       // abort-on-drop, still waiting
  std::vector<JoinHandle<int>> churn;             // short tasks in every stage of finishing
  Flag asleep_unwound = make_flag();
  Flag ignoring_unwound = make_flag();
  Flag aborting_unwound = make_flag();
};

void spawn_all(const Runtime& rt, Held& held) {
  held.joined.emplace(rt.spawn(value_task(1)));
  ASSERT_EQ(held.joined->join_blocking().value(), 1);
  held.finished.emplace(rt.spawn(value_task(2)));
  for (int i = 0; i < 400 && !held.finished->is_finished(); ++i) std::this_thread::sleep_for(1ms);
  held.asleep.emplace(rt.spawn(sleeping(1h, SetOnExit(held.asleep_unwound))));
  held.ignoring.emplace(rt.spawn(stubborn(SetOnExit(held.ignoring_unwound))));
  held.awaited.emplace(rt.spawn(sleeping(1h, SetOnExit(nullptr))));
  held.joiner.emplace(rt.spawn(held.awaited->join()));
  held.aborting.emplace(rt.spawn(sleeping(1h, SetOnExit(held.aborting_unwound))).abort_on_drop());
  for (int i = 0; i < 64; ++i) held.churn.push_back(rt.spawn(value_task(i)));
  for (int i = 0; i < 64; ++i) {
    held.churn.push_back(rt.spawn(sleeping(std::chrono::milliseconds(i % 3), SetOnExit(nullptr))));
  }
  std::this_thread::sleep_for(5ms);  // let the waits start
  // And some that are just finishing as the runtime goes.
  for (int i = 0; i < 256; ++i) held.churn.push_back(rt.spawn(value_task(i)));
}

void check_outcomes(Held& held) {
  EXPECT_EQ(held.finished->join_blocking().value(), 2);
  auto asleep = held.asleep->join_blocking();
  ASSERT_FALSE(asleep);
  EXPECT_TRUE(asleep.error().is_cancelled());
  EXPECT_TRUE(*held.asleep_unwound);
  auto ignoring = held.ignoring->join_blocking();
  ASSERT_FALSE(ignoring);
  EXPECT_TRUE(ignoring.error().is_cancelled());
  EXPECT_TRUE(*held.ignoring_unwound) << "a task that ignored the abort goes with the runtime";
  // The joining task is cancelled with the runtime, also when the joined one's end wakes it first.
  auto joiner = held.joiner->join_blocking();
  ASSERT_FALSE(joiner);
  EXPECT_TRUE(joiner.error().is_cancelled());
  EXPECT_TRUE(*held.aborting_unwound);
  for (auto& h : held.churn) {
    auto out = h.join_blocking();
    if (!out) {
      EXPECT_TRUE(out.error().is_cancelled());
    }
  }
  // Aborting after the end is harmless.
  held.asleep->abort();
  held.aborting->abort();
}

// The handles are dropped after the runtime in several orders (ASan reports any use of the gone
// io_context).
TEST(RuntimeShutdown, HandlesOutliveTheRuntimeInEveryStage) {
  enum class Order { Forward, Backward, Interleaved };
  struct Case {
    std::chrono::milliseconds grace;
    Order order;
    bool join_first;
  } cases[] = {
      {200ms, Order::Forward, true},   {200ms, Order::Backward, false},  {30ms, Order::Interleaved, true},
      {30ms, Order::Backward, true},   {0ms, Order::Forward, false},     {0ms, Order::Interleaved, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "grace " << c.grace.count() << " ms, order " << static_cast<int>(c.order));
    Held held;
    {
      auto rt = start_runtime({.shutdown_grace = c.grace});
      spawn_all(rt, held);
    }
    if (c.join_first) check_outcomes(held);
    std::vector<std::function<void()>> drops = {
        [&] { held.joined.reset(); },   [&] { held.finished.reset(); }, [&] { held.asleep.reset(); },
        [&] { held.ignoring.reset(); }, [&] { held.joiner.reset(); },   [&] { held.awaited.reset(); },
        [&] { held.aborting.reset(); }, [&] { held.churn.clear(); },
    };
    if (c.order == Order::Backward) std::reverse(drops.begin(), drops.end());
    if (c.order == Order::Interleaved) {
      std::vector<std::function<void()>> mixed;
      for (std::size_t i = 0; i < drops.size(); i += 2) mixed.push_back(drops[i]);
      for (std::size_t i = 1; i < drops.size(); i += 2) mixed.push_back(drops[i]);
      drops = std::move(mixed);
    }
    for (auto& drop : drops) drop();
  }
}

// Woken by its partner's unwinding, it would return a value.
// Counts the tasks that have begun their wait (a task counts itself just before it waits).
using Started = std::shared_ptr<std::atomic<int>>;

void count_start(const Started& started) {
  ++*started;
  started->notify_all();
}

asio::awaitable<int> woken_by(vesk_runtime::Notify wake, Started started) {
  count_start(started);
  co_await wake.wait();
  co_return 1;
}

struct NotifyOnExit {
  vesk_runtime::Notify wake;
  ~NotifyOnExit() { wake.notify(); }
};

asio::awaitable<int> waking_on_exit(vesk_runtime::Notify wake, Started started) {
  NotifyOnExit on_exit{wake};
  count_start(started);
  co_await vesk_runtime::sleep_for(1h);
  co_return 2;
}

// A task that another one's going wakes during the shutdown (a driver failing its transfers, a
// sender unwinding) ends cancelled like the rest, whichever of the two aborts runs first.
TEST(RuntimeShutdown, ATaskWokenByAnotherOnesUnwindingEndsCancelled) {
  std::vector<JoinHandle<int>> woken;
  {
    auto rt = start_runtime({.shutdown_grace = 200ms});
    auto started = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < 128; ++i) {
      vesk_runtime::Notify wake;
      if (i % 2 == 0) woken.push_back(rt.spawn(woken_by(wake, started)));
      rt.spawn(waking_on_exit(wake, started)).detach();
      if (i % 2 == 1) woken.push_back(rt.spawn(woken_by(wake, started)));
    }
    // Every task is at its wait before the runtime goes (nothing runs between the count and the
    // wait: both are on the task's own strand).
    for (int seen = started->load(); seen < 256; seen = started->load()) started->wait(seen);
  }
  for (auto& h : woken) {
    auto out = h.join_blocking();
    ASSERT_FALSE(out) << "the task returned " << *out;
    EXPECT_TRUE(out.error().is_cancelled());
  }
}

}  // namespace
