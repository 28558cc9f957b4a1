/*
 * Runs small coroutines on a real runtime and checks, from the plain test thread, what their join
 * handles report. The coroutines signal back through shared atomic flags: one set just before a
 * wait tells the test when to act, and one set by a frame's guard tells it the frame has gone.
 * Tests that depend on the order of queued work start a single worker, so that one task holding
 * the thread keeps the others waiting. The cases go from naming and join errors through abort,
 * wake-ups, dropped handles and shutdown to a forbidden blocking wait and timeouts.
 */
#include "framework/runtime/runtime.h"

#include "framework/base/thread.h"
#include "framework/runtime/continuation.h"
#include "framework/runtime/deadline.h"
#include "framework/runtime/notify.h"
#include "framework/runtime/tests/runtime_test_helpers.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;
using vesk_runtime::JoinError;
using vesk_runtime::JoinErrorKind;
using vesk_runtime::Runtime;
using test::SetOnExit;
using test::start_runtime;
using test::value_task;

asio::awaitable<std::string> thread_name_task() { co_return vesk::current_thread_name(); }
asio::awaitable<void> throwing_task() {
  throw std::runtime_error("boom");
  // Never reached, but it makes this function a coroutine: without it the throw would happen in
  // the caller, while the argument of spawn is being built, and not inside the task.
  co_return;
}

// The unnamed guard is a by-value parameter, so it lives in the coroutine frame and sets its flag
// when the frame is destroyed, whether the sleep ended or was cancelled.
asio::awaitable<int> sleeper_guarded(std::chrono::milliseconds d, SetOnExit) {
  co_await vesk_runtime::sleep_for(d);
  co_return 7;
}

// A plain function, not a coroutine: it wraps the flag in its guard at the call and hands on the
// inner awaitable, so the flag gets set even if the task never takes its first step.
asio::awaitable<int> sleeper(std::chrono::milliseconds d, std::shared_ptr<std::atomic<bool>> unwound) {
  return sleeper_guarded(d, SetOnExit(std::move(unwound)));
}

TEST(Runtime, WorkersCarryTheConfiguredName) {
  auto rt = start_runtime();
  EXPECT_EQ(rt.worker_count(), 2u);
  EXPECT_EQ(rt.block_on(thread_name_task()).value(), "murmel-engine");
  // The test thread is not one of the runtime's workers, so it has no current handle even while a
  // runtime is alive.
  EXPECT_TRUE(vesk_runtime::Handle::current() == std::nullopt);
}

