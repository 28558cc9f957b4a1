#pragma once
// Asynchronous GPU requests (adapter, device, error-scope pop, buffer map) as poll-and-wake
// futures: the same vesk::Future the UI's work is written as, so a poll either gives the result
// or says it is pending after keeping the caller's waker.
//
// Dawn completes a callback only when asked (callback mode AllowProcessEvents), so every poll
// first lets the instance process its events; a waiting thread (block_on) therefore wakes at
// least once per millisecond to poll again, besides waking when the waker is called. This is how
// parking until the waker unparks the thread works under Dawn.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "framework/base/future.h"
#include "framework/base/timed_wait.h"
#include "framework/base/waker.h"
#include "framework/gpu/handle.h"

namespace vesk_gpu {

// Where a callback leaves its result; shared by the request and the callback, which may run on
// another thread.
template <class T>
struct RequestSlot {
  std::mutex mutex;
  std::optional<T> value;
  vesk::Waker waker;

  void complete(T result) {
    vesk::Waker to_wake;
    {
      std::lock_guard lock(mutex);
      value.emplace(std::move(result));
      to_wake = std::move(waker);
    }
    to_wake.wake();
  }
};

// The userdata a C callback receives: a heap copy of the slot's owner, freed by the callback,
// which the library calls exactly once (with a cancelled status at the latest when the instance
// goes away).
template <class T>
void* slot_userdata(const std::shared_ptr<RequestSlot<T>>& slot) {
  return new std::shared_ptr<RequestSlot<T>>(slot);
}
template <class T>
std::shared_ptr<RequestSlot<T>> take_slot(void* userdata) {
  std::unique_ptr<std::shared_ptr<RequestSlot<T>>> owner(static_cast<std::shared_ptr<RequestSlot<T>>*>(userdata));
  return std::move(*owner);
}

template <class T>
class Request final : public vesk::Future<T> {
 public:
  Request(InstanceHandle instance, std::shared_ptr<RequestSlot<T>> slot)
      : instance_(std::move(instance)), slot_(std::move(slot)) {}
  // A request that is already complete (for example, refused before reaching the library).
  static Request ready(T value) {
    auto slot = std::make_shared<RequestSlot<T>>();
    slot->value.emplace(std::move(value));
    return Request(InstanceHandle(), std::move(slot));
  }

  // The result once, then empty; keeps `waker` while pending.
  std::optional<T> poll(const vesk::Waker& waker) override {
    if (instance_) instance_.table().instance_process_events(instance_.get());
    std::lock_guard lock(slot_->mutex);
    if (slot_->value) return std::exchange(slot_->value, std::nullopt);
    slot_->waker = waker;
    return std::nullopt;
  }

 private:
  InstanceHandle instance_;
  std::shared_ptr<RequestSlot<T>> slot_;
};

// Polls until the request (or any future with the same poll) completes, waiting between polls on
// the waker it passes (and at most a millisecond, since the library completes callbacks only
// while polled).
template <class Future>
auto block_on(Future request) -> typename decltype(request.poll(vesk::Waker()))::value_type {
  using T = typename decltype(request.poll(vesk::Waker()))::value_type;
  struct Parking {
    std::mutex mutex;
    std::condition_variable cv;
    bool woken = false;
  };
  auto parking = std::make_shared<Parking>();
  const vesk::Waker waker([parking] {
    std::lock_guard lock(parking->mutex);
    parking->woken = true;
    parking->cv.notify_one();
  });
  for (;;) {
    if (std::optional<T> value = request.poll(waker)) return std::move(*value);
    std::unique_lock lock(parking->mutex);
    vesk::wait_for_saturating(parking->cv, lock, std::chrono::milliseconds(1), [&] { return parking->woken; });
    parking->woken = false;
  }
}

}  // namespace vesk_gpu
