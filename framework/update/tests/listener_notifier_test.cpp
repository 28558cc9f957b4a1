#include "framework/update/listener_notifier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vesk_update {
namespace {

// The application's side: the two records, and a notifier built over them.
struct Wake {
  std::shared_ptr<std::atomic<bool>> flag = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<ListenerSlot> slot = std::make_shared<ListenerSlot>();
  std::shared_ptr<std::function<void()>> notifier = make_listener_notifier(flag, slot);

  void set_listener(std::function<void()> listener) {
    auto boxed = std::make_shared<std::function<void()>>(std::move(listener));
    std::lock_guard lock(slot->mutex);
    slot->listener = std::move(boxed);
  }
};

TEST(ListenerNotifierTest, WithoutAListenerItOnlySetsTheFlag) {
  Wake wake;
  (*wake.notifier)();
  EXPECT_TRUE(wake.flag->load());
  EXPECT_EQ(wake.slot->listener, nullptr);

  // A registered but empty callable is no listener either.
  wake.flag->store(false);
  wake.set_listener({});
  (*wake.notifier)();
  EXPECT_TRUE(wake.flag->load());
}

TEST(ListenerNotifierTest, CallsTheListenerOnceWithTheFlagAlreadySet) {
  Wake wake;
  int calls = 0;
  bool flag_at_call = false;
  wake.set_listener([&] {
    ++calls;
    flag_at_call = wake.flag->load();
  });
  (*wake.notifier)();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(flag_at_call);
}

TEST(ListenerNotifierTest, KeepsItsRecordsAliveAfterTheApplicationDropsThem) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  std::weak_ptr<std::atomic<bool>> weak_flag = flag;
  auto slot = std::make_shared<ListenerSlot>();
  int calls = 0;
  slot->listener = std::make_shared<std::function<void()>>([&calls] { ++calls; });
  auto notifier = make_listener_notifier(std::move(flag), std::move(slot));
  (*notifier)();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(weak_flag.lock()->load());
  notifier.reset();
  EXPECT_TRUE(weak_flag.expired());
}

// The listener locks the slot and replaces itself. Were the slot locked during the call, this
// would deadlock; were the listener not held by a reference of the notifier's own, it would be
// destroyed while it runs (ASan sees the read of its capture after the replacement).
TEST(ListenerNotifierTest, AListenerThatReplacesItselfNeitherDeadlocksNorLosesItsState) {
  Wake wake;
  std::vector<std::string> seen;
  const std::string first_name(64, 'f');  // on the heap, so that a freed capture is caught
  wake.set_listener([&wake, &seen, first_name] {
    wake.set_listener([&seen] { seen.push_back("second"); });
    seen.push_back(first_name);
  });

  std::packaged_task<void()> call([&wake] { (*wake.notifier)(); });
  std::future<void> done = call.get_future();
  std::thread caller(std::move(call));
  if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "the notifier still holds the slot's lock while its listener runs";
    std::abort();  // the caller cannot be joined
  }
  caller.join();
  (*wake.notifier)();
  EXPECT_EQ(seen, (std::vector<std::string>{first_name, "second"}));
}

TEST(ListenerNotifierTest, CallsFromSeveralThreadsEachReachTheListener) {
  Wake wake;
  std::atomic<int> calls{0};
  wake.set_listener([&calls] { calls.fetch_add(1); });
  constexpr int threads = 4;
  constexpr int calls_per_thread = 200;
  std::latch start(threads + 1);
  std::vector<std::thread> callers;
  for (int t = 0; t < threads; ++t) {
    callers.emplace_back([&] {
      start.arrive_and_wait();
      for (int i = 0; i < calls_per_thread; ++i) (*wake.notifier)();
    });
  }
  // Meanwhile the application registers the same kind of listener again and again: a call sees
  // either the old or the new one, and every call counts once.
  start.arrive_and_wait();
  for (int i = 0; i < 100; ++i) wake.set_listener([&calls] { calls.fetch_add(1); });
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(calls.load(), threads * calls_per_thread);
  EXPECT_TRUE(wake.flag->load());
}

TEST(ListenerNotifierDeathTest, BothRecordsMustBeSet) {
  EXPECT_DEATH(make_listener_notifier(nullptr, std::make_shared<ListenerSlot>()),
               "the update flag and the listener slot must both be set");
  EXPECT_DEATH(make_listener_notifier(std::make_shared<std::atomic<bool>>(false), nullptr),
               "the update flag and the listener slot must both be set");
}

}  // namespace
}  // namespace vesk_update
