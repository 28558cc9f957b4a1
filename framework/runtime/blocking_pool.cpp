#include "framework/runtime/blocking_pool.h"

#include "framework/base/thread.h"

#include <utility>

namespace vesk_runtime::detail {

BlockingPool::BlockingPool(std::size_t max_threads, std::string thread_name)
    : max_threads_(max_threads == 0 ? 1 : max_threads), thread_name_(std::move(thread_name)) {}

BlockingPool::~BlockingPool() { join(); }

std::optional<std::string> BlockingPool::start_threads(std::size_t count) {
  std::lock_guard lock(mutex_);
  while (!closed_ && threads_.size() < count && threads_.size() < max_threads_) {
    auto thread = vesk::spawn_named(thread_name_, [this] { thread_body(); });
    if (!thread) return thread.error();
    threads_.push_back(std::move(*thread));
  }
  return std::nullopt;
}

bool BlockingPool::submit(std::move_only_function<void()> job) {
  std::unique_lock lock(mutex_);
  if (closed_) {
    lock.unlock();
    job = nullptr;  // dropped outside the lock: its owner learns of it there
    return false;
  }
  queue_.push_back(std::move(job));
  if (idle_ >= queue_.size() || threads_.size() >= max_threads_) {
    work_or_close_.notify_one();
    return true;
  }
  auto thread = vesk::spawn_named(thread_name_, [this] { thread_body(); });
  if (thread) {
    threads_.push_back(std::move(*thread));
  } else if (threads_.empty()) {
    // No thread at all to run it: the job is dropped rather than left waiting for ever.
    auto dropped = std::move(queue_.back());
    queue_.pop_back();
    lock.unlock();
    dropped = nullptr;
    return false;
  }
  // Without a new thread the job waits for one of the running ones.
  return true;
}

void BlockingPool::thread_body() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    work_or_close_.wait(lock, [&] { return closed_ || !queue_.empty(); });
    --idle_;
    if (closed_ && queue_.empty()) return;
    auto job = std::move(queue_.front());
    queue_.pop_front();
    ++busy_;
    lock.unlock();
    job();
    job = nullptr;
    lock.lock();
    --busy_;
  }
}

void BlockingPool::close() {
  std::deque<std::move_only_function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(queue_);
  }
  work_or_close_.notify_all();
  dropped.clear();
}

void BlockingPool::join() {
  close();
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    threads.swap(threads_);
  }
  for (auto& t : threads) {
    if (t.joinable()) t.join();
  }
}

BlockingPool::Counts BlockingPool::counts() const {
  std::lock_guard lock(mutex_);
  return Counts{threads_.size(), busy_, queue_.size()};
}

}  // namespace vesk_runtime::detail
