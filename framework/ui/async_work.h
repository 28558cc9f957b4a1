#pragma once
// Asynchronous work started by UI code on behalf of a surface. It lives in the async-work state
// of the surface's SetupArena and is polled on the UI thread by the host's pump, once per frame
// and only when its waker has fired since the last poll; wakers may fire on any thread. A wake
// sets the item's flag, wakes the host's event loop through the process-wide hook and notifies
// the calling thread's registered target for the state's key, if any.
//
// Decisions of this module:
// - Started work is woken, so the next pump polls it once; work started during a pump waits in
//   the fresh list, which the pump appends behind the items it kept.
// - Each AsyncWorkState takes the next value of one process-wide counter (from 1) as its registry
//   key. Nothing in the system registers a target; register_async_target is for tests.
// - `woken` is written with release order by any thread and exchanged for false with acquire order
//   by the UI thread right before each poll, so a wake that lands during a poll is kept for a
//   later frame.
// - A work item whose poll throws is reported and removed: a future that failed is not polled
//   again.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "framework/base/clock.h"
#include "framework/base/future.h"
#include "framework/ui/boxed_value.h"
#include "framework/ui/guarded.h"
#include "framework/ui/owner_id.h"
#include "framework/ui/work_panic_report.h"

namespace vesk_ui {

// After the first poll of a pump, no further item is polled once this much time has passed since
// the pump began.
inline constexpr std::chrono::nanoseconds async_poll_budget{4'000'000};

// Where the result of owner-bound work goes instead of the completion record: the pump hands it
// to `deliver` while `owner` is still registered, and drops it unrun otherwise.
struct OwnedDelivery {
  OwnerId owner;
  std::move_only_function<void(BoxedValue)> deliver;
};

struct FinishedWork {
  OwnedDelivery delivery;
  BoxedValue value;
};

// Shared by a work item and every waker made for it.
struct WakeState {
  explicit WakeState(std::uint64_t registry_key, bool initially_woken = false)
      : key(registry_key), woken(initially_woken) {}
  const std::uint64_t key;
  std::atomic<bool> woken;
};

// What UI work is written as: its result is boxed, so one list holds work of every type, and the
// box may be filled on one thread and opened on another.
using WorkFuture = vesk::Future<BoxedValue>;
using BoxedFuture = vesk::BoxedFuture<BoxedValue>;

struct AsyncWorkItem {
  // Names the item in failure reports.
  std::string label;
  BoxedFuture future;
  std::shared_ptr<WakeState> wake;
  // Handed back with the item's result.
  std::uint64_t word = 0;
  std::optional<OwnedDelivery> delivery;
};

struct CompletedWork {
  std::uint64_t word = 0;
  BoxedValue value;
};

// What finished work left for the views, behind a mutex so that it can be read from any thread.
class CompletionRecord {
 public:
  void deliver(std::uint64_t word, BoxedValue value);
  void report(WorkPanicReport report);
  std::vector<CompletedWork> take_completed();
  std::vector<WorkPanicReport> take_failures();

 private:
  std::mutex mutex_;
  std::vector<CompletedWork> completed_;
  std::vector<WorkPanicReport> failures_;
};

// The async-work state of one surface. Dropping it unregisters its key on this thread, then drops
// the pending items (their futures and wake states) and releases the completion record.
class AsyncWorkState {
 public:
  AsyncWorkState();
  ~AsyncWorkState();
  AsyncWorkState(const AsyncWorkState&) = delete;
  AsyncWorkState& operator=(const AsyncWorkState&) = delete;

  std::uint64_t key() const { return key_; }
  const std::shared_ptr<CompletionRecord>& completions() const { return completions_; }
  // Shared handles that views and the host look up by name; filled by them.
  Guarded<std::unordered_map<std::string, std::shared_ptr<void>>>& named_handles() { return named_handles_; }
  // UI thread only.
  Guarded<std::vector<AsyncWorkItem>>& pending() { return pending_; }
  // Owner-bound results the polling step finished, waiting for the pump's delivery step.
  Guarded<std::vector<FinishedWork>>& finished() { return finished_; }

 private:
  // Declared in the reverse of the order they are dropped in.
  std::uint64_t key_;
  std::shared_ptr<CompletionRecord> completions_;
  Guarded<std::unordered_map<std::string, std::shared_ptr<void>>> named_handles_;
  Guarded<std::vector<FinishedWork>> finished_;
  Guarded<std::vector<AsyncWorkItem>> pending_;
};

inline constexpr std::string_view work_without_future_message =
    "vesk_ui::async_work: work was started without a future; pass the future that does the work";

// Appends a woken item; during a pump it lands in the fresh list. An empty future stops the
// program with the message above, before anything polls it.
void start_async_work(AsyncWorkState& state, std::string label, BoxedFuture future, std::uint64_t word);
// The same for work whose result goes to its owner's delivery callback.
void start_owned_async_work(AsyncWorkState& state, std::string label, BoxedFuture future, OwnedDelivery delivery);

struct Pending {};
struct Completed {
  BoxedValue value;
};
using AsyncPollResult = std::variant<Pending, Completed, WorkPanicReport>;

// Whether a waker of some pending item has fired since its last poll: the host's loop ticks the
// surface at once then, instead of at its next idle tick.
bool has_woken_work(AsyncWorkState& state);

// Clears the item's flag and polls its future once with a waker of its own; a failure thrown by
// the poll becomes a report.
AsyncPollResult poll_async_work(AsyncWorkItem& item);

struct AsyncPumpCounts {
  std::size_t polled = 0;
  std::size_t completed = 0;
  std::size_t failed = 0;
  bool operator==(const AsyncPumpCounts&) const = default;
};

// The pump's polling step: takes the pending list out, polls the woken items in order (the first
// always, each later one only while less than async_poll_budget has passed on `clock`), delivers
// finished values with their words (owner-bound ones to the finished list) and reports failures
// to the completion record, keeps the rest
// in order and appends the items started meanwhile behind them.
AsyncPumpCounts poll_woken_work(AsyncWorkState& state, const vesk::Clock& clock);

// Something on the UI thread that a wake of its key notifies.
class AsyncTarget {
 public:
  virtual ~AsyncTarget() = default;
  virtual void notify() = 0;
};

// Notifies this thread's target for `key`; nothing when none is registered or the thread's
// registry is already torn down.
void wake_async_target(std::uint64_t key);
// Removes (and releases) this thread's target for `key`.
void unregister_async_target(std::uint64_t key);
// For tests: registers a target on this thread, replacing one with the same key.
void register_async_target(std::uint64_t key, std::shared_ptr<AsyncTarget> target);
// For tests: whether this thread's registry holds `key`.
bool async_target_registered(std::uint64_t key);

}  // namespace vesk_ui
