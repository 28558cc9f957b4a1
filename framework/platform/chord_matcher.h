#pragma once
// The state machine inside the shortcut listener: fed one key transition at a time, it tracks the
// keys that are down, decides which registered shortcuts fire and whether the event is swallowed,
// and hands the resulting events to the listener's sink. It runs on the listener thread only and
// owns no thread, lock or timer.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/base/channel.h"
#include "framework/base/clock.h"
#include "framework/input/input_key.h"
#include "framework/platform/shortcut_event.h"

namespace vesk_platform {

// Receives the matcher's events in order; the listener sends them on to its owner.
using ShortcutEventSink = std::function<void(const ShortcutEvent&)>;

// Milliseconds from `started_at` to `now`: 0 before the start, saturating at the largest value.
std::uint64_t millis_since(std::chrono::steady_clock::time_point started_at, std::chrono::steady_clock::time_point now);

class ChordMatcher {
 public:
  // `control` carries the owner's registration snapshots; `can_swallow` is false for a listener
  // that can only watch, whose answers are then always "pass the event on".
  ChordMatcher(std::shared_ptr<const vesk::Clock> clock, std::chrono::steady_clock::time_point started_at,
               vesk::Receiver<RegistrationSnapshot> control, ShortcutEventSink sink, bool can_swallow);
  ChordMatcher(const ChordMatcher&) = delete;
  ChordMatcher& operator=(const ChordMatcher&) = delete;
  // Reports every active match as cancelled first, like `flush`.
  ~ChordMatcher();

  // One key transition; true when the event must not reach the focused application.
  bool feed(const vesk_input::InputKey& key, bool pressed);
  // The listener lost its view of the keyboard: every active match is cancelled and every key
  // state forgotten. The double-tap history stays.
  void flush();
  // A mouse button went down: a modifier pressed around a click is no tap.
  void clear_tap_candidates();

  vesk_input::ModifierKeySet held_modifier_keys() const;
  bool is_held(const vesk_input::InputKey& key) const;
  bool can_swallow() const { return can_swallow_; }

 private:
  struct ActiveMatch {
    ShortcutId id;
    vesk_input::ShortcutKind kind;
  };
  struct DoubleTap {
    ShortcutId id;
    std::uint64_t at_ms;
  };
  struct TapCandidate {
    ShortcutId id;
    vesk_input::ModifierKeySet keys;
  };

  void take_newest_snapshot();
  std::uint64_t now_ms() const;
  bool key_down(const vesk_input::InputKey& key, std::uint64_t now);
  bool key_up(const vesk_input::InputKey& key, std::uint64_t now);
  bool fire(const RegisteredShortcut& registration, const vesk_input::InputKey& key, std::uint64_t now);
  void queue(ShortcutEventKind kind, std::uint64_t at_ms, ShortcutId id);
  void send_outbox();
  vesk_input::Modifiers held_flags() const;
  bool only_modifiers_held() const;

  std::shared_ptr<const vesk::Clock> clock_;
  std::chrono::steady_clock::time_point started_at_;
  vesk::Receiver<RegistrationSnapshot> control_;
  ShortcutEventSink sink_;
  bool can_swallow_;

  RegistrationSnapshot registered_;
  std::vector<vesk_input::InputKey> held_;
  std::vector<ActiveMatch> active_;
  std::vector<vesk_input::InputKey> swallowed_;
  std::vector<DoubleTap> double_taps_;
  std::vector<TapCandidate> tap_candidates_;
  std::vector<ShortcutEvent> outbox_;
};

}  // namespace vesk_platform
