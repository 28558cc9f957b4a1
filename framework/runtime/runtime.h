#pragma once
// The engine runtime: a Boost.Asio io_context run by one named reactor thread, with spawned tasks
// (task.h), timers and network I/O, beside a small pool for CPU-bound work (run_compute, in
// compute.h) and a large one for blocking calls (run_blocking, in blocking.h).
//
// One thread takes every event: with two threads on the io_context, Asio hands the reactor back
// and forth and wakes the sleeping thread for nearly every event, which costs a small request
// more than its own work. Long CPU work (an encoder, a pass over a transcript) goes to the compute
// pool and a call that may wait (SQLite, fsync, another program) to the blocking pool instead.
//
//   auto rt = vesk_runtime::Runtime::start({.worker_threads = 2, .thread_name = "murmel-engine"});
//   auto handle = rt->spawn(some_coroutine());      // JoinHandle<T>
//   auto value = rt->block_on(other_coroutine());   // from a plain thread only
//
// Dropping the Runtime (or shutdown()) shuts the tasks down first: every live task is aborted and
// the reactor keeps running until those tasks have unwound (at most shutdown_grace); whatever is
// still pending after that is destroyed with the io_context, and its join handles report
// Cancelled. Spawning on a runtime that is shutting down gives a task that is already Cancelled.
// Objects holding Asio I/O objects of this runtime must live inside tasks (or be destroyed before
// the runtime), so that the shutdown releases them.
#include "framework/runtime/task.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace vesk_runtime {

struct RuntimeConfig {
  // The runtime's own threads, all started with it: one runs the reactor, the others the compute
  // pool. At least 1; a runtime of 1 starts its one compute thread when first needed.
  std::size_t worker_threads = 2;
  std::string thread_name = "murmel-engine";  // the reactor and the compute threads carry this name
  std::chrono::milliseconds shutdown_grace{1000};
  // Threads for blocking work (spawn_blocking), started on demand beyond the others; further
  // blocking work waits for a free one.
  std::size_t max_blocking_threads = 512;
};

// How busy one of the runtime's pools (blocking or compute) is.
struct BlockingCounts {
  std::size_t threads = 0;  // started (they stay until the runtime shuts down)
  std::size_t busy = 0;     // running work
  std::size_t queued = 0;   // waiting for a free thread
};

namespace detail {
class RuntimeCore;
// The two pools of the runtime besides the reactor.
enum class WorkPool { Blocking, Compute };
}  // namespace detail

// A cheap, copyable reference to a runtime. It does not keep the runtime alive: spawning through a
// handle whose runtime is gone gives an already Cancelled task.
class Handle {
 public:
  Handle() = default;
  explicit Handle(std::weak_ptr<detail::RuntimeCore> core) : core_(std::move(core)) {}

  // Starts `task` on a strand of its own.
  template <class T>
  JoinHandle<T> spawn(boost::asio::awaitable<T> task) const;

  // A new strand of the runtime (for I/O objects and helpers that need one), or nothing once the
  // runtime has shut down.
  std::optional<boost::asio::any_io_executor> make_strand() const;

  // Runs `work` (a callable returning T) on a thread of the blocking pool, never on the reactor,
  // so that fsync, SQLite and other blocking calls leave it to the timers and sockets.
  // Await the result with co_await handle.join(); the wait is cancellable, the work itself is not
  // (abort() only keeps work that has not started from starting). Work still queued when the
  // runtime shuts down ends Cancelled; work already running is waited for by the shutdown.
  template <class F>
  JoinHandle<std::invoke_result_t<F&>> spawn_blocking(F work) const {
    return spawn_on(detail::WorkPool::Blocking, std::move(work));
  }

  // Runs `work` (a callable returning T) on a thread of the compute pool, so that CPU-bound work
  // (encoding, text passes) leaves the reactor to the timers and sockets. Otherwise like
  // spawn_blocking; run_compute (compute.h) awaits it from a task.
  template <class F>
  JoinHandle<std::invoke_result_t<F&>> spawn_compute(F work) const {
    return spawn_on(detail::WorkPool::Compute, std::move(work));
  }

  // Whether the runtime still accepts tasks.
  bool alive() const;

  // The runtime whose reactor thread is the calling thread, if any.
  static std::optional<Handle> current();

