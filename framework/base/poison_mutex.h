#pragma once
// A mutex that remembers a holder that left by an exception, so the next holder can tell that the
// guarded state may be half-updated. What that means is for each user to decide: use it anyway,
// report it, or treat the state as empty.
#include <exception>
#include <mutex>
#include <utility>

namespace vesk {

template <class T>
class PoisonMutex {
 public:
  PoisonMutex() = default;
  explicit PoisonMutex(T value) : value_(std::move(value)) {}
  PoisonMutex(const PoisonMutex&) = delete;
  PoisonMutex& operator=(const PoisonMutex&) = delete;

  class Guard {
   public:
    explicit Guard(PoisonMutex& owner)
        : owner_(&owner), lock_(owner.mutex_), exceptions_(std::uncaught_exceptions()) {}
    Guard(Guard&&) = delete;
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      // Released while an exception unwinds through the holder: the state may be inconsistent.
      if (std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
    }
    T& operator*() { return owner_->value_; }
    T* operator->() { return &owner_->value_; }

   private:
    PoisonMutex* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  struct Locked {
    Guard guard;
    bool poisoned;
  };

  // The guard, and whether a holder before this one left by an exception.
  Locked lock() {
    return Locked{Guard(*this), poisoned_};
  }

 private:
  std::mutex mutex_;
  T value_{};
  bool poisoned_ = false;  // guarded by mutex_
};

}  // namespace vesk
