#include "framework/platform/chord_matcher.h"

#include <algorithm>
#include <limits>

namespace vesk_platform {

using vesk_input::InputKey;
using vesk_input::ModifierKeySet;
using vesk_input::Modifiers;

std::string_view to_string(ShortcutEventKind kind) {
  switch (kind) {
    case ShortcutEventKind::Pressed:
      return "Pressed";
    case ShortcutEventKind::Released:
      return "Released";
    case ShortcutEventKind::DoubleTapped:
      return "DoubleTapped";
    case ShortcutEventKind::Cancelled:
      return "Cancelled";
    case ShortcutEventKind::Tapped:
      break;
  }
  return "Tapped";
}

namespace {

// Whole milliseconds of a duration, 0 when negative.
std::uint64_t whole_millis(std::chrono::nanoseconds d) {
  if (d <= d.zero()) return 0;
  return static_cast<std::uint64_t>(d.count()) / 1'000'000u;
}

template <class List, class Pred>
void remove_if(List& list, Pred pred) {
  list.erase(std::remove_if(list.begin(), list.end(), pred), list.end());
}

bool contains(const std::vector<InputKey>& keys, const InputKey& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// The key is a modifier key whose bit is in `keys`.
bool modifier_in(const InputKey& key, ModifierKeySet keys) {
  const auto* modifier = key.modifier();
  return modifier != nullptr && keys.contains(*modifier);
}

}  // namespace

std::uint64_t millis_since(std::chrono::steady_clock::time_point started_at, std::chrono::steady_clock::time_point now) {
  // A steady-clock duration in nanoseconds is at most about 292 years, so its milliseconds always
  // fit; the saturation matters only for clocks with a coarser representation.
  return whole_millis(std::chrono::duration_cast<std::chrono::nanoseconds>(now - started_at));
}

ChordMatcher::ChordMatcher(std::shared_ptr<const vesk::Clock> clock, std::chrono::steady_clock::time_point started_at,
                           vesk::Receiver<RegistrationSnapshot> control, ShortcutEventSink sink, bool can_swallow)
    : clock_(std::move(clock)),
      started_at_(started_at),
      control_(std::move(control)),
      sink_(std::move(sink)),
      can_swallow_(can_swallow) {}

ChordMatcher::~ChordMatcher() { flush(); }

std::uint64_t ChordMatcher::now_ms() const { return millis_since(started_at_, clock_->now()); }

void ChordMatcher::take_newest_snapshot() {
  std::optional<RegistrationSnapshot> newest;
  while (true) {
    auto next = control_.try_recv();
    if (!next) break;
    newest = std::move(*next);
  }
  if (!newest) return;
  registered_ = std::move(*newest);
  const auto gone = [&](ShortcutId id) {
    return std::none_of(registered_.begin(), registered_.end(), [&](const auto& r) { return r.id == id; });
  };
  remove_if(active_, [&](const ActiveMatch& m) { return gone(m.id); });
  remove_if(double_taps_, [&](const DoubleTap& d) { return gone(d.id); });
  remove_if(tap_candidates_, [&](const TapCandidate& c) { return gone(c.id); });
}

Modifiers ChordMatcher::held_flags() const {
  Modifiers flags;
  for (const auto& key : held_) {
    if (const auto* modifier = key.modifier()) flags |= modifier->flag();
  }
  return flags;
}

ModifierKeySet ChordMatcher::held_modifier_keys() const {
  ModifierKeySet set;
  for (const auto& key : held_) {
    if (const auto* modifier = key.modifier()) set.insert(*modifier);
  }
  return set;
}

bool ChordMatcher::only_modifiers_held() const {
  return std::all_of(held_.begin(), held_.end(), [](const InputKey& k) { return k.is_modifier(); });
}

bool ChordMatcher::is_held(const InputKey& key) const { return contains(held_, key); }

void ChordMatcher::queue(ShortcutEventKind kind, std::uint64_t at_ms, ShortcutId id) {
  outbox_.push_back(ShortcutEvent{kind, at_ms, id});
}

void ChordMatcher::send_outbox() {
  // Swapped out first: the sink may be slow, and nothing it does may see a half-sent outbox.
  std::vector<ShortcutEvent> events;
  events.swap(outbox_);
  for (const auto& event : events) {
    if (sink_) sink_(event);
  }
}

bool ChordMatcher::feed(const InputKey& key, bool pressed) {
  take_newest_snapshot();
  const std::uint64_t now = now_ms();
  const bool answer = pressed ? key_down(key, now) : key_up(key, now);
  send_outbox();
  return answer && can_swallow_;
}

bool ChordMatcher::key_down(const InputKey& key, std::uint64_t now) {
  // An auto-repeat keeps whatever its first key-down was given.
  if (is_held(key)) return contains(swallowed_, key);

  remove_if(tap_candidates_, [&](const TapCandidate& c) { return !modifier_in(key, c.keys); });

  for (auto it = active_.begin(); it != active_.end();) {
    const auto* hold = std::get_if<vesk_input::ModifierHold>(&it->kind);
    if (hold == nullptr || modifier_in(key, hold->keys)) {
      ++it;
      continue;
    }
    const ShortcutId id = it->id;
    queue(ShortcutEventKind::Cancelled, now, id);
    it = active_.erase(it);
    remove_if(double_taps_, [&](const DoubleTap& d) { return d.id == id; });
  }

  held_.push_back(key);
  const Modifiers flags = held_flags();
  const ModifierKeySet held_set = held_modifier_keys();
  const bool only_modifiers = only_modifiers_held();

  bool swallow = false;
  for (const auto& registration : registered_) {
    const auto& kind = registration.shortcut.kind;
    if (const auto* chord = std::get_if<vesk_input::Chord>(&kind)) {
      if (chord->key == key && flags == chord->modifiers) swallow = fire(registration, key, now) || swallow;
    } else if (const auto* hold = std::get_if<vesk_input::ModifierHold>(&kind)) {
      if (modifier_in(key, hold->keys) && only_modifiers && held_set == hold->keys) {
        swallow = fire(registration, key, now) || swallow;
      }
    } else {
      const auto& tap = std::get<vesk_input::ModifierTap>(kind);
      if (modifier_in(key, tap.keys) && only_modifiers && held_set == tap.keys) {
        const bool known = std::any_of(tap_candidates_.begin(), tap_candidates_.end(),
                                       [&](const TapCandidate& c) { return c.id == registration.id; });
        if (!known) tap_candidates_.push_back({registration.id, held_set});
      }
    }
  }
  return swallow;
}

bool ChordMatcher::fire(const RegisteredShortcut& registration, const InputKey& key, std::uint64_t now) {
  const ShortcutId id = registration.id;
  if (std::any_of(active_.begin(), active_.end(), [&](const ActiveMatch& m) { return m.id == id; })) return false;
  active_.push_back({id, registration.shortcut.kind});
  queue(ShortcutEventKind::Pressed, now, id);

  if (const auto& window = registration.shortcut.double_tap) {
    const std::uint64_t window_ms = whole_millis(*window);
    auto entry = std::find_if(double_taps_.begin(), double_taps_.end(), [&](const DoubleTap& d) { return d.id == id; });
    if (entry == double_taps_.end()) {
      double_taps_.push_back({id, now});
    } else {
      const std::uint64_t elapsed = now > entry->at_ms ? now - entry->at_ms : 0;
      if (elapsed > window_ms) {
        entry->at_ms = now;
      } else {
        double_taps_.erase(entry);
        queue(ShortcutEventKind::DoubleTapped, now, id);
      }
    }
  }

  const bool is_chord = std::holds_alternative<vesk_input::Chord>(registration.shortcut.kind);
  if (!is_chord || !registration.shortcut.swallow) return false;
  if (!contains(swallowed_, key)) swallowed_.push_back(key);
  return true;
}

bool ChordMatcher::key_up(const InputKey& key, std::uint64_t now) {
  remove_if(held_, [&](const InputKey& k) { return k == key; });
  const Modifiers flags = held_flags();

  if (key.is_modifier()) {
    for (auto it = tap_candidates_.begin(); it != tap_candidates_.end();) {
      if (modifier_in(key, it->keys)) {
        queue(ShortcutEventKind::Tapped, now, it->id);
        it = tap_candidates_.erase(it);
      } else {
        ++it;
      }
    }
  }

  for (auto it = active_.begin(); it != active_.end();) {
    bool released = false;
    if (const auto* chord = std::get_if<vesk_input::Chord>(&it->kind)) {
      released = chord->key == key || !flags.contains(chord->modifiers);
    } else if (const auto* hold = std::get_if<vesk_input::ModifierHold>(&it->kind)) {
      released = modifier_in(key, hold->keys);
    }
    if (released) {
      queue(ShortcutEventKind::Released, now, it->id);
      it = active_.erase(it);
    } else {
      ++it;
    }
  }

  const auto was = std::find(swallowed_.begin(), swallowed_.end(), key);
  if (was == swallowed_.end()) return false;
  swallowed_.erase(was);
  return true;
}

void ChordMatcher::flush() {
  const std::uint64_t now = now_ms();
  for (const auto& match : active_) queue(ShortcutEventKind::Cancelled, now, match.id);
  active_.clear();
  held_.clear();
  swallowed_.clear();
  tap_candidates_.clear();
  send_outbox();
}

void ChordMatcher::clear_tap_candidates() { tap_candidates_.clear(); }

}  // namespace vesk_platform
