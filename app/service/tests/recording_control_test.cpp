#include <gtest/gtest.h>

#include "app/service/recording_control.h"
#include "app/service/tests/service_harness.h"
#include "app/service/tests/memory_keyboard_store.h"
#include "core/engine/begin.h"

namespace murmel_app {
namespace {

using namespace std::chrono_literals;
using testing::ServiceHarness;
using testing::MemoryKeyboardStore;
using vesk_audio::CaptureError;
using M = murmel::UtteranceMode;

TEST(FeedBlocks, PendingSamplesGoInBlocksOf320AndTheRest) {
  for (const auto& [count, blocks] : std::vector<std::pair<std::size_t, std::vector<std::size_t>>>{
           {700, {320, 320, 60}}, {640, {320, 320}}, {1, {1}}, {0, {}}}) {
    std::vector<float> samples(count, 0.1f);
    std::vector<std::size_t> seen;
    const auto failed = feed_blocks(samples, [&](std::span<const float> block) -> std::expected<void, murmel::JournalError> {
      seen.push_back(block.size());
      return {};
    });
    EXPECT_FALSE(failed.has_value());
    EXPECT_EQ(seen, blocks) << count;
  }
  // The first refused block stops the feeding and says where it began.
  std::vector<float> samples(700, 0.1f);
  int calls = 0;
  const auto failed = feed_blocks(samples, [&](std::span<const float>) -> std::expected<void, murmel::JournalError> {
    if (++calls == 2) return std::unexpected(murmel::JournalError::audio_file("disk full"));
    return {};
  });
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->at, 320u);
  EXPECT_EQ(calls, 2);
}

TEST(RecordingControl, AStartedDictationReleasedWith700PendingSamplesFinishesWithAllOfThem) {
  ServiceHarness h;
  DictationService& service = h.open();
  start_dictation(service, {DictationAction::Dictate});
  ASSERT_TRUE(service.recording.has_value());
  ASSERT_TRUE(service.recording->utterance.has_value());
  const std::int64_t id = service.recording->utterance->id;
  EXPECT_EQ(service.current_utterance, id);
  EXPECT_TRUE(h.log.has(fmt::format("dictation: started dictate (utterance {})", id)));
  EXPECT_TRUE(service.microphone.capturing);
  EXPECT_EQ(service.recording->duck_at, std::nullopt);
  auto ui = h.ui();
  EXPECT_EQ(ui.phase, state::OverlayPhase::Listening);
  EXPECT_EQ(ui.mode, "dictate");
  EXPECT_EQ(ui.translate_target, std::nullopt);
  EXPECT_EQ(*h.sounds, std::vector<std::uint8_t>{0});
  EXPECT_EQ(h.host_calls(HostCall{HostCall::ShowOverlay{}}), 1);

  service.recording->pending.assign(700, 0.25f);
  release_recording(service);
  EXPECT_FALSE(service.recording.has_value());
  EXPECT_FALSE(service.microphone.capturing);
  EXPECT_EQ(service.current_utterance, id);  // its reports are still shown
  EXPECT_EQ(*h.sounds, (std::vector<std::uint8_t>{0, 1}));
  ui = h.ui();
  EXPECT_EQ(ui.phase, state::OverlayPhase::Finishing);
  EXPECT_EQ(ui.level, 0.0f);

  const EngineUpdate::Finished finished = h.next_finished();
  EXPECT_EQ(finished.utterance, id);
  EXPECT_EQ(finished.outcome.stage, murmel::UtteranceStage::Done);
  // Every pending sample was in the recording before the finishing task transcribed it.
  EXPECT_EQ(h.transcriber->sample_counts(), std::vector<std::size_t>{700});
}

TEST(RecordingControl, CancellingWithoutARecordingOnlyForgetsTheCurrentUtterance) {
  ServiceHarness h;
  DictationService& service = h.open();
  service.current_utterance = 42;
  const auto revision = h.shared->revision();
  const auto host_calls = h.host->calls().size();
  cancel_recording(service, true);
  EXPECT_EQ(service.current_utterance, std::nullopt);
  EXPECT_EQ(h.shared->revision(), revision);
  EXPECT_EQ(h.host->calls().size(), host_calls);
  EXPECT_EQ(h.capture->calls.stops, 0);
}

TEST(RecordingControl, ACancelKeepsTheAudioOnlyWhenAsked) {
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    ServiceHarness h;
    DictationService& service = h.open();
    start_dictation(service, {DictationAction::Dictate});
    ASSERT_TRUE(service.recording.has_value());
    service.recording->pending.assign(640, 0.25f);
    cancel_recording(service, keep);
    EXPECT_FALSE(service.recording.has_value());
    EXPECT_EQ(service.current_utterance, std::nullopt);
    EXPECT_EQ(h.ui().phase, state::OverlayPhase::Hidden);
    EXPECT_EQ(h.host_calls(HostCall{HostCall::HideOverlay{}}), 1);
    const EngineUpdate::Finished finished = h.next_finished();
    EXPECT_EQ(finished.outcome.stage, keep ? murmel::UtteranceStage::Failed : murmel::UtteranceStage::Done);
  }
}

