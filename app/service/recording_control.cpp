/*
 * Drives a dictation from the key press to the engine. Starting opens the microphone, picks a
 * mode, reads the focused field and begins an utterance, then stores a live recording that the
 * service loop pumps. Releasing and cancelling both go through one step that empties that slot,
 * stops and drains the microphone and restores other audio; they differ in whether the utterance
 * is finished or cancelled. Failures share one cue, whose deadlines the service loop acts on, and
 * errors from background finishing come back through the inbox.
 */
#include "app/service/recording_control.h"

#include <algorithm>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "app/i18n/interface_language.h"
#include "app/service/dictation_service.h"
#include "app/service/log_names.h"
#include "app/service/settings_save.h"
#include "app/state/ui_changes.h"
#include "core/engine/begin.h"
#include "core/engine/finish.h"
#include "framework/base/white_space.h"

namespace murmel_app {
namespace {

using namespace std::chrono_literals;

constexpr auto DUCK_DELAY = 120ms;
constexpr auto FAILURE_SHOWN_FOR = 2500ms;
constexpr auto REFUSAL_REFRESHED_FOR = 1500ms;
constexpr auto SOUND_PLAYS_FOR = 4s;
constexpr std::size_t CONTEXT_CHARS_BEFORE = 600;
constexpr std::size_t PENDING_ROOM = 2560;  // 160 ms at 16 kHz

constexpr std::string_view ALLOW_MICROPHONE = "Allow Microphone for Murmel, then tap Start dictation again.";
constexpr std::string_view MICROPHONE_STOPPED = "The microphone stopped. Open Murmel to start again.";

std::string words_may_not_be_saved(const auto& error) { return fmt::format("words may not be saved: {}", error); }

// Cancels keeping `samples` in the local recording; a failure reaches the notices.
void cancel_keeping(DictationService& service, murmel::ActiveUtterance utterance, bool keep,
                    std::span<const float> samples) {
  // The utterance is consumed here, so callers must read its id and make their last use of it
  // before this call.
  auto cancelled = murmel::cancel_utterance(*service.engine, std::move(utterance), keep, samples);
  if (!cancelled) state::push_notice(*service.shared, words_may_not_be_saved(cancelled.error()));
}

// Selected text of the focused field, or none when it cannot be read or holds only white space.
std::optional<std::string> read_selection(DictationService& service) {
  if (!service.inserter) return std::nullopt;
  // Held for the whole call into the inserter and released on return, before read_focus takes the
  // same lock later in the start.
  std::lock_guard lock(*service.inserter_lock);
  auto selection = service.inserter->capture_selection();
  if (!selection || vesk::trim_white_space(selection->text).empty()) return std::nullopt;
  return std::move(selection->text);
}

struct FocusContext {
  murmel::FocusTexts texts;
  std::optional<std::string> app_id;
};

// Gives as much as could be read: nothing without an inserter or a focus target, and still the
// app's id and name when the field itself cannot be read.
FocusContext read_focus(DictationService& service) {
  FocusContext context;
  if (!service.inserter) return context;
  std::lock_guard lock(*service.inserter_lock);
  auto target = service.inserter->focus_target();
  if (!target) return context;
  context.app_id = target->app_id;
  context.texts.app_name = target->app_name;
  auto field = service.inserter->read_field_context(vesk_platform::ContextRequest{std::nullopt, CONTEXT_CHARS_BEFORE, 0});
  if (field) {
    context.texts.window_title = std::move(field->window_title);
    context.texts.text_so_far = std::move(field->text_before);
  }
  return context;
}

// Translate wins over Command, Command over Ask, and no match means Dictate. Command needs a
// selection: with Command held and nothing selected the result is Ask without a selection, while
// Ask alone takes a selection along when there is one.
murmel::UtteranceMode choose_mode(DictationService& service, const std::vector<DictationAction>& actions) {
  const auto has = [&](DictationAction a) { return std::find(actions.begin(), actions.end(), a) != actions.end(); };
  using M = murmel::UtteranceMode;
  if (has(DictationAction::Translate)) {
    const auto& targets = service.settings.translate_targets;
    if (targets.empty()) return M{M::Translate{"en"}};
    // The index can outlive a change of the target list: index 2 with two targets left falls back
    // to the first.
    const std::size_t at = service.translate_index < targets.size() ? service.translate_index : 0;
    return M{M::Translate{targets[at]}};
  }
  if (has(DictationAction::Ask) || has(DictationAction::Command)) {
    std::optional<std::string> selection = read_selection(service);
    if (has(DictationAction::Command) && selection) return M{M::Command{std::move(*selection)}};
    return M{M::Ask{std::move(selection)}};
  }
  return M{M::Dictate{}};
}

// Both parameters are taken by value so that the coroutine owns them after the function that
// spawned it has returned.
boost::asio::awaitable<void> report_engine_failure(vesk_runtime::JoinHandle<std::expected<void, murmel::EngineError>> task,
                                                   ServiceSender inbox) {
  auto outcome = co_await task.join();
  // A task shut down with the runtime has nobody left to tell.
  if (!outcome || *outcome) co_return;
  send_service_event(inbox, ServiceEvent{ServiceEvent::DictationFailed{words_may_not_be_saved(outcome->error())}});
}

}  // namespace

// The task gets its own copy of the inbox sender and never touches the service, so a failure is
// handled on the service thread like any other event.
void spawn_reporting(DictationService& service, vesk_runtime::JoinHandle<std::expected<void, murmel::EngineError>> task) {
  service.runtime->spawn(report_engine_failure(std::move(task), service.inbox));
}

std::optional<FeedFailure> feed_blocks(
    std::span<const float> samples,
    const std::function<std::expected<void, murmel::JournalError>(std::span<const float>)>& push) {
  // With blocks of 320, 700 samples go out as 320, 320 and 60; if the second is refused the result
  // says 320. Empty input calls push not once and counts as success.
  for (std::size_t at = 0; at < samples.size(); at += MICROPHONE_BLOCK_FRAMES) {
    const std::size_t length = std::min<std::size_t>(MICROPHONE_BLOCK_FRAMES, samples.size() - at);
    auto pushed = push(samples.subspan(at, length));
    if (!pushed) return FeedFailure{at, std::move(pushed.error())};
  }
  return std::nullopt;
}

std::string shortcut_event_text(const ShortcutCommand& command) { return to_string(command); }

bool keyboard_records(const DictationService& service, std::int64_t utterance) {
  return service.keyboard && service.keyboard->state == KeyboardState::Recording &&
         service.keyboard->utterance == utterance;
}

void play_interaction_sound(DictationService& service, std::uint8_t sound) {
  if (!service.settings.interaction_sounds && sound != 2) return;
  service.sounds->play_sound(sound);
  // Each new sound moves the deadline, so the loop releases the sounds four seconds after the
  // latest one.
  service.sound_stop_at = now(service) + SOUND_PLAYS_FOR;
}

void show_failure(DictationService& service, std::string message) {
  play_interaction_sound(service, 2);
  service.shared->log_notice(message);
  service.shared->publish([&](state::UiState& s) {
    s.phase = state::OverlayPhase::Error;
    s.outcome_text = message;
    state::add_notice(s, message);
  });
  // A hide still pending from an earlier cue would otherwise take this one down early. The loop
  // clears the phase when the new deadline passes and schedules a fresh hide itself.
  service.overlay_hide_at.reset();
  service.host->show_overlay();
  service.overlay_clear_at = now(service) + FAILURE_SHOWN_FOR;
}

void refuse_without_engine(DictationService& service) {
  const std::string text = i18n::localize_ui_text(service.settings.interface_language, SIGN_IN_TO_DICTATE);
  service.log("dictation: not started: speech service not set up");
  if (service.engine_state == 0) service.host->open_main_window();
  // The comparison uses the localized text, the same string show_failure stores, so a repeated
  // press is recognized in any interface language. A press 2 s into the cue moves its end from 2.5
  // s to 3.5 s.
  const state::UiState shown = service.shared->snapshot();
  // Pressing again while the cue is still up only keeps it up: no second sound or notice.
  if (shown.phase != state::OverlayPhase::Error || shown.outcome_text != text) {
    show_failure(service, text);
    return;
  }
  state::set_overlay_result(*service.shared, state::OverlayPhase::Error, text);
  service.overlay_hide_at.reset();
  service.host->show_overlay();
  service.overlay_clear_at = now(service) + REFUSAL_REFRESHED_FOR;
}

TakenRecording take_recording(DictationService& service) {
  TakenRecording taken;
  if (!service.recording) return taken;
  // The slot is emptied first, so whatever runs during the ending sees no live recording, and a
  // second call returns an empty result.
  taken.recording = std::exchange(service.recording, std::nullopt);
  stop_microphone(service.microphone, now(service));
  const std::vector<PumpStatus> codes =
      drain_microphone(service.microphone, taken.recording->pending, *service.clock, service.sleep, true);
  taken.microphone_lost = std::find(codes.begin(), codes.end(), PumpStatus::Lost) != codes.end();
  // Restores only what is currently held down. A failure becomes a notice and does not stop the
  // recording from ending.
  if (service.ducker && service.ducker->is_attenuating()) {
    auto restored = service.ducker->restore();
    if (!restored) {
      state::push_notice(*service.shared, fmt::format("other audio could not be restored: {}", restored.error()));
    }
  }
  return taken;
}

// By the time the early returns are reached the microphone is already stopped, so even a recording
// without an utterance or an engine ends cleanly on the device side.
void release_recording(DictationService& service) {
  TakenRecording taken = take_recording(service);
  if (!taken.recording || !taken.recording->utterance) return;
  if (!service.engine) return;
  murmel::ActiveUtterance utterance = std::move(*taken.recording->utterance);
  const std::vector<float>& pending = taken.recording->pending;

  // Checked while the utterance still has its id, before it is moved. The recording is already out
  // of the service, so ending the session would find none to cancel; its audio has to be kept here
  // first.
  if (taken.microphone_lost && keyboard_records(service, utterance.id)) {
    cancel_keeping(service, std::move(utterance), true, pending);
    end_keyboard_session(service, std::string(MICROPHONE_STOPPED));
    return;
  }

  auto failed = feed_blocks(pending, [&](std::span<const float> block) {
    return murmel::push_audio(*service.engine, utterance, block);
  });
  if (failed) {
    // Blocks before the failure are already with the engine, so just the rest is handed over: with
    // 700 samples and the second block refused, the 380 from index 320 on.
    cancel_keeping(service, std::move(utterance), true, std::span(pending).subspan(failed->at));
    end_keyboard_session(service, std::string(LOCAL_RECORDING_FAILED));
    show_failure(service, words_may_not_be_saved(failed->error));
    return;
  }

  play_interaction_sound(service, 1);
  service.shared->publish([](state::UiState& s) {
    s.phase = state::OverlayPhase::Finishing;
    s.level = 0.0f;
  });
  // Finishing takes over the utterance and runs in the background; the overlay stays in the
  // Finishing phase meanwhile.
  spawn_reporting(service, murmel::spawn_finish_utterance(service.engine, std::move(utterance)));
}

void cancel_recording(DictationService& service, bool keep_audio) {
  // Reset before the check for a recording, so it is cleared even when none is live.
  service.current_utterance.reset();
  TakenRecording taken = take_recording(service);
  if (!taken.recording) return;
  if (service.engine && taken.recording->utterance) {
    // Stays empty unless the audio is kept. It views the pending samples inside the taken
    // recording, which lives until the function returns.
    std::span<const float> kept;
    if (keep_audio) kept = taken.recording->pending;
    cancel_keeping(service, std::move(*taken.recording->utterance), keep_audio, kept);
  }
  state::hide_overlay_phase(*service.shared);
  service.host->hide_overlay();
}

void start_dictation(DictationService& service, const std::vector<DictationAction>& actions) {
  // A running microphone test uses the same device, so it blocks a start just as a live recording
  // does.
  if (service.recording || service.mic_test_until) return;
  if (!service.engine) {
    refuse_without_engine(service);
    return;
  }
  if (!service.host->attached()) {
    const auto access = service.permissions->media_authorization(vesk_platform::Permission::Microphone);
    if (access == vesk_platform::PermissionState::Denied) {
      show_failure(service, std::string(ALLOW_MICROPHONE));
      return;
    }
  }
  service.microphone.device = service.settings.microphone;
  auto started = start_microphone(service.microphone, now(service));
  if (!started) {
    if (started.error().is<vesk_audio::CaptureError::AccessDenied>()) state::mark_microphone_denied(*service.shared);
    show_failure(service, fmt::format("microphone: {}", started.error()));
    return;
  }
  play_interaction_sound(service, 0);
  // Left in place, the deadline of an earlier failure would fall due as soon as this recording
  // ends and clear its Finishing phase.
  service.overlay_clear_at.reset();

  murmel::UtteranceMode mode = choose_mode(service, actions);
  // Name and target language are copied out now because the mode is moved into begin_utterance
  // below.
  const std::string name(mode_name(mode));
  std::optional<std::string> language;
  if (const auto* translate = std::get_if<murmel::UtteranceMode::Translate>(&mode.kind)) language = translate->target;
  service.shared->publish([&](state::UiState& s) {
    s.phase = state::OverlayPhase::Listening;
    s.mode = name;
    s.translate_target = language;
    s.outcome_text.reset();
    s.live_text.clear();
    s.level = 0.0f;
    s.live_dictation_field = 0;
  });
  service.overlay_hide_at.reset();
  service.host->show_overlay();

  FocusContext context;
  if (service.host->attached()) context = read_focus(service);
  learn_from_edits(service);
  service.target_app = context.app_id;

  auto begun = murmel::begin_utterance(*service.engine, std::move(mode), std::move(context.texts), context.app_id);
  if (!begun) {
    service.log(fmt::format("dictation: failed to start: {}", begun.error()));
    // The recording is not stored yet, so take_recording could not stop the microphone; it has to
    // be done by hand.
    stop_microphone(service.microphone, now(service));
    show_failure(service, words_may_not_be_saved(begun.error()));
    return;
  }
  service.log(fmt::format("dictation: started {} (utterance {})", name, begun->id));
  service.current_utterance = begun->id;
  LiveRecording recording;
  recording.utterance = std::move(*begun);
  recording.pending.reserve(PENDING_ROOM);
  recording.level_at = now(service);
  // The loop mutes other audio once this time has passed; a recording that ends sooner never mutes
  // it.
  if (service.settings.mute_other_audio) recording.duck_at = now(service) + DUCK_DELAY;
  // Stored last, once everything has succeeded: from here the loop pumps and feeds the audio, and
  // another start is turned away.
  service.recording = std::move(recording);
}

}  // namespace murmel_app
