#include "framework/ui/async_schedule.h"

#include <algorithm>
#include <utility>

#include "framework/base/timed_wait.h"
#include "framework/ui/async_work.h"

namespace vesk_ui {

std::vector<BackgroundCompletion> BackgroundWorkRegistry::take_completed() {
  std::lock_guard lock(mutex_);
  return std::exchange(completed_, {});
}

std::size_t BackgroundWorkRegistry::outstanding() const {
  std::lock_guard lock(mutex_);
  return outstanding_;
}

bool BackgroundWorkRegistry::wait_while_outstanding(std::chrono::nanoseconds limit) {
  std::unique_lock lock(mutex_);
  return vesk::wait_for_saturating(changed_, lock, limit, [this] { return outstanding_ == 0; });
}

void BackgroundWorkRegistry::begin() {
  std::lock_guard lock(mutex_);
  ++outstanding_;
}

void BackgroundWorkRegistry::finish(std::optional<BackgroundCompletion> completion) {
  // Notified under the lock: a pump that sees nothing outstanding may drop the arena, and with it
  // this registry's last holder but ours, right after its wait returns.
  std::lock_guard lock(mutex_);
  if (completion) completed_.push_back(std::move(*completion));
  --outstanding_;
  changed_.notify_all();
}

BackgroundTicket::BackgroundTicket(std::shared_ptr<BackgroundWorkRegistry> registry, OwnerId owner)
    : registry_(std::move(registry)), owner_(owner) {
  registry_->begin();
}

BackgroundTicket::~BackgroundTicket() {
  if (registry_) registry_->finish(std::nullopt);
}

void BackgroundTicket::complete(UiCallback callback) && {
  const std::shared_ptr<BackgroundWorkRegistry> registry = std::exchange(registry_, nullptr);
  if (registry) registry->finish(BackgroundCompletion{owner_, std::move(callback)});
}

namespace {

// The async clock never runs backwards and stops at the largest duration instead of wrapping.
std::chrono::nanoseconds advance_clock(std::chrono::nanoseconds clock, std::chrono::nanoseconds interval) {
  if (interval <= interval.zero()) return clock;
  if (interval > std::chrono::nanoseconds::max() - clock) return std::chrono::nanoseconds::max();
  return clock + interval;
}

// Collects the due timers of registered owners and removes those of owners that are gone. The
// callbacks are copied out: the table stays unborrowed while they run.
void collect_due_timers(AsyncSchedule& schedule, const OwnerRegistered& registered, std::vector<UiCallback>& queue) {
  std::vector<UiTimer> removed;
  auto timers = schedule.timers().borrow_mut();
  for (auto entry = timers->begin(); entry != timers->end();) {
    UiTimer& timer = entry->second;
    if (!registered(timer.owner)) {
      removed.push_back(std::move(timer));
      entry = timers->erase(entry);
      continue;
    }
    if (timer.armed && timer.deadline <= schedule.clock) {
      timer.armed = false;
      timer.fired = true;
      if (timer.on_fire) queue.push_back(timer.on_fire);
    }
    ++entry;
  }
}

// Pending work of owners that are gone is dropped unpolled; work with no owner stays.
std::vector<AsyncWorkItem> take_orphaned_work(AsyncWorkState& work, const OwnerRegistered& registered) {
  std::vector<AsyncWorkItem> orphaned;
  auto pending = work.pending().borrow_mut();
  auto kept = std::stable_partition(pending->begin(), pending->end(), [&](const AsyncWorkItem& item) {
    return !item.delivery || registered(item.delivery->owner);
  });
  orphaned.assign(std::make_move_iterator(kept), std::make_move_iterator(pending->end()));
  pending->erase(kept, pending->end());
  return orphaned;
}

}  // namespace

void drive_async_work(AsyncWorkState& work, AsyncSchedule& schedule, const AsyncPumpSettings& settings,
                      const vesk::Clock& clock, const OwnerRegistered& registered) {
  schedule.clock = advance_clock(schedule.clock, settings.interval);
  BackgroundWorkRegistry& background = *schedule.background();
  if (schedule.deterministic && background.outstanding() > 0) {
    (void)background.wait_while_outstanding(settings.wait_limit);
  }

  for (BackgroundCompletion& completion : background.take_completed()) {
    if (registered(completion.owner) && completion.callback) completion.callback();
  }

  // Without pending work there is nothing to poll and no budget to measure, so an idle pump reads
  // no clock (a stepped run reads none at all).
  if (!work.pending().borrow()->empty()) (void)poll_woken_work(work, clock);

  std::vector<UiCallback> deliveries;
  std::vector<FinishedWork> finished_work = std::exchange(*work.finished().borrow_mut(), {});
  for (FinishedWork& finished : finished_work) {
    if (!registered(finished.delivery.owner) || !finished.delivery.deliver) continue;
    deliveries.push_back([deliver = std::move(finished.delivery.deliver), value = std::move(finished.value)]() mutable {
      deliver(std::move(value));
    });
  }
  collect_due_timers(schedule, registered, deliveries);
  // Dropped outside every borrow: a future's destructor may start new work.
  (void)take_orphaned_work(work, registered);

  for (UiCallback& delivery : deliveries) delivery();
}

}  // namespace vesk_ui
