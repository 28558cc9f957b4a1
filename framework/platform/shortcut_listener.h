#pragma once
// The listener handle shared by every listener (the X11 one, the in-process one of tests): the
// owner's registrations, the snapshots it publishes to the listener thread, the event channel
// with its waker, and starting and stopping the thread. A listener supplies only its thread's
// body and the loop object that body answers with.
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "framework/base/channel.h"
#include "framework/base/clock.h"
#include "framework/platform/chord_matcher.h"
#include "framework/platform/global_shortcuts.h"

namespace vesk_platform {

// Ends a pending wait early; never shown to callers.
struct WakeMarker {
  bool operator==(const WakeMarker&) const = default;
};
using ListenerItem = std::variant<ShortcutEvent, ShortcutError, WakeMarker>;

// A registration the listener could not take, and why.
struct RefusedRegistration {
  ShortcutId id;
  ShortcutError error;
};

// The listener thread's loop, as the owner's handle reaches it.
class ListenerLoop {
 public:
  virtual ~ListenerLoop() = default;
  // A key of `shortcut` that this listener never sees. Asked before a registration is accepted.
  virtual std::optional<ShortcutError> unsupported(const vesk_input::Shortcut& shortcut) const;
  // A snapshot was sent on the control channel. A listener that must act on it at once (grab the
  // keys) answers once it has, with the registrations it had to leave out; an error when its
  // thread is gone or does not answer.
  virtual std::expected<std::vector<RefusedRegistration>, ShortcutError> published();
  // Ends the loop, after which the thread ends. Called once, when the handle is dropped.
  virtual void stop() = 0;
};

using StartResult = std::expected<std::shared_ptr<ListenerLoop>, ShortcutError>;

// What a listener thread's body gets.
struct ListenerContext {
  std::shared_ptr<const vesk::Clock> clock;
  std::chrono::steady_clock::time_point started_at;
  vesk::Receiver<RegistrationSnapshot> control;
  vesk::Sender<ListenerItem> events;
  // Answer once: the loop when the listener runs, or why it cannot.
  vesk::Sender<StartResult> start;

  // Where the matcher's events go: to the owner (dropped once the owner is gone).
  ShortcutEventSink event_sink() const;
  // An error the owner should restart the listener for.
  void report(ShortcutError error);
};

using ListenerBody = std::function<void(ListenerContext)>;

struct ListenerOptions {
  std::shared_ptr<const vesk::Clock> clock = vesk::system_clock();
  // How long the start waits for the thread's first answer.
  std::chrono::nanoseconds start_limit = std::chrono::seconds(5);
};

class ShortcutListener final : public GlobalShortcuts {
 public:
  ~ShortcutListener() override;

  std::expected<ShortcutId, ShortcutError> register_shortcut(const vesk_input::Shortcut& shortcut) override;
  std::expected<void, ShortcutError> unregister(ShortcutId id) override;
  std::vector<ListenerEvent> poll_events() override;
  std::vector<ListenerEvent> wait_events(std::chrono::nanoseconds limit) override;
  vesk::Waker waker() override;

  const RegistrationSnapshot& registrations() const { return registrations_; }
  // Items on the event channel, wake markers included.
  std::size_t queued_items() const { return events_.queued(); }

 private:
  friend std::expected<std::unique_ptr<ShortcutListener>, ShortcutError> start_listener(ListenerBody, ListenerOptions);
  ShortcutListener() = default;

  std::expected<void, ShortcutError> publish();
  // Moves waiting items into `out` without blocking.
  void drain(std::vector<ListenerEvent>& out);
  void take(ListenerItem item, std::vector<ListenerEvent>& out);

  vesk::Sender<RegistrationSnapshot> control_;
  vesk::Receiver<ListenerItem> events_;
  vesk::Sender<ListenerItem> wake_sender_;
  std::shared_ptr<std::atomic<bool>> wake_pending_ = std::make_shared<std::atomic<bool>>(false);
  RegistrationSnapshot registrations_;
  std::uint32_t next_id_ = 0;
  std::chrono::steady_clock::time_point started_at_;
  std::shared_ptr<ListenerLoop> loop_;
  std::thread thread_;
};

// Starts `body` on the thread "vesk-global-shortcut" and waits up to the start limit for its
// answer. A thread that does not answer in time is left to end on its own.
std::expected<std::unique_ptr<ShortcutListener>, ShortcutError> start_listener(ListenerBody body,
                                                                               ListenerOptions options = {});

// The checks every listener makes before it accepts a shortcut, as `Invalid` errors.
std::optional<ShortcutError> validate_shortcut(const vesk_input::Shortcut& shortcut);

}  // namespace vesk_platform
