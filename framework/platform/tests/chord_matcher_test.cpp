#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <variant>

#include "framework/platform/chord_matcher.h"
#include "framework/platform/tests/shortcut_test_support.h"

namespace vesk_platform {
namespace {

using namespace std::chrono_literals;
using vesk_input::InputKey;
using vesk_input::ModifierKey;
using vesk_input::NamedKey;

using testing_support::parsed;

RegisteredShortcut reg(std::uint32_t id, const char* text) { return {ShortcutId{id}, parsed(text)}; }

RegisteredShortcut with_double_tap(RegisteredShortcut r, std::chrono::milliseconds window) {
  r.shortcut.double_tap = window;
  return r;
}

struct Down {
  InputKey key;
};
struct Up {
  InputKey key;
};
struct Click {};
struct Flush {};
struct Publish {
  RegistrationSnapshot snapshot;
};
using Action = std::variant<Down, Up, Click, Flush, Publish>;

ShortcutEvent pressed(std::uint64_t at, std::uint32_t id) { return {ShortcutEventKind::Pressed, at, ShortcutId{id}}; }
ShortcutEvent released(std::uint64_t at, std::uint32_t id) { return {ShortcutEventKind::Released, at, ShortcutId{id}}; }
ShortcutEvent cancelled(std::uint64_t at, std::uint32_t id) { return {ShortcutEventKind::Cancelled, at, ShortcutId{id}}; }
ShortcutEvent tapped(std::uint64_t at, std::uint32_t id) { return {ShortcutEventKind::Tapped, at, ShortcutId{id}}; }
ShortcutEvent double_tapped(std::uint64_t at, std::uint32_t id) {
  return {ShortcutEventKind::DoubleTapped, at, ShortcutId{id}};
}

// One timed step and what it must give: the swallow answer (for key events) and the events.
struct Step {
  std::uint64_t at_ms;
  Action action;
  bool swallow = false;
  std::vector<ShortcutEvent> events = {};
};

class Harness {
 public:
  explicit Harness(RegistrationSnapshot registrations, bool can_swallow = true) {
    auto [tx, rx] = vesk::unbounded_channel<RegistrationSnapshot>();
    control_ = std::move(tx);
    control_.send(std::move(registrations));
    matcher_ = std::make_unique<ChordMatcher>(clock_, clock_->now(), std::move(rx),
                                              [this](const ShortcutEvent& e) { events_.push_back(e); }, can_swallow);
  }

  void run(const std::vector<Step>& steps) {
    const auto start = clock_->now();
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const Step& step = steps[i];
      SCOPED_TRACE(fmt::format("step {} at {} ms", i, step.at_ms));
      const auto target = start + std::chrono::milliseconds(step.at_ms);
      ASSERT_GE(target, clock_->now()) << "steps must be in time order";
      clock_->advance(target - clock_->now());
      events_.clear();
      bool swallow = false;
      if (const auto* down = std::get_if<Down>(&step.action)) {
        swallow = matcher_->feed(down->key, true);
      } else if (const auto* up = std::get_if<Up>(&step.action)) {
        swallow = matcher_->feed(up->key, false);
      } else if (std::holds_alternative<Click>(step.action)) {
        matcher_->clear_tap_candidates();
      } else if (std::holds_alternative<Flush>(step.action)) {
        matcher_->flush();
      } else {
        control_.send(std::get<Publish>(step.action).snapshot);
      }
      EXPECT_EQ(swallow, step.swallow);
      EXPECT_EQ(fmt::format("{}", fmt::join(events_, ", ")), fmt::format("{}", fmt::join(step.events, ", ")));
    }
  }

  ChordMatcher& matcher() { return *matcher_; }
  std::vector<ShortcutEvent>& events() { return events_; }

