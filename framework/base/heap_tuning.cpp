/*
 * Raises two glibc malloc thresholds in turn; a refused first call leaves the second one unmade.
 */
#include "framework/base/heap_tuning.h"

#include <malloc.h>

namespace vesk {

bool keep_freed_memory() {
  constexpr int kTrimThreshold = 256 << 20;
  constexpr int kMmapThreshold = 32 << 20;
  return mallopt(M_TRIM_THRESHOLD, kTrimThreshold) == 1 && mallopt(M_MMAP_THRESHOLD, kMmapThreshold) == 1;
}

}  // namespace vesk
