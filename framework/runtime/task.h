#pragma once
// Spawned tasks of the engine runtime and their join handles.
//
// A task is a boost::asio::awaitable<T> started by Handle::spawn / Runtime::spawn (runtime.h). Each
// task runs on a strand of its own, so its code never runs on two workers at once.
//
// JoinHandle<T>
//   - dropping it detaches the task: the task keeps running and its result is dropped;
//   - abort() asks the task to stop: the wait it is in (or the next one it starts) ends with
//     boost::asio::error::operation_aborted, which unwinds the task; joining then gives Cancelled;
//   - join() (from a coroutine) and join_blocking() (from a plain thread) give the task's value,
//     or a JoinError when the task ended without one: Cancelled ("task was cancelled") or
//     Panicked ("task panicked", with the exception's text after a colon when it has one).
//   - a task that had not finished when its runtime began to shut down gives Cancelled, also
//     when it returns a value while the others unwind;
//   - a task's outcome can be taken once.
// AbortOnDrop<T> is the same handle for work that is abandoned with its owner: dropping it aborts.
#include "framework/base/fatal.h"
#include "framework/runtime/notify.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace vesk_runtime {

enum class JoinErrorKind { Cancelled, Panicked };

// Why a task ended without a value.
struct JoinError {
  JoinErrorKind kind = JoinErrorKind::Cancelled;
  std::string detail;  // Panicked: the escaping exception's what(), when there was one

  bool is_cancelled() const { return kind == JoinErrorKind::Cancelled; }
  bool is_panic() const { return kind == JoinErrorKind::Panicked; }
  friend bool operator==(const JoinError&, const JoinError&) = default;
};

// "task was cancelled", "task panicked" or "task panicked: <detail>".
std::string to_string(const JoinError& error);

namespace detail {
class RuntimeCore;

// The type-independent part of a task: its strand, its abort signal and its finished flag.
class TaskCore : public std::enable_shared_from_this<TaskCore> {
 public:
  TaskCore() = default;
  TaskCore(const TaskCore&) = delete;
  TaskCore& operator=(const TaskCore&) = delete;
  virtual ~TaskCore() = default;

  // Called once by the runtime when it accepts the task, under the runtime's lock.
  void bind(std::weak_ptr<RuntimeCore> runtime, boost::asio::any_io_executor strand, std::uint64_t id);

  void request_abort();
  // The runtime's shutdown, in two steps: first every live task is marked (so that none can see
  // another one's unwinding before it knows it goes too), then their aborts are delivered.
  // mark_shutdown returns whether the abort still has to be delivered.
  bool mark_shutdown();
  void deliver_abort();
  bool abort_requested() const;
  bool shutdown_requested() const;
  bool finished() const;
  std::uint64_t id() const { return id_; }
  // The task's strand (empty once released).
  boost::asio::any_io_executor executor() const {
    std::lock_guard lock(mutex_);
    return strand_;
  }
  // The slot co_spawn listens on; emitted on the task's strand only.
  boost::asio::cancellation_slot cancel_slot() { return signal_.slot(); }
  // Lets go of everything that refers to the runtime's io_context: the handler co_spawn installed
  // in the signal (it holds a copy of the strand) and the strand itself. Called when co_spawn is
  // done with the task, and by the runtime's shutdown for every task it still knows; a handle may
  // outlive the runtime, and a strand must not outlive its io_context. On the task's strand, or
  // with the workers stopped. Idempotent.
  void release();

  // Blocks the calling plain thread until the task has finished. Fatal on a runtime worker.
  void wait_blocking() const;
  // Wakes when the task finishes (permit kept if nobody waits yet).
  const Notify& done_notify() const { return done_; }

 protected:
  // Records the end under the lock via `store`, then wakes joiners. Returns false when the task
  // had already finished (the later outcome is dropped).
  template <class Store>
  bool finish_with(Store&& store) {
    {
      std::lock_guard lock(mutex_);
      if (done_flag_) return false;
      store();
      done_flag_ = true;
    }
    after_finish();
    return true;
  }
  mutable std::mutex mutex_;

 private:
  void after_finish();
  friend class RuntimeCore;

  mutable std::condition_variable cv_;
  bool done_flag_ = false;
  bool abort_ = false;
  bool shutdown_ = false;
  bool released_ = false;
  boost::asio::cancellation_signal signal_;
  boost::asio::any_io_executor strand_;
  std::weak_ptr<RuntimeCore> runtime_;
  std::uint64_t id_ = 0;
  Notify done_;
};

// The text of an exception escaping a task.
std::string describe_exception(std::exception_ptr error);

template <class T>
class TaskState final : public TaskCore {
 public:
  using Outcome = std::expected<T, JoinError>;