 private:
  std::shared_ptr<vesk::ManualClock> clock_ = std::make_shared<vesk::ManualClock>();
  vesk::Sender<RegistrationSnapshot> control_;
  std::vector<ShortcutEvent> events_;
  std::unique_ptr<ChordMatcher> matcher_;
};

const InputKey LCTRL = ModifierKey::ControlLeft;
const InputKey LSHIFT = ModifierKey::ShiftLeft;
const InputKey LMETA = ModifierKey::MetaLeft;
const InputKey RMETA = ModifierKey::MetaRight;
const InputKey FN = ModifierKey::Fn;
const InputKey SPACE = NamedKey::Space;

struct Sequence {
  const char* name;
  RegistrationSnapshot registrations;
  std::vector<Step> steps;
};

TEST(ChordMatcher, TimedSequences) {
  const std::vector<Sequence> sequences = {
      {"a swallowed chord: repeats report nothing, its key-up stays swallowed after the modifier went up",
       {reg(1, "ctrl+space")},
       {{0, Down{LCTRL}},
        {10, Down{SPACE}, true, {pressed(10, 1)}},
        {20, Down{SPACE}, true},
        {30, Up{LCTRL}, false, {released(30, 1)}},
        {40, Down{SPACE}, true},
        {50, Up{SPACE}, true},
        {60, Down{SPACE}, false}}},
      {"the modifiers must match exactly: Shift as well gives nothing",
       {reg(1, "ctrl+space")},
       {{0, Down{LSHIFT}}, {1, Down{LCTRL}}, {2, Down{SPACE}}, {3, Up{SPACE}}}},
      {"Fn counts as a modifier too",
       {reg(1, "ctrl+space")},
       {{0, Down{FN}}, {1, Down{LCTRL}}, {2, Down{SPACE}}, {3, Up{SPACE}}}},
      {"a chord is never cancelled by other keys",
       {reg(1, "ctrl+space")},
       {{0, Down{LCTRL}},
        {5, Down{SPACE}, true, {pressed(5, 1)}},
        {9, Down{NamedKey::K}},
        {10, Up{NamedKey::K}},
        {12, Up{SPACE}, true, {released(12, 1)}}}},
      {"a modifier hold interrupted by another key cancels and lets that key through",
       {reg(1, "rightcmd")},
       {{0, Down{RMETA}, false, {pressed(0, 1)}},
        {400, Down{NamedKey::C}, false, {cancelled(400, 1)}},
        {410, Up{NamedKey::C}},
        {420, Up{RMETA}}}},
      {"a modifier outside the held set also interrupts a hold",
       {reg(1, "rightcmd")},
       {{0, Down{RMETA}, false, {pressed(0, 1)}}, {5, Down{LSHIFT}, false, {cancelled(5, 1)}}}},
      {"a hold and a tap on the same keys: Tapped before Released",
       {reg(1, "rightcmd"), reg(2, "rightcmd tap")},
       {{0, Down{RMETA}, false, {pressed(0, 1)}}, {80, Up{RMETA}, false, {tapped(80, 2), released(80, 1)}}}},
      {"a click spoils a tap",
       {reg(2, "rightcmd tap")},
       {{0, Down{RMETA}}, {5, Click{}}, {10, Up{RMETA}}}},
      {"another modifier spoils a tap: the set was never exactly the tapped one",
       {reg(2, "rightcmd tap")},
       {{0, Down{LMETA}}, {1, Down{RMETA}}, {2, Up{RMETA}}, {3, Up{LMETA}}}},
      {"a tap has no time limit and fires again after a new press",
       {reg(2, "rightcmd tap")},
       {{0, Down{RMETA}}, {90000, Up{RMETA}, false, {tapped(90000, 2)}}, {90001, Down{RMETA}},
        {90002, Up{RMETA}, false, {tapped(90002, 2)}}}},
      {"double taps at 1000, 1250 and 1400 ms with a 300 ms window",
       {with_double_tap(reg(1, "f13"), 300ms)},
       {{1000, Down{NamedKey::F13}, true, {pressed(1000, 1)}},
        {1010, Up{NamedKey::F13}, true, {released(1010, 1)}},
        {1250, Down{NamedKey::F13}, true, {pressed(1250, 1), double_tapped(1250, 1)}},
        {1260, Up{NamedKey::F13}, true, {released(1260, 1)}},
        {1400, Down{NamedKey::F13}, true, {pressed(1400, 1)}}}},
      {"a second firing exactly at the window's end is a double tap; one past it starts anew",
       {with_double_tap(reg(1, "rightcmd"), 300ms)},
       {{0, Down{RMETA}, false, {pressed(0, 1)}},
        {1, Up{RMETA}, false, {released(1, 1)}},
        {300, Down{RMETA}, false, {pressed(300, 1), double_tapped(300, 1)}},
        {301, Up{RMETA}, false, {released(301, 1)}},
        {302, Down{RMETA}, false, {pressed(302, 1)}},
        {303, Up{RMETA}, false, {released(303, 1)}},
        {604, Down{RMETA}, false, {pressed(604, 1)}}}},
      {"a cancelled hold forgets its double-tap time",
       {with_double_tap(reg(1, "rightcmd"), 300ms)},
       {{0, Down{RMETA}, false, {pressed(0, 1)}},
        {1, Down{NamedKey::A}, false, {cancelled(1, 1)}},
        {2, Up{NamedKey::A}},
        {3, Up{RMETA}},
        {4, Down{RMETA}, false, {pressed(4, 1)}}}},
      {"unregistering while active gives no Released; the swallowed key-up stays swallowed",
       {reg(1, "ctrl+space")},
       {{0, Down{LCTRL}},
        {1, Down{SPACE}, true, {pressed(1, 1)}},
        {2, Publish{{}}},
        {3, Up{SPACE}, true},
        {4, Up{LCTRL}}}},
      {"a new snapshot drops a tap candidate without a report",
       {reg(2, "rightcmd tap")},
       {{0, Down{RMETA}}, {1, Publish{{reg(3, "ctrl+k")}}}, {2, Up{RMETA}}}},
      {"flush cancels every active match and forgets the swallowed keys",
       {reg(1, "ctrl+space"), reg(2, "ctrl+k"), reg(3, "lctrl tap")},
       {{0, Down{LCTRL}},
        {1, Down{SPACE}, true, {pressed(1, 1)}},
        {2, Down{NamedKey::K}, true, {pressed(2, 2)}},
        {3, Flush{}, false, {cancelled(3, 1), cancelled(3, 2)}},
        {4, Up{SPACE}},
        {5, Up{NamedKey::K}},
        {6, Up{LCTRL}}}},
      {"several registrations fire on one event, in registration order",
       {reg(1, "lshift"), reg(2, "lshift"), reg(3, "lshift tap")},
       {{0, Down{LSHIFT}, false, {pressed(0, 1), pressed(0, 2)}},
        {1, Up{LSHIFT}, false, {tapped(1, 3), released(1, 1), released(1, 2)}}}},
  };
  for (const auto& sequence : sequences) {
    SCOPED_TRACE(sequence.name);
    Harness harness(sequence.registrations);
    harness.run(sequence.steps);
  }
}

TEST(ChordMatcher, ListenOnlyNeverSwallowsButStillReports) {
  Harness harness({reg(1, "ctrl+space")}, /*can_swallow=*/false);
  harness.run({{0, Down{LCTRL}}, {1, Down{SPACE}, false, {pressed(1, 1)}}, {2, Up{SPACE}, false, {released(2, 1)}}});
}

TEST(ChordMatcher, HeldKeysAndDroppingTheMatcher) {
  std::vector<ShortcutEvent> events;
  {
    auto clock = std::make_shared<vesk::ManualClock>();
    auto [tx, rx] = vesk::unbounded_channel<RegistrationSnapshot>();
    tx.send({reg(1, "rightcmd")});
    ChordMatcher matcher(clock, clock->now(), std::move(rx), [&](const ShortcutEvent& e) { events.push_back(e); },
                         true);
    matcher.feed(LSHIFT, true);
    matcher.feed(NamedKey::A, true);
    matcher.feed(NamedKey::A, false);
    matcher.feed(LSHIFT, false);
    matcher.feed(RMETA, true);
    matcher.feed(LCTRL, true);  // cancels the hold
    matcher.feed(LCTRL, false);
    matcher.feed(RMETA, false);
    matcher.feed(RMETA, true);
    EXPECT_EQ(matcher.held_modifier_keys(), vesk_input::ModifierKeySet::of({ModifierKey::MetaRight}));
    EXPECT_TRUE(matcher.is_held(RMETA));
    EXPECT_FALSE(matcher.is_held(LSHIFT));
    clock->advance(7ms);
  }
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), cancelled(7, 1));
}

