/*
 * Runs one phase of a schedule: the step takes the systems out of the schedule, finds or builds
 * the phase's plan and runs its batches in order. Within a batch, members are prepared on the
 * stepping thread, run in parallel when two or more are runnable, and finished one by one.
 * Parallel members are ordered by counters of unfinished predecessors, guarded by the executor's
 * mutex; whichever thread brings a counter to zero starts that member. A throw from a system ends
 * the step, after the systems are put back.
 */
#include "framework/ecs/schedule/executor.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "framework/ecs/schedule/graph.h"
#include "framework/ecs/unreachable.h"
#include "framework/ecs/world.h"

namespace vesk_ecs {
namespace {

// The executor's lock guards plain bookkeeping; a failure there (an allocation while spawning)
// would leave counts that no longer describe the batch, so it stops the program. (A C++ mutex is
// not poisoned by a throw; this stands for that.)
template <class Work>
void bookkeeping(BatchExecutor& executor, Work&& work) {
  try {
    const std::lock_guard lock(executor.mutex);
    work(executor.state);
  } catch (...) {
    unreachable("executor bookkeeping cannot panic");
  }
}

void spawn_member(BatchExecutor& executor, JobScope& scope, std::size_t position) {
  // The job holds references to the executor and the scope, so both must outlive it; run_parallel
  // waits for its jobs before either goes away.
  scope.spawn([&executor, &scope, position] { finish_system(executor, scope, position); });
}

void check_world_ticks(World& world) {
  const Tick now = world.change_tick();
  if (Tick(now - world.last_tick_check()) <= kTickCheckThreshold) return;
  world.set_last_tick_check(now);
  world.check_ticks(now);
}

std::string skip_warning(const System& system) {
  std::string names;
  for (const std::string& name : system.missing_resources) {
    // The format text supplies the outer backticks, so the separator closes one name and opens the
    // next: A and B come out as `A`, `B`.
    if (!names.empty()) names += "`, `";
    names += name;
  }
  return fmt::format(
      "vesk: system `{}` is skipped every step: resource `{}` was never inserted. Insert it with "
      "`world.insert_resource(..)` in the `World::create` setup closure (`WorldConfig`), or remove the `Res`/`ResMut` "
      "parameter",
      system.name, names);
}

void run_parallel(World& world, const Batch& batch, std::vector<System>& systems,
                  const std::vector<std::uint64_t>& runnable) {
  BatchExecutor executor{world, batch, {}, {}};
  // Slots are indexed by system, while counters are indexed by position in the batch. A skipped
  // member keeps a null slot, yet still passes through finish_system so that its dependants are
  // released.
  executor.state.run_slots.assign(systems.size(), nullptr);
  for (const std::uint64_t index : runnable) executor.state.run_slots[index] = systems[index].object();
  // A copy, because the counters are run down to zero while the plan may be kept for later steps.
  executor.state.remaining = batch.in_degree;
  JobScope scope;
  std::optional<std::size_t> reserved;
  bookkeeping(executor, [&](BatchExecutor::State& state) {
    for (std::size_t position = 0; position < batch.members.size(); ++position) {
      if (state.remaining[position] != 0) continue;
      // The first member without predecessors is kept for the stepping thread, which then works
      // instead of only waiting; the others become jobs.
      if (!reserved) {
        reserved = position;
      } else {
        spawn_member(executor, scope, position);
      }
    }
  });
  // Inside the scope, so that a failure of the stepping thread's own member also waits for every job.
  scope.run_and_wait([&] {
    if (reserved) finish_system(executor, scope, *reserved);
  });
}

void run_batch(World& world, const Batch& batch, std::vector<System>& systems, std::vector<std::uint64_t>& runnable) {
  System& first = systems[batch.members.front()];
  // An exclusive system gets the whole world on this thread, and no further member of the batch is
  // visited.
  if (first.is_exclusive()) {
    std::get<ExclusiveSystem>(first.body).body(world);
    return;
  }
  runnable.clear();
  for (const std::size_t index : batch.members) {
    System& member = systems[index];
    ParamSystem* object = member.object();
    if (object == nullptr) continue;
    if (object->prepare(world)) {
      runnable.push_back(index);
      continue;
    }
    // The count rises on every skip, but the warning is added only on the first, when the old
    // value is 0.
    if (member.skip_count++ == 0) {
      member.missing_resources = object->missing_resources(world);
      world.schedule().warnings.push_back(skip_warning(member));
    }
  }
  // Gives finish a fixed order by system index, whatever order the parallel runs ended in.
  std::sort(runnable.begin(), runnable.end());
  if (runnable.size() == 1) {
    systems[runnable.front()].object()->run(world);
  } else if (runnable.size() >= 2) {
    run_parallel(world, batch, systems, runnable);
  }
  // All runs of the batch have ended here, so finish has the world to itself on the stepping
  // thread.
  world.return_lent();
  for (const std::uint64_t index : runnable) systems[index].object()->finish(world);
}

// Puts the taken systems list back, with the systems registered meanwhile after it; true when
// none was registered.
bool restore_systems(Schedule& schedule, std::vector<System>& taken) {
  std::vector<System> registered = std::exchange(schedule.systems, std::move(taken));
  const bool unchanged = registered.empty();
  for (System& system : registered) schedule.systems.push_back(std::move(system));
  return unchanged;
}

}  // namespace

// Runs a member, then carries on with one dependant it released rather than spawning a job for it.
// If the end of A releases B and C, this thread goes on with B and C is spawned. The lock is held
// only around the bookkeeping, never while a system runs.
void finish_system(BatchExecutor& executor, JobScope& scope, std::size_t position) {
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t current = position;
  while (current != kNone) {
    ParamSystem* system = nullptr;
    bool aborted = false;
    bookkeeping(executor, [&](BatchExecutor::State& state) {
      aborted = state.aborted;
      // Taking the pointer out leaves null behind, so a slot can be run only once.
      if (!aborted) system = std::exchange(state.run_slots[executor.batch.members[current]], nullptr);
    });
    if (aborted) return;
    if (system != nullptr) {
      try {
        system->run(executor.world);
      } catch (...) {
        // Set before the rethrow, so that members not yet started return early and finished ones
        // release no dependants. Members already running are not interrupted.
        bookkeeping(executor, [](BatchExecutor::State& state) { state.aborted = true; });
        throw;
      }
    }
    std::size_t next = kNone;
    bookkeeping(executor, [&](BatchExecutor::State& state) {
      if (state.aborted) return;
      for (const std::size_t dependant : executor.batch.dependants[current]) {
        // Counting down under the lock means exactly one predecessor, the last to end, sees zero
        // and starts the dependant.
        if (--state.remaining[dependant] != 0) continue;
        if (next == kNone) {
          next = dependant;
        } else {
          spawn_member(executor, scope, dependant);
        }
      }
    });
    current = next;
  }
}

void run_schedule_step(World& world, Phase phase) {
  world.flush_reserved();
  check_world_ticks(world);

  Schedule& schedule = world.schedule();
  // Systems registered during the step land in the emptied schedule list, so the vector being run
  // is never reallocated under a running system.
  std::vector<System> systems = std::exchange(schedule.systems, {});
  std::vector<std::uint64_t> scratch = std::exchange(schedule.scratch, {});
  const std::uint64_t revision = schedule.revision;
  const std::uint32_t previous_depth = schedule.step_depth++;

  std::optional<PhasePlan> plan;
  // Only the outermost step uses the plan cache; a step started from within a system builds its
  // own plan and does not store it.
  if (previous_depth == 0) {
    const auto cached = std::find_if(schedule.plans.begin(), schedule.plans.end(),
                                     [&](const PhasePlan& candidate) { return candidate.phase == phase; });
    if (cached != schedule.plans.end()) {
      // Swapping with the last entry lets the plan be removed without shifting the others; their
      // order does not matter, as lookup is by phase.
      std::iter_swap(cached, schedule.plans.end() - 1);
      plan = std::move(schedule.plans.back());
      schedule.plans.pop_back();
    }
  }
  try {
    if (!plan) plan = build_phase_plan(systems, phase, schedule.label_orders);
    for (const Batch& batch : plan->batches) run_batch(world, batch, systems, scratch);
  } catch (...) {
    // The depth and the systems list are restored before the rethrow, so the schedule stays
    // usable. The plan is dropped and built again on the next step.
    world.return_lent();
    --schedule.step_depth;
    restore_systems(schedule, systems);
    throw;
  }

  schedule.scratch = std::move(scratch);
  --schedule.step_depth;
  const bool none_registered = restore_systems(schedule, systems);
  // Kept only if the systems list and the revision are as they were at the start; otherwise the
  // plan could describe an outdated schedule.
  if (previous_depth == 0 && none_registered && schedule.revision == revision) schedule.plans.push_back(std::move(*plan));
}

}  // namespace vesk_ecs
