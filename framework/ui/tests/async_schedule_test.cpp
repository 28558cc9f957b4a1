// What a surface's pump drives beside polling: background completions handed back from other
// threads, the stepped run's bounded wait for them, timers on the async clock, owner-bound
// deliveries, and the rule that nothing runs for an owner that is gone.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/clock.h"
#include "framework/ui/async_schedule.h"
#include "framework/ui/async_work.h"

namespace {

using namespace vesk_ui;
using namespace std::chrono_literals;
using Log = std::vector<std::string>;

// The surface's liveness check compares the id with live_slots and ignores the generation.
// live_slots starts with id 1, so kLive counts as live and kGone, id 2, is gone from the first
// pump on.
constexpr OwnerId kLive{1, 1};
constexpr OwnerId kGone{2, 1};

// Polled once, then done with its text.
class DoneFuture final : public WorkFuture {
 public:
  explicit DoneFuture(std::string text) : text_(std::move(text)) {}
  std::optional<BoxedValue> poll(const vesk::Waker&) override { return BoxedValue::of(text_); }

 private:
  std::string text_;
};

// The count is a shared int, so a test can still read it after the pump has destroyed the future.
class NeverFuture final : public WorkFuture {
 public:
  explicit NeverFuture(std::shared_ptr<int> polls) : polls_(std::move(polls)) {}
  std::optional<BoxedValue> poll(const vesk::Waker&) override {
    ++*polls_;
    return std::nullopt;
  }

 private:
  std::shared_ptr<int> polls_;
};

struct Surface {
  AsyncWorkState work;
  AsyncSchedule schedule;
  vesk::ManualClock clock;
  Log log;
  std::set<std::uint32_t> live_slots{kLive.id};

