#pragma once
// Starting and ending a recording, and the failure cue: the operations every path of the service
// goes through, so that each ends with the microphone stopped and the overlay in a known phase.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/service/live_recording.h"
#include "app/service/service_event.h"

namespace murmel_app {

struct DictationService;

enum class DictationAction : std::uint8_t { Dictate, Translate, Ask, Command };
std::string_view to_string(DictationAction action);

// Rest of the audio to the engine, then the utterance is finished in the background.
void release_recording(DictationService& service);
// The utterance cancelled at once; with `keep_audio` its recording stays in History for a retry.
void cancel_recording(DictationService& service, bool keep_audio);
void show_failure(DictationService& service, std::string message);
// Ends a keyboard session (nothing without one); `message` reaches the notices only when a lease existed.
void end_keyboard_session(DictationService& service, std::optional<std::string> message);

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

}  // namespace murmel_app
