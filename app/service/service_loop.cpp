#include "app/service/service_loop.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "app/service/account_events.h"
#include "app/service/dictation_service.h"
#include "app/service/dispatch.h"
#include "app/service/keyboard_session.h"
#include "app/service/recording_control.h"
#include "app/service/settings_save.h"
#include "app/state/ui_changes.h"
#include "core/learn/pending_learn.h"

namespace murmel_app {
namespace {

constexpr float SILENCE_FLOOR = 1.5850752e-5f;  // −96 dB
constexpr std::string_view SILENT_MICROPHONE = "the microphone sends silence: its permission may be off";
constexpr std::string_view MICROPHONE_DISCONNECTED = "the microphone was disconnected";
constexpr std::string_view KEYBOARD_MICROPHONE_STOPPED = "The microphone stopped. Open Murmel to start again.";
constexpr std::string_view KEYBOARD_RECORDING_UNSAVED =
    "Local recording could not be saved. Earlier History has been kept.";

bool due(const std::optional<Instant>& at, Instant now) { return at && now >= *at; }

// The setting's seconds as far as the clock can count from the last use, so that a huge value
// means "never" instead of an instant past the end of time.
std::chrono::seconds warm_period(const DictationService& service) {
  const auto headroom = std::chrono::duration_cast<std::chrono::seconds>(Instant::max() - service.microphone.last_use);
  const auto limit = static_cast<std::uint64_t>(std::max<std::int64_t>(headroom.count(), 0));
  return std::chrono::seconds(static_cast<std::int64_t>(std::min(service.settings.mic_warm_secs, limit)));
}

// The microphone may be let go: nothing uses it and nothing is about to.
bool microphone_unused(const DictationService& service) {
  return !service.recording && !service.mic_test_until && !keyboard_lease_live(service);
}

std::optional<Instant> idle_release_at(const DictationService& service) {
  if (!microphone_unused(service)) return std::nullopt;
  return microphone_idle_deadline(service.microphone, warm_period(service));
}

bool has_status(const std::vector<PumpStatus>& statuses, PumpStatus status) {
  return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
}

void duck_other_audio(DictationService& service) {
  if (!service.ducker) return;
  auto ducked = service.ducker->attenuate(vesk_platform::DuckLevel::mute());
  if (!ducked) state::push_notice(*service.shared, fmt::format("could not mute other audio: {}", ducked.error()));
}

void update_level(DictationService& service, LiveRecording& recording, Instant now) {
  if (now - recording.level_at < LEVEL_INTERVAL) return;
  recording.level_at = now;
  const float level = service.microphone.backend ? service.microphone.backend->capture_level().rms : 0.0f;
  const float shown = meter_value(level);
  service.shared->publish([&](state::UiState& s) { s.level = shown; });
}

bool holds_sound(std::span<const float> samples) {
  // -0.0 is silence, and so is NaN: neither is anything heard.
  return std::ranges::any_of(samples, [](float sample) { return !std::isnan(sample) && sample != 0.0f; });
}

void mark_microphone_heard(state::SharedUiState& shared) {
  shared.publish([](state::UiState& s) {
    s.permissions.microphone = state::MicCheck::Working;
    s.permissions.help[0].reset();
  });
}

void recording_work(DictationService& service, Instant now) {
  LiveRecording& recording = *service.recording;
  const std::size_t already = recording.pending.size();
  const std::vector<PumpStatus> statuses = pump_microphone(service.microphone, recording.pending);
  const bool first_sound =
      !recording.sound_heard && holds_sound(std::span<const float>(recording.pending).subspan(already));
  recording.sound_heard = recording.sound_heard || first_sound;
  if (due(recording.duck_at, now)) {
    recording.duck_at.reset();
    duck_other_audio(service);
  }
  std::optional<std::string> failure;
  if (recording.utterance) failure = feed_pending(*service.engine, recording);
  update_level(service, recording, now);
  // May end the recording: nothing below touches it.
  handle_recording_status(service, statuses, std::move(failure));
  // A dictation that hears the user is as good a test as the microphone test: the row must not
  // keep an older test's silence. Written after a silent start of the same pass, which it follows.
  if (first_sound) mark_microphone_heard(*service.shared);
}

void keep_activity(DictationService& service) {
  if (!service.activity_token && service.activity) service.activity_token = service.activity->begin_activity();
}

void update_activity(DictationService& service) {
  if (!microphone_unused(service)) {
    keep_activity(service);
  } else if (overlay_phase(*service.shared) != 0) {
    keep_activity(service);
  } else {
    service.activity_token.reset();
  }
}

}  // namespace

std::optional<Wake> next_wake(const DictationService& service, Instant now) {
  std::optional<Wake> earliest;
  const auto consider = [&](Duty duty, std::optional<Instant> at) {
    // Strictly earlier only: a tie stays with the duty listed first.
    if (at && (!earliest || *at < earliest->at)) earliest = Wake{duty, *at};
  };
  consider(Duty::IdleRelease, idle_release_at(service));
  if (service.keyboard && service.keyboard->lease) consider(Duty::KeyboardPoll, now + KEYBOARD_POLL_INTERVAL);
  if (service.recording) consider(Duty::AudioPump, now + AUDIO_PUMP_INTERVAL);
  // A pass neither clears the overlay nor learns while a recording is live, so those deadlines
  // count only once it has ended: a due one would otherwise make every wait zero for the whole
  // recording. The pass that ends the recording acts on them.
  if (!service.recording) consider(Duty::OverlayClear, service.overlay_clear_at);
  consider(Duty::OverlayHide, service.overlay_hide_at);
  consider(Duty::SoundStop, service.sound_stop_at);
  if (!service.recording && service.learn_candidate) {
    consider(Duty::Learning, murmel::learn_due_at(*service.learn_candidate));
  }
  consider(Duty::PermissionCheck, service.permission_check_at);
  consider(Duty::MicrophoneTest, service.mic_test_until);
  if (!service.refresh_in_flight) consider(Duty::TokenRefresh, service.token_refresh_at);
  return earliest;
}

std::optional<std::chrono::nanoseconds> wait_limit(const std::optional<Wake>& wake, Instant now) {
  if (!wake) return std::nullopt;
  if (wake->at <= now) return std::chrono::nanoseconds{0};
  return std::chrono::duration_cast<std::chrono::nanoseconds>(wake->at - now);
}

std::optional<std::string> feed_pending(murmel::Engine& engine, LiveRecording& recording) {
  std::vector<float>& pending = recording.pending;
  const std::size_t whole = pending.size() / FEED_BLOCK * FEED_BLOCK;
  std::optional<std::string> failure;
  for (std::size_t at = 0; at < whole; at += FEED_BLOCK) {
    auto pushed = murmel::push_audio(engine, *recording.utterance, std::span<const float>(pending).subspan(at, FEED_BLOCK));
    if (!pushed) {
      failure = murmel::to_string(pushed.error());
      break;
    }
  }
  pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(whole));
  return failure;
}

