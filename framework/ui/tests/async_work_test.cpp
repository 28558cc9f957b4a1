// Asynchronous UI work: which items a pump polls, wakes from this and other threads, the time
// budget, failures of a poll, and what dropping a SetupArena leaves behind.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/clock.h"
#include "framework/base/thread.h"
#include "framework/ui/async_work.h"
#include "framework/ui/setup_context.h"
#include "framework/ui/wake_hook.h"

namespace {

using namespace vesk_ui;
using namespace std::chrono_literals;

// What a test sees of one future: how often it was polled and the last waker it was given.
struct Probe {
  int polls = 0;
  // Empty until the first poll, so a test must pump once before it uses the waker.
  std::optional<vesk::Waker> waker;
};

// The probe is shared because the future moves into the work state and is destroyed there when it
// finishes, while the test goes on reading the counts.
class ProbeFuture final : public WorkFuture {
 public:
  using Body = std::function<std::optional<BoxedValue>(const vesk::Waker&)>;
  ProbeFuture(std::shared_ptr<Probe> probe, Body body) : probe_(std::move(probe)), body_(std::move(body)) {}
  std::optional<BoxedValue> poll(const vesk::Waker& waker) override {
    // Counting and keeping the waker come before the body, so a poll whose body throws or wakes
    // itself is recorded as well.
    ++probe_->polls;
    probe_->waker = waker;
    return body_(waker);
  }

 private:
  std::shared_ptr<Probe> probe_;
  Body body_;
};

std::optional<BoxedValue> pending(const vesk::Waker&) { return std::nullopt; }

// Wraps the body in a ProbeFuture, queues it, and returns the probe as the test's view of it. The
// word comes back with the completion and tells the test which work finished.
std::shared_ptr<Probe> start(AsyncWorkState& state, std::string label, ProbeFuture::Body body,
                             std::uint64_t word = 0) {
  auto probe = std::make_shared<Probe>();
  start_async_work(state, std::move(label), std::make_unique<ProbeFuture>(probe, std::move(body)), word);
  return probe;
}

// The labels come in queue order, which the budget test relies on.
std::vector<std::string> pending_labels(AsyncWorkState& state) {
  std::vector<std::string> labels;
  for (const AsyncWorkItem& item : *state.pending().borrow()) labels.push_back(item.label);
  return labels;
}

// Counts the process-wide hook's calls; each test installs its own.
class AsyncWork : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook is process-wide and can outlive this fixture, so it holds its own reference to the
    // counter rather than a pointer to the test.
    install_wake_hook(std::make_shared<const std::function<void()>>([calls = host_wakes] { calls->fetch_add(1); }));
  }
  // Atomic because a wake, and with it the hook, can come from another thread.
  std::shared_ptr<std::atomic<int>> host_wakes = std::make_shared<std::atomic<int>>(0);
  // Time moves only when a test advances it, so a slow machine cannot use up a pump's budget.
  vesk::ManualClock clock;
};

TEST_F(AsyncWork, WorkIsPolledWhenStartedAndThenOnlyAfterAWake) {
  AsyncWorkState state;
  // The body holds this flag by reference, so the test can decide between pumps when the work
  // finishes.
  bool finish = false;
  auto probe = start(
      state, "load",
      [&](const vesk::Waker&) -> std::optional<BoxedValue> {
        if (finish) return BoxedValue::of(std::string("loaded"));
        return std::nullopt;
      },
      42);
  // The three counts are items polled, completed and failed. New work starts out woken, which is
  // why the first pump polls it without a wake.
  EXPECT_EQ(poll_woken_work(state, clock), (AsyncPumpCounts{1, 0, 0}));
  EXPECT_EQ(poll_woken_work(state, clock), (AsyncPumpCounts{0, 0, 0})) << "not woken: skipped";
  EXPECT_EQ(probe->polls, 1);

  probe->waker->wake();
  probe->waker->wake();
  // Wakes are not merged on their way to the host: the hook runs twice, although the item's flag
  // leads to a single poll.
  EXPECT_EQ(*host_wakes, 2);
  EXPECT_EQ(poll_woken_work(state, clock), (AsyncPumpCounts{1, 0, 0})) << "two wakes, one poll";
  EXPECT_EQ(probe->polls, 2);

  finish = true;
  probe->waker->wake();
  EXPECT_EQ(poll_woken_work(state, clock), (AsyncPumpCounts{1, 1, 0}));
  EXPECT_TRUE(state.pending().borrow()->empty());
  std::vector<CompletedWork> done = state.completions()->take_completed();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].word, 42u);
  EXPECT_EQ(done[0].value.take<std::string>(), "loaded");
  EXPECT_EQ(done[0].value.take<std::string>(), std::nullopt) << "taken once";
  probe->waker->wake();  // a waker kept after completion wakes nothing that is polled
  EXPECT_EQ(poll_woken_work(state, clock), (AsyncPumpCounts{0, 0, 0}));
}