TEST(RecordingControl, TheDrainEndsOnAStopOrALossAndOtherwiseLasts300Ms) {
  struct Case {
    const char* name;
    bool ends_sessions;
    bool stream_fails;
    int sleeps;
    bool lost;
  };
  for (const Case& c : {Case{"stopped at once", true, false, 0, false}, Case{"lost at once", false, true, 0, true},
                        Case{"never stopped", false, false, 100, false}}) {
    SCOPED_TRACE(c.name);
    ServiceHarness h;
    DictationService& service = h.open();
    ASSERT_TRUE(start_microphone(service.microphone, h.clock->now()).has_value());
    service.recording.emplace();
    h.capture->ends_sessions = c.ends_sessions;
    h.capture->queue_samples(320);
    if (c.stream_fails) h.capture->queue.emplace_back(vesk_audio::StreamFailed{});
    const auto began = h.clock->now();
    TakenRecording taken = take_recording(service);
    ASSERT_TRUE(taken.recording.has_value());
    EXPECT_EQ(taken.recording->pending.size(), 320u);
    EXPECT_EQ(taken.microphone_lost, c.lost);
    EXPECT_EQ(h.sleeps, c.sleeps);
    EXPECT_EQ(h.clock->now() - began, c.sleeps * 3ms);
    EXPECT_FALSE(service.recording.has_value());
    EXPECT_FALSE(service.microphone.capturing);
    EXPECT_EQ(service.microphone.last_use, began);
  }
}

TEST(RecordingControl, EndingAKeyboardSessionNeedsOneThatWorksOrHoldsALease) {
  const std::string message = "The microphone stopped. Open Murmel to start again.";
  ServiceHarness h;
  DictationService& service = h.open();
  end_keyboard_session(service, message);  // no session at all
  service.keyboard.emplace();
  service.keyboard->store = std::make_shared<MemoryKeyboardStore>();
  end_keyboard_session(service, message);  // an idle session without a lease
  EXPECT_TRUE(h.ui().notices.empty());

  ASSERT_TRUE(start_microphone(service.microphone, h.clock->now()).has_value());
  service.keyboard->state = KeyboardState::Recording;
  service.keyboard->lease = KeyboardLease{"session", "client", 1};
  service.keyboard->valid_until = h.clock->now() + 300s;
  service.current_utterance = 9;
  end_keyboard_session(service, message);
  EXPECT_EQ(service.keyboard->state, KeyboardState::Idle);
  EXPECT_EQ(service.keyboard->lease, std::nullopt);
  EXPECT_EQ(service.keyboard->valid_until, std::nullopt);
  EXPECT_EQ(service.current_utterance, std::nullopt);
  EXPECT_FALSE(service.microphone.open);
  EXPECT_FALSE(service.microphone.capturing);
  EXPECT_EQ(h.ui().notices, std::vector<std::string>{message});
}

TEST(RecordingControl, AMicrophoneLostUnderAKeyboardRecordingKeepsTheAudioAndEndsTheSession) {
  ServiceHarness h;
  DictationService& service = h.open();
  start_dictation(service, {DictationAction::Dictate});
  ASSERT_TRUE(service.recording.has_value());
  service.keyboard.emplace();
  service.keyboard->store = std::make_shared<MemoryKeyboardStore>();
  service.keyboard->state = KeyboardState::Recording;
  service.keyboard->utterance = service.recording->utterance->id;
  service.keyboard->lease = KeyboardLease{"session", "client", 1};
  service.recording->pending.assign(640, 0.25f);
  h.capture->ends_sessions = false;
  h.capture->queue.emplace_back(vesk_audio::StreamFailed{});
  release_recording(service);
  const EngineUpdate::Finished finished = h.next_finished();
  EXPECT_EQ(finished.outcome.stage, murmel::UtteranceStage::Failed);  // cancelled, its audio kept
  EXPECT_TRUE(h.transcriber->sample_counts().empty());
  EXPECT_EQ(h.ui().notices.front(), "The microphone stopped. Open Murmel to start again.");
  EXPECT_EQ(service.keyboard->state, KeyboardState::Idle);
  EXPECT_EQ(*h.sounds, std::vector<std::uint8_t>{0});  // no stop sound: nothing is finishing
}

