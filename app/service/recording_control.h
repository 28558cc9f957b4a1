#pragma once
// Starting and ending a recording, and the failure cue: the operations every path of the service
// goes through, so that each ends with the microphone stopped and the overlay in a known phase.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/service/keyboard/shortcut_session.h"
#include "app/service/live_recording.h"
#include "app/service/service_event.h"
#include "core/dictation/engine_error.h"
#include "core/history/journal_error.h"
#include "framework/runtime/task.h"

namespace murmel_app {

struct DictationService;

inline constexpr std::string_view LOCAL_RECORDING_FAILED =
    "Local recording could not be saved. Earlier History has been kept.";

// Rest of the audio to the engine, then the utterance is finished in the background.
void release_recording(DictationService& service);
// The utterance cancelled at once; with `keep_audio` its recording stays in History for a retry.
void cancel_recording(DictationService& service, bool keep_audio);
void show_failure(DictationService& service, std::string message);
// Whether the keyboard session is recording `utterance`.
bool keyboard_records(const DictationService& service, std::int64_t utterance);
// Ends a keyboard session, in order: nothing without a session or for an idle one without a lease;
// otherwise the lease dropped, the store told (an unfinished record ended, then the empty record),
// the recording cancelled keeping its audio, the microphone stopped and closed, the keyboard part
// of the shared state cleared, and `message` pushed when a lease existed. Lives with the session.
void end_keyboard_session(DictationService& service, std::optional<std::string> message);

// Where feeding stopped: the first sample of the block the engine refused, and why.
struct FeedFailure {
  std::size_t at = 0;
  murmel::JournalError error;
};
// Hands `samples` to `push` in blocks of 320, the last one possibly shorter; stops at the first
// block `push` refuses.
std::optional<FeedFailure> feed_blocks(
    std::span<const float> samples,
    const std::function<std::expected<void, murmel::JournalError>(std::span<const float>)>& push);

struct TakenRecording {
  std::optional<LiveRecording> recording;
  bool microphone_lost = false;
};
// Stops capture, drains the last audio (at most 300 ms) and restores ducked audio.
TakenRecording take_recording(DictationService& service);

void start_dictation(DictationService& service, const std::vector<DictationAction>& actions);
void refuse_without_engine(DictationService& service);
// 0 start, 1 stop, 2 failure; only the failure sound plays with sounds off.
void play_interaction_sound(DictationService& service, std::uint8_t sound);

// Runs on the engine runtime until the finishing or retry `task` ends; an engine error reaches the
// inbox as DictationFailed ("words may not be saved: {error}").
void spawn_reporting(DictationService& service, vesk_runtime::JoinHandle<std::expected<void, murmel::EngineError>> task);

// What the dispatcher logs after "shortcut: ".
std::string shortcut_event_text(const ShortcutCommand& command);

}  // namespace murmel_app
