/*
 * Checks how commands and engine reports change the dictation service. The first two tests are
 * tables over plain functions: one turns engine events into updates, the other turns a finished
 * outcome into what the overlay shows and what is logged. The rest open a ServiceHarness, pass
 * events straight to handle_command and then compare the service's fields, the published UI state,
 * the log and the ports. Work that the service finishes later comes back through the harness
 * inbox, and such a test has to wait for the event there. Each test, and each pass of a loop that
 * builds its own harness, starts from a fresh service.
 */
#include <gtest/gtest.h>

#include "app/service/dispatch.h"
#include "app/service/recording_control.h"
#include "app/service/tests/service_harness.h"
#include "core/history/journal.h"

namespace murmel_app {
namespace {

using namespace std::chrono_literals;
using testing::ServiceHarness;
using vesk_platform::ShortcutEvent;
using vesk_platform::ShortcutEventKind;
using vesk_platform::ShortcutId;
using N = EngineNotice;
using murmel::Outcome;
using murmel::UtteranceStage;

// Wraps an update in the same event kind that next_report() looks for, so a test can feed
// handle_command an engine report without running the engine.
ServiceEvent report(EngineUpdate update) { return ServiceEvent{ServiceEvent::EngineReport{std::move(update)}}; }

ServiceEvent finished(std::int64_t id, FinishedOutcome outcome) {
  return report(EngineUpdate{EngineUpdate::Finished{id, std::move(outcome)}});
}

// Pairs each engine event with the exact update the relay must produce. Several updates carry less
// than their event: the two interrupted ids 3 and 4 become the count 2, the path of the damaged
// history is left out, and most notices lose the utterance id. A fallback puts the reported code
// in front of the error, or an empty string when the error is a credentials one and has no code.
TEST(EngineRouting, EveryEngineEventHasItsUpdate) {
  using E = murmel::EngineEvent;
  using In = murmel::EngineNotice;
  // Only these two timings appear in the expected Finished update, as its last two numbers, 812
  // and 1400.
  murmel::UtteranceTimings timings;
  timings.release_to_final_ms = 812;
  timings.total_ms = 1400;
  struct Case {
    E event;
    EngineUpdate update;
  };
  const std::vector<Case> cases = {
      {E{E::StageChanged{7, murmel::UtterancePhase::Cleaning}},
       EngineUpdate{EngineUpdate::State{7, murmel::UtterancePhase::Cleaning}}},
      {E{E::PartialChanged{"hello wor", 7}}, EngineUpdate{EngineUpdate::LiveText{7, "hello wor"}}},
      {E{E::Finished{timings, "Hello world.", std::nullopt, 7, Outcome::Inserted, UtteranceStage::Done,
                     murmel::CleanedBy::Rules}},
       EngineUpdate{EngineUpdate::Finished{
           7, FinishedOutcome{UtteranceStage::Done, Outcome::Inserted, "Hello world.", std::nullopt, 812, 1400}}}},
      {E{In{In::InterruptedFound{{3, 4}}}}, EngineUpdate{N{N::Unfinished{2}}}},
      {E{In{In::InsertedViaClipboard{7, murmel::InsertError{murmel::InsertError::NoFocus{}}}}},
       EngineUpdate{N{N::OnClipboard{"no text field has focus"}}}},
      {E{In{In::Problem{7, "nothing was heard"}}}, EngineUpdate{N{N::KeptInHistory{"nothing was heard"}}}},
      {E{In{In::CleanupFellBack{7, murmel::CleanedBy::RulesAfterDeadline}}},
       EngineUpdate{N{N::WithoutCleanup{"RulesAfterDeadline"}}}},
      {E{In{In::PreviewUsed{7, "timed out"}}}, EngineUpdate{N{N::LiveTextUsed{"timed out"}}}},
      {E{In{In::FallbackUsed{7, murmel::SpeechError{murmel::SpeechError::Reported{"rate_limited", "slow down"}}}}},
       EngineUpdate{N{N::Fallback{"rate_limited", murmel::SpeechError{murmel::SpeechError::Reported{"rate_limited",
                                                                                                   "slow down"}}}}}},
      {E{In{In::FallbackUsed{7, murmel::SpeechError{murmel::SpeechError::Credentials{"expired"}}}}},
       EngineUpdate{N{N::Fallback{"", murmel::SpeechError{murmel::SpeechError::Credentials{"expired"}}}}}},
      {E{In{In::ServiceCoolingDown{"soniox", murmel::ServiceSlot::Final}}},
       EngineUpdate{N{N::ServiceUnavailable{SpeechServiceKind::Accurate, "soniox"}}}},
      {E{In{In::ServiceCoolingDown{"openai", murmel::ServiceSlot::Fallback}}},
       EngineUpdate{N{N::ServiceUnavailable{SpeechServiceKind::Backup, "openai"}}}},
      {E{In{In::HistorySetAside{"/data/journal.bad", "history was damaged; set aside"}}},
       EngineUpdate{N{N::HistoryReplaced{"history was damaged; set aside"}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(relay_engine_event(c.event), c.update);
}

// Pins down which part of an outcome decides the overlay. A failed stage wins over the insertion,
// so Failed with Inserted and confirmation 1 is still an error. An error text also turns an empty
// or missing result into an error, while without one the overlay is hidden for 0 ms. The
// confirmation matters for the inserted cases: 1 and 2 give the plain 550 ms result, and 0 adds a
// message and stretches it to 900 ms.
TEST(OverlayResult, EachOutcomeHasItsPhaseMessageTimeAndSound) {
  using P = state::OverlayPhase;
  struct Case {
    const char* name;
    FinishedOutcome outcome;
    std::uint8_t confirmation;
    OverlayResult result;
    // Null where the case leaves the log line unchecked; it doesn't mean that nothing is logged.
    const char* log;
  };
  const std::vector<Case> cases = {
      {"inserted and confirmed", {UtteranceStage::Done, Outcome::Inserted, "Hi.", std::nullopt, 812, 1400}, 1,
       {P::Inserted, std::nullopt, 550ms, false},
       "dictation: finished Done Some(Inserted) (release to final Some(812) ms, total Some(1400) ms)"},
      {"inserted, nothing recorded", {UtteranceStage::Done, Outcome::Inserted, "Hi.", std::nullopt, 5, 9}, 2,
       {P::Inserted, std::nullopt, 550ms, false},
       "dictation: finished Done Some(Inserted) (release to final Some(5) ms, total Some(9) ms)"},
      {"inserted, not confirmed", {UtteranceStage::Done, Outcome::Inserted, "Hi.", std::nullopt, 5, 9}, 0,
       {P::Inserted, "sent; the app did not confirm it arrived (it is in History)", 900ms, false}, nullptr},
      {"on the clipboard", {UtteranceStage::Done, Outcome::Clipboard, "Hi.", std::nullopt, 5, 9}, 2,
       {P::Kept, "on the clipboard: press Ctrl+V to paste", 2500ms, false},
       "dictation: finished Done Some(Clipboard) (release to final Some(5) ms, total Some(9) ms)"},
      {"history only", {UtteranceStage::Done, Outcome::HistoryOnly, "Hi.", std::nullopt, 5, 9}, 2,
       {P::Kept, "kept in History", 2500ms, false}, nullptr},
      {"empty without an error", {UtteranceStage::Done, Outcome::Empty, std::nullopt, std::nullopt, std::nullopt, 9}, 2,
       {P::Hidden, std::nullopt, 0ms, false},
       "dictation: finished Done Some(Empty) (release to final None ms, total Some(9) ms)"},
      {"empty with an error", {UtteranceStage::Done, Outcome::Empty, std::nullopt, "nothing heard", std::nullopt, 9}, 2,
       {P::Error, "nothing heard", 2500ms, true},
       "dictation: finished Done Some(Empty) error: nothing heard (release to final None ms, total Some(9) ms)"},
      {"failed with an error", {UtteranceStage::Failed, Outcome::HistoryOnly, std::nullopt, "timed out", 5, 9}, 2,
       {P::Error, "timed out", 2500ms, true}, nullptr},
      {"failed without an error", {UtteranceStage::Failed, Outcome::Inserted, std::nullopt, std::nullopt, 5, 9}, 1,
       {P::Error, "failed; the audio is in History", 2500ms, true}, nullptr},
      {"no result, no error", {UtteranceStage::Failed, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                               std::nullopt}, 2,
       {P::Hidden, std::nullopt, 0ms, false},
       "dictation: finished Failed None (release to final None ms, total None ms)"},
      {"no result with an error", {UtteranceStage::Failed, std::nullopt, std::nullopt, "cancelled", std::nullopt, 3}, 2,
       {P::Error, "cancelled", 2500ms, true}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(overlay_result(c.outcome, c.confirmation), c.result);
    if (c.log) {
      EXPECT_EQ(finished_log_line(c.outcome), c.log);
    }
  }
}

// Runs a real insertion through the port first, because handling the finished report reads the
// confirmation that insertion left behind. The expected text and display time follow from the
// value read: with 0 the message is shown and the overlay clears after 900 ms, otherwise there is
// no message and it clears after 550 ms.
TEST(Dispatch, AFinishedDictationReadsTheConfirmationShowsItsResultAndRemembersTheLearning) {
  ServiceHarness h;
  vesk_platform::SimulatedField field;
  field.target = {"org.example.editor", std::string("Editor"), 7};
  h.inserter->set_focus(field);
  DictationService& service = h.open();
  service.target_app = "org.example.editor";
  // Matches the id in the reports below, which makes them reports about the current dictation.
  service.current_utterance = 5;
  ASSERT_TRUE(service.insertion_port->insert_text("Hi.").has_value());
  const std::uint8_t confirmation = service.insertion_port->last_insertion().confirmation;
  // Handling the report must set the confirmation back to 2. Had it been 2 already, the check for
  // that further down would prove nothing.
  ASSERT_NE(confirmation, 2);

  handle_command(service, finished(5, {UtteranceStage::Done, Outcome::Inserted, "Hi.", std::nullopt, 812, 1400}));
  EXPECT_TRUE(h.log.has("dictation: finished Done Some(Inserted) (release to final Some(812) ms, total Some(1400) ms)"));
  EXPECT_EQ(service.insertion_port->last_insertion().confirmation, 2);
  const auto ui = h.ui();
  EXPECT_EQ(ui.phase, state::OverlayPhase::Inserted);
  EXPECT_EQ(ui.outcome_text, confirmation == 0 ? std::optional<std::string>(
                                                     "sent; the app did not confirm it arrived (it is in History)")
                                               : std::nullopt);
  EXPECT_EQ(ui.permissions.microphone, state::MicCheck::Working);
  EXPECT_EQ(service.overlay_clear_at, h.clock->now() + (confirmation == 0 ? 900ms : 550ms));
  // The candidate joins the target app set above with the inserted text and the time of handling.
  // The clock is manual, so the time can be compared exactly.
  EXPECT_EQ(service.learn_candidate, (murmel::PendingLearn{"org.example.editor", "Hi.", h.clock->now()}));
  EXPECT_TRUE(h.sounds->empty());

  // A failure sounds and leaves the check as it is once known.
  handle_command(service, finished(5, {UtteranceStage::Failed, Outcome::HistoryOnly, std::nullopt, "timed out", 5, 9}));
  // The list covers both commands, so a single entry also shows that the successful dictation
  // added no sound.
  EXPECT_EQ(*h.sounds, std::vector<std::uint8_t>{2});
  EXPECT_EQ(h.ui().outcome_text, "timed out");
}

// Separates the two ways of telling about trouble: an unavailable service gives one notice and one
// log line however often it is reported, while a fallback goes to the log and never to the notices
// checked here.
TEST(Dispatch, NoticesAreShownOnceAndFallbacksOnlyLogged) {
  ServiceHarness h;
  DictationService& service = h.open();
  handle_command(service, report(EngineUpdate{N{N::Unfinished{2}}}));
  EXPECT_EQ(h.ui().notices.front(), "2 unfinished dictation(s) from last time are in History");

  const std::string accurate =
      "The accurate speech service isn't available right now: dictating with the live text for a while";
  for (int i = 0; i < 2; ++i) {
    handle_command(service, report(EngineUpdate{N{N::ServiceUnavailable{SpeechServiceKind::Accurate, "soniox"}}}));
  }
  auto notices = h.ui().notices;
  EXPECT_EQ(notices.front(), accurate);
  EXPECT_EQ(std::count(notices.begin(), notices.end(), accurate), 1);
  const auto lines = h.log.lines();
  // Two reports came in and one line was written, so the repeat is suppressed in the log as well
  // as in the notices.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "speech: soniox is not available; skipped for 30 minutes"), 1);
  // A second report for the same service after its notice was dismissed still says nothing.
  service.shared->publish([](state::UiState& s) { s.notices.clear(); });
  // With the notice list empty, a check for the same text already on screen would let this one
  // through. The service therefore has to remember what it announced apart from the visible
  // notices.
  handle_command(service, report(EngineUpdate{N{N::ServiceUnavailable{SpeechServiceKind::Accurate, "soniox"}}}));
  EXPECT_TRUE(h.ui().notices.empty());

  // A refused credential while signed in brings the token refresh forward; an unusable model is not logged.
  service.signed_in = true;
  const murmel::SpeechError refused{murmel::SpeechError::Credentials{"expired"}};
  handle_command(service, report(EngineUpdate{N{N::Fallback{"", refused}}}));
  // The refresh is due at the clock's present time, which means at once and not at some later
  // point.
  EXPECT_EQ(service.token_refresh_at, h.clock->now());
  EXPECT_TRUE(h.log.has(fmt::format("speech: fallback used: {}", refused)));
  // Same error as before but with the code model_not_available, so the code alone decides that no
  // line is added.
  const auto before = h.log.lines().size();
  handle_command(service, report(EngineUpdate{N{N::Fallback{"model_not_available", refused}}}));
  EXPECT_EQ(h.log.lines().size(), before);
  EXPECT_TRUE(h.ui().notices.empty());
}

// Fixes the limit between an accidental tap and a dictation. A key pressed at 1000 and released at
// 1249 was held for 249 ms, so the recording is cancelled, its audio is dropped and the
// transcriber is never called. Released at 1250 it was held for 250 ms, which stops the recording
// normally and sends it on. The length comes from the times in the two shortcut events, as the
// manual clock isn't moved here.
TEST(Dispatch, AHoldReleasedAfter249MsCancelsAndAfter250MsFinishes) {
  for (const std::uint64_t held : {249u, 250u}) {
    SCOPED_TRACE(held);
    ServiceHarness h;
    DictationService& service = h.open();
    ChordTable chords{{ShortcutId{1}, {{DictationAction::Dictate}, murmel::Trigger::Hold}}};
    const std::vector<std::vector<murmel::ShortcutKey>> taken{{murmel::NamedKey::RightControl}};
    // Registration has to come before the key press: it gives the session the table that ties
    // shortcut 1 to dictating while held. The same event publishes the registration problems and
    // the taken keys.
    handle_command(service, ServiceEvent{ServiceEvent::ShortcutsRegistered{chords, {"Fn: unsupported"}, taken}});
    EXPECT_EQ(service.shortcut_session.shortcuts, chords);
    EXPECT_EQ(h.ui().shortcut_problems, std::vector<std::string>{"Fn: unsupported"});
    EXPECT_EQ(h.ui().registered_shortcut_keys, taken);

    handle_command(service, ServiceEvent{ServiceEvent::Shortcut{ShortcutEvent{ShortcutEventKind::Pressed, 1000, ShortcutId{1}}}});
    ASSERT_TRUE(service.recording.has_value());
    EXPECT_TRUE(h.log.has("shortcut: start [Dictate]"));
    // Puts audio straight into the recording, which exists only after the press. The 3200 samples
    // have to arrive at the transcriber as 3200, so the count shows that none were lost or added
    // on the way.
    service.recording->pending.assign(3200, 0.25f);
    handle_command(service,
                   ServiceEvent{ServiceEvent::Shortcut{ShortcutEvent{ShortcutEventKind::Released, 1000 + held, ShortcutId{1}}}});
    EXPECT_FALSE(service.recording.has_value());
    // Releasing the key ends the recording at once, but the result arrives later through the
    // inbox. The transcriber's counts are read only after this wait.
    const EngineUpdate::Finished done = h.next_finished();
    if (held < 250) {
      EXPECT_TRUE(h.log.has("shortcut: cancel (keep audio: false)"));
      EXPECT_EQ(done.outcome.insertion, Outcome::Empty);
      EXPECT_TRUE(h.transcriber->sample_counts().empty());
    } else {
      EXPECT_TRUE(h.log.has("shortcut: stop"));
      EXPECT_EQ(done.outcome.stage, UtteranceStage::Done);
      EXPECT_EQ(h.transcriber->sample_counts(), std::vector<std::size_t>{3200});
    }
  }
}

// The retry fails because the fresh journal has no utterance 999. That failure isn't applied by
// the Retry command itself: it arrives as a DictationFailed event, and the overlay and notice
// change once the test hands that event back to handle_command.
TEST(Dispatch, AFailingRetryTellsTheUserWordsMayNotBeSaved) {
  ServiceHarness h;
  DictationService& service = h.open();
  handle_command(service, ServiceEvent{ServiceEvent::Retry{999}});
  for (;;) {
    auto event = h.inbox.second.recv();
    ASSERT_TRUE(event.has_value());
    auto* failed = std::get_if<ServiceEvent::DictationFailed>(&event->kind);
    // Other events may come first and are skipped. next_report() wouldn't do here, since it throws
    // away everything but engine reports, this failure included.
    if (!failed) continue;
    EXPECT_EQ(failed->message, "words may not be saved: utterance 999 is not in the journal");
    // The event is moved from, so the message has to be checked before this call.
    handle_command(service, std::move(*event));
    break;
  }
  const auto ui = h.ui();
  EXPECT_EQ(ui.phase, state::OverlayPhase::Error);
  EXPECT_EQ(ui.outcome_text, "words may not be saved: utterance 999 is not in the journal");
  EXPECT_EQ(ui.notices.front(), "words may not be saved: utterance 999 is not in the journal");
}

// The first step gives B, so the selection starts on A at index 0. The next step passes the end of
// the two-entry list and wraps round to A. Clearing the list must reset the index too, or it could
// point past the end of a shorter list later.
TEST(Dispatch, NextTranslateTargetCyclesAndAnEmptyListSelectsNone) {
  ServiceHarness h;
  DictationService& service = h.open();
  service.settings.translate_targets = {"A", "B"};
  handle_command(service, ServiceEvent{ServiceEvent::NextTranslateTarget{}});
  EXPECT_EQ(h.ui().translate_target, "B");
  handle_command(service, ServiceEvent{ServiceEvent::NextTranslateTarget{}});
  EXPECT_EQ(h.ui().translate_target, "A");
  service.settings.translate_targets.clear();
  handle_command(service, ServiceEvent{ServiceEvent::NextTranslateTarget{}});
  EXPECT_EQ(h.ui().translate_target, std::nullopt);
  EXPECT_EQ(service.translate_index, 0u);
}

// A week without words is refused before anything is opened. With figures present, 12345678 words
// are cut to 9999999 in the link, and the 42 minutes go in unchanged. The same link must reach
// both the clipboard and the opener.
TEST(Dispatch, ShareWeekCapsTheFiguresCopiesAndOpensTheLink) {
  ServiceHarness h;
  DictationService& service = h.open();
  handle_command(service, ServiceEvent{ServiceEvent::ShareWeek{}});
  EXPECT_TRUE(h.opener->opened().empty());  // no words this week

  service.shared->publish([](state::UiState& s) {
    s.week.week_units = 12'345'678;
    s.week.week_minutes_saved = 42;
  });
  handle_command(service, ServiceEvent{ServiceEvent::ShareWeek{}});
  const std::string link = "http://127.0.0.1:9/share/week?w=9999999&m=42";
  EXPECT_EQ(h.clipboard->text(), link);
  EXPECT_EQ(h.opener->opened(), std::vector<std::string>{link});
  EXPECT_EQ(h.ui().notices.front(), "share link copied: it shows your word count only");
}

// Each case writes a different set of columns into a new journal row and copies that row. The last
// case fills only the error column, which shows that an error message is never offered as dictated
// text.
TEST(Dispatch, CopyTextTakesCleanedThenTranscriptThenPartial) {
  ServiceHarness h;
  DictationService& service = h.open();
  struct Case {
    const char* name;
    // Each pair is an assignment with a numbered placeholder and the value that journal_update is
    // given for it.
    std::vector<std::pair<const char*, const char*>> columns;
    std::optional<std::string> copied;
  };
  const std::vector<Case> cases = {
      {"all three", {{"partial = ?3", "p"}, {"transcript = ?3", "t"}, {"cleaned = ?3", "c"}}, "c"},
      {"no cleaned text", {{"partial = ?3", "p"}, {"transcript = ?3", "t"}}, "t"},
      {"only the partial text", {{"partial = ?3", "p"}}, "p"},
      {"none of the three", {{"error = ?3", "timed out"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the clipboard before each case, so text left by the one before can't pass for a
    // fresh copy.
    h.clipboard->other_app_writes({});
    const auto id = murmel::insert_utterance(*service.journal, murmel::UtteranceMode{murmel::UtteranceMode::Dictate{}},
                                             std::nullopt);
    ASSERT_TRUE(id.has_value());
    for (const auto& [assignment, value] : c.columns) {
      ASSERT_TRUE(murmel::journal_update(*service.journal, *id, assignment, {std::string(value)}).has_value());
    }
    handle_command(service, ServiceEvent{ServiceEvent::CopyText{*id}});
    EXPECT_EQ(h.clipboard->text(), c.copied);
  }
  handle_command(service, ServiceEvent{ServiceEvent::CopyText{4242}});  // no such row: nothing happens
  // Relies on the last table case leaving the clipboard empty. A case added after it that copies
  // something would make this check fail.
  EXPECT_EQ(h.clipboard->text(), std::nullopt);
}

TEST(Dispatch, QuitDoesNothingHere) {
  ServiceHarness h;
  DictationService& service = h.open();
  // Both figures are taken after open(), so whatever opening the service published or asked of the
  // host isn't counted against Quit.
  const auto revision = h.shared->revision();
  const auto calls = h.host->calls().size();
  handle_command(service, ServiceEvent{ServiceEvent::Quit{}});
  EXPECT_EQ(h.shared->revision(), revision);
  EXPECT_EQ(h.host->calls().size(), calls);
  EXPECT_TRUE(h.sounds->empty());
}

// StartDictation is ignored until Activate has been handled, unlike the shortcut press in the hold
// test, which records without it. Deactivate then has to undo everything in progress: the
// recording, the current utterance, the microphone test and the open microphone.
TEST(Dispatch, TheAppStateControlsStartOnlyWhenActiveAndDeactivateStopsWork) {
  ServiceHarness h;
  DictationService& service = h.open();
  handle_command(service, ServiceEvent{ServiceEvent::StartDictation{}});
  EXPECT_FALSE(service.recording.has_value());
  handle_command(service, ServiceEvent{ServiceEvent::Activate{}});
  handle_command(service, ServiceEvent{ServiceEvent::StartDictation{}});
  ASSERT_TRUE(service.recording.has_value());
  EXPECT_EQ(h.ui().mode, "dictate");

  auto [ack, acknowledged] = vesk::unbounded_channel<Acknowledgement>();
  // Sets a microphone test one second into the future, so that Deactivate has a running test to
  // end.
  service.mic_test_until = h.clock->now() + 1s;
  handle_command(service, ServiceEvent{ServiceEvent::Deactivate{std::move(ack)}});
  // try_recv() doesn't wait, so the acknowledgement must already have been sent when
  // handle_command returns.
  EXPECT_TRUE(acknowledged.try_recv().has_value());
  EXPECT_FALSE(service.active);
  EXPECT_FALSE(service.recording.has_value());
  EXPECT_EQ(service.current_utterance, std::nullopt);
  EXPECT_EQ(service.mic_test_until, std::nullopt);
  EXPECT_FALSE(service.microphone.open);
  EXPECT_FALSE(h.ui().microphone_test_running);
}

// A recording failure is treated by its utterance id. Id 77 isn't the current dictation, so it
// gives a notice and leaves the overlay alone; id 78 is made current first, and its failure takes
// over the overlay. The foreign one has to come first, because afterwards the phase is already
// Error.
TEST(Dispatch, AListenerFailureIsANoticeAndAForeignRecordingFailureToo) {
  ServiceHarness h;
  DictationService& service = h.open();
  handle_command(service, ServiceEvent{ServiceEvent::Shortcut{vesk_platform::ShortcutError{
                              vesk_platform::ShortcutError::ListenerFailed{"the tap was disabled", "run"}}}});
  EXPECT_EQ(h.ui().notices.front(),
            fmt::format("shortcuts stopped: {}", vesk_platform::ShortcutError{
                                                     vesk_platform::ShortcutError::ListenerFailed{"the tap was disabled", "run"}}));
  handle_command(service, ServiceEvent{ServiceEvent::RecordingFailed{77, "the disk is full"}});
  EXPECT_EQ(h.ui().notices.front(), "the disk is full");
  EXPECT_NE(h.ui().phase, state::OverlayPhase::Error);
  service.current_utterance = 78;
  handle_command(service, ServiceEvent{ServiceEvent::RecordingFailed{78, "the disk is full again"}});
  EXPECT_EQ(h.ui().phase, state::OverlayPhase::Error);
  EXPECT_EQ(h.ui().outcome_text, "the disk is full again");
}

}  // namespace
}  // namespace murmel_app

namespace murmel_app {
namespace {

// Sends request 1 twice and request 2 once. With the host attached each permission is logged a
// single time, and the repeat adds nothing. Without it no line is written, yet both requests are
// still remembered as asked.
TEST(Dispatch, APermissionIsAskedForOnlyTheFirstTime) {
  for (const bool attached : {true, false}) {
    SCOPED_TRACE(attached);
    ServiceHarness h;
    // Has to come before open(), which passes the flag to the host it creates.
    h.attached = attached;
    DictationService& service = h.open();
    for (int i = 0; i < 2; ++i) handle_command(service, ServiceEvent{ServiceEvent::RequestPermission{1}});
    handle_command(service, ServiceEvent{ServiceEvent::RequestPermission{2}});
    const auto lines = h.log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "permissions: asking for Accessibility"), attached ? 1 : 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "permissions: asking for InputMonitoring"), attached ? 1 : 0);
    // Two entries for three requests: the repeated 1 isn't added again, and the order is that of
    // first asking.
    EXPECT_EQ(service.asked_permissions, (std::vector<std::uint8_t>{1, 2}));
  }
}

}  // namespace
}  // namespace murmel_app
