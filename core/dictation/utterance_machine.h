#pragma once
// The state machine of one utterance: which input is legal in which phase, and the durations the
// history keeps. A plain value with a single owner; it needs no lock.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "core/dictation/utterance_timings.h"

namespace murmel {

// The byte value is the position.
enum class UtterancePhase : std::uint8_t { Idle, Recording, Finalizing, Cleaning, Inserting, Done, Failed };

enum class UtteranceInput : std::uint8_t { KeyDown, KeyUp, FinalReceived, CleanupFinished, InsertFinished, Fail };

std::string_view to_string(UtterancePhase phase);  // "Idle", "Recording", …
std::string_view to_string(UtteranceInput input);  // "KeyDown", "KeyUp", …

// A refused input: the phase it arrived in and the input itself.
struct InvalidTransition {
  UtterancePhase phase;
  UtteranceInput input;
  bool operator==(const InvalidTransition&) const = default;
};

// The diagnostic form: InvalidTransition { phase: Recording, input: KeyDown }
std::string to_string(const InvalidTransition& refusal);

// Transitions that the caller's own order guarantees; a refusal of one of them is a programming
// error and stops the program with its fixed message.
enum class GuaranteedTransition : std::uint8_t {
  IdleAcceptsKeyDown,      // fresh machine, KeyDown -> Recording
  RecordingAcceptsKeyUp,   // Recording -> Finalizing
  FinalizingAcceptsFinal,  // Finalizing -> Cleaning
  FinalizingCanFail,       // Finalizing -> Failed
  CleaningAcceptsCleanup,  // Cleaning -> Inserting
  InsertingAcceptsInsert,  // Inserting -> Done
  CleaningCanFail,         // Cleaning -> Failed
  RecordingCanFail,        // Recording -> Failed (cancel)
};

UtteranceInput input_of(GuaranteedTransition transition);
std::string_view message_of(GuaranteedTransition transition);  // "idle accepts key down", …

class UtteranceMachine {
 public:
  using Instant = std::chrono::steady_clock::time_point;

  // `now` is the monotonic instant read just before the call. A refused input changes nothing.
  std::expected<UtterancePhase, InvalidTransition> apply(UtteranceInput input, Instant now);

  // Applies a transition the caller's order guarantees; a refusal stops the program with
  // "<message>: <diagnostic form>".
  UtterancePhase apply_guaranteed(GuaranteedTransition transition, Instant now);

  UtterancePhase phase() const { return phase_; }
  const UtteranceTimings& timings() const { return timings_; }
  // The key-release drive replaces the key-time estimate with the recorded length.
  void set_audio_ms(std::uint64_t audio_ms) { timings_.audio_ms = audio_ms; }

  std::optional<Instant> key_down_at() const { return key_down_at_; }
  std::optional<Instant> key_up_at() const { return key_up_at_; }
  std::optional<Instant> last_at() const { return last_at_; }

 private:
  UtteranceTimings timings_;
  std::optional<Instant> key_down_at_;
  std::optional<Instant> key_up_at_;
  std::optional<Instant> last_at_;
  UtterancePhase phase_ = UtterancePhase::Idle;
};

// Whole milliseconds from `earlier` to `later`, truncated; 0 when `later` lies before `earlier`.
std::uint64_t millis_between(UtteranceMachine::Instant earlier, UtteranceMachine::Instant later);

}  // namespace murmel

template <>
struct fmt::formatter<murmel::InvalidTransition> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const murmel::InvalidTransition& t, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(murmel::to_string(t), ctx);
  }
};