TEST_F(AsyncWork, AWakeDuringItsOwnPollIsKeptForTheNextPump) {
  AsyncWorkState state;
  // The pump has to clear the woken flag before it calls poll. Clearing it afterwards would erase
  // the wake made inside the body, and the work would never be polled again.
  auto probe = start(state, "self-waking", [](const vesk::Waker& waker) -> std::optional<BoxedValue> {
    waker.wake();
    return std::nullopt;
  });
  poll_woken_work(state, clock);
  poll_woken_work(state, clock);
  EXPECT_EQ(probe->polls, 2);
}

TEST_F(AsyncWork, AWakeFromAnotherThreadSetsTheFlagAndWakesTheHostOnce) {
  AsyncWorkState state;
  auto probe = start(state, "network", pending);
  poll_woken_work(state, clock);
  // Takes a reference to the flag's state and lets the borrow end with the statement, so the next
  // pump can change the list.
  const std::shared_ptr<WakeState> wake = state.pending().borrow()->front().wake;
  // The first poll used up the flag that new work starts with, so a set flag further down must
  // come from the other thread.
  ASSERT_FALSE(wake->woken.load());
  // The thread gets its own copy of the waker, and the join makes sure the wake has happened
  // before the checks read its effects.
  std::thread([waker = *probe->waker] { waker.wake(); }).join();
  EXPECT_TRUE(wake->woken.load());
  EXPECT_EQ(*host_wakes, 1);
  poll_woken_work(state, clock);
  EXPECT_EQ(probe->polls, 2);
}

TEST_F(AsyncWork, TheBudgetEndsAPumpAndKeepsTheRestInOrderBeforeWorkStartedMeanwhile) {
  AsyncWorkState state;
  // Each poll takes 1.5 ms; the first also starts new work.
  const auto slow_finish = [&](const vesk::Waker&) -> std::optional<BoxedValue> {
    clock.advance(1500us);
    return BoxedValue::of(0);
  };
  // Starting work from inside a poll adds to the queue while the pump is working through it. The
  // new item must neither disturb the pump nor overtake items that were waiting already.
  start(state, "a", [&](const vesk::Waker& waker) {
    start(state, "started meanwhile", pending);
    return slow_finish(waker);
  });
  for (const char* label : {"b", "c", "d", "e"}) start(state, label, slow_finish);

  // The polls of a, b and c bring the elapsed time to 1.5, 3 and 4.5 ms. At 3 ms another poll
  // still begins; at 4.5 ms the pump stops, leaving d and e unpolled.
  EXPECT_EQ(poll_woken_work(state, clock), (AsyncPumpCounts{3, 3, 0}));
  EXPECT_EQ(pending_labels(state), (std::vector<std::string>{"d", "e", "started meanwhile"}));
  // Items left over by the budget keep their flag, so the next pump polls them without anybody
  // waking them again.
  for (const AsyncWorkItem& item : *state.pending().borrow()) EXPECT_TRUE(item.wake->woken.load()) << item.label;

  // The items d and e finish at 3 ms, then the work started meanwhile is polled and stays pending:
  // three polls, two completions.
  EXPECT_EQ(poll_woken_work(state, clock), (AsyncPumpCounts{3, 2, 0})) << "1.5 + 1.5 ms leave room for a third";
  EXPECT_EQ(pending_labels(state), (std::vector<std::string>{"started meanwhile"}));
}

