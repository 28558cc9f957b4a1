/*
 * Checks that a mutex is marked poisoned only when an exception begins while its guard is held,
 * and that the value stays readable afterwards.
 */
#include "framework/base/poison_mutex.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vesk {
namespace {

TEST(PoisonMutexTest, AHolderLeavingByExceptionPoisonsTheMutex) {
  PoisonMutex<int> mutex(1);
  {
    auto locked = mutex.lock();
    EXPECT_FALSE(locked.poisoned);
    *locked.guard = 2;
  }
  // The temporary guard is released at the end of this statement, so the next lock can be taken.
  EXPECT_FALSE(mutex.lock().poisoned);
  try {
    auto locked = mutex.lock();
    *locked.guard = 3;
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
  auto locked = mutex.lock();
  EXPECT_TRUE(locked.poisoned);
  EXPECT_EQ(*locked.guard, 3);
}

TEST(PoisonMutexTest, AGuardTakenDuringUnwindingIsNotPoisonedByThatUnwinding) {
  PoisonMutex<int> mutex;
  struct TakesLockInDestructor {
    PoisonMutex<int>* mutex;
    ~TakesLockInDestructor() { *mutex->lock().guard = 5; }
  };
  try {
    // The destructor locks and unlocks while "unrelated" is already in flight, so an exception
    // merely being active at release must not poison.
    TakesLockInDestructor taker{&mutex};
    throw std::runtime_error("unrelated");
  } catch (const std::runtime_error&) {
  }
  auto locked = mutex.lock();
  EXPECT_FALSE(locked.poisoned);
  EXPECT_EQ(*locked.guard, 5);
}

}  // namespace
}  // namespace vesk
