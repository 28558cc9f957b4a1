#pragma once
// Sets the heap up as the program does as it starts (`vesk::keep_freed_memory`), so that a
// benchmark times the work and not the kernel handing the same pages over again.
#include <benchmark/benchmark.h>

#include "framework/base/heap_tuning.h"

namespace bench_common {

// Set once, as the program starts, before a benchmark allocates what it times.
inline const bool kFreedMemoryKept = vesk::keep_freed_memory();

// Called before a benchmark's loop: one that would time the kernel's pages is skipped instead,
// and its loop is never entered.
inline void skip_unless_freed_memory_kept(benchmark::State& state) {
  if (!kFreedMemoryKept) state.SkipWithError("the allocator took no setting that keeps freed memory");
}

}  // namespace bench_common
