#pragma once
// What a surface's pump drives besides the polled work of async_work.h: background work that
// finishes on other threads and hands a callback back to the UI thread, timers on the surface's
// async clock, and the owners all of it serves. The pump runs nothing for an owner that is gone:
// a view that was disposed must not see results or timer firings meant for it.
//
// Decisions of this module:
// - Background work is counted outstanding from its ticket's creation until the ticket completes
//   or is dropped; a dropped ticket (work abandoned or failed without a result) hands nothing
//   back, so a stepped run never waits on work that cannot report any more.
// - A timer fires once per arming: firing clears its armed flag and sets its fired flag.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "framework/base/clock.h"
#include "framework/ui/guarded.h"
#include "framework/ui/owner_id.h"

namespace vesk_ui {

class AsyncWorkState;

// Run on the UI thread by the pump.
using UiCallback = std::move_only_function<void()>;

struct BackgroundCompletion {
  OwnerId owner;
  UiCallback callback;
};

// Shared by the UI thread and the threads that finish background work.
class BackgroundWorkRegistry {
 public:
  // Takes every completion handed back so far, in the order they came.
  std::vector<BackgroundCompletion> take_completed();
  std::size_t outstanding() const;
  // Waits while any work is outstanding, at most `limit` in total from the call; true when none is
  // outstanding at the end.
  bool wait_while_outstanding(std::chrono::nanoseconds limit);

 private:
  friend class BackgroundTicket;
  void begin();
  void finish(std::optional<BackgroundCompletion> completion);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<BackgroundCompletion> completed_;
  std::size_t outstanding_ = 0;
};

// One piece of outstanding background work, made on the UI thread and moved to the thread that
// does the work.
class BackgroundTicket {
 public:
  BackgroundTicket(std::shared_ptr<BackgroundWorkRegistry> registry, OwnerId owner);
  ~BackgroundTicket();
  BackgroundTicket(BackgroundTicket&& other) noexcept = default;
  BackgroundTicket& operator=(BackgroundTicket&&) = delete;
  BackgroundTicket(const BackgroundTicket&) = delete;
  BackgroundTicket& operator=(const BackgroundTicket&) = delete;

  // Any thread: hands the callback to the next pump and ends the work.
  void complete(UiCallback callback) &&;

 private:
  std::shared_ptr<BackgroundWorkRegistry> registry_;
  OwnerId owner_;
};

struct UiTimer {
  OwnerId owner;
  bool armed = false;
  bool fired = false;
  // On the surface's async clock.
  std::chrono::nanoseconds deadline{0};
  // Called on every firing.
  std::function<void()> on_fire;
};

// Keyed by whatever the code that made the timer chose.
using TimerTable = std::map<std::uint64_t, UiTimer>;

// The clock, mode, background registry and timers of one surface.
class AsyncSchedule {
 public:
  AsyncSchedule() : background_(std::make_shared<BackgroundWorkRegistry>()) {}
  // Advanced by each pump by its interval; what timer deadlines are measured on.
  std::chrono::nanoseconds clock{0};
  // A stepped run: each pump first waits for the outstanding background work, so frames see the
  // same results whatever the machine's speed.
  bool deterministic = false;
  const std::shared_ptr<BackgroundWorkRegistry>& background() const { return background_; }
  Guarded<TimerTable>& timers() { return timers_; }

 private:
  std::shared_ptr<BackgroundWorkRegistry> background_;
  Guarded<TimerTable> timers_;
};

inline constexpr std::chrono::nanoseconds default_background_wait_limit = std::chrono::seconds(30);

using OwnerRegistered = std::function<bool(OwnerId)>;

struct AsyncPumpSettings {
  // Advances the async clock.
  std::chrono::nanoseconds interval{0};
  // How long a deterministic pump waits for outstanding background work, in total.
  std::chrono::nanoseconds wait_limit = default_background_wait_limit;
};

// One pump of a surface's asynchronous work, with its arena installed: advances the async clock;
// in deterministic mode waits for the background work; runs the handed-back completions of owners
// still registered; polls the woken work within its budget on `clock`; queues the deliveries of
// the finished polled work and of the due timers of registered owners, removes the timers and
// pending work of owners that are gone unrun, then runs the queued deliveries in order.
void drive_async_work(AsyncWorkState& work, AsyncSchedule& schedule, const AsyncPumpSettings& settings,
                      const vesk::Clock& clock, const OwnerRegistered& registered);

}  // namespace vesk_ui
