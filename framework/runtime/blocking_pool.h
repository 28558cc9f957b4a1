#pragma once
// The runtime's pool for blocking work (file syncs, SQLite writes, anything that would hold a
// worker): threads are started on demand up to a limit and then kept until the runtime shuts
// down; work beyond the limit waits in a queue for a free thread.
//
// Shutdown closes the pool first (queued work is dropped, which its owner sees as the job being
// destroyed unrun) and later joins the threads, which waits for the work already running.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vesk_runtime::detail {

class BlockingPool {
 public:
  BlockingPool(std::size_t max_threads, std::string thread_name);
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;
  ~BlockingPool();

  // Starts threads up front until `count` (at most the limit) are running; the system's text
  // when one cannot be created.
  std::optional<std::string> start_threads(std::size_t count);

  // Queues `job`; false (and `job` is dropped) once the pool is closed.
  bool submit(std::move_only_function<void()> job);

  // Refuses new work and drops the queued work. Idempotent.
  void close();
  // close(), then waits for the running work and joins every thread. Idempotent.
  void join();

  struct Counts {
    std::size_t threads = 0;  // started and not yet ended
    std::size_t busy = 0;     // running a job
    std::size_t queued = 0;   // waiting for a free thread
  };
  Counts counts() const;

 private:
  void thread_body();

  const std::size_t max_threads_;
  const std::string thread_name_;
  mutable std::mutex mutex_;
  std::condition_variable work_or_close_;
  std::deque<std::move_only_function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  std::size_t busy_ = 0;
  bool closed_ = false;
};

}  // namespace vesk_runtime::detail
