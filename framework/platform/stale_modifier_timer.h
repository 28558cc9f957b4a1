#pragma once
// A modifier release the listener never saw (the system dropped it, or the focus moved to a
// window that grabbed the keyboard) would leave a modifier held in the matcher for good, so that
// no chord matches any more. While modifiers are held, a timer on the listener thread compares
// them with the system's modifier state and releases a modifier whose flag has been missing at
// two ticks in a row.
#include <chrono>
#include <optional>

#include "framework/input/input_key.h"
#include "framework/platform/chord_matcher.h"

namespace vesk_platform {

// The system's current generic modifier flags.
class ModifierStatePort {
 public:
  virtual ~ModifierStatePort() = default;
  virtual vesk_input::Modifiers held_flags() = 0;
};

class StaleModifierTimer {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::milliseconds INTERVAL{100};

  StaleModifierTimer(ChordMatcher& matcher, ModifierStatePort& port) : matcher_(matcher), port_(port) {}

  // After every event fed to the matcher and every tick: armed while any modifier is held.
  void update_arming(TimePoint now);
  // When the next tick is due; nothing while unarmed.
  std::optional<TimePoint> next_tick() const { return next_tick_; }
  // Runs a due tick (a call before it is due does nothing).
  void run_due(TimePoint now);

 private:
  ChordMatcher& matcher_;
  ModifierStatePort& port_;
  std::optional<TimePoint> next_tick_;
  vesk_input::ModifierKeySet suspects_;
};

}  // namespace vesk_platform
