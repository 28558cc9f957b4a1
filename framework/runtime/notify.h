#pragma once
// A one-permit wake-up between any thread and one waiting coroutine.
//
// notify() may be called from any thread (a plain thread, a channel watcher, a libcurl callback);
// it wakes the coroutine that is waiting in wait(), or, when nobody waits, stores one permit so
// that the next wait() returns at once. Several notify() calls before a wait() leave one permit.
// Waits are cancellable: a task aborted while it waits resumes with
// boost::asio::error::operation_aborted (thrown by the awaitable).
//
// Copies share one state; the state lives as long as any copy or any pending wait.
#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/awaitable.hpp>

#include <memory>
#include <mutex>
#include <optional>

namespace vesk_runtime {

class Notify {
 public:
  Notify();

  // Wakes the waiter or stores the permit. Never blocks, never runs the waiter inline.
  void notify() const;
  // The same, except that a waiter whose strand is free runs at once, nested in this call, when
  // the calling thread runs the waiter's runtime (elsewhere it is queued as by notify()). Saves
  // the round through the runtime's queue, for callers that may have other coroutines run inside
  // their own frame: never from inside a library callback or under a lock.
  void notify_here() const;

  // Waits for a permit and consumes it. One waiter at a time per state.
  boost::asio::awaitable<void> wait() const;
  // The same without the exception: false when the waiting task was aborted (no permit taken).
  boost::asio::awaitable<bool> wait_or_aborted() const;

  // True when a permit is stored (and not yet consumed).
  bool has_permit() const;

 public:
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace vesk_runtime