  // The interval is how far the async clock moves in this pump, and 0ns leaves it where it is. The
  // wait limit matters to a deterministic schedule with work outstanding; 30 seconds gives a
  // worker thread ample time to finish.
  void pump(std::chrono::nanoseconds interval = 0ns, std::chrono::nanoseconds wait_limit = 30s) {
    drive_async_work(work, schedule, AsyncPumpSettings{interval, wait_limit}, clock,
                     [this](OwnerId owner) { return live_slots.contains(owner.id); });
  }
  UiCallback note(std::string text) {
    // The callback keeps a pointer to this Surface, so the Surface must outlive everything it
    // hands out.
    return [this, text = std::move(text)] { log.push_back(text); };
  }
  BackgroundTicket ticket(OwnerId owner) { return BackgroundTicket(schedule.background(), owner); }
};

TEST(AsyncSchedule, BackgroundCompletionsRunOnlyForRegisteredOwners) {
  Surface surface;
  BackgroundTicket live = surface.ticket(kLive);
  BackgroundTicket gone = surface.ticket(kGone);
  std::thread worker([&] {
    // The gone owner's completion goes in first, so the live one also shows that a dropped entry
    // does not hold up those behind it.
    std::move(gone).complete(surface.note("gone"));
    std::move(live).complete(surface.note("live"));
  });
  // After the join both completions have been handed over. They stop counting as outstanding at
  // that point, before a pump has run their callbacks.
  worker.join();
  EXPECT_EQ(surface.schedule.background()->outstanding(), 0U);
  surface.pump();
  EXPECT_EQ(surface.log, (Log{"live"})) << "the disposed owner's callback never runs";
  surface.pump();
  EXPECT_EQ(surface.log, (Log{"live"})) << "each completion runs once";
}

TEST(AsyncSchedule, SteppedPumpWaitsForOutstandingWork) {
  Surface surface;
  // The deterministic flag turns on the stepped pump, which waits for outstanding background work
  // instead of returning at once.
  surface.schedule.deterministic = true;
  BackgroundTicket ticket = surface.ticket(kLive);
  // The pump is already waiting, or the work is already done: either way it sees the result.
  std::thread worker([&, ticket = std::move(ticket)]() mutable { std::move(ticket).complete(surface.note("late")); });
  surface.pump();
  worker.join();
  EXPECT_EQ(surface.log, (Log{"late"}));
}

TEST(AsyncSchedule, SteppedWaitEndsAtItsLimitAndGoesOnWithWhatCompleted) {
  Surface surface;
  surface.schedule.deterministic = true;
  // This ticket needs a name that lives to the end of the test. Destroying a ticket ends its work,
  // and then the pump would have nothing to wait for.
  BackgroundTicket never = surface.ticket(kLive);
  surface.ticket(kLive).complete(surface.note("done"));
  // One ticket is complete and one never will be, so the pump uses up its 20 ms and then still
  // runs the finished callback.
  surface.pump(0ns, 20ms);
  EXPECT_EQ(surface.log, (Log{"done"}));
  // Reaching the limit does not cancel the work: the open ticket still counts.
  EXPECT_EQ(surface.schedule.background()->outstanding(), 1U);
}

TEST(AsyncSchedule, DroppedTicketEndsItsWorkWithoutACallback) {
  Surface surface;
  surface.schedule.deterministic = true;
  { BackgroundTicket abandoned = surface.ticket(kLive); }
  EXPECT_EQ(surface.schedule.background()->outstanding(), 0U) << "a stepped pump has nothing to wait for";
  surface.pump();
  EXPECT_TRUE(surface.log.empty());
}

TEST(AsyncSchedule, TimersFireOnceWhenDueAndLeaveWithTheirOwner) {
  Surface surface;
  {
    // The mutable borrow sits in a block of its own so that it has ended before the pump needs the
    // same timer table.
    auto timers = surface.schedule.timers().borrow_mut();
    (*timers)[1] = UiTimer{kLive, true, false, 10ms, [&] { surface.log.push_back("due"); }};
    (*timers)[2] = UiTimer{kLive, true, false, 30ms, [&] { surface.log.push_back("later"); }};
    (*timers)[3] = UiTimer{kLive, false, false, 0ms, [&] { surface.log.push_back("unarmed"); }};
    (*timers)[4] = UiTimer{kGone, true, false, 0ms, [&] { surface.log.push_back("orphan"); }};
  }
  // The clock goes from 0 to 10 ms. Timer 1 is due exactly then and timer 2 is not due until 30
  // ms. Timers 3 and 4 have a deadline of 0 but do not fire, one because it is not armed, the
  // other because its owner is gone.
  surface.pump(10ms);
  EXPECT_EQ(surface.schedule.clock, 10ms);
  EXPECT_EQ(surface.log, (Log{"due"})) << "a deadline at the async clock is due";
  surface.pump(10ms);
  EXPECT_EQ(surface.log, (Log{"due"})) << "fired once per arming";
  // The third step brings the clock to 30 ms, the deadline of timer 2.
  surface.pump(10ms);
  EXPECT_EQ(surface.log, (Log{"due", "later"}));
  const auto timers = surface.schedule.timers().borrow();
  EXPECT_FALSE(timers->contains(4)) << "the gone owner's timer is removed";
  // A fired timer of a live owner stays in the table; firing sets fired and clears armed, which is
  // what keeps it from running again.
  EXPECT_TRUE(timers->at(1).fired);
  EXPECT_FALSE(timers->at(1).armed);
  EXPECT_FALSE(timers->at(3).fired);
}

TEST(AsyncSchedule, OwnedWorkIsDeliveredToLiveOwnersAndDroppedForGoneOnes) {
  Surface surface;
  auto deliver_to = [&surface](std::string who) {
    // The name is captured by value because deliver_to has returned long before the delivery runs.
    // The dereference needs a value that holds a string, as DoneFuture's does.
    return [&surface, who](BoxedValue value) { surface.log.push_back(who + " " + *value.get_if<std::string>()); };
  };
  start_owned_async_work(surface.work, "live", std::make_unique<DoneFuture>("a"), {kLive, deliver_to("live")});
  start_owned_async_work(surface.work, "gone", std::make_unique<DoneFuture>("b"), {kGone, deliver_to("gone")});
  auto polls = std::make_shared<int>(0);
  start_owned_async_work(surface.work, "waiting", std::make_unique<NeverFuture>(polls), {kLive, deliver_to("waiting")});
  start_async_work(surface.work, "unowned", std::make_unique<DoneFuture>("c"), 7);
  surface.pump();
  EXPECT_EQ(surface.log, (Log{"live a"}));
  const std::vector<CompletedWork> completed = surface.work.completions()->take_completed();
  ASSERT_EQ(completed.size(), 1U) << "work without an owner still goes to the completion record";
  EXPECT_EQ(completed[0].word, 7U);

  // With no live slots kLive is gone too, and the future that never finishes is the one item still
  // pending.
  surface.live_slots.clear();
  ASSERT_EQ(surface.work.pending().borrow()->size(), 1U);
  surface.pump();
  EXPECT_TRUE(surface.work.pending().borrow()->empty()) << "pending work of a gone owner is dropped";
  // The single poll came from the first pump; the second dropped the item before polling it.
  EXPECT_EQ(*polls, 1) << "and never polled again";
}

TEST(AsyncSchedule, AsyncClockStopsAtItsLargestValue) {
  Surface surface;
  // The clock stands 1 ns below its maximum, so adding a full second would overflow; the sum is
  // held at the maximum instead.
  surface.schedule.clock = std::chrono::nanoseconds::max() - 1ns;
  surface.pump(1s);
  EXPECT_EQ(surface.schedule.clock, std::chrono::nanoseconds::max());
}

}  // namespace
