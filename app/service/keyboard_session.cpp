/*
 * Serves dictation requests that a keyboard client leaves in a shared store. Starting a session
 * prepares the microphone, grants a lease and writes an open record; each drive call then takes
 * the queued requests, checks that the session can go on and starts, stops or cancels a recording.
 * The answer comes back through finish_keyboard_utterance, which needs both the Recording state
 * and a Transcribing record. A refused write, a lost microphone or an expired lease leads to
 * end_keyboard_session, which drops the lease first and closes the device last.
 */
#include "app/service/keyboard_session.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "app/service/dictation_service.h"
#include "app/service/recording_control.h"
#include "app/state/ui_changes.h"
#include "core/engine/begin.h"

namespace murmel_app {
namespace {

using vesk_platform::Permission;
using vesk_platform::PermissionState;

constexpr std::string_view DICTATION_FAILED = "Dictation failed. Your recording is saved in Murmel History.";

std::uint64_t wall_ms(const DictationService& service) {
  const auto since_epoch = std::chrono::duration_cast<std::chrono::milliseconds>(
      service.clock->wall_now().time_since_epoch());
  // A clock set before the epoch gives a negative count, which would become a huge number when
  // cast to unsigned, so it reads as 0.
  return since_epoch.count() < 0 ? 0 : static_cast<std::uint64_t>(since_epoch.count());
}

std::string current_session_id(const KeyboardSession& session) {
  // The counter goes up with each grant: base "abc" gives "abc-1", then "abc-2", so a request
  // addressed to an earlier lease no longer matches.
  return fmt::format("{}-{}", session.base_id, session.counter);
}

bool in_progress(KeyboardRecordKind kind) {
  return kind == KeyboardRecordKind::Listening || kind == KeyboardRecordKind::Transcribing;
}

bool is_final(KeyboardRecordKind kind) {
  return kind == KeyboardRecordKind::Answered || kind == KeyboardRecordKind::Cancelled ||
         kind == KeyboardRecordKind::Ended;
}

// Linux has no microphone permission to ask for: the probe answers NotDetermined there, so only
// an explicit refusal counts.
bool microphone_denied(DictationService& service) {
  if (!service.permissions) return false;
  return service.permissions->media_authorization(Permission::Microphone) == PermissionState::Denied;
}

// Opened and not streaming: a start can begin at once.
bool microphone_prepared(const MicrophoneOwner& microphone) {
  if (!microphone.backend) return false;
  const std::uint8_t status = microphone.backend->capture_status();
  return status == vesk_audio::kStatusReady || status == vesk_audio::kStatusDraining;
}

// Weaker than microphone_prepared: a streaming device passes too, because this check also runs
// while a recording is under way.
bool microphone_usable(const MicrophoneOwner& microphone) {
  return microphone.backend && microphone.backend->capture_status() != vesk_audio::kStatusClosed;
}

bool saw_lost(const std::vector<PumpStatus>& codes) {
  return std::find(codes.begin(), codes.end(), PumpStatus::Lost) != codes.end();
}

void end_session(DictationService& service, std::string_view message) {
  end_keyboard_session(service, std::string(message));
}

// Writes the session's record; a store that refuses it ends the session.
bool write_record(DictationService& service) {
  KeyboardSession& session = *service.keyboard;
  if (session.store->write_record(session.record)) return true;
  end_session(service, KEYBOARD_STORAGE_UNAVAILABLE);
  return false;
}

// The limit counts bytes, not characters: 128 two-byte UTF-8 characters fit, 129 do not.
bool text_fits(const std::string& text) { return !text.empty() && text.size() <= KEYBOARD_MAX_TEXT_BYTES; }

bool acceptable(const DictationService& service, const KeyboardRequest::Ask& ask) {
  const KeyboardSession& session = *service.keyboard;
  // Must come first: a live lease guarantees that the optional dereferenced below holds a value.
  if (!keyboard_lease_live(service)) return false;
  const KeyboardLease& lease = *session.lease;
  if (ask.session_id != lease.session_id || ask.client_id != lease.client_id) return false;
  if (ask.sequence == 0) return false;
  const auto& texts = ask.texts.texts;
  if (!std::all_of(texts.begin(), texts.end(), text_fits) || !text_fits(ask.texts.main_text)) return false;
  // A stop or cancel therefore needs a request id of its own; repeating the id of the start it
  // refers to gets it dropped here.
  return std::find(session.seen_requests.begin(), session.seen_requests.end(), ask.request_id) ==
         session.seen_requests.end();
}

// The request id is left out because a stop carries a different one than its start. The client
// names the start by repeating its texts and sequence number.
bool refers_to_record(const KeyboardRecord& record, const KeyboardRequest::Ask& ask) {
  return record.session_id == ask.session_id && record.client_id == ask.client_id && record.texts == ask.texts &&
         record.sequence == ask.sequence;
}

// Next also covers a request that was refused or ignored. SessionEnded tells the polling loop to
// drop the rest of the batch, since the lease those requests were made under is gone.
enum class Handled : std::uint8_t { Next, SessionEnded };

Handled stop_or_cancel(DictationService& service, const KeyboardRequest::Ask& ask) {
  KeyboardSession& session = *service.keyboard;
  // A finished answer is not taken back: only a request still under way is stopped or cancelled.
  if (!refers_to_record(session.record, ask) || !in_progress(session.record.kind)) return Handled::Next;
  if (ask.kind == static_cast<std::uint8_t>(KeyboardRequestKind::Stop)) {
    if (session.record.kind != KeyboardRecordKind::Listening) return Handled::Next;
    // Set before the release, because finish_keyboard_utterance ignores a result unless the record
    // says Transcribing. The session state stays Recording until that result arrives.
    session.record.kind = KeyboardRecordKind::Transcribing;
    if (!write_record(service)) return Handled::SessionEnded;
    release_recording(service);
    return Handled::Next;
  }
  // A cancel is taken while listening and while transcribing. With the state Idle, a late result
  // for this utterance is ignored, and if the write below fails, ending the session adds no Ended
  // record.
  session.state = KeyboardState::Idle;
  session.record.kind = KeyboardRecordKind::Cancelled;
  if (!write_record(service)) return Handled::SessionEnded;
  cancel_recording(service, true);
  state::hide_overlay_phase(*service.shared);
  return Handled::Next;
}

// Whether `ask` may start: a new key begins at sequence 1 (and not as a continuation), a known one
// only goes forward and keeps its texts.
bool sequence_accepted(const KeyboardSession& session, const KeyboardRequest::Ask& ask,
                       const std::array<std::string, 2>& details) {
  auto known = session.sequences.find(ask.texts.key());
  if (known == session.sequences.end()) return ask.sequence == 1 && ask.kind != KEYBOARD_CONTINUE_KIND;
  // With 4 as the last accepted number, 5 and 9 pass while 4 and 3 are refused; gaps are allowed.
  // The main text is not part of the details, so it may change between starts of one key.
  return ask.sequence > known->second.sequence && known->second.details == details;
}

Handled start_request(DictationService& service, const KeyboardRequest::Ask& ask) {
  KeyboardSession& session = *service.keyboard;
  // A recording already held by the service blocks the start, whatever began it. The refusal
  // writes no record, and the request id already counts as seen, so a retry needs a new id.
  if (service.recording) return Handled::Next;
  // The state alone does not decide: after an answer it stays Working, but the record is Answered,
  // so the next start is let through.
  if (session.state != KeyboardState::Idle && in_progress(session.record.kind)) return Handled::Next;
  const std::array<std::string, 2> details{ask.texts.texts[1], ask.texts.texts[2]};
  if (!sequence_accepted(session, ask, details)) return Handled::Next;
  // A known key still passes when the map is full; the 256th different key ends the session.
  if (!session.sequences.contains(ask.texts.key()) && session.sequences.size() >= KEYBOARD_MAX_KEYS) {
    end_session(service, "Start a new keyboard session in Murmel.");
    return Handled::SessionEnded;
  }
  session.sequences[ask.texts.key()] = {ask.sequence, details};

  // From here on the microphone is streaming, so each failure below has to go through end_session,
  // which stops and closes it.
  if (auto resumed = resume_microphone(service); !resumed) {
    end_session(service, "The microphone stopped. Start a new session in Murmel.");
    show_failure(service, fmt::format("microphone: {}", vesk_audio::to_string(resumed.error())));
    return Handled::SessionEnded;
  }
  if (!service.engine) {
    end_session(service, "Sign in to start a new keyboard session.");
    return Handled::SessionEnded;
  }
  auto begun = murmel::begin_utterance(*service.engine, murmel::UtteranceMode{murmel::UtteranceMode::Dictate{}}, {},
                                       std::nullopt);
  if (!begun) {
    end_session(service, "Local recording could not be saved. History has been kept.");
    show_failure(service, fmt::format("words may not be saved: {}", murmel::to_string(begun.error())));
    return Handled::SessionEnded;
  }
  session.state = KeyboardState::Recording;
  // The id is read before the utterance is moved into the recording below;
  // finish_keyboard_utterance compares it with the finished one.
  session.utterance = begun->id;
  LiveRecording recording;
  recording.utterance = std::move(*begun);
  recording.level_at = service.clock->now();
  service.recording = std::move(recording);
  state::begin_listening(*service.shared);

  const KeyboardLease& lease = *session.lease;
  // Replacing the whole record also clears the result of the previous answer.
  session.record = KeyboardRecord{KeyboardRecordKind::Listening, lease.session_id, lease.client_id,
                                  lease.expires_at_ms,          ask.request_id,   ask.texts,
                                  ask.sequence,                 std::nullopt};
  // The recording is already in the service at this point, so when the store refuses the record,
  // ending the session finds it there to cancel.
  return write_record(service) ? Handled::Next : Handled::SessionEnded;
}

Handled handle_request(DictationService& service, const KeyboardRequest::Ask& ask) {
  if (!acceptable(service, ask)) return Handled::Next;
  KeyboardSession& session = *service.keyboard;
  // Noted before the request is carried out, so an accepted id counts even if the start is then
  // refused. Past 64 ids the oldest is forgotten; a start that was already carried out is then
  // still turned back by its sequence number.
  session.seen_requests.push_back(ask.request_id);
  while (session.seen_requests.size() > KEYBOARD_SEEN_REQUESTS) session.seen_requests.pop_front();
  if (ask.kind == static_cast<std::uint8_t>(KeyboardRequestKind::Stop) ||
      ask.kind == static_cast<std::uint8_t>(KeyboardRequestKind::Cancel)) {
    return stop_or_cancel(service, ask);
  }
  return start_request(service, ask);
}

}  // namespace

// The lease runs on two clocks, and whichever runs out first ends it. The steady deadline keeps a
// wall clock set back from extending the lease; the wall time is the expiry the client is given.
// Both ends are exclusive: granted at steady second 1000, the lease is dead at exactly 1300.
bool keyboard_lease_live(const DictationService& service) {
  if (!service.keyboard) return false;
  const KeyboardSession& session = *service.keyboard;
  if (!session.lease || !session.valid_until) return false;
  if (service.clock->now() >= *session.valid_until) return false;
  const KeyboardLease& lease = *session.lease;
  if (lease.session_id.empty() || lease.client_id.empty()) return false;
  if (lease.session_id != current_session_id(session) || lease.client_id != session.client_id) return false;
  return wall_ms(service) < lease.expires_at_ms;
}

void start_keyboard_session(DictationService& service) {
  if (!service.keyboard) return;
  if (!service.engine) {
    refuse_without_engine(service);
    return;
  }
  KeyboardSession& session = *service.keyboard;
  (void)session.store->take_requests();  // nothing asked before the session counts

  if (microphone_denied(service)) {
    state::mark_microphone_denied(*service.shared);
    show_failure(service, "Allow Microphone for Murmel, then start a keyboard session again.");
    return;
  }
  // Copied before preparing, because microphone_config reads the device from the owner.
  service.microphone.device = service.settings.microphone;
  if (auto prepared = prepare_microphone(service.microphone, service.clock->now()); !prepared) {
    end_session(service, "The microphone could not start. Your History is safe.");
    show_failure(service, fmt::format("microphone: {}", vesk_audio::to_string(prepared.error())));
    return;
  }
  std::vector<float> scratch;
  // A successful prepare is not enough: the queue may already hold a failure event, so it is
  // emptied and the status asked again before a lease is granted. Samples read here are dropped.
  if (saw_lost(pump_microphone(service.microphone, scratch)) || !microphone_prepared(service.microphone)) {
    end_session(service, "The microphone is unavailable. Start a new session in Murmel.");
    return;
  }

  service.current_utterance.reset();
  // Raised before the lease is built, since the session id contains it.
  ++session.counter;
  // At wall time 1,000,000 ms the lease expires at 1,300,000 ms.
  const std::uint64_t expires_at_ms =
      wall_ms(service) + static_cast<std::uint64_t>(std::chrono::milliseconds(KEYBOARD_LEASE_LENGTH).count());
  session.lease = KeyboardLease{current_session_id(session), session.client_id, expires_at_ms};
  session.valid_until = service.clock->now() + KEYBOARD_LEASE_LENGTH;
  session.seen_requests.clear();
  // Sequence numbers belong to one lease, so after a new grant each key starts at 1 again.
  session.sequences.clear();
  session.state = KeyboardState::Idle;
  session.record = KeyboardRecord{};
  session.record.session_id = session.lease->session_id;
  session.record.client_id = session.lease->client_id;
  session.record.expires_at_ms = expires_at_ms;
  // The lease is set by now, so a refused write makes end_keyboard_session do its full work and
  // close the microphone.
  if (!write_record(service)) return;
  state::show_keyboard_session(*service.shared, expires_at_ms);
}

void drive_keyboard_session(DictationService& service) {
  if (!service.keyboard) return;
  KeyboardSession& session = *service.keyboard;
  // Requests are taken even without a lease; handle_request then drops them, so they do not wait
  // for a later session.
  const std::vector<KeyboardRequest> requests = session.store->take_requests();
  // One withdrawal anywhere in the batch overrides the requests around it. Returning here is also
  // what lets the loop below read each entry as an Ask.
  const bool withdrawn = std::any_of(requests.begin(), requests.end(), [](const KeyboardRequest& request) {
    return std::holds_alternative<KeyboardRequest::Withdrawn>(request.kind);
  });
  if (withdrawn) {
    end_session(service, KEYBOARD_SESSION_ENDED);
    return;
  }
  if (session.lease &&
      (!keyboard_lease_live(service) || microphone_denied(service) || !microphone_usable(service.microphone))) {
    end_session(service, KEYBOARD_SESSION_ENDED);
    return;
  }
  // Between recordings this empties the queue and notices a lost device. During a recording it
  // must not run, because the samples pumped into scratch are thrown away.
  if (!service.recording && keyboard_lease_live(service)) {
    std::vector<float> scratch;
    if (saw_lost(pump_microphone(service.microphone, scratch))) {
      end_session(service, "The microphone stopped. Open Murmel to start again.");
      return;
    }
  }
  for (const KeyboardRequest& request : requests) {
    const auto& ask = std::get<KeyboardRequest::Ask>(request.kind);
    if (handle_request(service, ask) == Handled::SessionEnded) return;
  }
}

void finish_keyboard_utterance(DictationService& service, const EngineUpdate::Finished& finished) {
  // With an expired lease nothing is written; the next drive call ends the session.
  if (!service.keyboard || !keyboard_lease_live(service)) return;
  KeyboardSession& session = *service.keyboard;
  if (session.state != KeyboardState::Recording || session.utterance != finished.utterance ||
      session.record.kind != KeyboardRecordKind::Transcribing) {
    return;
  }
  const FinishedOutcome& outcome = finished.outcome;
  // A failed stage, a missing text and an empty text all give an Answered record too, with the
  // failure sentence as its result.
  const bool has_text = outcome.stage == murmel::UtteranceStage::Done && outcome.inserted_text &&
                        !outcome.inserted_text->empty();
  session.record.kind = KeyboardRecordKind::Answered;
  session.record.result = has_text ? *outcome.inserted_text : std::string(DICTATION_FAILED);
  session.state = KeyboardState::Working;
  if (!write_record(service)) return;
  state::hide_overlay_phase(*service.shared);
}

std::expected<void, vesk_audio::CaptureError> resume_microphone(DictationService& service) {
  MicrophoneOwner& microphone = service.microphone;
  std::vector<float> discarded;
  // Checked before the status, so a lost device is reported as DeviceUnavailable and not as
  // NotPrepared. Nothing is prepared again here; start_request ends the session on an error.
  if (saw_lost(pump_microphone(microphone, discarded))) {
    return std::unexpected(vesk_audio::CaptureError{vesk_audio::CaptureError::DeviceUnavailable{}});
  }
  if (!microphone_prepared(microphone)) {
    return std::unexpected(vesk_audio::CaptureError{vesk_audio::CaptureError::NotPrepared{}});
  }
  // The backend is known to exist here, because microphone_prepared is false without one.
  auto started = microphone.backend->capture_start();
  if (!started) return std::unexpected(started.error());
  microphone.capturing = true;
  return {};
}

// Declared with the recording operations, which every failure path of the service calls.
void end_keyboard_session(DictationService& service, std::optional<std::string> message) {
  if (!service.keyboard) return;
  KeyboardSession& session = *service.keyboard;
  // With no lease and nothing under way, the call leaves recordings and the microphone alone, so a
  // repeated call changes nothing.
  if (session.state == KeyboardState::Idle && !session.lease) return;
  const bool had_lease = session.lease.has_value();
  session.lease.reset();
  session.valid_until.reset();
  // The store may be the reason the session ends: what it refuses now cannot be told anyway.
  if (session.state != KeyboardState::Idle && !is_final(session.record.kind)) {
    // Tells the client that its unfinished request will get no answer, before the empty record
    // replaces this one. Answered and Cancelled records skip this step.
    session.record.kind = KeyboardRecordKind::Ended;
    (void)session.store->write_record(session.record);
  }
  (void)session.store->write_record(std::nullopt);
  // Lease and state are cleared before the recording is cancelled, so a call that came back into
  // this function from there would return at the top.
  session.state = KeyboardState::Idle;

  cancel_recording(service, true);
  const auto now = service.clock->now();
  stop_microphone(service.microphone, now);
  close_microphone(service.microphone);
  service.microphone.capturing = false;
  service.microphone.open = false;
  service.microphone.last_use = now;

  service.shared->publish([](state::UiState& ui) { ui.keyboard_session_expiry.reset(); });
  // The notice appears only if a lease was held on entry, which is why that was noted before the
  // reset.
  if (had_lease && message) state::push_notice(*service.shared, std::move(*message));
}

}  // namespace murmel_app
