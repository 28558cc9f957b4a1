#include "framework/runtime/runtime.h"

#include "framework/base/fatal.h"
#include "framework/base/thread.h"
#include "framework/base/timed_wait.h"
#include "framework/runtime/runtime_core.h"

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include <fmt/format.h>

#include <utility>
#include <vector>

namespace vesk_runtime {

namespace asio = boost::asio;

namespace {
thread_local std::weak_ptr<detail::RuntimeCore> t_current_runtime;
thread_local bool t_on_worker = false;
}  // namespace

bool on_runtime_worker() { return t_on_worker; }

namespace detail {

namespace {
// The threads besides the reactor. A runtime of one worker still keeps CPU work off its reactor,
// on one compute thread started when first needed.
std::size_t compute_threads(const RuntimeConfig& config) {
  return config.worker_threads > 1 ? config.worker_threads - 1 : 1;
}
}  // namespace

RuntimeCore::RuntimeCore(RuntimeConfig config)
    : config_(std::move(config)),
      pool_(config_.max_blocking_threads, config_.thread_name),
      compute_(compute_threads(config_), config_.thread_name) {
  // Only the reactor thread runs the io_context; other threads still post to it (Asio keeps its
  // locking for that with this hint).
  io_.emplace(1);
  work_.emplace(io_->get_executor());
}

RuntimeCore::~RuntimeCore() { shutdown(); }

std::optional<std::string> RuntimeCore::start_workers() {
  std::weak_ptr<RuntimeCore> weak = weak_from_this();
  {
    std::lock_guard lock(mutex_);
    ++running_workers_;
  }
  auto thread = vesk::spawn_named(config_.thread_name, [this, weak] {
    t_current_runtime = weak;
    t_on_worker = true;
    worker_body();
  });
  if (!thread) {
    {
      std::lock_guard lock(mutex_);
      --running_workers_;
    }
    return thread.error();
  }
  threads_.push_back(std::move(*thread));
  // The compute threads belonging to the worker count run from the start, like the reactor.
  return compute_.start_threads(config_.worker_threads - 1);
}

void RuntimeCore::worker_body() {
  for (;;) {
    try {
      io_->run();
      break;
    } catch (...) {
      // Tasks catch their own exceptions; anything else that escapes a handler must not take the
      // worker down with it.
    }
  }
  std::lock_guard lock(mutex_);
  --running_workers_;
  workers_exited_.notify_all();
}

bool RuntimeCore::owns_current_thread() const {
  auto current = t_current_runtime.lock();
  return current.get() == this;
}

bool RuntimeCore::admit(const std::shared_ptr<TaskCore>& task,
                        std::move_only_function<void(const asio::any_io_executor&)>& start) {
  std::lock_guard lock(mutex_);
  if (!accepting_) return false;
  const auto id = ++next_id_;
  asio::any_io_executor strand = asio::make_strand(io_->get_executor());
  task->bind(weak_from_this(), strand, id);
  tasks_.emplace(id, task);
  // Under the lock, so that a shutdown either refuses the task or finds it with its abort slot
  // connected. co_spawn may run the start of the coroutine inline here (on a worker), but the task
  // first yields to its strand (run_task), so none of its code runs under the lock.
  start(strand);
  return true;
}

void RuntimeCore::retire(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  tasks_.erase(id);
}

std::optional<asio::any_io_executor> RuntimeCore::make_strand() {
  std::lock_guard lock(mutex_);
  if (!accepting_) return std::nullopt;
  return asio::any_io_executor(asio::make_strand(io_->get_executor()));
}

bool RuntimeCore::submit(WorkPool pool, std::move_only_function<void()> job) {
  bool accepting;
  {
    std::lock_guard lock(mutex_);
    accepting = accepting_;
  }
  // Refused while shutting down: dropping the job (outside the lock) ends its task Cancelled.
  if (!accepting) return false;
  return (pool == WorkPool::Compute ? compute_ : pool_).submit(std::move(job));
}

BlockingCounts RuntimeCore::counts(WorkPool pool) const {
  const auto c = (pool == WorkPool::Compute ? compute_ : pool_).counts();
  return BlockingCounts{c.threads, c.busy, c.queued};
}

bool RuntimeCore::post_guarded(const asio::any_io_executor& executor, std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  if (!posts_allowed_) return false;
  asio::post(executor, std::move(fn));
  return true;
}

void RuntimeCore::shutdown() {
  std::vector<std::shared_ptr<TaskCore>> live;
  {
    std::lock_guard lock(mutex_);
    if (shut_down_) return;
    if (owns_current_thread()) {
      vesk::fatal("vesk_runtime: the engine runtime was shut down from one of its own workers; drop it from a "
                  "plain thread");
    }
    accepting_ = false;
    for (auto& [id, weak] : tasks_) {
      if (auto task = weak.lock()) live.push_back(std::move(task));
    }
  }
  // Pooled work that has not started will not: its tasks end Cancelled now.
  pool_.close();
  compute_.close();
  // Tasks first: every one is cancelled at its current wait and unwinds while the workers still run.
  // All are marked before any abort goes out: a task woken by another one's unwinding (its driver
  // gone, its channel closed) then still ends cancelled, whichever abort its strand runs first.
  std::vector<std::shared_ptr<TaskCore>> to_abort;
  for (auto& task : live) {
    if (task->mark_shutdown()) to_abort.push_back(task);
  }
  live.clear();
  for (auto& task : to_abort) task->deliver_abort();
  to_abort.clear();
  work_.reset();
  {
    std::unique_lock lock(mutex_);
    vesk::wait_for_saturating(workers_exited_, lock, config_.shutdown_grace, [&] { return running_workers_ == 0; });
  }
  // Pooled work already running cannot be interrupted; the runtime ends with it.
  pool_.join();
  compute_.join();
  io_->stop();
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
  {
    std::lock_guard lock(mutex_);
    posts_allowed_ = false;
    // Tasks that co_spawn is not done with (still pending, or finished with their completion still
    // queued) hold strand copies in their abort signals; those must go before the io_context does.
    for (auto& [id, weak] : tasks_) {
      if (auto task = weak.lock()) live.push_back(std::move(task));
    }
  }
  for (auto& task : live) task->release();
  live.clear();
  // What is still pending (tasks that ignored the abort) is destroyed here; their guards report
  // Cancelled to the join handles.
  io_.reset();
  std::lock_guard lock(mutex_);
  shut_down_ = true;
  tasks_.clear();
}

}  // namespace detail

// ---- Handle ----

bool Handle::admit(const std::shared_ptr<detail::TaskCore>& task,
                   std::move_only_function<void(const asio::any_io_executor&)> start) const {
  auto core = core_.lock();
  return core && core->admit(task, start);
}

bool Handle::submit(detail::WorkPool pool, std::move_only_function<void()> job) const {
  auto core = core_.lock();
  if (!core) return false;  // `job` is dropped with this call: its task ends Cancelled
  return core->submit(pool, std::move(job));
}

std::optional<asio::any_io_executor> Handle::make_strand() const {
  auto core = core_.lock();
  if (!core) return std::nullopt;
  return core->make_strand();
}

bool Handle::alive() const { return make_strand().has_value(); }

std::optional<Handle> Handle::current() {
  if (!t_on_worker) return std::nullopt;
  return Handle(t_current_runtime);
}

// ---- Runtime ----

Runtime::Runtime(std::shared_ptr<detail::RuntimeCore> core) : core_(std::move(core)) {}
Runtime::Runtime(Runtime&&) noexcept = default;
Runtime& Runtime::operator=(Runtime&& other) noexcept {
  if (this != &other) {
    shutdown();
    core_ = std::move(other.core_);
  }
  return *this;
}
Runtime::~Runtime() { shutdown(); }

std::expected<Runtime, std::string> Runtime::start(RuntimeConfig config) {
  if (config.worker_threads == 0) config.worker_threads = 1;
  auto core = std::make_shared<detail::RuntimeCore>(std::move(config));
  if (auto failure = core->start_workers()) {
    core->shutdown();
    return std::unexpected(*failure);
  }
  return Runtime(std::move(core));
}

Handle Runtime::handle() const { return Handle(core_); }

void Runtime::shutdown() {
  if (core_) core_->shutdown();
}

std::size_t Runtime::worker_count() const { return core_ ? core_->worker_count() : 0; }

BlockingCounts Runtime::blocking_counts() const {
  return core_ ? core_->counts(detail::WorkPool::Blocking) : BlockingCounts{};
}

BlockingCounts Runtime::compute_counts() const {
  return core_ ? core_->counts(detail::WorkPool::Compute) : BlockingCounts{};
}

// ---- tasks ----

std::string to_string(const JoinError& error) {
  if (error.kind == JoinErrorKind::Cancelled) return "task was cancelled";
  if (error.detail.empty()) return "task panicked";
  return fmt::format("task panicked: {}", error.detail);
}

namespace detail {

std::string describe_exception(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return {};
}

void TaskCore::bind(std::weak_ptr<RuntimeCore> runtime, asio::any_io_executor strand, std::uint64_t id) {
  runtime_ = std::move(runtime);
  strand_ = std::move(strand);
  id_ = id;
}

void TaskCore::request_abort() {
  {
    std::lock_guard lock(mutex_);
    if (done_flag_ || abort_) return;
    abort_ = true;
  }
  deliver_abort();
}

bool TaskCore::mark_shutdown() {
  std::lock_guard lock(mutex_);
  if (done_flag_) return false;
  shutdown_ = true;
  return !std::exchange(abort_, true);
}

void TaskCore::deliver_abort() {
  auto runtime = runtime_.lock();
  if (!runtime) return;
  auto strand = executor();
  if (!strand) return;
  auto self = shared_from_this();
  // The signal belongs to the task's strand; emitting there never races the task's own code.
  runtime->post_guarded(strand, [self] {
    {
      std::lock_guard lock(self->mutex_);
      if (self->done_flag_ || self->released_) return;
    }
    self->signal_.emit(asio::cancellation_type::terminal);
  });
}

bool TaskCore::abort_requested() const {
  std::lock_guard lock(mutex_);
  return abort_;
}

bool TaskCore::shutdown_requested() const {
  std::lock_guard lock(mutex_);
  return shutdown_;
}

bool TaskCore::finished() const {
  std::lock_guard lock(mutex_);
  return done_flag_;
}

void TaskCore::wait_blocking() const {
  if (on_runtime_worker()) {
    vesk::fatal("vesk_runtime: blocking wait for a task on an engine worker; co_await the task's join() instead");
  }
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return done_flag_; });
}

void TaskCore::release() {
  asio::any_io_executor strand;
  {
    std::lock_guard lock(mutex_);
    if (released_) return;
    released_ = true;
    signal_.slot().clear();
    strand = std::move(strand_);
    strand_ = {};
  }
  strand = {};
  if (auto runtime = runtime_.lock()) runtime->retire(id_);
}

void TaskCore::after_finish() {
  cv_.notify_all();
  done_.notify();
}

}  // namespace detail
}  // namespace vesk_runtime