 private:
  // Registers `task` and calls `start` with its new strand; false once the runtime is gone or
  // shutting down (then `start` is not called).
  bool admit(const std::shared_ptr<detail::TaskCore>& task,
             std::move_only_function<void(const boost::asio::any_io_executor&)> start) const;
  template <class F>
  JoinHandle<std::invoke_result_t<F&>> spawn_on(detail::WorkPool pool, F work) const;
  bool submit(detail::WorkPool pool, std::move_only_function<void()> job) const;
  std::weak_ptr<detail::RuntimeCore> core_;
};

class Runtime {
 public:
  // Starts the reactor and compute threads. Fails with the system's text when one cannot be
  // created.
  static std::expected<Runtime, std::string> start(RuntimeConfig config = {});

  Runtime(Runtime&&) noexcept;
  Runtime& operator=(Runtime&&) noexcept;
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  ~Runtime();

  Handle handle() const;

  template <class T>
  JoinHandle<T> spawn(boost::asio::awaitable<T> task) const {
    return handle().spawn(std::move(task));
  }

  // Runs `task` to completion from a plain thread. Stops the program when called on the reactor
  // thread of any runtime (that would block the thread the task needs).
  template <class T>
  std::expected<T, JoinError> block_on(boost::asio::awaitable<T> task) const {
    return spawn(std::move(task)).join_blocking();
  }

  // Shuts the tasks down and joins the runtime's threads (see the top of this file). Idempotent;
  // called by the destructor. Stops the program when called on this runtime's reactor thread.
  void shutdown();

  template <class F>
  JoinHandle<std::invoke_result_t<F&>> spawn_blocking(F work) const {
    return handle().spawn_blocking(std::move(work));
  }

  template <class F>
  JoinHandle<std::invoke_result_t<F&>> spawn_compute(F work) const {
    return handle().spawn_compute(std::move(work));
  }

  std::size_t worker_count() const;
  BlockingCounts blocking_counts() const;
  BlockingCounts compute_counts() const;

 private:
  explicit Runtime(std::shared_ptr<detail::RuntimeCore> core);
  std::shared_ptr<detail::RuntimeCore> core_;
};

// True when the calling thread is the reactor thread of some runtime (its compute and blocking
// threads are not: they may wait for a task).
bool on_runtime_worker();

template <class T>
JoinHandle<T> Handle::spawn(boost::asio::awaitable<T> task) const {
  auto state = std::make_shared<detail::TaskState<T>>();
  // Started under the runtime's lock, so that a shutdown running at the same time either refuses
  // the task or finds it started (and aborts it).
  auto start = [state, task = std::move(task)](const boost::asio::any_io_executor& strand) mutable {
    // The completion handler keeps the state (and so the abort signal that co_spawn listens on)
    // alive until the coroutine machinery is completely done with it.
    boost::asio::co_spawn(strand, detail::run_task<T>(state, std::move(task)),
                          boost::asio::bind_cancellation_slot(state->cancel_slot(), [state](std::exception_ptr) {
                            // co_spawn is done with the signal: drop its handler (and the strand
                            // it holds) now, while the io_context is certainly alive.
                            state->release();
                          }));
  };
  const bool started = admit(state, std::move(start));
  if (!started) state->finish_cancelled();
  return JoinHandle<T>(std::move(state));
}

template <class F>
JoinHandle<std::invoke_result_t<F&>> Handle::spawn_on(detail::WorkPool pool, F work) const {
  using T = std::invoke_result_t<F&>;
  auto state = std::make_shared<detail::TaskState<T>>();
  // Ends the task Cancelled when the job is dropped unrun (pool closed, or shutdown).
  struct CancelUnrun {
    std::shared_ptr<detail::TaskState<T>> state;
    explicit CancelUnrun(std::shared_ptr<detail::TaskState<T>> s) : state(std::move(s)) {}
    CancelUnrun(CancelUnrun&&) noexcept = default;
    ~CancelUnrun() {
      if (state) state->finish_cancelled();
    }
  };
  auto job = [guard = CancelUnrun(state), work = std::move(work)]() mutable {
    auto& s = *guard.state;
    if (s.abort_requested()) return;
    try {
      if constexpr (std::is_void_v<T>) {
        work();
        s.finish({});
      } else {
        s.finish(work());
      }
    } catch (...) {
      s.finish(std::unexpected(JoinError{JoinErrorKind::Panicked, detail::describe_exception(std::current_exception())}));
    }
  };
  (void)submit(pool, std::move(job));
  return JoinHandle<T>(std::move(state));
}

}  // namespace vesk_runtime
