#pragma once
// The shared inside of a Runtime: the io_context, its reactor thread, the pools and the registry
// of live tasks.
#include "framework/runtime/blocking_pool.h"
#include "framework/runtime/runtime.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace vesk_runtime::detail {

class RuntimeCore : public std::enable_shared_from_this<RuntimeCore> {
 public:
  explicit RuntimeCore(RuntimeConfig config);
  ~RuntimeCore();

  // Starts the reactor and compute threads; the system's text when one cannot be created.
  std::optional<std::string> start_workers();

  // Registers a task, gives it a strand and starts it there (all under the lock); false once the
  // runtime is shutting down. The task stays registered until it is released.
  bool admit(const std::shared_ptr<TaskCore>& task,
             std::move_only_function<void(const boost::asio::any_io_executor&)>& start);
  void retire(std::uint64_t id);
  std::optional<boost::asio::any_io_executor> make_strand();
  // Queues work on one of the pools; false once the runtime is shutting down.
  bool submit(WorkPool pool, std::move_only_function<void()> job);
  BlockingCounts counts(WorkPool pool) const;
  // Posts `fn` to `executor` unless the io_context is being torn down.
  bool post_guarded(const boost::asio::any_io_executor& executor, std::function<void()> fn);

  void shutdown();
  std::size_t worker_count() const { return config_.worker_threads; }
  bool owns_current_thread() const;

 private:
  void worker_body();

  const RuntimeConfig config_;
  std::optional<boost::asio::io_context> io_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
  std::vector<std::thread> threads_;
  BlockingPool pool_;
  BlockingPool compute_;

  mutable std::mutex mutex_;
  std::condition_variable workers_exited_;
  std::size_t running_workers_ = 0;
  bool accepting_ = true;
  bool posts_allowed_ = true;
  bool shut_down_ = false;
  std::uint64_t next_id_ = 0;
  std::unordered_map<std::uint64_t, std::weak_ptr<TaskCore>> tasks_;
};

}  // namespace vesk_runtime::detail
