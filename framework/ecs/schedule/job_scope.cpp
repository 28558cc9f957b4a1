#include "framework/ecs/schedule/job_scope.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <new>
#include <utility>

#include <oneapi/tbb/task_group.h>
#include <oneapi/tbb/task_scheduler_observer.h>

#include "framework/base/thread.h"

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace vesk_ecs {
namespace {

std::atomic<std::uint64_t> scopes_opened{0};
std::atomic<std::uint64_t> jobs_spawned{0};
std::atomic<bool> failing_spawns{false};

// libtbb orders a job after its spawn, and the end of a wait after every job, through its own
// atomics, which ThreadSanitizer does not see (the library is not instrumented). These tell it.
void handed_over([[maybe_unused]] void* scope) {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(scope);
#endif
}
void taken_over([[maybe_unused]] void* scope) {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(scope);
#endif
}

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

// Jobs wait in the scope's queue and each pool task runs one of them, so that the task itself
// holds only the scope's address: it is built inside the pool's spawn, after the hand-over mark.
struct JobScope::Group {
  tbb::task_group group;
  std::mutex mutex;
  std::deque<std::function<void()>> pending;
};

struct JobScope::PoolJob {
  Group* scope;

  [[gnu::noinline]] void operator()() const {
    taken_over(scope);
    // Also when the job fails: the failure reaches the waiting thread.
    struct HandBack {
      Group* scope;
      ~HandBack() { handed_over(scope); }
    } hand_back{scope};
    std::function<void()> job;
    {
      const std::lock_guard lock(scope->mutex);
      job = std::move(scope->pending.front());
      scope->pending.pop_front();
    }
    job();
  }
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
  {
    const std::lock_guard lock(group_->mutex);
    group_->pending.push_back(std::move(job));
  }
  jobs_spawned.fetch_add(1, std::memory_order_relaxed);
  handed_over(group_.get());
  group_->group.run(PoolJob{group_.get()});
}

void JobScope::run_and_wait(const std::function<void()>& body) {
  struct TakeBack {
    Group* scope;
    ~TakeBack() { taken_over(scope); }
  } take_back{group_.get()};
  group_->group.run_and_wait(body);
}

JobScopeCounters job_scope_counters() {
  return {scopes_opened.load(std::memory_order_relaxed), jobs_spawned.load(std::memory_order_relaxed)};
}

void fail_spawns_for_testing(bool fail) { failing_spawns.store(fail, std::memory_order_relaxed); }

}  // namespace vesk_ecs
