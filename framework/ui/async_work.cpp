#include "framework/ui/async_work.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "framework/base/fatal.h"
#include "framework/base/overloaded.h"
#include "framework/ui/thread_member.h"
#include "framework/ui/wake_hook.h"

namespace vesk_ui {
namespace {

using Registry = Guarded<std::unordered_map<std::uint64_t, std::shared_ptr<AsyncTarget>>>;

// A wake from a worker thread reaches for that thread's registry, so building it touches nothing
// else of the runtime.
struct AsyncRegistryTag {
  static void before_first_use() {}
};

Registry* try_registry() { return ThreadMember<AsyncRegistryTag, Registry>::try_get(); }

std::uint64_t next_registry_key() {
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

void wake_work(WakeState& state) {
  state.woken.store(true, std::memory_order_release);
  wake_host();
  wake_async_target(state.key);
}

vesk::Waker make_work_waker(std::shared_ptr<WakeState> state) {
  return vesk::Waker([state = std::move(state)] { wake_work(*state); });
}

void push_started_work(AsyncWorkState& state, std::string label, BoxedFuture future, std::uint64_t word,
                       std::optional<OwnedDelivery> delivery) {
  if (!future) vesk::fatal(work_without_future_message);
  AsyncWorkItem item{std::move(label), std::move(future), std::make_shared<WakeState>(state.key(), true), word,
                     std::move(delivery)};
  state.pending().borrow_mut()->push_back(std::move(item));
}

}  // namespace

void CompletionRecord::deliver(std::uint64_t word, BoxedValue value) {
  std::lock_guard lock(mutex_);
  completed_.push_back({word, std::move(value)});
}

void CompletionRecord::report(WorkPanicReport report) {
  std::lock_guard lock(mutex_);
  failures_.push_back(std::move(report));
}

std::vector<CompletedWork> CompletionRecord::take_completed() {
  std::lock_guard lock(mutex_);
  return std::exchange(completed_, {});
}

std::vector<WorkPanicReport> CompletionRecord::take_failures() {
  std::lock_guard lock(mutex_);
  return std::exchange(failures_, {});
}

AsyncWorkState::AsyncWorkState() : key_(next_registry_key()), completions_(std::make_shared<CompletionRecord>()) {}

AsyncWorkState::~AsyncWorkState() { unregister_async_target(key_); }

void start_async_work(AsyncWorkState& state, std::string label, BoxedFuture future, std::uint64_t word) {
  push_started_work(state, std::move(label), std::move(future), word, std::nullopt);
}

void start_owned_async_work(AsyncWorkState& state, std::string label, BoxedFuture future, OwnedDelivery delivery) {
  push_started_work(state, std::move(label), std::move(future), 0, std::move(delivery));
}

bool has_woken_work(AsyncWorkState& state) {
  const auto pending = state.pending().borrow();
  return std::any_of(pending->begin(), pending->end(),
                     [](const AsyncWorkItem& item) { return item.wake->woken.load(std::memory_order_acquire); });
}

AsyncPollResult poll_async_work(AsyncWorkItem& item) {
  item.wake->woken.exchange(false, std::memory_order_acquire);
  const vesk::Waker waker = make_work_waker(item.wake);
  try {
    std::optional<BoxedValue> value = item.future->poll(waker);
    if (!value) return Pending{};
    return Completed{std::move(*value)};
  } catch (...) {
    return panic_report(item.label, std::current_exception());
  }
}

AsyncPumpCounts poll_woken_work(AsyncWorkState& state, const vesk::Clock& clock) {
  const auto started_at = clock.now();
  std::vector<AsyncWorkItem> items = std::exchange(*state.pending().borrow_mut(), {});
  std::vector<AsyncWorkItem> kept;
  kept.reserve(items.size());
  AsyncPumpCounts counts;
  bool budget_spent = false;
  for (AsyncWorkItem& item : items) {
    const bool woken = item.wake->woken.load(std::memory_order_acquire);
    if (woken && !budget_spent && counts.polled > 0 && clock.now() - started_at >= async_poll_budget) {
      budget_spent = true;
    }
    if (!woken || budget_spent) {
      kept.push_back(std::move(item));
      continue;
    }
    ++counts.polled;
    AsyncPollResult result = poll_async_work(item);
    std::visit(vesk::Overloaded{
                   [&](Pending&) { kept.push_back(std::move(item)); },
                   [&](Completed& done) {
                     if (item.delivery) {
                       state.finished().borrow_mut()->push_back({std::move(*item.delivery), std::move(done.value)});
                     } else {
                       state.completions()->deliver(item.word, std::move(done.value));
                     }
                     ++counts.completed;
                   },
                   [&](WorkPanicReport& report) {
                     state.completions()->report(std::move(report));
                     ++counts.failed;
                   },
               },
               result);
  }
  // Finished items go here, outside any borrow: dropping a future may start new work.
  items.clear();
  std::vector<AsyncWorkItem> started_meanwhile;
  {
    auto pending = state.pending().borrow_mut();
    started_meanwhile = std::exchange(*pending, std::move(kept));
    pending->insert(pending->end(), std::make_move_iterator(started_meanwhile.begin()),
                    std::make_move_iterator(started_meanwhile.end()));
  }
  return counts;
}

void wake_async_target(std::uint64_t key) {
  Registry* registry = try_registry();
  if (registry == nullptr) return;
  std::shared_ptr<AsyncTarget> target;
  {
    auto targets = registry->borrow();
    const auto found = targets->find(key);
    if (found == targets->end()) return;
    target = found->second;
  }
  target->notify();
}

void unregister_async_target(std::uint64_t key) {
  Registry* registry = try_registry();
  if (registry == nullptr) return;
  std::shared_ptr<AsyncTarget> released;
  auto targets = registry->borrow_mut();
  const auto found = targets->find(key);
  if (found == targets->end()) return;
  released = std::move(found->second);
  targets->erase(found);
}

void register_async_target(std::uint64_t key, std::shared_ptr<AsyncTarget> target) {
  Registry* registry = try_registry();
  if (registry == nullptr) return;
  std::shared_ptr<AsyncTarget> replaced;
  auto targets = registry->borrow_mut();
  replaced = std::exchange((*targets)[key], std::move(target));
}

bool async_target_registered(std::uint64_t key) {
  Registry* registry = try_registry();
  return registry != nullptr && registry->borrow()->contains(key);
}

}  // namespace vesk_ui