TEST_F(AsyncWork, AFailingPollIsReportedAndThePumpGoesOn) {
  // A thrown type that is neither text nor a standard exception, for which the report falls back
  // to a fixed message.
  struct Record {
    int code = 0;
  };
  struct Case {
    const char* label;
    std::function<void()> fail;
    std::string message;
  };
  const Case cases[] = {
      {"number", [] { throw 7; }, "the panic payload is not text"},
      {"record", [] { throw Record{3}; }, "the panic payload is not text"},
      {"runtime error", [] { throw std::runtime_error("decode failed at byte 12"); }, "decode failed at byte 12"},
      {"literal", [] { throw "no route"; }, "no route"},
  };
  AsyncWorkState state;
  for (const Case& c : cases) {
    start(state, c.label, [fail = c.fail](const vesk::Waker&) -> std::optional<BoxedValue> {
      fail();
      return std::nullopt;
    });
    // A working item follows each failing one, so a pump that stopped at a failure would miss it.
    // Four cases give 8 polls, 4 completions and 4 failures.
    start(state, std::string("after ") + c.label,
          [](const vesk::Waker&) -> std::optional<BoxedValue> { return BoxedValue::of(1); });
  }
  EXPECT_EQ(poll_woken_work(state, clock), (AsyncPumpCounts{8, 4, 4}));
  EXPECT_TRUE(state.pending().borrow()->empty()) << "a failed future is not polled again";
  const std::vector<WorkPanicReport> failures = state.completions()->take_failures();
  // The loop below uses the same index for cases, so the sizes must match before it runs.
  ASSERT_EQ(failures.size(), std::size(cases));
  for (std::size_t i = 0; i < failures.size(); ++i) {
    // Failures are reported in poll order under the label of their work, with the name of the
    // thread that polled.
    EXPECT_EQ(failures[i], (WorkPanicReport{cases[i].label, cases[i].message, "main"}));
  }
  EXPECT_EQ(state.completions()->take_completed().size(), 4u);
}

// Counts notifications of its key.
struct CountingTarget final : AsyncTarget {
  void notify() override { ++notified; }
  int notified = 0;
};

TEST_F(AsyncWork, DroppingTheSetupArenaUnregistersItsKey) {
  auto arena = std::make_shared<SetupArena>();
  // The key is copied out now because it is still needed to query the registry after the arena is
  // gone.
  const std::uint64_t key = arena->async_work().key();
  auto target = std::make_shared<CountingTarget>();
  register_async_target(key, target);
  auto probe = start(arena->async_work(), "view data", pending);
  poll_woken_work(arena->async_work(), clock);
  // This reference keeps the wake state readable after the arena and its pending list have been
  // destroyed.
  const std::shared_ptr<WakeState> wake = arena->async_work().pending().borrow()->front().wake;

  probe->waker->wake();
  EXPECT_EQ(target->notified, 1) << "a wake on this thread notifies the registered target";
  std::thread([waker = *probe->waker] { waker.wake(); }).join();
  EXPECT_EQ(target->notified, 1) << "another thread's registry has no target";

  arena.reset();
  EXPECT_FALSE(async_target_registered(key));
  // The earlier wakes left the flag set and no pump has cleared it. Resetting it by hand lets the
  // check below prove that the late wake set it.
  wake->woken.store(false);
  const int host_wakes_before = *host_wakes;
  // A waker may outlive its arena. It still sets the flag and calls the host hook, but with the
  // key unregistered no target is notified.
  probe->waker->wake();
  EXPECT_TRUE(wake->woken.load());
  EXPECT_EQ(*host_wakes, host_wakes_before + 1);
  EXPECT_EQ(target->notified, 1);
}

TEST(AsyncWorkDeathTest, StartingWorkWithoutAFutureStops) {
  AsyncWorkState state;
  EXPECT_DEATH(start_async_work(state, "empty", nullptr, 0),
               "^vesk_ui::async_work: work was started without a future; pass the future that does the work");
}

TEST(AsyncWorkKeys, EachStateTakesTheNextKey) {
  // The keys are compared with each other and not with fixed numbers, because other tests in the
  // same process may have taken keys before.
  AsyncWorkState first, second;
  EXPECT_GE(first.key(), 1u);
  EXPECT_EQ(second.key(), first.key() + 1);
}

TEST(WorkPanicReport, TheThreadFieldNamesThePollingThread) {
  const std::exception_ptr payload = std::make_exception_ptr(std::runtime_error("boom"));
  EXPECT_EQ(panic_report("on main", payload), (WorkPanicReport{"on main", "boom", "main"}));
  // Both reports are written on other threads and read only after those threads are joined, so
  // they need no lock.
  WorkPanicReport named, unnamed;
  auto worker = vesk::spawn_named("ui-async-worker", [&] { named = panic_report("named", payload); });
  ASSERT_TRUE(worker.has_value()) << worker.error();
  worker->join();
  // A plain std::thread is given no name here, so the report uses its fallback text. The int
  // payload shows the message fallback as well.
  std::thread([&] { unnamed = panic_report("unnamed", std::make_exception_ptr(5)); }).join();
  EXPECT_EQ(named, (WorkPanicReport{"named", "boom", "ui-async-worker"}));
  EXPECT_EQ(unnamed, (WorkPanicReport{"unnamed", "the panic payload is not text", "unnamed thread"}));
}

}  // namespace
