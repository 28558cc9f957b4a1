/*
 * Checks the shortcut session by feeding it listener reports with made-up times and comparing the
 * command each one gives. A table covers single-action chords of both triggers, resets, unknown
 * ids and times that run backwards; separate tests cover the ignored tap kinds and a chord with
 * several actions. No test waits on a clock, since the session takes its time from the reports.
 */
#include <gtest/gtest.h>

#include "app/service/keyboard/shortcut_session.h"

namespace murmel_app {
namespace {

using vesk_platform::ShortcutEvent;
using vesk_platform::ShortcutEventKind;
using vesk_platform::ShortcutId;

// One listener report and the exact text its command must have; a report that should give nothing
// is checked too, not skipped.
struct Report {
  ShortcutEventKind kind;
  std::uint64_t at_ms;
  std::uint32_t id;
  const char* command;  // nullptr: no command
};

constexpr auto P = ShortcutEventKind::Pressed;
constexpr auto R = ShortcutEventKind::Released;
constexpr auto C = ShortcutEventKind::Cancelled;

struct Case {
  const char* name;
  std::vector<Report> reports;
};

// Some times sit right on the limits. A hold from 1000 to 1250 lasts 250 ms, which is not below
// MIN_HOLD_MS, so it stops. The held toggle reset after exactly 500 ms keeps its audio, as that
// comparison includes the limit.
TEST(ShortcutSession, ReportsAndTheirCommands) {
  // Chord 1 is a hold of Dictate, chord 2 a toggle of Translate, chord 3 a hold of Ask.
  const std::vector<Case> cases = {
      {"a hold released within 250 ms was a tap", {{P, 1000, 1, "start [Dictate]"}, {R, 1200, 1, "cancel (keep audio: false)"}}},
      {"a hold released at 250 ms stops", {{P, 1000, 1, "start [Dictate]"}, {R, 1250, 1, "stop"}}},
      {"a toggle: press, release, press, release",
       {{P, 0, 2, "start [Translate]"}, {R, 100, 2, nullptr}, {P, 5000, 2, "stop"}, {R, 5100, 2, nullptr}}},
      {"a toggle pressed twice without a release between stops", {{P, 0, 2, "start [Translate]"}, {P, 10, 2, "stop"}}},
      {"a second chord while the first is held gives nothing",
       {{P, 0, 1, "start [Dictate]"}, {P, 100, 3, nullptr}, {R, 200, 3, nullptr}, {R, 900, 1, "stop"}}},
      {"a listener reset after 600 ms keeps the audio", {{P, 1000, 1, "start [Dictate]"}, {C, 1600, 1, "cancel (keep audio: true)"}}},
      {"a listener reset after 400 ms drops it", {{P, 1000, 1, "start [Dictate]"}, {C, 1400, 1, "cancel (keep audio: false)"}}},
      {"a reset of a held toggle cancels it", {{P, 0, 2, "start [Translate]"}, {C, 500, 2, "cancel (keep audio: true)"}}},
      {"a reset while a toggle is latched gives nothing; the next press stops",
       {{P, 0, 2, "start [Translate]"}, {R, 100, 2, nullptr}, {C, 3000, 2, nullptr}, {P, 4000, 2, "stop"}}},
      {"unknown ids and reports while idle give nothing",
       {{P, 0, 9, nullptr}, {R, 10, 1, nullptr}, {C, 20, 1, nullptr}, {P, 30, 1, "start [Dictate]"}}},
      {"a press timed before the start counts as held for 0 ms",
       {{P, 500, 1, "start [Dictate]"}, {R, 400, 1, "cancel (keep audio: false)"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new session for each case, so a case that ends with its chord held or latched cannot
    // affect the next.
    ShortcutSession session;
    session.shortcuts = {{ShortcutId{1}, {{DictationAction::Dictate}, murmel::Trigger::Hold}},
                         {ShortcutId{2}, {{DictationAction::Translate}, murmel::Trigger::Toggle}},
                         {ShortcutId{3}, {{DictationAction::Ask}, murmel::Trigger::Hold}}};
    for (const auto& report : c.reports) {
      const auto command = session.on_event(ShortcutEvent{report.kind, report.at_ms, ShortcutId{report.id}});
      SCOPED_TRACE(fmt::format("{}", ShortcutEvent{report.kind, report.at_ms, ShortcutId{report.id}}));
      if (report.command == nullptr) {
        // The streamed text is evaluated only when the expectation fails, so an empty command is
        // not dereferenced.
        EXPECT_FALSE(command.has_value()) << to_string(*command);
      } else {
        // An ASSERT, because the next line dereferences the command; a failure here leaves the
        // whole test, including the cases that follow.
        ASSERT_TRUE(command.has_value());
        EXPECT_EQ(to_string(*command), report.command);
      }
    }
  }
}

// Uses a registered chord, so the missing command comes from the report's kind and not from an
// unknown id.
TEST(ShortcutSession, TapsAndDoubleTapsAreIgnored) {
  ShortcutSession session;
  session.shortcuts = {{ShortcutId{1}, {{DictationAction::Dictate}, murmel::Trigger::Hold}}};
  EXPECT_FALSE(session.on_event({ShortcutEventKind::Tapped, 0, ShortcutId{1}}));
  EXPECT_FALSE(session.on_event({ShortcutEventKind::DoubleTapped, 0, ShortcutId{1}}));
  EXPECT_EQ(session.phase(), ShortcutPhase::Idle);
}

}  // namespace
}  // namespace murmel_app

namespace murmel_app {
namespace {

TEST(ShortcutSession, AChordOfSeveralListsStartsWithEachOfItsActions) {
  ShortcutSession session;
  session.shortcuts = {
      {ShortcutId{4}, {{DictationAction::Dictate, DictationAction::Translate}, murmel::Trigger::Toggle}}};
  const auto start = session.on_event({ShortcutEventKind::Pressed, 0, ShortcutId{4}});
  ASSERT_TRUE(start.has_value());
  // Vector equality makes the order of the actions count as well as their presence.
  EXPECT_EQ(*start, (ShortcutCommand{ShortcutCommand::Start{{DictationAction::Dictate, DictationAction::Translate}}}));
  EXPECT_EQ(to_string(*start), "start [Dictate, Translate]");
}

}  // namespace
}  // namespace murmel_app
