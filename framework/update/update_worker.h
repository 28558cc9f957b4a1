#pragma once
// The worker thread: its schedule (a check 30 s after start, then every check_every), the drain
// of queued commands, and the decision to ask the application to install a staged release.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "framework/update/fetcher.h"
#include "framework/update/update_shared.h"

namespace vesk_update {

// How the worker waits between passes. The program waits on the shared condition with a timeout;
// tests step the clock instead.
class WorkerWait {
 public:
  virtual ~WorkerWait() = default;
  // Called with the state lock held; returns with it held, on a notification or after `length`.
  virtual void wait(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                    std::chrono::nanoseconds length) = 0;
};

class ConditionWait final : public WorkerWait {
 public:
  void wait(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, std::chrono::nanoseconds length) override {
    wake.wait_for(lock, length);
  }
};

// The longest the worker sleeps, so that a stop, a released hold or a long idle period is seen
// within it even without a notification.
inline constexpr std::chrono::seconds max_worker_wait{15};
inline constexpr std::chrono::seconds first_check_delay{30};

// The schedule; returns once `stop` is seen.
void update_worker_loop(const UpdateWorker& worker, WorkerWait& wait);

// Runs the queued commands (check, or download the offer), then the install decision.
void check_and_apply_update(const UpdateWorker& worker);

// The install decision on its own: calls the stored notifier, once per process, when a staged
// release's policy allows an install now.
void decide_install(UpdateShared& shared);

// The thread body: the loop on a ConditionWait; the worker's references go when it returns.
void update_worker_main(UpdateWorker worker);

}  // namespace vesk_update