TEST(Runtime, JoinGivesValueOrTheFixedTexts) {
  auto rt = start_runtime();
  EXPECT_EQ(rt.spawn(value_task(41)).join_blocking().value(), 41);

  auto panicked = rt.spawn(throwing_task()).join_blocking();
  ASSERT_FALSE(panicked);
  EXPECT_EQ(panicked.error().kind, JoinErrorKind::Panicked);
  // The text of the exception follows the colon; with an empty message, as in the table below, the
  // colon goes too.
  EXPECT_EQ(to_string(panicked.error()), "task panicked: boom");

  struct Case {
    JoinError error;
    const char* text;
  } cases[] = {
      {{JoinErrorKind::Cancelled, {}}, "task was cancelled"},
      {{JoinErrorKind::Panicked, {}}, "task panicked"},
      {{JoinErrorKind::Panicked, "bad state"}, "task panicked: bad state"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_string(c.error), c.text);
}

TEST(Runtime, AbortCancelsAtTheWaitAndUnwinds) {
  auto rt = start_runtime();
  auto unwound = std::make_shared<std::atomic<bool>>(false);
  auto handle = rt.spawn(sleeper(1h, unwound));
  std::this_thread::sleep_for(20ms);  // let it reach its wait
  handle.abort();
  auto out = handle.join_blocking();
  ASSERT_FALSE(out);
  EXPECT_TRUE(out.error().is_cancelled());
  // Read right after the join with no polling, so the frame must be gone before the join reports
  // the outcome.
  EXPECT_TRUE(*unwound);
  handle.abort();  // harmless once finished
}

TEST(Runtime, AbortBeforeTheTaskRunsCancelsIt) {
  auto rt = start_runtime({.worker_threads = 1});
  auto unwound = std::make_shared<std::atomic<bool>>(false);
  auto handle = rt.spawn(sleeper(1h, unwound));
  // No wait between spawn and abort: the request may land before or after the task's first step,
  // and the outcome must be cancelled both ways. The flag is left unchecked here.
  handle.abort();
  auto out = handle.join_blocking();
  ASSERT_FALSE(out);
  EXPECT_TRUE(out.error().is_cancelled());
}

// The flag means "about to wait", not "waiting": the coroutine still has to reach the next line.
asio::awaitable<int> wait_for_gate(vesk_runtime::Notify gate, std::shared_ptr<std::atomic<bool>> at_wait) {
  *at_wait = true;
  co_await gate.wait();
  co_return 1;
}

asio::awaitable<void> hold_worker(std::promise<void>* started, std::shared_future<void> go) {
  started->set_value();
  go.wait();  // keeps the only worker busy, so what the test posts meanwhile queues up behind it
  co_return;
}

TEST(Runtime, AWakeUpAfterTheAbortStillEndsTheWaitAborted) {
  auto rt = start_runtime({.worker_threads = 1});
  vesk_runtime::Notify gate;
  auto at_wait = std::make_shared<std::atomic<bool>>(false);
  auto handle = rt.spawn(wait_for_gate(gate, at_wait));
  while (!*at_wait) std::this_thread::yield();

  std::promise<void> started;
  std::promise<void> go;
  auto holder = rt.spawn(hold_worker(&started, go.get_future().share()));
  // Once the holder runs on the only worker, the waiter must have given up the thread, so it is
  // suspended at the gate. Without this wait the abort could be delivered before the wake-up is
  // even asked for.
  started.get_future().wait();
  // The abort is asked for first; the wake-up comes before the worker has delivered it.
  handle.abort();
  // Abort and wake-up are now both pending behind the holder. If the wake-up won, the task would
  // return 1 and the join below would hold a value.
  gate.notify();
  go.set_value();

  auto out = handle.join_blocking();
  ASSERT_FALSE(out);
  EXPECT_TRUE(out.error().is_cancelled());
  EXPECT_TRUE(holder.join_blocking().has_value());
}

// Waits on a timer that never fires by itself, through the continuation token: only the task's
// abort, reaching the timer through the token's handler, can end the wait.
asio::awaitable<bool> continuation_wait(std::shared_ptr<std::atomic<bool>> at_wait) {
  asio::steady_timer timer(co_await asio::this_coro::executor, asio::steady_timer::time_point::max());
  *at_wait = true;
  // as_tuple delivers the abort as an error code instead of an exception, so the coroutine goes on
  // and can report what it saw.
  auto [ec] = co_await timer.async_wait(vesk_runtime::as_continuation(asio::as_tuple(asio::use_awaitable)));
  auto resumed_on = co_await asio::this_coro::executor;
  co_return ec == asio::error::operation_aborted && resumed_on == timer.get_executor();
}

TEST(Runtime, AnOperationAwaitedAsAContinuationIsStillAbortedOnItsStrand) {
  auto rt = start_runtime();
  auto at_wait = std::make_shared<std::atomic<bool>>(false);
  auto handle = rt.spawn(continuation_wait(at_wait));
  while (!*at_wait) std::this_thread::yield();
  handle.abort();
  auto out = handle.join_blocking();
  // The join holds a value although the task was aborted, because the coroutine took the
  // cancellation as an error code and returned normally.
  ASSERT_TRUE(out) << vesk_runtime::to_string(out.error());
  EXPECT_TRUE(*out);
}

asio::awaitable<void> note_wake_up(vesk_runtime::Notify gate, std::shared_ptr<std::atomic<bool>> at_wait,
                                   std::shared_ptr<std::atomic<bool>> woken) {
  *at_wait = true;
  co_await gate.wait();
  *woken = true;
}

// Wakes `gate` from a task of the runtime and says whether the waiter had run by the time the
// call returned.
asio::awaitable<bool> wake_from_task(vesk_runtime::Notify gate, bool here, std::shared_ptr<std::atomic<bool>> woken) {
  if (here) {
    gate.notify_here();
  } else {
    gate.notify();
  }
  // Nothing is awaited between the wake-up and this load, so on a single worker the flag can be
  // true only if the waiter ran inside the notify call.
  co_return woken->load();
}

// notify_here runs a waiter whose strand is free before it returns when called on the reactor
// thread, and queues it elsewhere (as notify always does); either way the waiter wakes once.
TEST(Runtime, NotifyHereRunsTheWaiterAtOnceOnlyOnTheReactorThread) {
  enum class From { TaskHere, TaskQueued, PlainThreadHere };
  const struct {
    From from;
    bool ran_before_return;
  } cases[] = {{From::TaskHere, true}, {From::TaskQueued, false}, {From::PlainThreadHere, false}};
  // With a second worker a queued waiter could run in parallel and set the flag before the load,
  // which would make the TaskQueued case a matter of timing.
  auto rt = start_runtime({.worker_threads = 1});
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.from));
    vesk_runtime::Notify gate;
    auto at_wait = std::make_shared<std::atomic<bool>>(false);
    auto woken = std::make_shared<std::atomic<bool>>(false);
    auto waiter = rt.spawn(note_wake_up(gate, at_wait, woken));
    // The waiter sets the flag and suspends in one turn of the only reactor thread, so whatever
    // the test starts after seeing it runs once the waiter waits.
    while (!*at_wait) std::this_thread::yield();
    // From the test thread the worker may run the waiter at any moment, so ran_before_return is
    // not compared in this case; only the single wake-up is checked.
    if (c.from == From::PlainThreadHere) {
      gate.notify_here();
    } else {
      auto ran = rt.block_on(wake_from_task(gate, c.from == From::TaskHere, woken));
      ASSERT_TRUE(ran.has_value());
      EXPECT_EQ(*ran, c.ran_before_return);
    }
    EXPECT_TRUE(waiter.join_blocking().has_value());
    EXPECT_TRUE(*woken);
    // The waiter used up the notification; a permit left behind would let a later wait pass at
    // once.
    EXPECT_FALSE(gate.has_permit());
  }
}

