#pragma once
// Time sources. Timed code takes a Clock so that tests can drive time by hand.
#include <chrono>
#include <memory>
#include <mutex>

namespace vesk {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic instant, for deadlines and durations.
  virtual std::chrono::steady_clock::time_point now() const = 0;
  // Wall-clock time, for stored timestamps.
  virtual std::chrono::system_clock::time_point wall_now() const = 0;
};

// The real clocks of the machine.
class SystemClock final : public Clock {
 public:
  std::chrono::steady_clock::time_point now() const override { return std::chrono::steady_clock::now(); }
  std::chrono::system_clock::time_point wall_now() const override { return std::chrono::system_clock::now(); }
};

// The process-wide real clock.
std::shared_ptr<const Clock> system_clock();

// A clock that moves only when told to; both readings advance together.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::chrono::system_clock::time_point wall = std::chrono::system_clock::time_point{} +
                                                                    std::chrono::hours(24 * 365 * 50))
      : steady_(std::chrono::steady_clock::time_point{} + std::chrono::hours(1)), wall_(wall) {}

  std::chrono::steady_clock::time_point now() const override {
    std::lock_guard lock(mutex_);
    return steady_;
  }
  std::chrono::system_clock::time_point wall_now() const override {
    std::lock_guard lock(mutex_);
    return wall_;
  }
  void advance(std::chrono::nanoseconds d) {
    std::lock_guard lock(mutex_);
    steady_ += d;
    wall_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(d);
  }
  void set_wall(std::chrono::system_clock::time_point wall) {
    std::lock_guard lock(mutex_);
    wall_ = wall;
  }

 private:
  mutable std::mutex mutex_;
  std::chrono::steady_clock::time_point steady_;
  std::chrono::system_clock::time_point wall_;
};

}  // namespace vesk
