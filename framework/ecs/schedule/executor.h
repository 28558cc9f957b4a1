#pragma once
// The world step: runs one phase of a world's schedule. Reserved entities are placed, stored ticks
// kept from wrapping, the phase's plan taken from the cache or built, and its batches run in
// order: an exclusive system alone on the stepping thread, a batch of parameterised systems as a
// dependency graph on the pool, where the stepping thread runs the first ready member itself and
// then the first member each finished one releases, so a chain runs without hand-offs.
//
// A system's failure is a C++ exception. The first one caught in a batch is rethrown on the
// stepping thread once every job of the batch has ended; before that the lent storage goes back,
// the systems list is restored and the plan is dropped. Members not yet started see the aborted
// flag and return, and the failed member's dependants are never released.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "framework/ecs/schedule/job_scope.h"
#include "framework/ecs/schedule/phase.h"
#include "framework/ecs/schedule/schedule.h"
#include "framework/ecs/schedule/system.h"
#include "framework/ecs/tick.h"

namespace vesk_ecs {

class World;

// Ticks between two tick checks: the check runs when more than this many have passed.
inline constexpr Tick kTickCheckThreshold = 518399999u;

// One parallel run of a batch. The state is guarded by `mutex`, held only for slot and count
// bookkeeping, never while a system runs.
struct BatchExecutor {
  struct State {
    // Per index of the step's systems list: the system object when it is a runnable member.
    std::vector<ParamSystem*> run_slots;
    // Per member position, how many members it still waits for.
    std::vector<std::uint32_t> remaining;
    bool aborted = false;
  };

  World& world;
  const Batch& batch;
  std::mutex mutex;
  State state;
};

// Runs the member at `position` and then, on this thread, the first dependant it releases;
// further released dependants are spawned into `scope`.
void finish_system(BatchExecutor& executor, JobScope& scope, std::size_t position);

void run_schedule_step(World& world, Phase phase);

}  // namespace vesk_ecs
