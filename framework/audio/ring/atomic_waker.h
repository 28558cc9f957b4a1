#pragma once
// A cell that holds one registered waker and hands it to exactly one waker-upper, without a
// lock, so an audio thread's error callback can wake the service.
//
// The state word serialises register and wake: a registration stores its waker only while it
// holds the registering bit; a wake sets the waking bit and takes the waker only when no
// registration is under way; when one is, the registering side sees the waking bit on its way
// out and performs the wake itself. Either way one registration yields at most one wake.
#include <atomic>
#include <cstdint>
#include <optional>

#include "framework/base/waker.h"

namespace vesk_audio {

class AtomicWaker {
 public:
  // Stores a copy of `waker` unless the same waker is already there.
  void register_waker(const vesk::Waker& waker);
  // Takes the registered waker out and wakes it, if one is there.
  void wake();
  // Takes the registered waker out without waking it.
  std::optional<vesk::Waker> take();

 private:
  static constexpr std::uint8_t kWaiting = 0;
  static constexpr std::uint8_t kRegistering = 1;
  static constexpr std::uint8_t kWaking = 2;
  static_assert(std::atomic<std::uint8_t>::is_always_lock_free);

  std::atomic<std::uint8_t> state_{kWaiting};
  vesk::Waker waker_;  // touched only by the side that holds the state word
};

}  // namespace vesk_audio
