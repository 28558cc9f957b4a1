#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework/audio/ring/atomic_waker.h"

namespace vesk_audio {
namespace {

TEST(AtomicWakerTest, OneRegistrationYieldsAtMostOneWake) {
  AtomicWaker cell;
  int woken = 0;
  const vesk::Waker waker([&] { ++woken; });
  cell.wake();  // nobody registered: nothing happens
  cell.register_waker(waker);
  cell.wake();
  cell.wake();
  EXPECT_EQ(woken, 1);
  cell.register_waker(waker);
  cell.wake();
  EXPECT_EQ(woken, 2);
}

TEST(AtomicWakerTest, ALaterRegistrationReplacesTheEarlierOne) {
  AtomicWaker cell;
  int first = 0;
  int second = 0;
  const vesk::Waker a([&] { ++first; });
  const vesk::Waker b([&] { ++second; });
  cell.register_waker(a);
  cell.register_waker(a);  // the same one: kept, not doubled
  cell.register_waker(b);
  cell.wake();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST(AtomicWakerTest, TakeRemovesWithoutWaking) {
  AtomicWaker cell;
  int woken = 0;
  const vesk::Waker waker([&] { ++woken; });
  cell.register_waker(waker);
  auto taken = cell.take();
  ASSERT_TRUE(taken.has_value());
  EXPECT_TRUE(taken->same_as(waker));
  cell.wake();
  EXPECT_EQ(woken, 0);
  EXPECT_FALSE(cell.take().has_value());
}

TEST(AtomicWakerTest, WakesRacingRegistrationsAreNeitherLostNorDoubled) {
  // One thread wakes without pause while the other registers again each time it was woken:
  // every registration must be woken exactly once, whichever side holds the cell.
  AtomicWaker cell;
  std::atomic<int> woken{0};
  const vesk::Waker waker([&] { woken.fetch_add(1); });
  constexpr int kRounds = 20000;
  std::atomic<bool> done{false};
  std::thread waking([&] {
    while (!done.load()) cell.wake();
  });
  for (int r = 1; r <= kRounds; ++r) {
    cell.register_waker(waker);
    while (woken.load() < r) std::this_thread::yield();
  }
  done.store(true);
  waking.join();
  EXPECT_EQ(woken.load(), kRounds);
}

}  // namespace
}  // namespace vesk_audio
