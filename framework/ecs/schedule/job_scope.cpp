#include "framework/ecs/schedule/job_scope.h"

#include <atomic>
#include <new>
#include <utility>

#include <oneapi/tbb/task_group.h>
#include <oneapi/tbb/task_scheduler_observer.h>

#include "framework/base/thread.h"

namespace vesk_ecs {
namespace {

std::atomic<std::uint64_t> scopes_opened{0};
std::atomic<std::uint64_t> jobs_spawned{0};
std::atomic<bool> failing_spawns{false};

// Names the pool's workers as they enter the arena of the thread that made it, for log lines and
// panic reports.
class WorkerNamer final : public tbb::task_scheduler_observer {
 public:
  WorkerNamer() { observe(true); }
  ~WorkerNamer() override { observe(false); }
  void on_scheduler_entry(bool is_worker) override {
    if (is_worker) vesk::set_current_thread_name("vesk-ecs-worker");
  }
};

}  // namespace

struct JobScope::Group {
  tbb::task_group group;
};

JobScope::JobScope() {
  // A thread without an explicit arena works in its own implicit one, so each stepping thread
  // watches its own; made before the scope's first job reaches the pool.
  thread_local WorkerNamer namer;
  group_ = std::make_unique<Group>();
  scopes_opened.fetch_add(1, std::memory_order_relaxed);
}

JobScope::~JobScope() = default;

void JobScope::spawn(std::function<void()> job) {
  if (failing_spawns.load(std::memory_order_relaxed)) throw std::bad_alloc();
  jobs_spawned.fetch_add(1, std::memory_order_relaxed);
  group_->group.run(std::move(job));
}

void JobScope::run_and_wait(const std::function<void()>& body) { group_->group.run_and_wait(body); }

JobScopeCounters job_scope_counters() {
  return {scopes_opened.load(std::memory_order_relaxed), jobs_spawned.load(std::memory_order_relaxed)};
}

void fail_spawns_for_testing(bool fail) { failing_spawns.store(fail, std::memory_order_relaxed); }

}  // namespace vesk_ecs
