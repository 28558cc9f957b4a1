/*
 * Checks how a runtime runs spawned tasks, blocking jobs and compute jobs, mainly by holding jobs
 * at a gate and reading counts and join results while they are stuck. The usual order is to start
 * the jobs, wait on an atomic until they are really running, queue more work, check, open the gate
 * and only then join. Jobs borrow the test's locals by reference, so they must be joined before
 * those locals go out of scope. A shared coroutine that needs a timer and a socket shows that the
 * workers stay responsive while the pools are full.
 */
#include "framework/runtime/runtime.h"

#include "framework/base/thread.h"
#include "framework/runtime/blocking.h"
#include "framework/runtime/compute.h"
#include "framework/runtime/deadline.h"
#include "framework/runtime/tests/runtime_test_helpers.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;
using vesk_runtime::Handle;
using vesk_runtime::Runtime;
using test::start_runtime;

// A gate plain threads wait at until the test opens it.
class Gate {
 public:
  // The flag changes under the mutex, so a waiter that has just found it false cannot miss the
  // notification. Nothing sets it back, so a thread that arrives later passes at once.
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    cv_.notify_all();
  }
  void pass() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
};

// Uses the runtime before its first suspension: every one of these takes the runtime's lock.
asio::awaitable<int> child_using_the_handle(Handle h) {
  // Counts the calls that gave a usable result: the live handle, the strand and the current
  // handle, 3 in all.
  int used = 0;
  if (h.alive()) ++used;
  if (h.make_strand()) ++used;
  // The lambda object dies at the end of this statement while its coroutine may still be pending,
  // so it must capture nothing.
  auto grandchild = h.spawn([]() -> asio::awaitable<int> { co_return 1; }());
  grandchild.abort();
  if (Handle::current()) ++used;
  co_return used;
}

// Must itself run inside a runtime, since it takes its handle from Handle::current(). The child is
// therefore spawned from a worker and not from the test's thread.
asio::awaitable<int> parent_spawning_on_a_worker() {
  auto h = Handle::current().value();
  auto child = h.spawn(child_using_the_handle(h));
  auto got = co_await child.join();
  co_return got.value();
}

TEST(Runtime, AChildSpawnedFromAWorkerMayUseTheRuntimeBeforeItSuspends) {
  auto rt = start_runtime();
  // The wait is bounded so that a deadlocked worker fails the test instead of hanging it.
  auto done = std::async(std::launch::async, [&] { return rt.block_on(parent_spawning_on_a_worker()); });
  ASSERT_EQ(done.wait_for(120s), std::future_status::ready) << "the worker deadlocked in spawn";
  EXPECT_EQ(done.get().value(), 3);
}

// The g++ 12 shape that the source check refuses, written the way that works: awaited into a
// named local while the awaited operation really suspends.
asio::awaitable<bool> suspends_then_true() {
  co_await vesk_runtime::sleep_for(1ms);
  co_return true;
}
// Returns 1 when the awaited true arrives in the local and 2 when it does not, so a lost value
// shows as a wrong number.
asio::awaitable<int> with_named_local() {
  const bool ok = co_await suspends_then_true();
  if (ok) co_return 1;
  co_return 2;
}

TEST(Runtime, AnAwaitIntoANamedLocalResumesIntact) {
  auto rt = start_runtime();
  EXPECT_EQ(rt.block_on(with_named_local()).value(), 1);
}

asio::awaitable<bool> timer_and_socket_still_served() {
  co_await vesk_runtime::sleep_for(1ms);
  auto executor = co_await asio::this_coro::executor;
  // Port 0 lets the system pick a free port; the client learns the choice from local_endpoint
  // below.
  asio::ip::tcp::acceptor acceptor(executor, {asio::ip::make_address("127.0.0.1"), 0});
  asio::ip::tcp::socket client(executor);
  asio::ip::tcp::socket server(executor);
  const auto endpoint = acceptor.local_endpoint();
  // Started without awaiting, because the accept that answers it comes next in this same
  // coroutine. The handler captures nothing, so it may complete at any time.
  client.async_connect(endpoint, [](boost::system::error_code) {});
  co_await acceptor.async_accept(server, asio::use_awaitable);
  co_return server.is_open();
}