float meter_value(float level) {
  // A level that is not a number shows nothing: stored in the shared state it would count as a
  // change at every update and wake the windows for nothing.
  if (std::isnan(level) || level <= SILENCE_FLOOR) return 0.0f;
  const double db = std::max(20.0 * std::log10(static_cast<double>(level)), -96.0) + 60.0;
  return static_cast<float>(std::clamp(db / 60.0, 0.0, 1.0));
}

void handle_recording_status(DictationService& service, const std::vector<PumpStatus>& statuses,
                             std::optional<std::string> feed_failure) {
  for (PumpStatus status : statuses) {
    if (status == PumpStatus::SilentStart) {
      service.shared->publish([](state::UiState& s) {
        s.outcome_text = std::string(SILENT_MICROPHONE);
        s.permissions.microphone = state::MicCheck::SilenceSeen;
      });
    } else if (status == PumpStatus::Lost) {
      state::push_notice(*service.shared, std::string(MICROPHONE_DISCONNECTED));
      if (keyboard_lease_live(service)) {
        end_keyboard_session(service, std::string(KEYBOARD_MICROPHONE_STOPPED));
      } else {
        // What was heard until the loss is still finished and delivered, and said to be short.
        if (service.current_utterance) {
          service.cut_short_utterance = service.current_utterance;
          service.log(fmt::format("dictation: the microphone was lost; utterance {} ends with the audio heard so far",
                                  *service.current_utterance));
        }
        release_recording(service);
      }
      return;
    }
  }
  if (!feed_failure) return;
  if (keyboard_lease_live(service)) {
    end_keyboard_session(service, std::string(KEYBOARD_RECORDING_UNSAVED));
  } else {
    cancel_recording(service, true);
  }
  show_failure(service, fmt::format("words may not be saved: {}", *feed_failure));
}

state::MicCheck microphone_test_result(std::span<const float> samples, const std::vector<PumpStatus>& statuses) {
  if (!holds_sound(samples) || has_status(statuses, PumpStatus::SilentStart)) return state::MicCheck::SilenceSeen;
  return state::MicCheck::Working;
}

