/*
 * Checks that wakers compare by shared origin rather than by function, and that a ready result can
 * be taken once.
 */
#include <atomic>

#include <gtest/gtest.h>

#include "framework/base/ready.h"
#include "framework/base/waker.h"

namespace {

TEST(Waker, CopiesShareIdentityAndEqualFunctionsDoNot) {
  std::atomic<int> woken{0};
  auto bump = [&] { woken.fetch_add(1); };
  const vesk::Waker a(bump);
  const vesk::Waker copy = a;
  // Built from the same function but on its own, so it is a different waker although it bumps the
  // same counter.
  const vesk::Waker other(bump);
  EXPECT_TRUE(a.same_as(copy));
  EXPECT_FALSE(a.same_as(other));
  copy.wake();
  other.wake();
  EXPECT_EQ(woken.load(), 2);
  vesk::Waker none;
  EXPECT_FALSE(none);
  none.wake();  // wakes nobody
}

TEST(Ready, IsTakenOnceAndASecondTakeStops) {
  vesk::Ready<int> r(7);
  EXPECT_TRUE(r.pending());
  EXPECT_EQ(r.take(), 7);
  EXPECT_FALSE(r.pending());
  EXPECT_DEATH(r.take(), "a ready result was taken twice");
}

}  // namespace
