/*
 * Holds the reduce-motion preference in one atomic byte and wakes the event loop when a refresh
 * changes it. Observing a source refreshes once, then lets the source's change callback run the
 * same refresh again. The waker has a mutex of its own, so it can be replaced while another thread
 * refreshes.
 */
#include "framework/app/product_root/reduced_motion.h"

#include <atomic>
#include <utility>

namespace vesk_app {
namespace {

std::atomic<std::uint8_t>& state_byte() {
  static std::atomic<std::uint8_t> state{0};
  return state;
}

struct WakerSlot {
  std::mutex mutex;
  vesk::Waker waker;
};

WakerSlot& waker_slot() {
  static WakerSlot slot;
  return slot;
}

}  // namespace

bool InProcessReducedMotionSource::read() {
  const std::lock_guard lock(mutex_);
  return value_;
}

void InProcessReducedMotionSource::watch(std::function<void()> changed) {
  const std::lock_guard lock(mutex_);
  changed_ = std::move(changed);
}

void InProcessReducedMotionSource::set(bool reduce_motion) {
  std::function<void()> changed;
  {
    const std::lock_guard lock(mutex_);
    value_ = reduce_motion;
    changed = changed_;
  }
  // Called after the lock is released: the callback installed by observe_reduced_motion calls
  // read(), which takes this same non-recursive mutex and would deadlock.
  if (changed) changed();
}

ReducedMotionState reduced_motion_state() { return static_cast<ReducedMotionState>(state_byte().load()); }

void set_reduced_motion_waker(vesk::Waker waker) {
  WakerSlot& slot = waker_slot();
  const std::lock_guard lock(slot.mutex);
  slot.waker = std::move(waker);
}

void clear_reduced_motion_waker() { set_reduced_motion_waker(vesk::Waker()); }

void refresh_reduced_motion(ReducedMotionSource& source) {
  const auto next = static_cast<std::uint8_t>(source.read() ? ReducedMotionState::On : ReducedMotionState::Off);
  // The exchange compares and stores in one step, so of two threads bringing the same new value
  // only one goes on to wake. The first read counts as a change even when the preference is off,
  // since the byte goes from 0 to 1.
  if (state_byte().exchange(next) == next) return;
  vesk::Waker waker;
  {
    WakerSlot& slot = waker_slot();
    const std::lock_guard lock(slot.mutex);
    waker = slot.waker;
  }
  // Woken outside the lock: the loop's wake may take locks of its own.
  waker.wake();
}

void observe_reduced_motion(std::shared_ptr<ReducedMotionSource> source) {
  refresh_reduced_motion(*source);
  // Held weakly because the source stores this callback; a shared pointer in it would let the
  // source keep itself alive.
  const std::weak_ptr<ReducedMotionSource> weak = source;
  source->watch([weak] {
    if (const std::shared_ptr<ReducedMotionSource> live = weak.lock()) refresh_reduced_motion(*live);
  });
}

void reset_reduced_motion_state_for_test() { state_byte().store(0); }

}  // namespace vesk_app
