#include "framework/audio/ring/atomic_waker.h"

#include <utility>

namespace vesk_audio {

void AtomicWaker::register_waker(const vesk::Waker& waker) {
  std::uint8_t expected = kWaiting;
  if (state_.compare_exchange_strong(expected, kRegistering, std::memory_order_acquire, std::memory_order_acquire)) {
    if (!waker_.same_as(waker)) waker_ = waker;
    expected = kRegistering;
    if (!state_.compare_exchange_strong(expected, kWaiting, std::memory_order_acq_rel, std::memory_order_acquire)) {
      // A wake arrived while we held the cell: it left the waking to us.
      vesk::Waker taken = std::exchange(waker_, vesk::Waker{});
      state_.store(kWaiting, std::memory_order_release);
      taken.wake();
    }
    return;
  }
  // A wake is in progress: the new registrant should not miss it.
  if (expected & kWaking) waker.wake();
}

std::optional<vesk::Waker> AtomicWaker::take() {
  if (state_.fetch_or(kWaking, std::memory_order_acq_rel) != kWaiting) return std::nullopt;
  vesk::Waker taken = std::exchange(waker_, vesk::Waker{});
  state_.fetch_and(static_cast<std::uint8_t>(~kWaking), std::memory_order_release);
  if (!taken) return std::nullopt;
  return taken;
}

void AtomicWaker::wake() {
  if (auto taken = take()) taken->wake();
}

}  // namespace vesk_audio