TEST(DictationStart, TheModeFollowsTheActionsTheSelectionAndTheTargets) {
  struct Case {
    const char* name;
    std::vector<DictationAction> actions;
    std::optional<std::string> selected;  // the focused field's selection
    std::vector<std::string> targets;
    std::size_t index;
    M mode;
    const char* mode_name;
  };
  using A = DictationAction;
  const std::vector<Case> cases = {
      {"dictate", {A::Dictate}, std::nullopt, {"de"}, 0, M{M::Dictate{}}, "dictate"},
      {"translate with command: translate wins", {A::Command, A::Translate}, "text", {"de", "fr"}, 1,
       M{M::Translate{"fr"}}, "translate"},
      {"an index beyond a shrunk list takes the first", {A::Translate}, std::nullopt, {"de"}, 3, M{M::Translate{"de"}},
       "translate"},
      {"an empty list translates to en", {A::Translate}, std::nullopt, {}, 0, M{M::Translate{"en"}}, "translate"},
      {"command with a selection", {A::Command}, "fix this", {}, 0, M{M::Command{"fix this"}}, "command"},
      {"command with a blank selection asks without one", {A::Command}, "  \t ", {}, 0, M{M::Ask{std::nullopt}}, "ask"},
      {"command with nothing selected asks without one", {A::Command}, std::nullopt, {}, 0, M{M::Ask{std::nullopt}},
       "ask"},
      {"ask with a selection carries it", {A::Ask}, "what is this", {}, 0, M{M::Ask{"what is this"}}, "ask"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceHarness h;
    vesk_platform::SimulatedField field;
    field.target = {"org.example.editor", std::string("Editor"), 7};
    field.text = c.selected.value_or("");
    field.selection_length = c.selected ? c.selected->size() : 0;
    h.inserter->set_focus(field);
    DictationService& service = h.open();
    service.settings.translate_targets = c.targets;
    service.translate_index = c.index;
    start_dictation(service, c.actions);
    ASSERT_TRUE(service.recording.has_value());
    EXPECT_EQ(service.recording->utterance->mode, c.mode);
    EXPECT_EQ(service.target_app, "org.example.editor");
    const auto ui = h.ui();
    EXPECT_EQ(ui.mode, c.mode_name);
    const auto* translate = std::get_if<M::Translate>(&c.mode.kind);
    EXPECT_EQ(ui.translate_target, translate ? std::optional(translate->target) : std::nullopt);
  }
}

TEST(DictationStart, ASecondStartWhileRecordingOrTestingIsIgnored) {
  ServiceHarness h;
  DictationService& service = h.open();
  start_dictation(service, {DictationAction::Dictate});
  ASSERT_TRUE(service.recording.has_value());
  const auto id = service.recording->utterance->id;
  const auto revision = h.shared->revision();
  start_dictation(service, {DictationAction::Translate});
  EXPECT_EQ(service.recording->utterance->id, id);
  EXPECT_EQ(h.shared->revision(), revision);
  EXPECT_EQ(*h.sounds, std::vector<std::uint8_t>{0});

  ServiceHarness testing;
  DictationService& other = testing.open();
  other.mic_test_until = testing.clock->now() + 1s;
  start_dictation(other, {DictationAction::Dictate});
  EXPECT_FALSE(other.recording.has_value());
  EXPECT_EQ(testing.capture->calls.starts, 0);
}

TEST(DictationStart, SignedOutTheCueIsShownOnceAndARepeatedPressOnlyKeepsItUp) {
  ServiceHarness h;
  h.with_speech = false;
  DictationService& service = h.open();
  start_dictation(service, {DictationAction::Dictate});
  EXPECT_TRUE(h.log.has("dictation: not started: speech service not set up"));
  EXPECT_EQ(*h.sounds, std::vector<std::uint8_t>{2});
  auto ui = h.ui();
  EXPECT_EQ(ui.phase, state::OverlayPhase::Error);
  EXPECT_EQ(ui.outcome_text, "Sign in to start dictating");
  EXPECT_EQ(ui.notices, std::vector<std::string>{"Sign in to start dictating"});
  EXPECT_EQ(service.overlay_clear_at, h.clock->now() + 2500ms);
  EXPECT_EQ(h.host_calls(HostCall{HostCall::OpenMainWindow{}}), 1);

  h.clock->advance(1s);
  service.overlay_hide_at = h.clock->now();
  start_dictation(service, {DictationAction::Dictate});
  EXPECT_EQ(*h.sounds, std::vector<std::uint8_t>{2});
  ui = h.ui();
  EXPECT_EQ(ui.phase, state::OverlayPhase::Error);
  EXPECT_EQ(ui.notices.size(), 1u);
  EXPECT_EQ(service.overlay_clear_at, h.clock->now() + 1500ms);
  EXPECT_EQ(service.overlay_hide_at, std::nullopt);
  EXPECT_EQ(h.host_calls(HostCall{HostCall::ShowOverlay{}}), 2);
  EXPECT_EQ(h.capture->calls.starts, 0);

  // Once the cue has gone, the next press shows it in full again.
  state::hide_overlay_phase(*h.shared);
  start_dictation(service, {DictationAction::Dictate});
  EXPECT_EQ(*h.sounds, (std::vector<std::uint8_t>{2, 2}));
}

TEST(DictationStart, TheSignInCueSpeaksTheServicesInterfaceLanguage) {
  ServiceHarness h;
  h.with_speech = false;
  DictationService& service = h.open();
  service.settings.interface_language = murmel::InterfaceLanguage::ZhHk;
  start_dictation(service, {DictationAction::Dictate});
  EXPECT_EQ(h.ui().outcome_text, "登入後即可開始口述");
}

TEST(DictationStart, WithSoundsOffTheStartIsSilentButAFailureStillSounds) {
  ServiceHarness h;
  DictationService& service = h.open();
  service.settings.interaction_sounds = false;
  start_dictation(service, {DictationAction::Dictate});
  ASSERT_TRUE(service.recording.has_value());
  EXPECT_TRUE(h.sounds->empty());
  EXPECT_EQ(service.sound_stop_at, std::nullopt);
  show_failure(service, "words may not be saved: disk full");
  EXPECT_EQ(*h.sounds, std::vector<std::uint8_t>{2});
  EXPECT_EQ(service.sound_stop_at, h.clock->now() + 4s);
}

TEST(DictationStart, AMicrophoneThatCannotStartIsShownAndDeniedAccessIsMarked) {
  for (const bool denied : {true, false}) {
    SCOPED_TRACE(denied);
    ServiceHarness h;
    DictationService& service = h.open();
    h.capture->prepare_error = denied ? CaptureError{CaptureError::AccessDenied{}} : CaptureError{CaptureError::NoDevice{}};
    start_dictation(service, {DictationAction::Dictate});
    EXPECT_FALSE(service.recording.has_value());
    const auto ui = h.ui();
    EXPECT_EQ(ui.phase, state::OverlayPhase::Error);
    EXPECT_EQ(ui.outcome_text, fmt::format("microphone: {}", *h.capture->prepare_error));
    EXPECT_EQ(ui.permissions.microphone, denied ? state::MicCheck::Denied : state::MicCheck::Unknown);
  }
}

TEST(DictationStart, WithoutAWindowADeniedMicrophoneIsRefusedBeforeCapture) {
  ServiceHarness h;
  h.attached = false;
  DictationService& service = h.open();
  h.permissions->microphone = vesk_platform::PermissionState::Denied;
  start_dictation(service, {DictationAction::Dictate});
  EXPECT_EQ(h.ui().outcome_text, "Allow Microphone for Murmel, then tap Start dictation again.");
  EXPECT_EQ(h.capture->calls.starts, 0);
}

TEST(DictationStart, MutingOtherAudioDucksShortlyAfterTheStart) {
  ServiceHarness h;
  DictationService& service = h.open();
  service.settings.mute_other_audio = true;
  start_dictation(service, {DictationAction::Dictate});
  ASSERT_TRUE(service.recording.has_value());
  EXPECT_EQ(service.recording->duck_at, h.clock->now() + 120ms);
  EXPECT_EQ(service.recording->level_at, h.clock->now());
}

}  // namespace
}  // namespace murmel_app
