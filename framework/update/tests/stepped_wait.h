#pragma once
// The worker's wait, stepped by the test: each wait records its length and blocks until the test
// lets a pass run, which advances the manual clock by that length. In the early mode a wake-up of
// the state condition (a released hold, a new window count) ends the wait without moving the clock.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "framework/base/clock.h"
#include "framework/update/update_worker.h"

namespace vesk_update_testing {

class SteppedWait final : public vesk_update::WorkerWait {
 public:
  SteppedWait(vesk_update::UpdateShared& shared, vesk::ManualClock& clock, bool early_on_wake)
      : shared_(shared), clock_(clock), early_on_wake_(early_on_wake) {}

  void wait(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, std::chrono::nanoseconds length) override {
    lengths_.push_back(length);
    wake.notify_all();  // the test may wait for this wait to begin
    if (early_on_wake_) {
      if (permits_ == 0 && !shared_.state.stop) wake.wait(lock);
    } else {
      wake.wait(lock, [&] { return permits_ > 0 || shared_.state.stop; });
    }
    if (permits_ == 0) return;  // woken early, or stopping
    --permits_;
    clock_.advance(advance_ ? *advance_ : length);
    advance_.reset();
  }

  // Lets `passes` waits run out; the first of them advances the clock by `advance` instead of
  // its own length when given.
  void release(int passes = 1, std::optional<std::chrono::nanoseconds> advance = std::nullopt) {
    {
      std::lock_guard lock(shared_.state_mutex);
      permits_ += passes;
      advance_ = advance;
    }
    shared_.wake.notify_all();
  }

  // Blocks until the worker has begun its `count`-th wait; the recorded lengths then.
  std::vector<std::chrono::nanoseconds> wait_for_waits(std::size_t count) {
    std::unique_lock lock(shared_.state_mutex);
    shared_.wake.wait(lock, [&] { return lengths_.size() >= count; });
    return lengths_;
  }

 private:
  vesk_update::UpdateShared& shared_;
  vesk::ManualClock& clock_;
  const bool early_on_wake_;
  // Guarded by the shared state lock.
  std::vector<std::chrono::nanoseconds> lengths_;
  int permits_ = 0;
  std::optional<std::chrono::nanoseconds> advance_;
};

// The real worker loop on its own thread over a stepped wait; stopped and joined at the end.
class SteppedWorker {
 public:
  SteppedWorker(std::shared_ptr<vesk_update::UpdateShared> shared, std::shared_ptr<vesk::ManualClock> clock,
                vesk_update::Fetcher fetcher, bool early_on_wake = false)
      : shared_(std::move(shared)), clock_(std::move(clock)), wait(*shared_, *clock_, early_on_wake) {
    thread_ = std::thread([this, fetcher = std::move(fetcher)] {
      vesk_update::update_worker_loop(vesk_update::UpdateWorker{shared_, fetcher}, wait);
    });
  }
  ~SteppedWorker() {
    {
      std::lock_guard lock(shared_->state_mutex);
      shared_->state.stop = true;
    }
    shared_->wake.notify_all();
    thread_.join();
  }

 private:
  std::shared_ptr<vesk_update::UpdateShared> shared_;
  std::shared_ptr<vesk::ManualClock> clock_;

 public:
  SteppedWait wait;

 private:
  std::thread thread_;
};

}  // namespace vesk_update_testing
