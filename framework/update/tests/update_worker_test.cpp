#include "framework/update/update_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "framework/update/tests/stepped_wait.h"
#include "framework/update/tests/update_test_support.h"
#include "framework/update/update_hooks.h"

namespace vesk_update {
namespace {

using namespace std::chrono_literals;
using vesk_update_testing::SteppedWorker;

struct Client {
  std::shared_ptr<vesk::ManualClock> clock = std::make_shared<vesk::ManualClock>();
  std::shared_ptr<UpdateShared> shared;
  std::atomic<int> notified{0};
  // When each fetch began, in seconds since the client was made.
  std::vector<double> fetch_times;
  std::chrono::seconds first_fetch_takes{0};

  explicit Client(std::optional<std::chrono::seconds> check_every, Saved saved = {}) {
    UpdateConfig config = vesk_update_testing::test_config(vesk_update_testing::key_pair().public_key);
    config.check_every = check_every;
    shared = std::make_shared<UpdateShared>(std::move(config), std::move(saved), clock);
  }
  void store_notifier() {
    shared->set_notifier(std::make_shared<std::function<void()>>([this] {
      ++notified;
      { std::lock_guard lock(shared->state_mutex); }
      shared->wake.notify_all();
    }));
  }
  Fetcher fetcher() {
    const auto start = clock->now();
    return [this, start](std::string_view url, std::uint64_t, const FetchProgress&) -> std::expected<std::string, UpdateError> {
      fetch_times.push_back(std::chrono::duration<double>(clock->now() - start).count());
      if (fetch_times.size() == 1) clock->advance(first_fetch_takes);
      return std::unexpected(UpdateError{UpdateError::Download{std::string(url) + ": offline"}});
    };
  }
};

Saved staged_with(std::optional<InstallPolicy> policy) {
  Saved saved;
  saved.staged = Staged{"1.3.0", {}, ArtifactKind::bundle, "/nowhere/staged/1.3.0"};
  saved.install = policy;
  return saved;
}

bool all_waits_are(const std::vector<std::chrono::nanoseconds>& waits, std::size_t from, std::size_t to,
                   std::chrono::nanoseconds length) {
  for (std::size_t i = from; i < to; ++i) {
    if (waits.at(i) != length) return false;
  }
  return true;
}

TEST(UpdateWorkerSchedule, ChecksThirtySecondsAfterStartThenEveryIntervalFromWhenTheCheckWasQueued) {
  for (const auto check_takes : {0s, 40s}) {
    SCOPED_TRACE(check_takes.count());
    Client client(6h);
    client.first_fetch_takes = check_takes;
    SteppedWorker worker(client.shared, client.clock, client.fetcher());
    worker.wait.release(2);
    auto waits = worker.wait.wait_for_waits(3);
    EXPECT_EQ(waits[0], 15s);
    EXPECT_EQ(waits[1], 15s);
    ASSERT_EQ(client.fetch_times, std::vector<double>{30.0});
    // Every wait is capped at 15 s, and the last one ends at the deadline itself.
    const std::size_t full = check_takes == 0s ? 1440 : 1437;
    worker.wait.release(static_cast<int>(full) + (check_takes == 0s ? 0 : 1));
    waits = worker.wait.wait_for_waits(2 + full + (check_takes == 0s ? 1 : 2));
    EXPECT_TRUE(all_waits_are(waits, 2, 2 + full, 15s));
    if (check_takes != 0s) {
      EXPECT_EQ(waits[2 + full], 5s);
    }
    EXPECT_EQ(client.fetch_times, (std::vector<double>{30.0, 30.0 + 6 * 3600}));
  }
}

TEST(UpdateWorkerSchedule, AWaitOfMoreThanFifteenSecondsIsExactlyFifteen) {
  Client client(6h);
  SteppedWorker worker(client.shared, client.clock, client.fetcher());
  worker.wait.release(1, 14500ms);  // 15.5 s left to the first check
  const auto waits = worker.wait.wait_for_waits(2);
  EXPECT_EQ(waits[1], 15s);
}

TEST(UpdateWorkerSchedule, WithoutAnIntervalNothingIsCheckedButAStagedReleaseIsStillOffered) {
  Client client(std::nullopt, staged_with(InstallPolicy::Now));
  client.store_notifier();
  SteppedWorker worker(client.shared, client.clock, client.fetcher());
  worker.wait.release(10);
  const auto waits = worker.wait.wait_for_waits(11);
  EXPECT_TRUE(all_waits_are(waits, 0, 11, 15s));
  EXPECT_TRUE(client.fetch_times.empty());
  EXPECT_EQ(client.notified.load(), 1);
}

TEST(UpdateWorkerSchedule, AWakeUpBeforeTheDeadlineQueuesNoCheckButRunsTheInstallDecision) {
  Client client(6h, staged_with(InstallPolicy::Now));
  SteppedWorker worker(client.shared, client.clock, client.fetcher(), /*early_on_wake=*/true);
  worker.wait.release(1);
  worker.wait.wait_for_waits(2);
  client.clock->advance(5s);  // 20 s after start
  client.store_notifier();
  UpdateHooks(client.shared).visible_windows(0);  // a wake-up of the worker
  const auto waits = worker.wait.wait_for_waits(3);
  EXPECT_EQ(waits[2], 10s);  // still aiming at the 30 s check
  EXPECT_TRUE(client.fetch_times.empty());
  EXPECT_EQ(client.notified.load(), 1);
}

TEST(UpdateInstallDecision, WhenTheStagedReleaseIsOffered) {
  struct Case {
    const char* name;
    std::optional<InstallPolicy> policy;
    bool staged;
    int holds;
    std::uint64_t windows;
    std::chrono::seconds idle;
    bool notifier;
    bool called;
  };
  const Case cases[] = {
      {"now", InstallPolicy::Now, true, 0, 1, 0s, true, true},
      {"idle 599 s", InstallPolicy::Idle, true, 0, 0, 599s, true, false},
      {"idle 600 s", InstallPolicy::Idle, true, 0, 0, 600s, true, true},
      {"idle with a window", InstallPolicy::Idle, true, 0, 1, 900s, true, false},
      {"now with a hold", InstallPolicy::Now, true, 1, 0, 0s, true, false},
      {"idle with a hold", InstallPolicy::Idle, true, 1, 0, 900s, true, false},
      {"quit", InstallPolicy::Quit, true, 0, 0, 900s, true, false},
      {"no notifier", InstallPolicy::Now, true, 0, 0, 0s, false, false},
      {"nothing staged", InstallPolicy::Now, false, 0, 0, 900s, true, false},
      {"no policy", std::nullopt, true, 0, 0, 900s, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Client client(6h, c.staged ? staged_with(c.policy) : Saved{});
    if (!c.staged) client.shared->state.saved.install = c.policy;
    if (c.notifier) client.store_notifier();
    client.shared->visible_windows = c.windows;
    std::vector<UpdateHold> holds;
    const auto factory = hold_updates(client.shared);
    for (int i = 0; i < c.holds; ++i) holds.push_back(factory());
    client.clock->advance(c.idle);
    for (int pass = 0; pass < 3; ++pass) decide_install(*client.shared);
    EXPECT_EQ(client.notified.load(), c.called ? 1 : 0);
    EXPECT_EQ(client.shared->state.relaunch_after_install, c.called);
  }
}

TEST(UpdateInstallDecision, InputResetsTheIdleTimeAndALateNotifierIsCalledAtTheNextPass) {
  Client client(6h, staged_with(InstallPolicy::Idle));
  client.store_notifier();
  UpdateHooks hooks(client.shared);
  client.clock->advance(500s);
  hooks.user_input();
  client.clock->advance(500s);
  decide_install(*client.shared);
  EXPECT_EQ(client.notified.load(), 0);
  client.clock->advance(100s);
  decide_install(*client.shared);
  EXPECT_EQ(client.notified.load(), 1);

  Client late(6h, staged_with(InstallPolicy::Now));
  decide_install(*late.shared);
  EXPECT_FALSE(late.shared->state.relaunch_after_install);
  late.store_notifier();
  decide_install(*late.shared);
  EXPECT_EQ(late.notified.load(), 1);
}

TEST(UpdateInstallDecision, ReleasingTheLastHoldWakesTheWorker) {
  Client client(6h, staged_with(InstallPolicy::Now));
  client.store_notifier();
  auto hold = hold_updates(client.shared)();
  EXPECT_EQ(client.shared->activity_holds.load(), 1u);
  SteppedWorker worker(client.shared, client.clock, client.fetcher(), /*early_on_wake=*/true);
  worker.wait.release(1);
  worker.wait.wait_for_waits(2);
  EXPECT_EQ(client.notified.load(), 0);
  hold = UpdateHold();  // released: the wait ends early and the pass offers the release
  worker.wait.wait_for_waits(3);
  EXPECT_EQ(client.notified.load(), 1);
  EXPECT_EQ(client.shared->activity_holds.load(), 0u);

  // Tokens of the inert factory change nothing.
  const auto inert = hold_updates(nullptr);
  auto token = inert();
  EXPECT_EQ(client.shared->activity_holds.load(), 0u);
}

}  // namespace
}  // namespace vesk_update
