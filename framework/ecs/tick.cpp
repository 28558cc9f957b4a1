/*
 * Keeps the newest tick of each 256-row chunk; row 0 opens chunk 0 and row 256 chunk 1.
 */
#include "framework/ecs/tick.h"

#include "framework/base/standard_failures.h"

namespace vesk_ecs {

void ChunkTicks::note(std::vector<Tick>& maxima, std::size_t row, Tick tick, Tick now) {
  // Rows arrive in order: a chunk's first row appends the entry its later rows merge into.
  if (row % CHUNK_ROWS == 0) {
    maxima.push_back(tick);
    return;
  }
  const std::size_t chunk = row / CHUNK_ROWS;
  vesk::check_index(chunk, maxima.size());
  maxima[chunk] = newer_tick(tick, maxima[chunk], now);
}

}  // namespace vesk_ecs
