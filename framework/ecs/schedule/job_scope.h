#pragma once
// The scheduler's view of the thread pool: one scope of jobs on the process-wide work-stealing
// pool (oneTBB's default arena, shared by every world). Jobs may be spawned from the stepping
// thread and from running jobs; `run_and_wait` runs a body on the calling thread inside the
// scope, keeps working on the scope's jobs while it waits, and returns only once every job has
// finished, rethrowing the first failure caught. So nothing a job touches can go out of scope
// while a job still runs, whichever side failed.
//
// The pool's workers name themselves "vesk-ecs-worker" when they enter it.
#include <cstdint>
#include <functional>
#include <memory>

namespace vesk_ecs {

class JobScope {
 public:
  JobScope();
  ~JobScope();
  JobScope(const JobScope&) = delete;
  JobScope& operator=(const JobScope&) = delete;

  void spawn(std::function<void()> job);
  void run_and_wait(const std::function<void()>& body);

 private:
  struct Group;
  // What the pool's task holds: only the scope; the job itself waits in the scope's queue.
  struct PoolJob;
  std::unique_ptr<Group> group_;
};

// Seams for tests.
struct JobScopeCounters {
  std::uint64_t scopes = 0;
  std::uint64_t spawned = 0;
};
JobScopeCounters job_scope_counters();
// While set, every spawn throws std::bad_alloc before it reaches the pool.
void fail_spawns_for_testing(bool fail);

}  // namespace vesk_ecs
