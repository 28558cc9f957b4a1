#pragma once
// The one UiState shared by the service thread, the main thread and the tray status thread.
//
// Every change follows one protocol: lock, keep a copy, change, tidy the notices, compare, and
// only when the value differs from the copy advance the revision and wake the waiters, both
// while the lock is held. A reader that sees a new revision therefore finds the change when it
// locks, and a write that changes nothing wakes nobody.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "app/state/ui_state.h"

namespace murmel_app::state {

inline constexpr std::size_t MAX_NOTICES = 20;

// Keeps the first occurrence of every text and drops the later equal ones, order unchanged.
void remove_repeated_notices(std::vector<std::string>& notices);

class SharedUiState {
 public:
  explicit SharedUiState(UiState initial = {}) : state_(std::move(initial)) {}
  SharedUiState(const SharedUiState&) = delete;
  SharedUiState& operator=(const SharedUiState&) = delete;

  // Starts at 1; grows by exactly 1 with every change that altered the state. Readable without the lock.
  std::uint64_t revision() const { return revision_.load(); }

  UiState snapshot() const {
    std::lock_guard lock(mutex_);
    return state_;
  }

  // Applies `change(UiState&)` by the protocol above; returns whether the state changed. Should
  // the change throw, the state is put back as it was before the exception goes on.
  template <class Change>
  bool publish(Change&& change) {
    std::function<void()> hook;
    {
      std::lock_guard lock(mutex_);
      UiState earlier = state_;
      try {
        std::forward<Change>(change)(state_);
        remove_repeated_notices(state_.notices);
      } catch (...) {
        state_ = std::move(earlier);
        throw;
      }
      if (state_ == earlier) return false;
      revision_.fetch_add(1);
      changed_.notify_all();
      hook = change_hook_;
    }
    if (hook) hook();
    return true;
  }

  // Called after every change, outside the state's lock, on the thread that made it: the windows
  // read the state only when they draw, and a window at rest draws again once it is woken.
  void set_change_hook(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    change_hook_ = std::move(hook);
  }

  // Waits until the revision differs from `seen` and returns it.
  std::uint64_t wait_for_change(std::uint64_t seen) const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return revision_.load() != seen; });
    return revision_.load();
  }

  // Where every notice pushed is also written, one line each ("notice: <text>"), so that a run
  // without windows tells the user what a window would; nothing is written while none is set.
  void set_notice_log(std::function<void(std::string_view)> log) {
    std::lock_guard lock(mutex_);
    notice_log_ = std::move(log);
  }
  // Called outside the state's lock, so a log that reads the state cannot deadlock.
  void log_notice(std::string_view text) const {
    std::function<void(std::string_view)> log;
    {
      std::lock_guard lock(mutex_);
      log = notice_log_;
    }
    if (log) log(std::string("notice: ").append(text));
  }

  // As wait_for_change, giving up after `limit`: nothing when the revision is still `seen`.
  template <class Rep, class Period>
  std::optional<std::uint64_t> wait_for_change_for(std::uint64_t seen, std::chrono::duration<Rep, Period> limit) const {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, limit, [&] { return revision_.load() != seen; })) return std::nullopt;
    return revision_.load();
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  UiState state_;
  std::function<void(std::string_view)> notice_log_;
  std::function<void()> change_hook_;
  std::atomic<std::uint64_t> revision_{1};
};

}  // namespace murmel_app::state
