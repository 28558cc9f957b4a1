/*
 * Applies the service's inbox events to the dictation service. handle_command picks a handler by
 * the kind of event, and the handler changes the service record, publishes to the shared UI state,
 * or hands the event on to the recording, keyboard, account or settings code. Reports from the
 * engine go through on_engine_report, which first settles whether they concern the current
 * dictation or another one. A finished dictation is then turned into a log line and an overlay
 * result by two functions that read only their arguments. The handlers use the service record
 * without taking a lock, so events must be handled one after another.
 */
#include "app/service/dispatch.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "app/service/account_events.h"
#include "app/service/dictation_service.h"
#include "app/service/keyboard_session.h"
#include "app/service/log_names.h"
#include "app/service/permission_requests.h"
#include "app/service/recording_control.h"
#include "app/service/service_loop.h"
#include "app/service/settings_save.h"
#include "app/state/ui_changes.h"
#include "core/engine/retry.h"
#include "core/history/journal.h"
#include "framework/base/overloaded.h"

namespace murmel_app {
namespace {

using namespace std::chrono_literals;
using state::OverlayPhase;

constexpr std::string_view KEYBOARD_SESSION_STOPPED = "Keyboard session stopped. Your words are in History.";
// Upper bound for each figure in the share link: 12,000,000 words would be sent as 9999999.
constexpr std::uint64_t SHARE_FIGURE_CAP = 9'999'999;
// The permission codes a RequestPermission event carries. Any other code is remembered as asked
// and otherwise ignored.
constexpr std::uint8_t PERMISSION_MICROPHONE = 0;
constexpr std::uint8_t PERMISSION_ACCESSIBILITY = 1;
constexpr std::uint8_t PERMISSION_INPUT_MONITORING = 2;

OverlayPhase shown_phase(const DictationService& service) { return service.shared->snapshot().phase; }

// Takes either the listener's failure or one key event. Whatever is not a ShortcutError is read as
// a ShortcutEvent, and std::get would throw on a third kind.
void on_shortcut(DictationService& service, const vesk_platform::ListenerEvent& event) {
  if (const auto* failure = std::get_if<vesk_platform::ShortcutError>(&event)) {
    state::push_notice(*service.shared, fmt::format("shortcuts stopped: {}", *failure));
    // The held key's release can never come now (the display went away, say): what was heard is
    // finished and delivered, as when the microphone goes, rather than recorded on for ever.
    if (service.recording && !keyboard_lease_live(service)) {
      if (service.current_utterance) {
        service.log(fmt::format("dictation: the shortcuts stopped; utterance {} ends with the audio heard so far",
                                *service.current_utterance));
      }
      release_recording(service);
    }
    return;
  }
  // The session turns key events into commands and answers with nothing when an event calls for no
  // action.
  const auto command = service.shortcut_session.on_event(std::get<vesk_platform::ShortcutEvent>(event));
  if (!command) return;
  service.log("shortcut: " + shortcut_event_text(*command));
  std::visit(vesk::Overloaded{
                 [&](const ShortcutCommand::Start& start) { start_dictation(service, start.actions); },
                 [&](const ShortcutCommand::Stop&) { release_recording(service); },
                 [&](const ShortcutCommand::Cancel& cancel) { cancel_recording(service, cancel.keep_audio); },
             },
             command->kind);
}

// A fallback is only logged, with no notice to the user. The model check comes first, so an
// unavailable model never brings a token refresh forward.
void on_fallback(DictationService& service, const EngineNotice::Fallback& fallback) {
  // A model the account cannot use is not worth a line: the fallback is the configured path.
  if (fallback.service_code == "model_not_available") return;
  const bool authorization = fallback.error.is<murmel::SpeechError::Credentials>();
  // Rejected credentials while signed in suggest a stale token, so the refresh is made due now.
  // With a refresh already in flight the due time is left alone, so that no second one is
  // scheduled on top of it.
  if (authorization && service.signed_in && !service.refresh_in_flight) service.token_refresh_at = now(service);
  service.log(fmt::format("speech: fallback used: {}", fallback.error));
}

// Fallbacks have their own handler. The other kinds may be logged here and are shown to the user
// when notice_text has words for them.
void on_notice(DictationService& service, const EngineNotice& notice) {
  if (const auto* fallback = std::get_if<EngineNotice::Fallback>(&notice.kind)) {
    on_fallback(service, *fallback);
    return;
  }
  if (const auto* unavailable = std::get_if<EngineNotice::ServiceUnavailable>(&notice.kind)) {
    auto& notified = service.notified_services;
    // Each speech service is announced once: a second report for the same one returns here, before
    // both the log line and the notice.
    if (std::find(notified.begin(), notified.end(), unavailable->service) != notified.end()) return;
    notified.push_back(unavailable->service);
    service.log(fmt::format("speech: {} is not available; skipped for 30 minutes", unavailable->service_name));
  }
  // The log gets this text in addition to the notice below, since the code goes on instead of
  // returning.
  if (const auto* replaced = std::get_if<EngineNotice::HistoryReplaced>(&notice.kind)) service.log(replaced->text);
  if (auto text = notice_text(notice)) state::push_notice(*service.shared, std::move(*text));
}

// Closes a dictation: log line, candidate for learning, overlay with its clearing time, then
// history and account figures.
void on_finished(DictationService& service, const EngineUpdate::Finished& finished) {
  // A newer dictation is already recording and owns the overlay and target_app. The older one
  // therefore only updates the history list, with no sound, overlay change or learn candidate.
  if (service.recording) {
    refresh_history(service);
    return;
  }
  const FinishedOutcome& outcome = finished.outcome;
  std::string line = finished_log_line(outcome);
  // The mark names one utterance, so another dictation's finish leaves it in place. It is cleared
  // once used.
  if (service.cut_short_utterance && service.cut_short_utterance == finished.utterance) {
    service.cut_short_utterance.reset();
    line += "; the audio was cut short: the microphone was lost";
  }
  service.log(line);
  // overlay_result gives a meaning only to 0, an insertion the application did not confirm.
  // Without a port the value 2 therefore leads to the ordinary result.
  const std::uint8_t confirmation = service.insertion_port ? service.insertion_port->take_confirmation() : 2;
  // A candidate needs text that reached a field, its exact wording and the application it went to.
  // It replaces any earlier candidate.
  if (outcome.insertion == murmel::Outcome::Inserted && outcome.inserted_text && service.target_app) {
    service.learn_candidate = murmel::PendingLearn{*service.target_app, *outcome.inserted_text, now(service)};
  }
  OverlayResult result = overlay_result(outcome, confirmation);
  if (result.failure_sound) play_interaction_sound(service, 2);
  service.shared->publish([&](state::UiState& s) {
    // A visible result is taken as proof that the microphone works, but only while its state is
    // still Unknown, so a state already established is not overwritten. A hidden result proves
    // nothing.
    if (result.phase != OverlayPhase::Hidden && s.permissions.microphone == state::MicCheck::Unknown) {
      s.permissions.microphone = state::MicCheck::Working;
    }
    s.phase = result.phase;
    s.outcome_text = std::move(result.message);
  });
  // A hidden result has a duration of 0 ms, so its clearing is due at once.
  service.overlay_clear_at = now(service) + result.shown_for;
  refresh_history(service);
  refresh_account_info(service);
}

// With an attached host every report goes straight to the visit below. Otherwise the keyboard
// session is brought up to date first, because the ownership checks that follow depend on its
// state.
void on_engine_report(DictationService& service, EngineUpdate update) {
  const bool attached = service.host->attached();
  if (!attached) drive_keyboard_session(service);
  const bool notice = std::holds_alternative<EngineUpdate::Notice>(update.kind);
  // The report is about a dictation other than the current one, for example 5 while 7 is current,
  // or any when none is current. Notices are excluded because they belong to no utterance, which
  // is also what makes the dereference below valid.
  if (!attached && !notice && update.utterance() != service.current_utterance) {
    const std::int64_t utterance = *update.utterance();
    // The live keyboard session owns this utterance. Its intermediate reports end here, and only
    // its finish goes on to the session and the history refresh.
    if (keyboard_lease_live(service) && keyboard_records(service, utterance)) {
      const auto* finished = std::get_if<EngineUpdate::Finished>(&update.kind);
      if (!finished) return;
      finish_keyboard_utterance(service, *finished);  // taken only for a record marked stopped
    }
    refresh_history(service);
    return;
  }
  std::visit(vesk::Overloaded{
                 [&](const EngineUpdate::State& s) {
                   const bool finishing = s.state == murmel::UtterancePhase::Finalizing ||
                                          s.state == murmel::UtterancePhase::Cleaning ||
                                          s.state == murmel::UtterancePhase::Inserting;
                   // A late phase of an earlier dictation must not cover the overlay of one that
                   // is recording now.
                   if (!service.recording && finishing) state::set_overlay_finishing(*service.shared);
                 },
                 [&](EngineUpdate::LiveText& l) {
                   // The opposite case: partial text arriving after the recording ended is
                   // dropped, so it cannot replace the finishing display.
                   if (service.recording) state::set_live_text(*service.shared, std::move(l.text));
                 },
                 [&](const EngineUpdate::Finished& f) { on_finished(service, f); },
                 [&](const EngineUpdate::Notice& n) { on_notice(service, n); },
             },
             update.kind);
}

// The failure is shown according to who owns the utterance: the keyboard session, which also ends,
// then the current dictation. For any other utterance a notice is enough, and History is
// refreshed.
void on_recording_failed(DictationService& service, std::int64_t utterance, std::string message) {
  if (keyboard_records(service, utterance)) {
    end_keyboard_session(service, std::string(LOCAL_RECORDING_FAILED));
    show_failure(service, std::move(message));
    return;
  }
  if (service.current_utterance == utterance) {
    show_failure(service, std::move(message));
    return;
  }
  state::push_notice(*service.shared, std::move(message));
  refresh_history(service);
}

// Clearing active first makes may_start_here refuse new starts. The keyboard session is then
// driven before its lease is checked, and a live lease keeps the recording and microphone going.
// The acknowledgement comes last, so a waiting caller knows this work has been done.
void on_deactivate(DictationService& service, vesk::Sender<Acknowledgement> acknowledge) {
  service.active = false;
  drive_keyboard_session(service);
  if (!keyboard_lease_live(service)) {
    // With no current utterance, later reports about this dictation on an unattached host only
    // refresh History and no longer touch the overlay.
    service.current_utterance.reset();
    cancel_recording(service, true);
    service.mic_test_until.reset();
    stop_microphone(service.microphone, now(service));
    close_microphone(service.microphone);
    state::clear_microphone_test(*service.shared);
  }
  // A caller that stopped waiting is no reason to stop.
  (void)acknowledge.send(Acknowledgement{});
}

void on_share_week(DictationService& service) {
  const state::UiState shown = service.shared->snapshot();
  // A week without words has nothing to share.
  if (shown.week.week_units == 0) return;
  const std::string link = share_week_link(service.api_base_url, shown.week.week_units, shown.week.week_minutes_saved);
  auto copied = service.clipboard->copy_to_clipboard(link);
  state::push_notice(*service.shared, copied ? std::string("share link copied: it shows your word count only")
                                             : fmt::format("share link not copied: {}", copied.error()));
  // The page is opened even when copying failed. If opening fails too, the notice carries the link
  // itself, so the user can still reach it.
  auto opened = service.opener->open(link);
  if (!opened) state::push_notice(*service.shared, fmt::format("open {} to preview your card ({})", link, opened.error()));
}

void on_copy_text(DictationService& service, std::int64_t utterance) {
  auto loaded = murmel::journal_load_utterance(*service.journal, utterance);
  // A failed load and a row that no longer exists both end without a notice.
  if (!loaded || !*loaded) return;
  const murmel::UtteranceRow& row = **loaded;
  // The most finished text wins: cleaned, then transcript, then partial. Presence alone decides,
  // so a cleaned text that is set but empty still comes before the transcript. The reference stays
  // valid because loaded lives to the end of the function.
  const std::optional<std::string>& text = row.cleaned ? row.cleaned : row.transcript ? row.transcript : row.partial;
  if (!text) return;
  auto copied = service.clipboard->copy_to_clipboard(*text);
  if (!copied) state::push_notice(*service.shared, fmt::format("copy failed: {}", copied.error()));
}

void on_next_translate_target(DictationService& service) {
  const auto& targets = service.settings.translate_targets;
  // Wraps around: with three targets, index 2 goes to 0. The divisor is at least 1, so an empty
  // list gives index 0 instead of a division by zero, and the published target is then empty. An
  // index left over from a longer list is also brought back into range.
  service.translate_index = (service.translate_index + 1) % std::max<std::size_t>(targets.size(), 1);
  std::optional<std::string> target;
  if (!targets.empty()) target = targets[service.translate_index];
  service.shared->publish([&](state::UiState& s) { s.translate_target = std::move(target); });
}

// The first press asks for the permission, and later presses may open the privacy pane as well.
// For the microphone, asking means running a test.
void on_request_permission(DictationService& service, std::uint8_t permission) {
  auto& asked = service.asked_permissions;
  // Read before the code is added to the list, otherwise the first press would already count as a
  // repeat.
  const bool asked_before = std::find(asked.begin(), asked.end(), permission) != asked.end();
  if (!asked_before) asked.push_back(permission);
  if (permission == PERMISSION_ACCESSIBILITY || permission == PERMISSION_INPUT_MONITORING) {
    if (service.host->attached()) {
      if (!asked_before) {
        service.log(fmt::format("permissions: asking for {}",
                                permission == PERMISSION_ACCESSIBILITY ? "Accessibility" : "InputMonitoring"));
      }
      // A system that can grant it from here is asked at every press: a desktop switch has no
      // pane to send the user to, and asking again after the user changed something is harmless.
      if (!ask_system_for_permission(service, permission) && asked_before) open_privacy_pane(service, permission);
    }
    // Runs before the snapshot below, so that the help text is decided on the state after asking.
    check_permissions(service);
    // Still off after the user asked: the row says the one command that turns it on by hand.
    if (permission == PERMISSION_ACCESSIBILITY && service.host->attached() &&
        !service.shared->snapshot().permissions.accessibility) {
      set_permission_help(*service.shared, permission, accessibility_help());
    }
    return;
  }
  if (permission != PERMISSION_MICROPHONE) return;
  // The pane opens only from the second press on, and not once the microphone is known to work.
  if (asked_before && service.host->attached() &&
      service.shared->snapshot().permissions.microphone != state::MicCheck::Working) {
    open_privacy_pane(service, PERMISSION_MICROPHONE);
  }
  // The test needs the microphone for itself, so it waits for no one: a recording, a live keyboard
  // session or a running test means none is started.
  if (!service.recording && !keyboard_lease_live(service) && !service.mic_test_until) start_microphone_test(service);
}

// The condition for starts requested by StartDictation and StartKeyboardSession events. The
// Finishing phase counts as busy, because the recording is over but its text is still on the way.
bool may_start_here(const DictationService& service) {
  return service.active && !keyboard_lease_live(service) && !service.recording && !service.mic_test_until &&
         shown_phase(service) != OverlayPhase::Finishing;
}

}  // namespace

// Chooses the overlay's phase, text, duration and failure sound. The order matters: a missing
// insertion outcome is handled first, then a stage other than Done, and only then the outcome
// itself.
OverlayResult overlay_result(const FinishedOutcome& outcome, std::uint8_t confirmation) {
  const auto failed_or_hidden = [&] {
    if (outcome.error) return OverlayResult{OverlayPhase::Error, outcome.error, 2500ms, true};
    return OverlayResult{OverlayPhase::Hidden, std::nullopt, 0ms, false};
  };
  if (!outcome.insertion) return failed_or_hidden();
  // An outcome alone is not success. Clipboard with an unfinished stage and no error text shows
  // "failed; the audio is in History" for 2.5 seconds, with the failure sound.
  if (outcome.stage != murmel::UtteranceStage::Done) {
    return OverlayResult{OverlayPhase::Error, outcome.error.value_or("failed; the audio is in History"), 2500ms, true};
  }
  switch (*outcome.insertion) {
    case murmel::Outcome::Inserted:
      // The unconfirmed case has a sentence to read, so it stays for 900 ms instead of 550 ms.
      if (confirmation == 0) {
        return OverlayResult{OverlayPhase::Inserted, "sent; the app did not confirm it arrived (it is in History)",
                             900ms, false};
      }
      return OverlayResult{OverlayPhase::Inserted, std::nullopt, 550ms, false};
    case murmel::Outcome::Clipboard:
      return OverlayResult{OverlayPhase::Kept, "on the clipboard: press Ctrl+V to paste", 2500ms, false};
    case murmel::Outcome::HistoryOnly:
      return OverlayResult{OverlayPhase::Kept, "kept in History", 2500ms, false};
    // Nothing to insert: with an error it is shown as a failure, without one the overlay simply
    // hides.
    case murmel::Outcome::Empty:
      return failed_or_hidden();
  }
  // Reached only if the value matches none of the cases above.
  return failed_or_hidden();
}

std::string finished_log_line(const FinishedOutcome& outcome) {
  // The leading space belongs to the error part, so a line without an error has no double gap.
  const std::string error = outcome.error ? " error: " + *outcome.error : std::string();
  return fmt::format("dictation: finished {} {}{} (release to final {} ms, total {} ms)", log_name(outcome.stage),
                     optional_text(outcome.insertion), error, optional_text(outcome.release_to_final_ms),
                     optional_text(outcome.total_ms));
}

// Appends to the base without adjusting it, so the base must not end in a slash; open_service
// strips those. For 1200 words and 15 minutes the ending is /share/week?w=1200&m=15.
std::string share_week_link(std::string_view api_base, std::uint64_t words, std::uint64_t minutes) {
  return fmt::format("{}/share/week?w={}&m={}", api_base, std::min(words, SHARE_FIGURE_CAP),
                     std::min(minutes, SHARE_FIGURE_CAP));
}

// The visitor takes references into the event, so payloads can be moved out. Account events are
// passed on whole, and their handlers must not use the visited reference after that move.
void handle_command(DictationService& service, ServiceEvent event) {
  using E = ServiceEvent;
  std::visit(
      vesk::Overloaded{
          [&](E::StartKeyboardSession&) {
            // A keyboard session exists only for an unattached host with a keyboard client, and it
            // must pass the same check as an ordinary start.
            if (service.host->attached() || !service.keyboard || !may_start_here(service)) return;
            start_keyboard_session(service);
          },
          [&](E::StopKeyboardSession&) { end_keyboard_session(service, std::string(KEYBOARD_SESSION_STOPPED)); },
          [&](E::Activate&) { service.active = true; },
          [&](E::StartDictation&) {
            if (may_start_here(service)) start_dictation(service, {DictationAction::Dictate});
          },
          [&](E::StopDictation&) {
            // While the keyboard lease is live the recording belongs to that session, so this stop
            // is ignored; StopKeyboardSession is what ends it. Cancelling below follows the same
            // rule.
            if (!keyboard_lease_live(service)) release_recording(service);
          },
          [&](E::CancelDictation&) {
            if (!keyboard_lease_live(service)) cancel_recording(service, true);
          },
          [&](E::Deactivate& d) { on_deactivate(service, std::move(d.acknowledge)); },
          [&](E::Shortcut& s) { on_shortcut(service, s.event); },
          [&](E::ShortcutsRegistered& r) {
            // The chords stay with the session, which matches key events against them, while the
            // status lines and keys go to the windows.
            service.shortcut_session.shortcuts = std::move(r.chords);
            service.shared->publish([&](state::UiState& s) {
              s.shortcut_problems = std::move(r.status_lines);
              s.registered_shortcut_keys = std::move(r.registered_keys);
            });
          },
          [&](E::EngineReport& r) { on_engine_report(service, std::move(r.update)); },
          [&](E::DictationFailed& f) { show_failure(service, std::move(f.message)); },
          [&](E::RecordingFailed& f) { on_recording_failed(service, f.utterance, std::move(f.message)); },
          [&](E::SaveSettings& s) { save_settings(service, std::move(s.settings)); },
          [&](E::StartSignIn&) { handle_account_event(service, std::move(event)); },
          [&](E::PasswordSignIn&) { handle_account_event(service, std::move(event)); },
          [&](E::ReopenSignInPage&) { handle_account_event(service, std::move(event)); },
          [&](E::CancelSignIn&) { handle_account_event(service, std::move(event)); },
          [&](E::SignOut&) { handle_account_event(service, std::move(event)); },
          [&](E::ConfirmAccountDeletion&) { handle_account_event(service, std::move(event)); },
          [&](E::DismissAccountDeletion&) { handle_account_event(service, std::move(event)); },
          [&](E::DeleteAccount&) { handle_account_event(service, std::move(event)); },
          [&](E::AccountReport&) { handle_account_event(service, std::move(event)); },
          [&](E::ShareWeek&) { on_share_week(service); },
          [&](E::SearchHistory& s) {
            // Must be published before the refresh, because refresh_history reads the query back
            // from the shared state.
            service.shared->publish([&](state::UiState& ui) { ui.history_query = std::move(s.query); });
            refresh_history(service);
          },
          [&](E::CopyText& c) { on_copy_text(service, c.utterance); },
          [&](E::Retry& r) {
            // There is no engine while the service waits for sign-in, so the retry is refused
            // instead of being started on a null pointer.
            if (!service.engine) {
              refuse_without_engine(service);
              return;
            }
            spawn_reporting(service, murmel::spawn_retry_utterance(service.engine, r.utterance));
          },
          [&](E::NextTranslateTarget&) { on_next_translate_target(service); },
          [&](E::RequestPermission& p) { on_request_permission(service, p.permission); },
          [&](E::RefreshMicrophones&) { refresh_microphone_list(service); },
          [&](E::FinishWelcome&) { service.shared->publish([](state::UiState& s) { s.welcome = false; }); },
          // The loop ends on quit before the dispatcher sees it.
          [&](E::Quit&) {},
      },
      event.kind);
}

}  // namespace murmel_app
