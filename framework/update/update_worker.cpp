/*
 * Drives the update schedule in passes. Each pass waits, queues a check if one is due, drains the
 * commands in order and then decides whether to ask for an install. The state lock is not held
 * while a command or the notifier runs.
 */
#include "framework/update/update_worker.h"

#include <algorithm>
#include <optional>

#include "framework/update/update_check.h"
#include "framework/update/update_download.h"

namespace vesk_update {

void update_worker_loop(const UpdateWorker& worker, WorkerWait& wait) {
  UpdateShared& shared = *worker.shared;
  const auto& check_every = shared.config.check_every;
  auto deadline = shared.clock->now() + first_check_delay;
  for (;;) {
    {
      std::unique_lock lock(shared.state_mutex);
      if (shared.state.stop) return;
      std::chrono::nanoseconds length = std::chrono::hours(1);
      // An overdue deadline gives a zero wait, not a negative one. With the cap below, a check 30
      // s away is reached in two waits of 15 s.
      if (check_every) length = std::max(deadline - shared.clock->now(), std::chrono::steady_clock::duration::zero());
      length = std::min<std::chrono::nanoseconds>(length, max_worker_wait);
      wait.wait(lock, shared.wake, length);
      if (shared.state.stop) return;
    }
    const auto now = shared.clock->now();
    if (check_every && now >= deadline) {
      // Counted from now, so the time a check takes does not shift the schedule.
      deadline = now + *check_every;
      std::lock_guard lock(shared.state_mutex);
      shared.state.commands.push_back(check_command);
    }
    // Runs even with nothing queued, because idle time and holds change without a command.
    check_and_apply_update(worker);
  }
}

void check_and_apply_update(const UpdateWorker& worker) {
  UpdateShared& shared = *worker.shared;
  for (;;) {
    std::optional<std::uint8_t> command;
    {
      // Locked for one command at a time, so more can be queued while it runs; they are drained
      // before the install decision.
      std::lock_guard lock(shared.state_mutex);
      if (!shared.state.commands.empty()) {
        command = shared.state.commands.front();
        shared.state.commands.pop_front();
      }
    }
    if (!command) break;
    if (*command == check_command) {
      run_update_check(worker);
    } else {
      download_offer(worker);
    }
  }
  decide_install(shared);
}

void decide_install(UpdateShared& shared) {
  std::optional<InstallPolicy> policy;
  {
    std::lock_guard lock(shared.state_mutex);
    const Saved& saved = shared.state.saved;
    if (!saved.staged || !saved.install || shared.state.relaunch_after_install) return;
    // Copied so that the tests below need no state lock; last_input() takes its own.
    policy = saved.install;
  }
  const auto idle = shared.clock->now() - shared.last_input();
  const bool held = shared.activity_holds.load() != 0;
  switch (*policy) {
    case InstallPolicy::Quit:
      return;
    case InstallPolicy::Idle:
      if (held || shared.visible_windows.load() != 0 || idle < shared.config.idle_after) return;
      break;
    case InstallPolicy::Now:
      if (held) return;
      break;
  }
  const auto notifier = shared.notifier();
  if (!notifier) return;
  {
    // Set only once a notifier is found, so a pass without one leaves the request to a later pass.
    std::lock_guard lock(shared.state_mutex);
    shared.state.relaunch_after_install = true;
  }
  (*notifier)();
}

void update_worker_main(UpdateWorker worker) {
  ConditionWait wait;
  update_worker_loop(worker, wait);
}

}  // namespace vesk_update