TEST(Runtime, DroppingAPlainHandleDetachesAndAnAbortingHandleAborts) {
  auto rt = start_runtime();
  auto detached_done = std::make_shared<std::atomic<bool>>(false);
  { auto h = rt.spawn(sleeper(10ms, detached_done)); }
  auto aborted_unwound = std::make_shared<std::atomic<bool>>(false);
  std::optional<vesk_runtime::JoinHandle<int>> observer;
  {
    auto h = rt.spawn(sleeper(1h, aborted_unwound));
    auto aborting = std::move(h).abort_on_drop();
  }
  // Both handles are gone, so there is nothing to join: poll for up to 200 times 5 ms, about a
  // second, and stop early once both flags are set.
  for (int i = 0; i < 200 && !(*detached_done && *aborted_unwound); ++i) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(*detached_done);
  EXPECT_TRUE(*aborted_unwound);
}

// Takes the handle by value so that it lives in this frame for the whole join. The sleeper returns
// 7, so the caller sees 8.
asio::awaitable<int> join_other(vesk_runtime::JoinHandle<int> other) {
  auto v = co_await other.join();
  co_return v.value() + 1;
}

TEST(Runtime, TasksJoinEachOtherFromCoroutines) {
  auto rt = start_runtime();
  auto unwound = std::make_shared<std::atomic<bool>>(false);
  auto inner = rt.spawn(sleeper(5ms, unwound));
  EXPECT_EQ(rt.block_on(join_other(std::move(inner))).value(), 8);
}

TEST(Runtime, ShutdownCancelsLiveTasksFirst) {
  auto unwound = std::make_shared<std::atomic<bool>>(false);
  // Declared outside the block so that it outlives the runtime and can still be joined after it.
  std::optional<vesk_runtime::JoinHandle<int>> handle;
  vesk_runtime::Handle weak;
  {
    auto rt = start_runtime();
    weak = rt.handle();
    handle.emplace(rt.spawn(sleeper(1h, unwound)));
    std::this_thread::sleep_for(10ms);
  }
  auto out = handle->join_blocking();
  ASSERT_FALSE(out);
  EXPECT_TRUE(out.error().is_cancelled());
  EXPECT_TRUE(*unwound);
  // A handle outliving its runtime spawns tasks that are cancelled at once.
  EXPECT_FALSE(weak.alive());
  auto late = weak.spawn(value_task(1)).join_blocking();
  ASSERT_FALSE(late);
  EXPECT_TRUE(late.error().is_cancelled());
}

asio::awaitable<int> block_on_inside(vesk_runtime::Handle h) {
  auto nested = h.spawn(value_task(1));
  co_return nested.join_blocking().value();
}

TEST(RuntimeDeathTest, BlockingWaitOnAWorkerStops) {
  // The threadsafe style runs the test binary afresh for the child process, which suits code that
  // starts threads. The runtime is created inside the death statement, so its workers exist only
  // in that child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        auto rt = start_runtime();
        (void)rt.block_on(block_on_inside(rt.handle()));
      },
      "vesk_runtime: blocking wait for a task on an engine worker; co_await the task's join\\(\\) instead");
}

asio::awaitable<std::expected<int, vesk_runtime::Elapsed>> race(std::chrono::milliseconds work, std::uint64_t limit_ms,
                                                               std::shared_ptr<std::atomic<bool>> unwound) {
  co_return co_await vesk_runtime::with_timeout_ms(limit_ms, sleeper(work, std::move(unwound)));
}

TEST(Deadline, RacesTheOperationAgainstTheLimit) {
  auto rt = start_runtime();
  struct Case {
    std::chrono::milliseconds work;
    std::uint64_t limit_ms;
    bool elapsed;
  } cases[] = {
      {1ms, 2000, false},
      {2000ms, 20, true},
      {1ms, UINT64_MAX, false},  // a limit past the clock's range never passes
  };
  for (const auto& c : cases) {
    auto unwound = std::make_shared<std::atomic<bool>>(false);
    // Two layers: value() unwraps the join outcome, and what remains is either the sleeper's 7 or
    // Elapsed. With 2000 ms of work and a limit of 20, the limit wins and out holds the error.
    auto out = rt.block_on(race(c.work, c.limit_ms, unwound)).value();
    EXPECT_EQ(!out.has_value(), c.elapsed) << c.limit_ms;
    if (out) {
      EXPECT_EQ(*out, 7);
    }
    // Checked in every case: the guard sets the flag both when the sleeper finishes and when the
    // timeout cuts it off.
    EXPECT_TRUE(*unwound) << "the losing operation is unwound";
  }
  EXPECT_EQ(to_string(vesk_runtime::Elapsed{}), "deadline has elapsed");
}

}  // namespace
