// The wake slot: nothing before an install, replacement and release of the previous hook (also
// while it runs), many threads waking at once, a hook that wakes again.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/ui/wake_hook.h"

namespace {

using vesk_ui::WakeHook;
using vesk_ui::WakeHookSlot;

WakeHook counting_hook(std::shared_ptr<std::atomic<int>> calls) {
  // The counter is captured by value, so the hook stays valid after its creator returns, and it is
  // atomic because several threads may call the hook.
  return std::make_shared<const std::function<void()>>([calls] { calls->fetch_add(1); });
}

TEST(WakeHookSlot, InstallReplacesAndReleasesThePreviousHook) {
  WakeHookSlot slot;
  slot.wake();  // nothing installed: nothing happens

  auto first_calls = std::make_shared<std::atomic<int>>(0);
  auto second_calls = std::make_shared<std::atomic<int>>(0);
  WakeHook first = counting_hook(first_calls);
  // Watches the hook without keeping it alive.
  const std::weak_ptr<const std::function<void()>> first_alive = first;
  // Moved, not copied: a reference left in `first` would keep the hook alive past its replacement.
  slot.install(std::move(first));
  slot.wake();
  EXPECT_EQ(*first_calls, 1);

  slot.install(counting_hook(second_calls));
  EXPECT_TRUE(first_alive.expired()) << "nothing else held the first hook";
  slot.wake();
  slot.wake();
  EXPECT_EQ(*first_calls, 1);
  EXPECT_EQ(*second_calls, 2);
}

TEST(WakeHookSlot, AHookReplacedWhileItRunsIsReleasedWhenItReturns) {
  WakeHookSlot slot;
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false, may_return = false;
  WakeHook running = std::make_shared<const std::function<void()>>([&] {
    std::unique_lock lock(mutex);
    entered = true;
    changed.notify_all();
    // Waiting gives up the mutex, so the test thread can take it and set `may_return`.
    changed.wait(lock, [&] { return may_return; });
  });
  const std::weak_ptr<const std::function<void()>> running_alive = running;
  slot.install(std::move(running));

  std::thread waker([&] { slot.wake(); });
  {
    std::unique_lock lock(mutex);
    // Holds the test back until the hook has been entered, so that the replacement falls within
    // the call.
    changed.wait(lock, [&] { return entered; });
  }
  // The slot's lock is free while the hook runs: replacing it does not wait for the call.
  auto replacement_calls = std::make_shared<std::atomic<int>>(0);
  slot.install(counting_hook(replacement_calls));
  EXPECT_FALSE(running_alive.expired()) << "the running call keeps its hook";
  {
    std::lock_guard lock(mutex);
    may_return = true;
  }
  changed.notify_all();
  // Joined before the check because the running call's own reference goes away only as `wake`
  // finishes on that thread.
  waker.join();
  EXPECT_TRUE(running_alive.expired());
  slot.wake();
  EXPECT_EQ(*replacement_calls, 1);
}

TEST(WakeHookSlot, ManyThreadsWakingAtOnceEachCallTheHookOnce) {
  WakeHookSlot slot;
  auto calls = std::make_shared<std::atomic<int>>(0);
  slot.install(counting_hook(calls));
  constexpr int thread_count = 16, wakes_each = 50;
  // Holds the threads until all 16 have started, so that their wakes overlap. The total must be 16
  // * 50 = 800.
  std::latch start(thread_count);
  std::vector<std::thread> threads;
  for (int t = 0; t < thread_count; ++t) {
    threads.emplace_back([&] {
      start.arrive_and_wait();
      for (int i = 0; i < wakes_each; ++i) slot.wake();
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(*calls, thread_count * wakes_each);
}

TEST(WakeHookSlot, AHookThatWakesAgainDoesNotDeadlock) {
  WakeHookSlot slot;
  int depth = 0, calls = 0;
  slot.install(std::make_shared<const std::function<void()>>([&] {
    ++calls;
    // Only the outermost call sees 0 and wakes again; the nested one sees 1 and returns, which
    // makes two calls. The nested wake would block forever if the slot kept its lock during the
    // call.
    if (depth++ == 0) slot.wake();
  }));
  slot.wake();
  EXPECT_EQ(calls, 2);
}

TEST(WakeHook, TheProcessWideSlotReachesTheInstalledHook) {
  auto calls = std::make_shared<std::atomic<int>>(0);
  // The hook stays installed after the test, which is fine for the counter because the hook shares
  // its ownership.
  vesk_ui::install_wake_hook(counting_hook(calls));
  vesk_ui::wake_host();
  // A second thread reaches the same hook, so the slot is not per thread.
  std::thread([] { vesk_ui::wake_host(); }).join();
  EXPECT_EQ(*calls, 2);
}

}  // namespace
