/*
 * Checks the utterance state machine against a full table of phases and inputs, then its
 * durations, its diagnostic texts and its fatal path. Times are made up from the fixed instant t0
 * and passed in, so no test sleeps or reads a clock. machine_in brings a fresh machine into a
 * wanted phase through ordinary inputs; the transition table and the death test both start from
 * it. Refusals are checked for what they leave untouched as well as for the error they return.
 */
#include "core/dictation/utterance_machine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>

namespace murmel {
namespace {

using namespace std::chrono_literals;
using P = UtterancePhase;
using I = UtteranceInput;
using Instant = UtteranceMachine::Instant;

// An hour after the clock's zero point, so that instants before t0, such as t0 - 8s below, stay
// positive and a default Instant can't be mistaken for a real one.
const Instant t0 = Instant{} + 1h;

// Both arrays keep the declaration order of their enums. The transition table is indexed by
// position in them, phases as rows and inputs as columns, so reordering one means reordering the
// table.
constexpr std::array<P, 7> kPhases{P::Idle, P::Recording, P::Finalizing, P::Cleaning, P::Inserting, P::Done, P::Failed};
constexpr std::array<I, 6> kInputs{I::KeyDown,         I::KeyUp,          I::FinalReceived,
                                   I::CleanupFinished, I::InsertFinished, I::Fail};

// Drives a fresh machine into `phase` along the normal road.
UtteranceMachine machine_in(P phase) {
  UtteranceMachine m;
  auto at = t0;
  // ASSERT_TRUE needs a function that returns void, which this lambda provides. A failure leaves
  // only the lambda; machine_in still returns its machine.
  auto go = [&](I input) {
    at += 10ms;
    ASSERT_TRUE(m.apply(input, at).has_value());
  };
  if (phase == P::Idle) return m;
  go(I::KeyDown);
  // Failed is reached straight from Recording, so such a machine has no key-up instant. It also
  // has to be handled before the loop: its value 6 would run past the four entries of `road`.
  if (phase == P::Failed) {
    go(I::Fail);
    return m;
  }
  const std::array<I, 4> road{I::KeyUp, I::FinalReceived, I::CleanupFinished, I::InsertFinished};
  // The phase's number says how many steps follow KeyDown: Recording (1) takes none, Cleaning (3)
  // takes KeyUp and FinalReceived, Done (5) takes all four.
  for (std::size_t i = 0; i + 1 < static_cast<std::size_t>(phase); ++i) go(road[i]);
  return m;
}

TEST(UtteranceMachine, TransitionTable) {
  // Expected next phase per phase and input; Idle in the table marks a refusal.
  const P R = P::Idle;
  // Idle can serve as the refusal mark because no input leads back to Idle.
  const std::array<std::array<P, 6>, 7> table{{
      //   KeyDown      KeyUp          Final        Cleanup        Insert   Fail
      {P::Recording, R, R, R, R, R},                     // Idle
      {R, P::Finalizing, R, R, R, P::Failed},            // Recording
      {R, R, P::Cleaning, R, R, P::Failed},              // Finalizing
      {R, R, R, P::Inserting, R, P::Failed},             // Cleaning
      {R, R, R, R, P::Done, P::Failed},                  // Inserting
      {P::Recording, R, R, R, R, R},                     // Done
      {P::Recording, R, R, R, R, R},                     // Failed
  }};
  for (std::size_t p = 0; p < kPhases.size(); ++p) {
    for (std::size_t i = 0; i < kInputs.size(); ++i) {
      // Each of the 42 pairs gets its own machine, since an accepted input would change the
      // starting phase of the next pair.
      auto m = machine_in(kPhases[p]);
      ASSERT_EQ(m.phase(), kPhases[p]);
      const auto before_timings = m.timings();
      const auto before_last = m.last_at();
      // machine_in ends at t0 + 50ms at the latest, so t0 + 1s differs from any earlier last_at
      // and a refused input that stored its time would be noticed.
      const auto result = m.apply(kInputs[i], t0 + 1s);
      const auto context = fmt::format("{} + {}", to_string(kPhases[p]), to_string(kInputs[i]));
      if (table[p][i] == R) {
        ASSERT_FALSE(result.has_value()) << context;
        EXPECT_EQ(result.error(), (InvalidTransition{kPhases[p], kInputs[i]})) << context;
        EXPECT_EQ(m.phase(), kPhases[p]) << context;
        EXPECT_EQ(m.timings(), before_timings) << context;
        EXPECT_EQ(m.last_at(), before_last) << context;
      } else {
        ASSERT_TRUE(result.has_value()) << context;
        EXPECT_EQ(*result, table[p][i]) << context;
        EXPECT_EQ(m.phase(), table[p][i]) << context;
        EXPECT_EQ(m.last_at(), t0 + 1s) << context;
      }
    }
  }
}

// With the last line, the cases print each of the seven phase names and six input names, so a name
// array out of step with its enum fails here.
TEST(UtteranceMachine, DiagnosticFormNamesPhaseAndInput) {
  EXPECT_EQ(to_string(InvalidTransition{P::Recording, I::KeyDown}),
            "InvalidTransition { phase: Recording, input: KeyDown }");
  EXPECT_EQ(fmt::format("{}", InvalidTransition{P::Finalizing, I::KeyUp}),
            "InvalidTransition { phase: Finalizing, input: KeyUp }");
  EXPECT_EQ(to_string(InvalidTransition{P::Idle, I::Fail}), "InvalidTransition { phase: Idle, input: Fail }");
  EXPECT_EQ(to_string(InvalidTransition{P::Done, I::CleanupFinished}),
            "InvalidTransition { phase: Done, input: CleanupFinished }");
  EXPECT_EQ(to_string(InvalidTransition{P::Failed, I::InsertFinished}),
            "InvalidTransition { phase: Failed, input: InsertFinished }");
  EXPECT_EQ(to_string(InvalidTransition{P::Cleaning, I::FinalReceived}),
            "InvalidTransition { phase: Cleaning, input: FinalReceived }");
  EXPECT_EQ(to_string(P::Inserting), "Inserting");
}

// One run of inputs and the timings it must end with. `expected` lists its values in field order:
// release to final, cleanup, insert, total, audio.
struct TimingCase {
  const char* name;
  std::vector<std::pair<I, std::chrono::milliseconds>> steps;  // input, time since the previous step
  UtteranceTimings expected;
};

TEST(UtteranceMachine, Timings) {
  // The total counts from key up, not key down: the whole road gives 400 + 250 + 50 = 700, with
  // the 1500 ms of recording kept apart as audio. A failure while cleaning gives 20 + 5 = 25. An
  // empty value means the step was never completed, which differs from a step of 0 ms.
  const TimingCase cases[] = {
      {"whole road 1500/400/250/50",
       {{I::KeyDown, 0ms}, {I::KeyUp, 1500ms}, {I::FinalReceived, 400ms}, {I::CleanupFinished, 250ms},
        {I::InsertFinished, 50ms}},
       {400, 250, 50, 700, 1500}},
      {"cancelled while recording has no total",
       {{I::KeyDown, 0ms}, {I::Fail, 900ms}},
       {std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0}},
      {"failed while finalizing counts the total from the release",
       {{I::KeyDown, 0ms}, {I::KeyUp, 1200ms}, {I::Fail, 3000ms}},
       {std::nullopt, std::nullopt, std::nullopt, 3000, 1200}},
      {"failed while cleaning keeps the measured steps",
       {{I::KeyDown, 0ms}, {I::KeyUp, 100ms}, {I::FinalReceived, 20ms}, {I::Fail, 5ms}},
       {20, std::nullopt, std::nullopt, 25, 100}},
      {"key down after done starts over",
       {{I::KeyDown, 0ms}, {I::KeyUp, 1500ms}, {I::FinalReceived, 400ms}, {I::CleanupFinished, 250ms},
        {I::InsertFinished, 50ms}, {I::KeyDown, 10ms}},
       {std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0}},
      {"key down after failed starts over",
       {{I::KeyDown, 0ms}, {I::KeyUp, 100ms}, {I::Fail, 7ms}, {I::KeyDown, 10ms}, {I::KeyUp, 300ms}},
       {std::nullopt, std::nullopt, std::nullopt, std::nullopt, 300}},
  };
  for (const auto& c : cases) {
    UtteranceMachine m;
    auto at = t0;
    for (const auto& [input, gap] : c.steps) {
      // The gaps add up to absolute instants, since the machine takes points in time and not
      // durations.
      at += gap;
      ASSERT_TRUE(m.apply(input, at).has_value()) << c.name << ": " << to_string(input);
    }
    EXPECT_EQ(m.timings(), c.expected) << c.name;
  }
}

// A stale key-up instant from the failed utterance would give the new one a total counted from the
// wrong release.
TEST(UtteranceMachine, RestartSetsNewKeyDownAndClearsKeyUp) {
  UtteranceMachine m;
  ASSERT_TRUE(m.apply(I::KeyDown, t0));
  ASSERT_TRUE(m.apply(I::KeyUp, t0 + 1s));
  ASSERT_TRUE(m.apply(I::Fail, t0 + 2s));
  ASSERT_TRUE(m.apply(I::KeyDown, t0 + 3s));
  EXPECT_EQ(m.key_down_at(), t0 + 3s);
  EXPECT_EQ(m.key_up_at(), std::nullopt);
  EXPECT_EQ(m.last_at(), t0 + 3s);
}

// Every step lies before the one it is measured from. The results must be present and 0: the
// counts are unsigned, so a negative difference would turn into a huge number.
TEST(UtteranceMachine, ClockGoingBackwardsGivesZeroNotNegative) {
  UtteranceMachine m;
  ASSERT_TRUE(m.apply(I::KeyDown, t0));
  ASSERT_TRUE(m.apply(I::KeyUp, t0 - 5s));
  ASSERT_TRUE(m.apply(I::FinalReceived, t0 - 6s));
  ASSERT_TRUE(m.apply(I::CleanupFinished, t0 - 7s));
  ASSERT_TRUE(m.apply(I::InsertFinished, t0 - 8s));
  EXPECT_EQ(m.timings(), (UtteranceTimings{0, 0, 0, 0, 0}));
}

TEST(MillisBetween, TruncatesAcrossSecondBorrow) {
  // From 1.9 s to 3.100999 s is 1200.999 ms; the fraction is cut off, not rounded up to 1201.
  EXPECT_EQ(millis_between(t0 + 1s + 900ms, t0 + 3s + 100ms + 999us), 1200u);
  EXPECT_EQ(millis_between(t0, t0 + 999us), 0u);
  EXPECT_EQ(millis_between(t0 + 1ns, t0), 0u);
}

TEST(UtteranceMachine, AudioMsCanBeReplacedByRecordedLength) {
  UtteranceMachine m;
  ASSERT_TRUE(m.apply(I::KeyDown, t0));
  ASSERT_TRUE(m.apply(I::KeyUp, t0 + 1500ms));
  // Has to come after KeyUp, which writes its own estimate of 1500. Fail leaves the replaced value
  // alone, and the total still comes from the key-up instant: 2000 - 1500 = 500.
  m.set_audio_ms(1480);
  ASSERT_TRUE(m.apply(I::Fail, t0 + 2s));
  EXPECT_EQ(m.timings().audio_ms, 1480u);
  EXPECT_EQ(m.timings().total_ms, 500u);
}

TEST(UtteranceMachine, GuaranteedTransitionsFollowTheRoad) {
  using G = GuaranteedTransition;
  UtteranceMachine m;
  EXPECT_EQ(m.apply_guaranteed(G::IdleAcceptsKeyDown, t0), P::Recording);
  EXPECT_EQ(m.apply_guaranteed(G::RecordingAcceptsKeyUp, t0 + 1s), P::Finalizing);
  EXPECT_EQ(m.apply_guaranteed(G::FinalizingAcceptsFinal, t0 + 2s), P::Cleaning);
  EXPECT_EQ(m.apply_guaranteed(G::CleaningAcceptsCleanup, t0 + 3s), P::Inserting);
  EXPECT_EQ(m.apply_guaranteed(G::InsertingAcceptsInsert, t0 + 4s), P::Done);
}

using UtteranceMachineDeathTest = ::testing::Test;

// Each guaranteed transition is tried in a phase that refuses its input. EXPECT_DEATH runs the
// statement in a child process, so the stop doesn't end the test run, and matches what the child
// wrote to stderr. HasSubstr compares literally; as a regular expression the braces in the message
// would have a meaning of their own.
TEST_F(UtteranceMachineDeathTest, RefusedGuaranteedTransitionStopsWithItsMessage) {
  using G = GuaranteedTransition;
  const struct {
    G transition;
    P phase;  // a phase in which the transition is refused
    const char* message;
  } cases[] = {
      {G::IdleAcceptsKeyDown, P::Recording, "idle accepts key down: InvalidTransition { phase: Recording, input: KeyDown }"},
      {G::RecordingAcceptsKeyUp, P::Finalizing,
       "recording accepts key up: InvalidTransition { phase: Finalizing, input: KeyUp }"},
      {G::FinalizingAcceptsFinal, P::Recording,
       "finalizing accepts final: InvalidTransition { phase: Recording, input: FinalReceived }"},
      {G::FinalizingCanFail, P::Done, "finalizing can fail: InvalidTransition { phase: Done, input: Fail }"},
      {G::CleaningAcceptsCleanup, P::Finalizing,
       "cleaning accepts cleanup: InvalidTransition { phase: Finalizing, input: CleanupFinished }"},
      {G::InsertingAcceptsInsert, P::Cleaning,
       "inserting accepts insert: InvalidTransition { phase: Cleaning, input: InsertFinished }"},
      {G::CleaningCanFail, P::Failed, "cleaning can fail: InvalidTransition { phase: Failed, input: Fail }"},
      {G::RecordingCanFail, P::Idle, "recording can fail: InvalidTransition { phase: Idle, input: Fail }"},
  };
  for (const auto& c : cases) {
    EXPECT_DEATH(
        {
          auto m = machine_in(c.phase);
          m.apply_guaranteed(c.transition, t0 + 1s);
        },
        ::testing::HasSubstr(c.message))
        << c.message;
  }
}

}  // namespace
}  // namespace murmel