void start_microphone_test(DictationService& service) {
  const Instant now = service.clock->now();
  service.microphone.device = service.settings.microphone;
  auto started = start_microphone(service.microphone, now);
  if (!started) {
    service.log(fmt::format("microphone: test could not start: {}", started.error()));
    const bool denied = started.error().is<vesk_audio::CaptureError::AccessDenied>();
    state::set_microphone_check(*service.shared, denied ? state::MicCheck::Denied : state::MicCheck::Unknown);
    return;
  }
  service.log("microphone: test started");
  service.mic_test_until = now + MICROPHONE_TEST_LENGTH;
  state::set_microphone_test_running(*service.shared);
}

void end_microphone_test(DictationService& service) {
  service.mic_test_until.reset();
  stop_microphone(service.microphone, service.clock->now());
  std::vector<float> samples;
  const std::vector<PumpStatus> statuses =
      drain_microphone(service.microphone, samples, *service.clock, service.sleep, false);
  const state::MicCheck result = microphone_test_result(samples, statuses);
  service.log(fmt::format("microphone: test finished: {} ({} samples)",
                          microphone_check_name(static_cast<std::uint8_t>(result)), samples.size()));
  service.shared->publish([&](state::UiState& s) {
    s.permissions.microphone = result;
    s.microphone_test_running = false;
    if (result == state::MicCheck::Working) s.permissions.help[0].reset();
  });
}

PassEnd run_pass(DictationService& service, Waited waited) {
  if (waited) {
    if (std::holds_alternative<ServiceEvent::Quit>(waited->kind)) return PassEnd::ShutDown;
    handle_command(service, std::move(*waited));
  } else if (waited.error() == vesk::RecvError::Closed) {
    return PassEnd::ShutDown;
  }

  const Instant now = service.clock->now();
  if (service.recording && service.engine) recording_work(service, now);
  drive_keyboard_session(service);
  if (!service.recording && due(service.overlay_clear_at, now)) {
    service.overlay_clear_at.reset();
    state::hide_overlay_phase(*service.shared);
    service.overlay_hide_at = now + OVERLAY_HIDE_DELAY;
  }
  if (due(service.overlay_hide_at, now)) {
    service.overlay_hide_at.reset();
    service.host->hide_overlay();
  }
  if (!service.recording && service.learn_candidate && now >= murmel::learn_due_at(*service.learn_candidate)) {
    learn_from_edits(service);
  }
  if (due(service.permission_check_at, now)) check_permissions(service);
  if (due(service.mic_test_until, now)) end_microphone_test(service);
  if (due(idle_release_at(service), now)) {
    close_microphone(service.microphone);
    service.log("microphone: released after idle");
  }
  if (due(service.sound_stop_at, now)) {
    service.sound_stop_at.reset();
    service.sounds->release_idle_sounds();
  }
  if (!service.refresh_in_flight && due(service.token_refresh_at, now)) {
    service.token_refresh_at.reset();
    start_token_refresh(service);
  }
  update_activity(service);
  return PassEnd::Continue;
}

void shut_down(DictationService& service) {
  service.log("quit: shutting down the dictation service");
  end_keyboard_session(service, std::nullopt);
  if (service.recording) release_recording(service);
  // Only what this service ducked: a restore with nothing held would rewrite the recovery journal
  // empty and lose what an earlier run left lowered for the next start to bring back.
  if (service.ducker && service.ducker->is_attenuating()) {
    auto restored = service.ducker->restore();
    if (!restored) service.log(fmt::format("quit: other apps' audio not restored: {}", restored.error()));
  }
  stop_microphone(service.microphone, service.clock->now());
  close_microphone(service.microphone);
  service.log("quit: microphone released");
}

void serve_with_wait(DictationService& service, const EventWait& wait) {
  for (;;) {
    const Instant now = service.clock->now();
    Waited waited = wait(wait_limit(next_wake(service, now), now));
    if (run_pass(service, std::move(waited)) == PassEnd::ShutDown) break;
  }
  shut_down(service);
}

void serve_until_quit(DictationService& service, ServiceInbox& inbox) {
  serve_with_wait(service, [&inbox](std::optional<std::chrono::nanoseconds> limit) -> Waited {
    if (limit) return inbox.recv_for(*limit);
    if (std::optional<ServiceEvent> event = inbox.recv()) return std::move(*event);
    return std::unexpected(vesk::RecvError::Closed);
  });
}

void service_loop(std::unique_ptr<DictationService> service, ServiceInbox inbox) {
  serve_until_quit(*service, inbox);
  // The receiver goes first, so that senders learn at once that nothing takes their events.
  inbox = ServiceInbox{};
  service.reset();
}

}  // namespace murmel_app