// Over random streams, a key's key-up (and each repeat) gets the answer its first key-down got:
// a half-swallowed key would leave the focused application with a key stuck down or a stray
// release. The registrations change on the way, which must not break that either.
TEST(ChordMatcher, RandomStreamsKeepEachKeyWhole) {
  const std::vector<InputKey> pool = {LCTRL, InputKey(ModifierKey::ControlRight), LSHIFT, RMETA, FN, SPACE,
                                      NamedKey::K, NamedKey::A};
  auto unswallowed = reg(6, "ctrl+a");
  unswallowed.shortcut.swallow = false;
  const std::vector<RegistrationSnapshot> snapshots = {
      {reg(1, "ctrl+space"), reg(2, "space"), reg(3, "shift+k"), reg(4, "rightcmd"), reg(5, "lctrl tap"), unswallowed},
      {reg(2, "space"), with_double_tap(reg(7, "ctrl+k"), 200ms)},
      {},
  };
  for (const bool can_swallow : {true, false}) {
    int streams_that_swallowed = 0;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
      SCOPED_TRACE(fmt::format("seed {} can_swallow {}", seed, can_swallow));
      std::mt19937 random(seed);
      auto clock = std::make_shared<vesk::ManualClock>();
      auto [tx, rx] = vesk::unbounded_channel<RegistrationSnapshot>();
      tx.send(snapshots[0]);
      ChordMatcher matcher(clock, clock->now(), std::move(rx), [](const ShortcutEvent&) {}, can_swallow);
      std::unordered_map<InputKey, bool> first_answer;
      bool any_swallowed = false;
      for (int i = 0; i < 400; ++i) {
        clock->advance(std::chrono::milliseconds(random() % 120));
        const unsigned roll = random() % 100;
        if (roll < 3) {
          tx.send(snapshots[random() % snapshots.size()]);
          continue;
        }
        if (roll < 5) {
          matcher.clear_tap_candidates();
          continue;
        }
        const InputKey key = pool[random() % pool.size()];
        const auto known = first_answer.find(key);
        if (known == first_answer.end()) {
          const bool answer = matcher.feed(key, true);
          first_answer.emplace(key, answer);
          any_swallowed = any_swallowed || answer;
        } else if (random() % 3 == 0) {
          ASSERT_EQ(matcher.feed(key, true), known->second) << "repeat of " << fmt_input_key(key);
        } else {
          ASSERT_EQ(matcher.feed(key, false), known->second) << "key-up of " << fmt_input_key(key);
          first_answer.erase(known);
        }
      }
      if (!can_swallow) {
        EXPECT_FALSE(any_swallowed);
      }
      if (any_swallowed) ++streams_that_swallowed;
    }
    // The streams type the swallowing chords often: with swallowing allowed, most of them must
    // have swallowed something, or the checks above checked nothing.
    if (can_swallow) {
      EXPECT_GE(streams_that_swallowed, 20);
    }
  }
}

}  // namespace
}  // namespace vesk_platform
