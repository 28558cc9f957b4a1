#pragma once
// One connection to the sound server: a threaded main loop and a context, with every request
// bounded in time. Capture streams, the device queries and (later) output streams and sink
// volumes all go through it, so the locking and waiting rules live here only.
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "framework/audio/capture/facility_error.h"

namespace vesk_audio::pulse {

// A request's completion, signalled from the main loop's thread and awaited with a limit by the
// caller, who holds no lock while waiting.
class Completion {
 public:
  void finish() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
  }
  // Wakes the waiter to look again without finishing (a state changed).
  void poke() { changed_.notify_all(); }
  template <class Done>
  bool wait_for(std::chrono::milliseconds limit, Done done) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return done_ || done(); });
  }
  bool wait_for(std::chrono::milliseconds limit) {
    return wait_for(limit, [] { return false; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
};

class PulseConnection {
 public:
  // Connects without spawning a server: a missing server is HostUnavailable, never a new one.
  static std::expected<std::shared_ptr<PulseConnection>, FacilityError> open(std::string_view client_name,
                                                                            std::chrono::milliseconds limit);
  ~PulseConnection();
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  pa_context* context() const { return context_; }
  std::chrono::milliseconds limit() const { return limit_; }
  bool alive() const;

  // Holds the main loop's lock: no callback runs while it is held.
  class Lock {
   public:
    explicit Lock(const PulseConnection& c) : mainloop_(c.mainloop_) { pa_threaded_mainloop_lock(mainloop_); }
    ~Lock() { pa_threaded_mainloop_unlock(mainloop_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    pa_threaded_mainloop* mainloop_;
  };

  // Waits for an operation started under the lock. On time-out it is cancelled under the lock,
  // after which its callback can no longer run, so the caller may free what the callback writes.
  std::expected<void, FacilityError> await(pa_operation* operation, Completion& completion) const;

  // Waits up to the limit until `settled()` (read under the main loop's lock) holds, looking
  // again whenever `changed` is poked by a state callback. False on time-out.
  template <class Settled>
  bool wait_settled(Completion& changed, Settled settled) const {
    auto check = [&] {
      Lock lock(*this);
      return settled();
    };
    const auto deadline = std::chrono::steady_clock::now() + limit_;
    while (!check()) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left <= std::chrono::milliseconds(0)) return false;
      // A poke that came just before this wait is caught by the next look at most 50 ms later.
      changed.wait_for(std::min(left, std::chrono::milliseconds(50)));
    }
    return true;
  }

  // The context's last error as the facility's error.
  FacilityError last_error(FacilityErrorKind fallback) const;

  // A request or a stream's set-up that got no answer within the limit: the error, and a mark
  // on this connection, which is not used again (see LazyPulseConnection).
  FacilityError not_answered() const;
  std::optional<std::chrono::steady_clock::time_point> unanswered_at() const;

 private:
  PulseConnection(pa_threaded_mainloop* mainloop, pa_context* context, std::chrono::milliseconds limit);
  static void on_state(pa_context* context, void* self);

  pa_threaded_mainloop* mainloop_;
  pa_context* context_;
  std::chrono::milliseconds limit_;
  Completion state_changed_;
  mutable std::mutex unanswered_mutex_;
  mutable std::optional<std::chrono::steady_clock::time_point> unanswered_at_;
};

// A server that took a connection or a request and did not answer within `limit` (one stopped or
// hung): HostNotResponding, never a missing server or device.
FacilityError not_answered_within(std::chrono::milliseconds limit);

// A connection opened on first use, and again after the server went away or left something
// unanswered. The first use after a silence reports it at once when it comes within one limit
// of it, so that one operation (a prepare asks for the default device, then for the list) waits
// out a hung server once, not once for each of its requests; any later use connects afresh.
class LazyPulseConnection {
 public:
  LazyPulseConnection(std::string client_name, std::chrono::milliseconds limit)
      : client_name_(std::move(client_name)), limit_(limit) {}
  std::expected<std::shared_ptr<PulseConnection>, FacilityError> get() const;

 private:
  std::string client_name_;
  std::chrono::milliseconds limit_;
  mutable std::mutex mutex_;
  mutable std::shared_ptr<PulseConnection> connection_;
  mutable std::optional<std::chrono::steady_clock::time_point> unanswered_at_;
};

}  // namespace vesk_audio::pulse
