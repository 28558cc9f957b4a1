#pragma once
// Set together with the process-wide sink slot: a signal handler may read an atomic flag but not
// take the slot's lock.
#include <atomic>

namespace vesk_app {

inline std::atomic<bool> process_sink_registered{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace vesk_app