TEST(BlockingPool, RunsUpToItsLimitBesideTheWorkersAndQueuesTheRest) {
  constexpr std::size_t limit = 512;
  auto rt = start_runtime({.worker_threads = 2, .thread_name = "murmel-engine", .max_blocking_threads = limit});
  Gate gate;
  std::atomic<std::size_t> started{0};
  std::vector<vesk_runtime::JoinHandle<std::string>> jobs;
  for (std::size_t i = 0; i < limit; ++i) {
    // Each job counts itself before it waits at the gate, so the counter tells how many pool
    // threads are held at once.
    jobs.push_back(rt.spawn_blocking([&] {
      ++started;
      started.notify_all();
      gate.pass();
      return vesk::current_thread_name();
    }));
  }
  // wait returns only when the value differs from the one seen, so an increment between the load
  // and the wait is not lost. No job can leave before the gate opens, so a count of 512 means 512
  // threads are held together.
  for (auto seen = started.load(); seen < limit; seen = started.load()) started.wait(seen);
  // Every pool thread is held; the workers still serve timers and sockets.
  EXPECT_TRUE(rt.block_on(timer_and_socket_still_served()).value());

  std::atomic<bool> last_ran{false};
  auto last = rt.spawn_blocking([&] { last_ran = true; });
  // Taken while the gate is shut, so the numbers cannot move: 512 threads, all busy, and one job
  // in the queue.
  const auto held = rt.blocking_counts();
  EXPECT_EQ(held.threads, limit);
  EXPECT_EQ(held.busy, limit);
  EXPECT_EQ(held.queued, 1u) << "the job past the limit waits for a free thread";
  EXPECT_FALSE(last_ran);

  // Must come before the joins: the last job needs a thread, and each one is held at the gate.
  gate.open();
  EXPECT_TRUE(last.join_blocking().has_value());
  EXPECT_TRUE(last_ran);
  for (auto& job : jobs) EXPECT_EQ(job.join_blocking().value(), "murmel-engine");
  EXPECT_EQ(rt.blocking_counts().threads, limit) << "no thread beyond the limit was started";
}

TEST(BlockingPool, ResultsPanicsAndAbortsReachTheJoinHandle) {
  auto rt = start_runtime({.max_blocking_threads = 1});
  Gate gate;
  // With a single pool thread, this job keeps the two after it in the queue until the gate opens.
  auto holder = rt.spawn_blocking([&] {
    gate.pass();
    return 7;
  });
  auto aborted = rt.spawn_blocking([] { return 1; });
  aborted.abort();  // still queued behind the holder: it never runs
  // The return type is spelled out because a body that only throws would otherwise deduce void.
  auto panics = rt.spawn_blocking([]() -> int { throw std::runtime_error("disk gone"); });
  gate.open();
  EXPECT_EQ(holder.join_blocking().value(), 7);
  EXPECT_TRUE(aborted.join_blocking().error().is_cancelled());
  EXPECT_EQ(to_string(panics.join_blocking().error()), "task panicked: disk gone");
}

asio::awaitable<int> await_blocking(Handle h) {
  auto job = h.spawn_blocking([] { return 40; });
  auto got = co_await job.join();
  co_return got.value() + 2;
}

TEST(BlockingPool, ATaskAwaitsBlockingWorkWithoutHoldingItsWorker) {
  auto rt = start_runtime({.worker_threads = 1});
  EXPECT_EQ(rt.block_on(await_blocking(rt.handle())).value(), 42);
}

TEST(BlockingPool, ShutdownDropsQueuedWorkAndEndsWithTheRunningWork) {
  auto rt = start_runtime({.max_blocking_threads = 1});
  Gate gate;
  std::atomic<bool> running{false};
  auto holder = rt.spawn_blocking([&] {
    running = true;
    running.notify_all();
    gate.pass();
    return 1;
  });
  // Makes sure the holder has the only thread before the second job is queued; otherwise the
  // shutdown could find the holder itself still waiting.
  running.wait(false);
  auto queued = rt.spawn_blocking([] { return 2; });
  // Runs on its own thread because shutdown waits for the held job, and this thread is the one
  // that opens the gate.
  std::thread stopper([&] { rt.shutdown(); });
  // The queued job is dropped as the shutdown begins, while the running one still holds its thread.
  EXPECT_TRUE(queued.join_blocking().error().is_cancelled());
  EXPECT_FALSE(holder.is_finished());
  gate.open();
  stopper.join();
  EXPECT_EQ(holder.join_blocking().value(), 1) << "running work ends with its own result";
  EXPECT_EQ(rt.blocking_counts().threads, 0u);
  // Work offered after the shutdown still yields a handle, which reports cancellation when joined.
  auto late = rt.spawn_blocking([] { return 3; });
  EXPECT_TRUE(late.join_blocking().error().is_cancelled());
}

// Borrows `borrowed` (a local of the task's frame) in blocking work held at `gate`.
asio::awaitable<int> borrow_in_blocking_work(Handle h, Gate* gate, std::atomic<bool>* working, bool* frame_alive_seen) {
  // Destroying the frame's local turns the flag false, which is what the work looks for after the
  // gate.
  struct Alive {
    bool alive = true;
    ~Alive() { alive = false; }
  } borrowed;
  auto work = [&] {
    *working = true;
    working->notify_all();
    // The test opens the gate after it has called abort, so the flag is read with the abort
    // already requested.
    gate->pass();
    *frame_alive_seen = borrowed.alive;
    return 5;
  };
  const int got = co_await vesk_runtime::run_blocking(h, std::move(work));
  co_return got;
}

