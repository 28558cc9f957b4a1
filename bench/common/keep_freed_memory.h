#pragma once
// Keeps the memory a timed build frees for the next one, so that a benchmark times the work and
// not the kernel handing the same pages over again.
#include <benchmark/benchmark.h>
#include <malloc.h>

namespace bench_common {

// glibc gives the top of the heap back to the system once freed memory leaves it free (above the
// trim threshold), and maps each block larger than the mmap threshold apart, unmapping it when it
// is freed. Setting the first fixes the second at its 128 KB start, where glibc would otherwise
// raise it as such blocks are freed: every larger block (a large pass's index, a long child list)
// would then be faulted in anew by every build. 32 MB is the largest mmap threshold glibc takes.
// Whether both settings took.
inline bool keep_freed_memory() {
  return mallopt(M_TRIM_THRESHOLD, 256 << 20) == 1 && mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1;
}

// Set once, as the program starts, before a benchmark allocates what it times.
inline const bool kFreedMemoryKept = keep_freed_memory();

// Called before a benchmark's loop: one that would time the kernel's pages is skipped instead,
// and its loop is never entered.
inline void skip_unless_freed_memory_kept(benchmark::State& state) {
  if (!kFreedMemoryKept) state.SkipWithError("the allocator took no setting that keeps freed memory");
}

}  // namespace bench_common
