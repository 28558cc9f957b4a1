#pragma once
// What the engine's tasks report to the dictation service about an utterance, and the notices
// the service shows for them.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/dictation/speech_error.h"
#include "core/dictation/utterance_machine.h"
#include "core/history/history_enums.h"
#include "core/history/utterance_stage.h"

namespace murmel_app {

// Which speech service stopped answering: the accurate (final-text) one or the backup.
enum class SpeechServiceKind : std::uint8_t { Accurate, Backup };

struct EngineNotice {
  struct Unfinished {
    std::uint64_t count = 0;
    bool operator==(const Unfinished&) const = default;
  };
  struct OnClipboard {
    std::string reason;
    bool operator==(const OnClipboard&) const = default;
  };
  struct KeptInHistory {
    std::string reason;
    bool operator==(const KeptInHistory&) const = default;
  };
  struct WithoutCleanup {
    std::string reason;
    bool operator==(const WithoutCleanup&) const = default;
  };
  struct LiveTextUsed {
    std::string reason;
    bool operator==(const LiveTextUsed&) const = default;
  };
  // The fallback transcriber was used; `service_code` is the code of the service that failed.
  struct Fallback {
    std::string service_code;
    murmel::SpeechError error;
    bool operator==(const Fallback&) const = default;
  };
  struct ServiceUnavailable {
    SpeechServiceKind service = SpeechServiceKind::Accurate;
    std::string service_name;  // the refused service, for the log
    bool operator==(const ServiceUnavailable&) const = default;
  };
  // The history file was damaged and replaced by a new one; `text` says where the old one went.
  struct HistoryReplaced {
    std::string text;
    bool operator==(const HistoryReplaced&) const = default;
  };

  using Kind = std::variant<Unfinished, OnClipboard, KeptInHistory, WithoutCleanup, LiveTextUsed, Fallback,
                            ServiceUnavailable, HistoryReplaced>;
  Kind kind;

  bool operator==(const EngineNotice&) const = default;
};

// The user's notice for `notice`; nothing for Fallback, which is only logged. ServiceUnavailable's
// text is shown once per service; that choice is the caller's.
std::optional<std::string> notice_text(const EngineNotice& notice);

// How a finished utterance ended.
struct FinishedOutcome {
  murmel::UtteranceStage stage = murmel::UtteranceStage::Done;
  std::optional<murmel::Outcome> insertion;
  std::optional<std::string> inserted_text;
  std::optional<std::string> error;
  std::optional<std::uint64_t> release_to_final_ms;
  std::optional<std::uint64_t> total_ms;

  bool operator==(const FinishedOutcome&) const = default;
};

struct EngineUpdate {
  struct State {
    std::int64_t utterance = 0;
    murmel::UtterancePhase state = murmel::UtterancePhase::Idle;
    bool operator==(const State&) const = default;
  };
  struct LiveText {
    std::int64_t utterance = 0;
    std::string text;
    bool operator==(const LiveText&) const = default;
  };
  struct Finished {
    std::int64_t utterance = 0;
    FinishedOutcome outcome;
    bool operator==(const Finished&) const = default;
  };
  using Notice = EngineNotice;

  using Kind = std::variant<State, LiveText, Finished, Notice>;
  Kind kind;

  // The utterance the update belongs to; nothing for a notice.
  std::optional<std::int64_t> utterance() const;

  bool operator==(const EngineUpdate&) const = default;
};

}  // namespace murmel_app
