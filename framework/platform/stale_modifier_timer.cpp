#include "framework/platform/stale_modifier_timer.h"

#include <vector>

namespace vesk_platform {

void StaleModifierTimer::update_arming(TimePoint now) {
  const bool held = !matcher_.held_modifier_keys().empty();
  if (held && !next_tick_) {
    next_tick_ = now + INTERVAL;
  } else if (!held && next_tick_) {
    suspects_ = {};
    next_tick_.reset();
  }
}

void StaleModifierTimer::run_due(TimePoint now) {
  if (!next_tick_ || now < *next_tick_) return;
  // The timer repeats on its own schedule; ticks missed while the thread was busy are skipped.
  TimePoint next = *next_tick_ + INTERVAL;
  while (next <= now) next += INTERVAL;
  next_tick_ = next;

  const vesk_input::Modifiers flags = port_.held_flags();
  const vesk_input::ModifierKeySet held = matcher_.held_modifier_keys();
  vesk_input::ModifierKeySet suspects;
  std::vector<vesk_input::ModifierKey> released;
  for (vesk_input::ModifierKey key : vesk_input::ModifierKey::ALL) {
    if (!held.contains(key) || flags.contains(key.flag())) continue;
    if (suspects_.contains(key)) {
      released.push_back(key);
    } else {
      suspects.insert(key);
    }
  }
  suspects_ = suspects;
  for (vesk_input::ModifierKey key : released) matcher_.feed(key, false);
  update_arming(now);
}

}  // namespace vesk_platform
