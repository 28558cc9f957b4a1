/*
 * Moves one utterance from key press to done or failed and measures the steps on the way. apply
 * asks next_phase whether the input is legal, records the duration that the input completes, and
 * only then stores the new instant and phase. apply_guaranteed runs the same path but treats a
 * refusal as fatal, with a text built from message_of and the refusal's diagnostic form. Time
 * enters only through the `now` arguments; nothing here reads a clock.
 */
#include "core/dictation/utterance_machine.h"

#include <array>

#include "framework/base/fatal.h"

namespace murmel {

namespace {

using P = UtterancePhase;
using I = UtteranceInput;

// The phase an accepted input leads to; nothing when the input is refused in that phase.
std::optional<UtterancePhase> next_phase(UtterancePhase phase, UtteranceInput input) {
  // Idle, Done and Failed are the resting phases: they accept KeyDown and nothing else. The other
  // four refuse KeyDown and accept Fail, so KeyDown and Fail are never legal in the same phase.
  const bool under_way = phase != P::Idle && phase != P::Done && phase != P::Failed;
  switch (input) {
    case I::KeyDown:
      return under_way ? std::nullopt : std::optional(P::Recording);
    case I::Fail:
      return under_way ? std::optional(P::Failed) : std::nullopt;
    case I::KeyUp:
      return phase == P::Recording ? std::optional(P::Finalizing) : std::nullopt;
    case I::FinalReceived:
      return phase == P::Finalizing ? std::optional(P::Cleaning) : std::nullopt;
    case I::CleanupFinished:
      return phase == P::Cleaning ? std::optional(P::Inserting) : std::nullopt;
    case I::InsertFinished:
      return phase == P::Inserting ? std::optional(P::Done) : std::nullopt;
  }
  // Reached only by a value outside the enum, which is refused like an illegal input.
  return std::nullopt;
}

// Keeps "never started" apart from "took 0 ms": without a start instant there is no duration at
// all.
std::optional<std::uint64_t> since(const std::optional<UtteranceMachine::Instant>& from,
                                   UtteranceMachine::Instant now) {
  if (!from) return std::nullopt;
  return millis_between(*from, now);
}

}  // namespace

std::string_view to_string(UtterancePhase phase) {
  // The names stand in declaration order, because the enum's value is the index. A value past the
  // end gives "Unknown" instead of reading outside the array.
  static constexpr std::array<std::string_view, 7> names{"Idle",      "Recording", "Finalizing", "Cleaning",
                                                         "Inserting", "Done",      "Failed"};
  const auto i = static_cast<std::size_t>(phase);
  return i < names.size() ? names[i] : "Unknown";
}

std::string_view to_string(UtteranceInput input) {
  static constexpr std::array<std::string_view, 6> names{"KeyDown",         "KeyUp",          "FinalReceived",
                                                         "CleanupFinished", "InsertFinished", "Fail"};
  const auto i = static_cast<std::size_t>(input);
  return i < names.size() ? names[i] : "Unknown";
}

std::string to_string(const InvalidTransition& refusal) {
  return fmt::format("InvalidTransition {{ phase: {}, input: {} }}", to_string(refusal.phase),
                     to_string(refusal.input));
}

// The three failing transitions share one input, so apply can't tell them apart; they differ only
// in the message shown on a refusal.
UtteranceInput input_of(GuaranteedTransition transition) {
  using G = GuaranteedTransition;
  switch (transition) {
    case G::IdleAcceptsKeyDown:
      return I::KeyDown;
    case G::RecordingAcceptsKeyUp:
      return I::KeyUp;
    case G::FinalizingAcceptsFinal:
      return I::FinalReceived;
    case G::CleaningAcceptsCleanup:
      return I::CleanupFinished;
    case G::InsertingAcceptsInsert:
      return I::InsertFinished;
    case G::FinalizingCanFail:
    case G::CleaningCanFail:
    case G::RecordingCanFail:
      return I::Fail;
  }
  // The switch has no default, which lets a compiler warn about an enumerator without a case; a
  // value outside the enum ends here.
  vesk::fatal("unknown guaranteed transition");
}

std::string_view message_of(GuaranteedTransition transition) {
  using G = GuaranteedTransition;
  switch (transition) {
    case G::IdleAcceptsKeyDown:
      return "idle accepts key down";
    case G::RecordingAcceptsKeyUp:
      return "recording accepts key up";
    case G::FinalizingAcceptsFinal:
      return "finalizing accepts final";
    case G::FinalizingCanFail:
      return "finalizing can fail";
    case G::CleaningAcceptsCleanup:
      return "cleaning accepts cleanup";
    case G::InsertingAcceptsInsert:
      return "inserting accepts insert";
    case G::CleaningCanFail:
      return "cleaning can fail";
    case G::RecordingCanFail:
      return "recording can fail";
  }
  vesk::fatal("unknown guaranteed transition");
}

std::uint64_t millis_between(UtteranceMachine::Instant earlier, UtteranceMachine::Instant later) {
  // Needed before the cast below: a difference of -1 ms would become 2^64 - 1 as an unsigned
  // count.
  if (later <= earlier) return 0;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(later - earlier).count();
  return static_cast<std::uint64_t>(ms);
}

std::expected<UtterancePhase, InvalidTransition> UtteranceMachine::apply(UtteranceInput input, Instant now) {
  // The refusal returns before any member is written, which is what keeps a refused input free of
  // effects.
  const auto next = next_phase(phase_, input);
  if (!next) return std::unexpected(InvalidTransition{phase_, input});

  switch (input) {
    case I::KeyDown:
      // Done and Failed lead here without a reset in between, so the previous utterance's
      // durations and key-up instant have to be cleared.
      timings_ = UtteranceTimings{};
      key_up_at_.reset();
      last_at_.reset();
      key_down_at_ = now;
      break;
    case I::KeyUp:
      key_up_at_ = now;
      // Overwrites audio_ms, so a recorded length given to set_audio_ms lasts only if it is set
      // after this input.
      timings_.audio_ms = key_down_at_ ? millis_between(*key_down_at_, now) : 0;
      break;
    case I::FinalReceived:
      // last_at_ still holds the instant of the previous accepted input, here the key up. The next
      // two cases measure from it in the same way.
      timings_.release_to_final_ms = since(last_at_, now);
      break;
    case I::CleanupFinished:
      timings_.cleanup_ms = since(last_at_, now);
      break;
    case I::InsertFinished:
      timings_.insert_ms = since(last_at_, now);
      break;
    case I::Fail:
      break;
  }
  // An utterance that fails while still recording has no total.
  if (*next == P::Done || *next == P::Failed) timings_.total_ms = since(key_up_at_, now);
  // Stored after the durations are taken; done earlier, each step would be measured from `now` to
  // itself and give 0.
  last_at_ = now;
  phase_ = *next;
  return *next;
}

UtterancePhase UtteranceMachine::apply_guaranteed(GuaranteedTransition transition, Instant now) {
  const auto result = apply(input_of(transition), now);
  // The dereference below relies on fatal not returning.
  if (!result) vesk::fatal(fmt::format("{}: {}", message_of(transition), to_string(result.error())));
  return *result;
}

}  // namespace murmel