  void finish(Outcome outcome) {
    finish_with([&] { outcome_.emplace(std::move(outcome)); });
  }
  void finish_cancelled() { finish(std::unexpected(JoinError{JoinErrorKind::Cancelled, {}})); }
  // What the task's body returned. A task the runtime's shutdown reached ends cancelled all the
  // same: what it returns then is mostly the echo of the other tasks going (a driver that failed
  // its transfers, a channel whose sender unwound), not a result of its own.
  void finish_returned(Outcome outcome) {
    if (shutdown_requested()) {
      finish_cancelled();
    } else {
      finish(std::move(outcome));
    }
  }
  // An exception that escaped the task: the unwinding of an abort counts as cancellation.
  void finish_exception(std::exception_ptr error) {
    if (abort_requested()) {
      finish_cancelled();
    } else {
      finish(std::unexpected(JoinError{JoinErrorKind::Panicked, describe_exception(error)}));
    }
  }

  // Precondition: finished().
  Outcome take() {
    std::lock_guard lock(mutex_);
    if (!outcome_) vesk::fatal("vesk_runtime: a task's outcome was taken twice; join a task once");
    Outcome out = std::move(*outcome_);
    outcome_.reset();
    return out;
  }

 private:
  std::optional<Outcome> outcome_;
};

// Completes the task as Cancelled when its frame is destroyed without an outcome (runtime shutdown).
template <class T>
struct FinishGuard {
  std::shared_ptr<TaskState<T>> state;
  ~FinishGuard() { state->finish_cancelled(); }
};

template <class T>
boost::asio::awaitable<void> run_task(std::shared_ptr<TaskState<T>> state, boost::asio::awaitable<T> body) {
  FinishGuard<T> guard{state};
  // co_spawn runs a coroutine inline up to its first suspension when the spawning thread is a
  // worker, and the runtime spawns under its lock: yield to the strand first, so that none of the
  // task's own code (which may spawn, abort or ask whether the runtime is alive) runs under it.
  co_await boost::asio::post(boost::asio::use_awaitable);
  if (state->abort_requested()) co_return;
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(body);
      state->finish_returned({});
    } else {
      state->finish_returned(co_await std::move(body));
    }
  } catch (...) {
    state->finish_exception(std::current_exception());
  }
}

template <class T>
boost::asio::awaitable<std::expected<T, JoinError>> join_state(std::shared_ptr<TaskState<T>> state) {
  while (!state->finished()) co_await state->done_notify().wait();
  co_return state->take();
}

}  // namespace detail

template <class T>
class AbortOnDrop;

template <class T>
class JoinHandle {
 public:
  using Outcome = std::expected<T, JoinError>;

  JoinHandle() = default;
  explicit JoinHandle(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}
  JoinHandle(JoinHandle&&) noexcept = default;
  JoinHandle& operator=(JoinHandle&&) noexcept = default;
  JoinHandle(const JoinHandle&) = delete;
  JoinHandle& operator=(const JoinHandle&) = delete;
  ~JoinHandle() = default;  // detaches

  bool valid() const { return state_ != nullptr; }

  // Cancels the task at its next wait. Harmless on a finished task.
  void abort() const {
    if (state_) state_->request_abort();
  }

  bool is_finished() const { return state_ && state_->finished(); }

  // Waits for the task from a coroutine. The wait itself is cancellable.
  boost::asio::awaitable<Outcome> join() const { return detail::join_state<T>(checked()); }

  // Waits from a plain thread. Stops the program when called on a runtime worker.
  Outcome join_blocking() const {
    auto state = checked();
    state->wait_blocking();
    return state->take();
  }

  // For waits of one's own on the task's end: notified when it finishes (permit kept).
  const Notify& finished_notify() const { return checked()->done_notify(); }
  // The outcome of a finished task, taken once. Precondition: is_finished().
  Outcome take_finished() const { return checked()->take(); }

  // Lets the task run on with nobody waiting for it.
  void detach() { state_.reset(); }

  AbortOnDrop<T> abort_on_drop() &&;

 private:
  std::shared_ptr<detail::TaskState<T>> checked() const {
    if (!state_) vesk::fatal("vesk_runtime: join on an empty task handle; keep the handle that spawn returned");
    return state_;
  }

  std::shared_ptr<detail::TaskState<T>> state_;
};

// A join handle whose drop aborts the task (work abandoned with its owner).
template <class T>
class AbortOnDrop {
 public:
  using Outcome = std::expected<T, JoinError>;

  AbortOnDrop() = default;
  explicit AbortOnDrop(JoinHandle<T> handle) : handle_(std::move(handle)) {}
  AbortOnDrop(AbortOnDrop&&) noexcept = default;
  AbortOnDrop& operator=(AbortOnDrop&& other) noexcept {
    if (this != &other) {
      handle_.abort();
      handle_ = std::move(other.handle_);
    }
    return *this;
  }
  ~AbortOnDrop() { handle_.abort(); }

  bool valid() const { return handle_.valid(); }
  void abort() const { handle_.abort(); }
  bool is_finished() const { return handle_.is_finished(); }
  boost::asio::awaitable<Outcome> join() const { return handle_.join(); }
  Outcome join_blocking() const { return handle_.join_blocking(); }
  // Gives up the abort-on-drop duty: the plain handle detaches when dropped.
  JoinHandle<T> release() && { return std::move(handle_); }

 private:
  JoinHandle<T> handle_;
};

template <class T>
AbortOnDrop<T> JoinHandle<T>::abort_on_drop() && {
  return AbortOnDrop<T>(std::move(*this));
}

}  // namespace vesk_runtime
