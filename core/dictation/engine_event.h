#pragma once
// What the engine tells the dictation service about an utterance: its stages, its live text, its
// end, and notices for the user. One unbounded channel; a send never waits and a send to a closed
// channel is dropped.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/dictation/insert_error.h"
#include "core/dictation/speech_error.h"
#include "core/dictation/utterance_machine.h"
#include "core/dictation/utterance_timings.h"
#include "core/history/history_enums.h"
#include "core/history/utterance_stage.h"
#include "framework/base/channel.h"

namespace murmel {

// Which of the engine's transcriber slots a cooling-down service fills.
enum class ServiceSlot : std::uint8_t { Final, Fallback };

struct EngineNotice {
  // Rows the start-up recovery marked 'interrupted'.
  struct InterruptedFound {
    std::vector<std::int64_t> ids;
    bool operator==(const InterruptedFound&) const = default;
  };
  // Insertion failed and the text was put on the clipboard.
  struct InsertedViaClipboard {
    std::int64_t id = 0;
    InsertError error;
    bool operator==(const InsertedViaClipboard&) const = default;
  };
  // A text for the user: an utterance failed, or its text could be neither inserted nor copied.
  struct Problem {
    std::int64_t id = 0;
    std::string text;
    bool operator==(const Problem&) const = default;
  };
  // Cleanup fell back to the rules (one of the three rules_after_* values).
  struct CleanupFellBack {
    std::int64_t id = 0;
    CleanedBy cleaned_by = CleanedBy::RulesAfterDeadline;
    bool operator==(const CleanupFellBack&) const = default;
  };
  // The final transcription failed and the live text was used; carries that failure's text.
  struct PreviewUsed {
    std::int64_t id = 0;
    std::string error;
    bool operator==(const PreviewUsed&) const = default;
  };
  // The fallback transcriber's text was used; carries the primary's failure.
  struct FallbackUsed {
    std::int64_t id = 0;
    SpeechError error;
    bool operator==(const FallbackUsed&) const = default;
  };
  // A speech service reported that its model is unavailable.
  struct ServiceCoolingDown {
    std::string service;
    ServiceSlot slot = ServiceSlot::Final;
    bool operator==(const ServiceCoolingDown&) const = default;
  };

  // The history file was found damaged, moved aside and replaced by a new one; `text` says so
  // (and is the line the log gets).
  struct HistorySetAside {
    std::string moved_to;
    std::string text;
    bool operator==(const HistorySetAside&) const = default;
  };

  using Kind = std::variant<InterruptedFound, InsertedViaClipboard, Problem, CleanupFellBack, PreviewUsed,
                            FallbackUsed, ServiceCoolingDown, HistorySetAside>;
  Kind kind;

  bool operator==(const EngineNotice&) const = default;
};

struct EngineEvent {
  // The final row of the utterance has been written.
  struct Finished {
    UtteranceTimings timings;
    std::optional<std::string> text;  // the cleaned text, or the live text of a failed utterance
    std::optional<std::string> error;
    std::int64_t id = 0;
    std::optional<Outcome> outcome;
    UtteranceStage stage = UtteranceStage::Done;  // Done or Failed
    std::optional<CleanedBy> cleaned_by;
    bool operator==(const Finished&) const = default;
  };
  struct StageChanged {
    std::int64_t id = 0;
    UtterancePhase phase = UtterancePhase::Idle;
    bool operator==(const StageChanged&) const = default;
  };
  struct PartialChanged {
    std::string text;
    std::int64_t id = 0;
    bool operator==(const PartialChanged&) const = default;
  };
  using Notice = EngineNotice;

  using Kind = std::variant<Finished, StageChanged, PartialChanged, Notice>;
  Kind kind;

  bool operator==(const EngineEvent&) const = default;
};

// The engine's sending end. Copies share the channel; sending is safe from any thread.
class EngineEventSender {
 public:
  EngineEventSender() = default;
  explicit EngineEventSender(vesk::Sender<EngineEvent> sender) : sender_(std::move(sender)) {}

  // Never waits; the event is dropped when the service's end is gone.
  void send(EngineEvent event) { (void)sender_.send(std::move(event)); }
  bool is_closed() const { return sender_.is_closed(); }

 private:
  vesk::Sender<EngineEvent> sender_;
};

using EngineEventReceiver = vesk::Receiver<EngineEvent>;

std::pair<EngineEventSender, EngineEventReceiver> engine_event_channel();

}  // namespace murmel
