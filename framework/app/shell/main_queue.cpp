/*
 * Hands operations from other threads to the loop's thread through a queue guarded by one mutex.
 * `post_and_wait` enqueues, wakes the loop and sleeps; `drain` runs each entry and marks it done,
 * or `end_serving` marks it dropped, and either then notifies the sleeper. A dropped entry ends
 * the program.
 */
#include "framework/app/shell/main_queue.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

#include "framework/base/diagnostics.h"

namespace vesk_app {

void MainQueue::mark_main_thread() {
  std::lock_guard lock(mutex_);
  main_thread_ = std::this_thread::get_id();
}

bool MainQueue::on_main_thread() const {
  std::lock_guard lock(mutex_);
  return main_thread_ == std::this_thread::get_id();
}

void MainQueue::begin_serving(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  main_thread_ = std::this_thread::get_id();
  wake_ = std::move(wake);
  serving_ = true;
}

void MainQueue::end_serving() {
  std::deque<std::shared_ptr<Pending>> left;
  {
    std::lock_guard lock(mutex_);
    serving_ = false;
    wake_ = nullptr;
    left.swap(queue_);
    for (auto& pending : left) pending->dropped = true;
  }
  finished_.notify_all();
}

void MainQueue::drain() {
  for (;;) {
    std::shared_ptr<Pending> next;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return;
      next = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs unlocked: the operation may itself call `run`, whose main-thread check takes this
    // non-recursive mutex.
    next->op();
    {
      std::lock_guard lock(mutex_);
      next->done = true;
    }
    finished_.notify_all();
  }
}

void MainQueue::post_and_wait(std::string_view operation, std::function<void()> op) {
  auto pending = std::make_shared<Pending>();
  pending->op = std::move(op);
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    if (!serving_) stop(operation, "was called from another thread while no event loop runs");
    queue_.push_back(pending);
    wake = wake_;
  }
  // Called outside the lock, on a copy, as `end_serving` may clear `wake_` meanwhile.
  wake();
  std::unique_lock lock(mutex_);
  // All waiters share one condition variable, so each rechecks its own entry.
  finished_.wait(lock, [&] { return pending->done || pending->dropped; });
  if (!pending->done) {
    lock.unlock();
    stop(operation, "did not complete");
  }
}

void MainQueue::stop(std::string_view operation, std::string_view why) {
  vesk::diagnostic(fmt::format("vesk: main-queue operation `{}` {}", operation, why));
  std::fflush(stderr);
  std::abort();
}

}  // namespace vesk_app
