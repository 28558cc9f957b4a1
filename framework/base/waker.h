#pragma once
// A wake handle shared between a task that waits and whoever may end its wait: the audio
// callback, the shortcut listener, the host services. Copies share one wake function, and two
// wakers are the same when they share it, so a cell that already holds a waker can tell whether a
// new registration is the same one.
#include <functional>
#include <memory>
#include <utility>

namespace vesk {

class Waker {
 public:
  // A waker that wakes nobody.
  Waker() = default;
  explicit Waker(std::function<void()> wake) : wake_(std::make_shared<const std::function<void()>>(std::move(wake))) {}

  void wake() const {
    if (wake_ && *wake_) (*wake_)();
  }
  explicit operator bool() const { return wake_ != nullptr; }

  // Identity, not the function's value: two wakers built from equal lambdas are different.
  bool same_as(const Waker& other) const { return wake_ == other.wake_; }
  bool operator==(const Waker& other) const { return same_as(other); }

 private:
  std::shared_ptr<const std::function<void()>> wake_;
};

}  // namespace vesk