TEST(BlockingPool, AnAbortedTaskWaitsOutTheBlockingWorkThatBorrowsItsData) {
  auto rt = start_runtime();
  Gate gate;
  std::atomic<bool> working{false};
  bool frame_alive_seen = false;
  auto task = rt.spawn(borrow_in_blocking_work(rt.handle(), &gate, &working, &frame_alive_seen));
  // The abort has to land while the work is running, not before a pool thread has picked it up.
  working.wait(false);
  task.abort();
  EXPECT_FALSE(task.is_finished());
  gate.open();
  auto out = task.join_blocking();
  // The flag starts false, so this also fails when the work never ran.
  EXPECT_TRUE(frame_alive_seen) << "the task's frame outlived the work that borrowed from it";
  // Mostly the abort ends the task once the work is over; under ThreadSanitizer it was seen, about
  // once in a hundred runs, to arrive too late for the wait and let the task return its value.
  if (!out) {
    EXPECT_TRUE(out.error().is_cancelled());
  } else {
    EXPECT_EQ(*out, 5);
  }
}

TEST(BlockingPool, WorkTheRuntimeCannotTakeRunsOnTheCaller) {
  // Filled in the inner scope, whose end destroys the runtime, so the handle outlives what it
  // refers to.
  Handle gone;
  {
    auto rt = start_runtime();
    gone = rt.handle();
  }
  // A plain io_context stands in for a task whose runtime has gone.
  asio::io_context io;
  int ran = 0;
  std::optional<int> got;
  // co_spawn only queues the coroutine here; it runs inside io.run(), which returns when no work
  // is left. Both results are therefore final when they are checked.
  asio::co_spawn(io, vesk_runtime::run_blocking(gone, [&] { return ++ran; }),
                 [&](std::exception_ptr, int v) { got = v; });
  io.run();
  EXPECT_EQ(got, 1);
  EXPECT_EQ(ran, 1);
}

TEST(ComputePool, RunsBesideTheReactorOnTheWorkersBeyondItAndQueuesTheRest) {
  // Three threads: the reactor and two compute threads.
  auto rt = start_runtime({.worker_threads = 3, .thread_name = "murmel-engine"});
  EXPECT_EQ(rt.compute_counts().threads, 2u) << "the compute threads start with the runtime";
  Gate gate;
  std::atomic<std::size_t> started{0};
  std::atomic<bool> on_reactor{false};
  // Copied into each job, but its references lead to the same counter, flag and gate.
  auto hold = [&] {
    ++started;
    started.notify_all();
    if (vesk_runtime::on_runtime_worker()) on_reactor = true;
    gate.pass();
    return vesk::current_thread_name();
  };
  std::vector<vesk_runtime::JoinHandle<std::string>> jobs;
  jobs.push_back(rt.spawn_compute(hold));
  jobs.push_back(rt.spawn_compute(hold));
  for (auto seen = started.load(); seen < 2; seen = started.load()) started.wait(seen);
  // Both compute threads are held; the reactor still serves timers and sockets.
  EXPECT_TRUE(rt.block_on(timer_and_socket_still_served()).value());
  // Submitted once both compute threads are known to be held, so it can only be queued.
  jobs.push_back(rt.spawn_compute(hold));
  const auto held = rt.compute_counts();
  EXPECT_EQ(held.threads, 2u);
  EXPECT_EQ(held.busy, 2u);
  EXPECT_EQ(held.queued, 1u) << "the job past the compute threads waits for a free one";
  EXPECT_EQ(rt.blocking_counts().threads, 0u) << "compute work does not use the blocking pool";
  gate.open();
  for (auto& job : jobs) EXPECT_EQ(job.join_blocking().value(), "murmel-engine");
  EXPECT_FALSE(on_reactor);
}

// Compares the thread the coroutine runs on with the one the work ran on; false means that the
// work ran inline. The same coroutine serves a runtime and a bare io_context.
asio::awaitable<bool> compute_off_the_reactor(std::string* work_name) {
  const auto reactor = std::this_thread::get_id();
  auto work = [&] {
    *work_name = vesk::current_thread_name();
    return std::this_thread::get_id();
  };
  const auto ran_on = co_await vesk_runtime::run_compute(std::move(work));
  co_return ran_on != reactor;
}

TEST(ComputePool, ATaskAwaitsComputeWorkOffTheReactorEvenWithOneWorker) {
  auto rt = start_runtime({.worker_threads = 1, .thread_name = "murmel-engine"});
  // The single worker is the reactor, which leaves no compute threads at the start. The count of 1
  // after the await shows that one was added for the work.
  EXPECT_EQ(rt.compute_counts().threads, 0u);
  std::string work_name;
  EXPECT_TRUE(rt.block_on(compute_off_the_reactor(&work_name)).value());
  EXPECT_EQ(work_name, "murmel-engine");
  EXPECT_EQ(rt.compute_counts().threads, 1u);
}

TEST(ComputePool, ComputeWorkOffAnyRuntimeRunsOnTheCaller) {
  asio::io_context io;
  std::optional<bool> elsewhere;
  std::string work_name;
  asio::co_spawn(io, compute_off_the_reactor(&work_name), [&](std::exception_ptr, bool v) { elsewhere = v; });
  io.run();
  // An empty optional does not equal false, so this also proves that the coroutine completed.
  EXPECT_EQ(elsewhere, false);
}

}  // namespace
