/*
 * Hands out process-wide numbers from 1, so a default identity's 0 matches none.
 */
#include "framework/base/type_identity.h"

#include <atomic>

namespace vesk {

std::uint64_t next_type_instance() {
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace vesk
