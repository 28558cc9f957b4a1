/*
 * Checks the service loop in its parts: the choice of the next wake, a pass over what is due, and
 * the shutdown. Most tests set deadlines or a recording on the service, advance the manual clock,
 * run a pass and then read the UI state, the call log or the journal. Two drive the loop itself,
 * one on a thread with the real inbox and one with a scripted wait. Deadlines are often approached
 * to just short of the instant and then met exactly, which pins down that a deadline is due at its
 * own instant. Tables that need a service build a new harness for each row.
 */
#include "app/service/service_loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>

#include <fmt/format.h>

#include "app/service/account_events.h"
#include "app/service/dispatch.h"
#include "app/service/recording_control.h"
#include "app/service/tests/service_loop_fixture.h"
#include "app/state/ui_changes.h"
#include "core/history/journal.h"

namespace murmel_app {
namespace {

using namespace std::chrono_literals;
using loop_test::LoopHarness;
using state::MicCheck;

murmel::Settings warm_for(std::uint64_t seconds) {
  murmel::Settings settings;
  settings.mic_warm_secs = seconds;
  return settings;
}

// The values rise from 0 to 0.4995 and repeat after 1000 samples. Within the 959 used here each
// differs, so a block dropped or taken from the wrong place shows: sample 640 is 0.32.
std::vector<float> counting(std::size_t n) {
  std::vector<float> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<float>(i % 1000) / 2000.0f;
  return out;
}

// Each row sets deadlines on a new harness, then compares both the duty and the instant that
// next_wake picks, and the wait that follows from them.
TEST(ServiceLoopWake, TheEarliestDeadlineWinsAndATieGoesToTheFirstRow) {
  struct Case {
    const char* name;
    std::function<void(LoopHarness&, Instant)> set;
    std::optional<Wake> expected;  // instants relative to the harness's now, filled below
    std::chrono::nanoseconds offset{0};
  };
  const std::vector<Case> cases = {
      {"nothing timed", [](LoopHarness&, Instant) {}, std::nullopt},
      {"a recording wakes every 10 ms",
       [](LoopHarness& h, Instant now) {
         // No utterance is needed: the pump's wake depends on the recording alone.
         h.begin_recording(false);
         h.s().overlay_clear_at = now + 11ms;
       },
       Wake{Duty::AudioPump, {}}, 10ms},
      // Acted on only once the recording has ended: not a reason to wake before.
      {"a due overlay clear waits for the recording's end",
       [](LoopHarness& h, Instant now) {
         // If this past instant counted, the wait would be zero on each pass and the loop would
         // spin until the recording ended.
         h.begin_recording(false);
         h.s().overlay_clear_at = now - 1s;
       },
       Wake{Duty::AudioPump, {}}, 10ms},
      {"due learning waits for the recording's end",
       [](LoopHarness& h, Instant now) {
         // Learning is due 20 s after the insertion, here 40 s ago, and still the pump's 10 ms
         // wins.
         h.begin_recording(false);
         h.s().learn_candidate = murmel::PendingLearn{"com.example.mail", "hello", now - 60s};
       },
       Wake{Duty::AudioPump, {}}, 10ms},
      {"a tie goes to the first row",
       [](LoopHarness& h, Instant now) {
         // The three are set in another order than the expected one, so the winner comes from the
         // order of the duties and not from the order of setting.
         h.s().sound_stop_at = now + 5ms;
         h.s().overlay_hide_at = now + 5ms;
         h.s().mic_test_until = now + 5ms;
       },
       Wake{Duty::OverlayHide, {}}, 5ms},
      {"a past deadline comes first",
       [](LoopHarness& h, Instant now) {
         // The wake keeps the past instant as it is, one second before now; only the wait made
         // from it is raised to zero.
         h.s().permission_check_at = now - 1s;
         h.s().overlay_clear_at = now + 1ms;
       },
       Wake{Duty::PermissionCheck, {}}, -1s},
      {"learning is due 20 s after the insertion",
       [](LoopHarness& h, Instant now) {
         // Inserted 5 s ago and due at 20 s leaves 15 s, one second ahead of the microphone test's
         // end.
         h.s().learn_candidate = murmel::PendingLearn{"com.example.mail", "hello", now - 5s};
         h.s().mic_test_until = now + 16s;
       },
       Wake{Duty::Learning, {}}, 15s},
      {"a refresh in flight is not waited for",
       [](LoopHarness& h, Instant now) {
         // Without the flag this would wake in 1 ms. With it there is no deadline at all, and the
         // loop waits for an event.
         h.s().token_refresh_at = now + 1ms;
         h.s().refresh_in_flight = true;
       },
       std::nullopt},
      {"a due refresh", [](LoopHarness& h, Instant now) { h.s().token_refresh_at = now + 3s; },
       Wake{Duty::TokenRefresh, {}}, 3s},
      {"a keyboard lease is polled every 25 ms",
       [](LoopHarness& h, Instant now) {
         // The lease sits inside the optional keyboard state, so that has to exist first. The
         // sound's 26 ms is just later than the 25 ms poll.
         h.s().keyboard.emplace();
         h.s().keyboard->lease = KeyboardLease{"session", "client", 0};
         h.s().sound_stop_at = now + 26ms;
       },
       Wake{Duty::KeyboardPoll, {}}, 25ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopHarness h;
    const Instant now = h.clock->now();
    c.set(h, now);
    // The table cannot hold the instant, because the clock belongs to a harness made for this row;
    // it is filled in here from the offset.
    std::optional<Wake> expected = c.expected;
    if (expected) expected->at = now + c.offset;
    const std::optional<Wake> wake = next_wake(h.s(), now);
    EXPECT_EQ(wake, expected);
    const auto limit = wait_limit(wake, now);
    if (!expected) {
      EXPECT_EQ(limit, std::nullopt) << "waits for an event without a limit";
    } else {
      // A deadline in the past gives a wait of zero, never a negative one: the offset of -1 s
      // becomes 0.
      EXPECT_EQ(limit, std::max<std::chrono::nanoseconds>(c.offset, 0ns));
    }
  }
}

TEST(ServiceLoopWake, WithNothingTimedTheLoopWaitsForTheEventThatEndsIt) {
  LoopHarness h;
  // From here the harness has no service, so h.s() must not be called; the log and the inbox's
  // sender are still its own.
  auto service = std::move(h.service);
  // The receiver moves into the thread and on into the loop, so it is destroyed when the loop is
  // done. Moving it out of the capture is what needs `mutable`.
  std::thread loop([&, inbox = std::move(h.inbox.second)]() mutable {
    service_loop(std::move(service), std::move(inbox));
  });
  // It does not matter whether the loop is already waiting: the inbox keeps the event until it is
  // received.
  send_service_event(h.inbox.first, ServiceEvent{ServiceEvent::Quit{}});
  // The join comes before the checks, since until then the loop may still be logging and its
  // receiver may still be alive.
  loop.join();
  EXPECT_TRUE(h.log->has("quit: shutting down the dictation service"));
  EXPECT_TRUE(h.log->has("quit: microphone released"));
  // The receiver is gone: what is sent now is dropped.
  EXPECT_FALSE(h.inbox.first.send(ServiceEvent{ServiceEvent::Activate{}}));
}

TEST(ServiceLoopFeed, WholeBlocksGoToTheEngineAndTheRestWaits) {
  LoopHarness h;
  LiveRecording& recording = h.begin_recording();
  // 959 is two blocks of 320 and 319 over, the longest rest that still makes no block.
  const std::vector<float> samples = counting(959);
  recording.pending = samples;
  ASSERT_EQ(h.pass(), PassEnd::Continue);
  ASSERT_TRUE(h.s().recording);
  EXPECT_EQ(h.s().recording->utterance->samples.size(), 640u);
  EXPECT_EQ(h.s().recording->utterance->samples_written, 640u);
  EXPECT_EQ(h.s().recording->pending, std::vector<float>(samples.begin() + 640, samples.end()));

  // 319 + 1 make the next block.
  h.s().recording->pending.push_back(0.25f);
  h.pass();
  EXPECT_EQ(h.s().recording->utterance->samples.size(), 960u);
  EXPECT_TRUE(h.s().recording->pending.empty());
}

TEST(ServiceLoopFeed, ARecordingWithoutUtteranceKeepsItsAudio) {
  LoopHarness h;
  // With no utterance there is nothing to feed, so even the two whole blocks stay pending.
  h.begin_recording(false).pending = counting(959);
  h.pass();
  EXPECT_EQ(h.s().recording->pending.size(), 959u);
}

TEST(ServiceLoopFeed, AFailedPushStopsTheFeedingAndStillTakesTheBlocksOut) {
  LoopHarness h;
  LiveRecording& recording = h.begin_recording();
  const auto path = recording.utterance->recording_file.path();
  // A RecordingFile without a file refuses each append, which stands in for a disk that fails. The
  // path is read first because this line replaces the object it comes from.
  recording.utterance->recording_file = murmel::RecordingFile::without_file(path);
  recording.pending = counting(700);
  // The expected message is taken from an append that fails in the same way, so the test does not
  // repeat its wording. One sample is enough to get the error.
  const std::int16_t one = 0;
  const auto expected = murmel::RecordingFile::without_file(path).append(std::span<const std::int16_t>(&one, 1));
  ASSERT_FALSE(expected.has_value());

  const std::optional<std::string> failure = feed_pending(*h.s().engine, recording);
  EXPECT_EQ(failure, murmel::to_string(expected.error()));
  EXPECT_TRUE(recording.utterance->samples.empty()) << "nothing after the failure was pushed";
  // 700 is two blocks and 60 over. Both blocks leave `pending` although the first push failed, so
  // the same audio is not tried again.
  EXPECT_EQ(recording.pending.size(), 60u);
}

// Needs the recording operations (cancel_recording, show_failure) of the recording control.
TEST(ServiceLoopFeed, AFeedFailureCancelsKeepingTheAudioAndShowsTheFailure) {
  LoopHarness h;
  LiveRecording& recording = h.begin_recording();
  // Copied now because the pass below destroys the recording, and `recording` dangles after it.
  const std::int64_t id = recording.utterance->id;
  const auto path = recording.utterance->recording_file.path();
  recording.utterance->recording_file = murmel::RecordingFile::without_file(path);
  // Exactly one block: with fewer samples nothing would be pushed and no failure would come up.
  recording.pending = counting(320);
  const std::int16_t one = 0;
  const auto error = murmel::RecordingFile::without_file(path).append(std::span<const std::int16_t>(&one, 1)).error();

  h.pass();
  const std::string shown = "words may not be saved: " + murmel::to_string(error);
  const state::UiState ui = h.ui();
  EXPECT_FALSE(h.s().recording);
  EXPECT_EQ(ui.phase, state::OverlayPhase::Error);
  ASSERT_FALSE(ui.notices.empty());
  EXPECT_EQ(ui.notices.front(), shown);
  auto row = murmel::journal_load_utterance(*h.s().journal, id);
  // Two checks, first that the load worked and then that it found a row, before the stage is read.
  ASSERT_TRUE(row && *row);
  // Dropping the audio would have finished the row 'done'; keeping it writes the rest first, which
  // this recording file refuses too, so the row waits for the next start's recovery.
  EXPECT_NE((*row)->stage, murmel::UtteranceStage::Done) << "the audio is kept, not dropped";

  // The failure is cleared 2.5 s after it was shown, and the panel hides 183 ms later.
  h.clock->advance(2500ms - 1ns);
  h.pass();
  EXPECT_EQ(h.ui().phase, state::OverlayPhase::Error);
  h.clock->advance(1ns);
  h.pass();
  EXPECT_EQ(h.ui().phase, state::OverlayPhase::Hidden);
  EXPECT_EQ(h.s().overlay_hide_at, h.clock->now() + OVERLAY_HIDE_DELAY);
}

TEST(ServiceLoopLevel, TheMeterShowsSixtyDecibelsAboveTheFloor) {
  struct Case {
    float level;
    float shown;
  };
  // The scale is 20 * log10(level), with -60 dB shown as 0 and 0 dB as 1. So 0.01 is -40 dB and
  // shows 20/60, 0.1 is -20 dB and shows 40/60. 0.0005 is about -66 dB and stays at 0, and 8.0 is
  // about +18 dB and is held at 1. Zero, negative and not-a-number levels, which have no usable
  // logarithm, show 0.
  const Case cases[] = {
      {1.5850752e-5f, 0.0f}, {1.0f, 1.0f},   {0.01f, 20.0f / 60.0f}, {0.0f, 0.0f},
      {0.0005f, 0.0f},       {8.0f, 1.0f},   {std::numeric_limits<float>::quiet_NaN(), 0.0f},
      {0.1f, 40.0f / 60.0f}, {-0.5f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_FLOAT_EQ(meter_value(c.level), c.shown);
  }
}

TEST(ServiceLoopLevel, TheMeterMovesAtMostEvery33Milliseconds) {
  LoopHarness h;
  h.begin_recording(false);
  h.capture->set_level(1.0f);
  h.pass();
  EXPECT_EQ(h.ui().level, 0.0f) << "the recording has just begun";
  h.clock->advance(33ms);
  h.pass();
  EXPECT_EQ(h.ui().level, 1.0f);
  h.capture->set_level(0.01f);
  // One millisecond short of the interval: the new level is there, but the meter still shows the
  // old one.
  h.clock->advance(32ms);
  h.pass();
  EXPECT_EQ(h.ui().level, 1.0f);
  // Now 33 ms since the meter last moved. If the pass at 32 ms had restarted the interval, the
  // level would still be 1.0 here.
  h.clock->advance(1ms);
  h.pass();
  EXPECT_FLOAT_EQ(h.ui().level, 20.0f / 60.0f);
}

TEST(ServiceLoopStatus, SilenceMarksTheMicrophoneAndKeepsThePhase) {
  LoopHarness h;
  h.begin_recording(false);
  state::begin_listening(*h.shared);
  // Both codes come from one drain; the silence code takes effect although another stands before
  // it.
  handle_recording_status(h.s(), {PumpStatus::Stopped, PumpStatus::SilentStart}, std::nullopt);
  const state::UiState ui = h.ui();
  EXPECT_EQ(ui.phase, state::OverlayPhase::Listening);
  EXPECT_EQ(ui.outcome_text, "the microphone sends silence: its permission may be off");
  EXPECT_EQ(ui.permissions.microphone, MicCheck::SilenceSeen);
  EXPECT_TRUE(h.s().recording);
}

// The release itself is the recording control's (release_recording).
TEST(ServiceLoopStatus, ALossHandlesOnlyTheLoss) {
  LoopHarness h;
  h.begin_recording(false);
  state::begin_listening(*h.shared);
  // A loss, a silence code and a feed failure arrive together. The loss ends the handling, so the
  // checks below look for its notice and for the absence of the other two effects.
  handle_recording_status(h.s(), {PumpStatus::Lost, PumpStatus::SilentStart}, std::string("disk full"));
  const state::UiState ui = h.ui();
  ASSERT_FALSE(ui.notices.empty());
  EXPECT_EQ(ui.notices.front(), "the microphone was disconnected");
  EXPECT_EQ(std::count(ui.notices.begin(), ui.notices.end(), "words may not be saved: disk full"), 0);
  EXPECT_NE(ui.outcome_text, "the microphone sends silence: its permission may be off");
  EXPECT_EQ(ui.permissions.microphone, MicCheck::Unknown);
  EXPECT_FALSE(h.s().recording) << "released";
}

// A sound server that dies mid-dictation: the loss is a notice and a log line, what was heard is
// still finished, and that dictation's finished line says its audio was cut short (no other's does).
TEST(ServiceLoopStatus, ALostMicrophoneCutsTheDictationShortAndTheLogSaysSo) {
  LoopHarness h;
  const std::int64_t id = h.begin_recording(true).utterance->id;
  // begin_recording fills only the recording, so the test sets the service's current utterance
  // itself.
  h.s().current_utterance = id;
  handle_recording_status(h.s(), {PumpStatus::Stopped, PumpStatus::Lost}, std::nullopt);
  EXPECT_FALSE(h.s().recording) << "released";
  EXPECT_TRUE(h.log->has("notice: the microphone was disconnected"));
  EXPECT_TRUE(h.log->has(fmt::format("dictation: the microphone was lost; utterance {} ends with the audio heard so far", id)));

  const FinishedOutcome done{murmel::UtteranceStage::Done, murmel::Outcome::Inserted, "Hi.", std::nullopt, 40, 900};
  // The report of another dictation comes first: it must get the plain line and must not use up
  // the mark meant for `id`.
  handle_command(h.s(), ServiceEvent{ServiceEvent::EngineReport{EngineUpdate{EngineUpdate::Finished{id + 1, done}}}});
  handle_command(h.s(), ServiceEvent{ServiceEvent::EngineReport{EngineUpdate{EngineUpdate::Finished{id, done}}}});
  const std::string line = finished_log_line(done);
  const auto lines = h.log->lines();
  // The count compares whole lines, so the longer line with the suffix is not counted here.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << "another dictation";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), line + "; the audio was cut short: the microphone was lost"), 1);
  // The mark is cleared once used, so it cannot stick to a later dictation.
  EXPECT_EQ(h.s().cut_short_utterance, std::nullopt);
}

// The display going away takes the shortcut listener with it, and the held key's release never
// comes: the dictation ends there with what was heard, as a lost microphone ends it.
TEST(ServiceLoopStatus, AListenerThatStopsEndsTheHeldDictation) {
  LoopHarness h;
  const std::int64_t id = h.begin_recording(true).utterance->id;
  h.s().current_utterance = id;
  // The listener's failure arrives through the inbox as a Shortcut event that carries an error in
  // place of a shortcut.
  handle_command(h.s(), ServiceEvent{ServiceEvent::Shortcut{vesk_platform::ShortcutError::failed(
                            "the connection to the X server was lost", "run")}});
  EXPECT_FALSE(h.s().recording) << "released";
  EXPECT_TRUE(h.log->has(fmt::format("dictation: the shortcuts stopped; utterance {} ends with the audio heard so far", id)));
  // With the mark unset, this dictation's finished line will not blame the microphone.
  EXPECT_EQ(h.s().cut_short_utterance, std::nullopt) << "the microphone was not lost";
}

TEST(ServiceLoopDuck, OtherAudioIsMutedOnceWhenTheDuckInstantHasPassed) {
  LoopHarness h;
  h.begin_recording(false).duck_at = h.clock->now() + 120ms;
  // At 119 of 120 ms nothing is muted yet; the next millisecond reaches the instant exactly, and
  // that counts as passed.
  h.clock->advance(119ms);
  h.pass();
  EXPECT_FALSE(h.log->has("ducker: attenuate (mute)"));
  h.clock->advance(1ms);
  h.pass();
  // A further pass must not mute again. The emptied duck_at, checked at the end, is what prevents
  // it.
  h.clock->advance(10ms);
  h.pass();
  const auto lines = h.log->lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "ducker: attenuate (mute)"), 1);
  EXPECT_FALSE(h.s().recording->duck_at);
}

TEST(ServiceLoopDuck, AFailedDuckIsANotice) {
  LoopHarness h;
  h.ducker->attenuate_failure = vesk_platform::SystemAudioError{vesk_platform::SystemAudioError::NoDefaultOutput{}};
  // An instant equal to now is already due, so the first pass tries to duck and fails.
  h.begin_recording(false).duck_at = h.clock->now();
  h.pass();
  const state::UiState ui = h.ui();
  ASSERT_FALSE(ui.notices.empty());
  EXPECT_EQ(ui.notices.front(), "could not mute other audio: there is no default audio output device");
}

TEST(ServiceLoopOverlay, TheResultIsClearedThenThePanelHides183MillisecondsLater) {
  LoopHarness h;
  state::set_overlay_result(*h.shared, state::OverlayPhase::Inserted, std::nullopt);
  const Instant shown = h.clock->now();
  h.s().overlay_clear_at = shown + 1500ms;

  // Not while a recording is live.
  h.begin_recording(false);
  // The clear is due at this instant, but the live recording holds it back and the old result
  // stays on show.
  h.clock->advance(1500ms);
  h.pass();
  EXPECT_EQ(h.ui().phase, state::OverlayPhase::Inserted);
  // Dropped directly and not released, so no other operation touches the overlay and the clear
  // alone explains the change.
  h.s().recording.reset();

  // The clock has not moved: the overdue clear was kept, not lost, and acts in the first pass
  // without a recording.
  h.pass();
  EXPECT_EQ(h.ui().phase, state::OverlayPhase::Hidden);
  EXPECT_FALSE(h.s().overlay_clear_at);
  const Instant cleared = h.clock->now();
  // The hide counts from the pass that cleared the result, not from the instant the clear was due.
  EXPECT_EQ(next_wake(h.s(), cleared), (Wake{Duty::OverlayHide, cleared + 183ms}));
  h.clock->advance(182ms);
  h.pass();
  const auto hidden = [&] {
    const auto calls = h.host->calls();
    return std::count(calls.begin(), calls.end(), HostCall{HostCall::HideOverlay{}});
  };
  EXPECT_EQ(hidden(), 0);
  h.clock->advance(1ms);
  h.pass();
  EXPECT_EQ(hidden(), 1);
  // The deadline is emptied, so the panel is hidden once and the loop does not wake for it again.
  EXPECT_FALSE(h.s().overlay_hide_at);
}

// The loop itself, its waits timing out and moving the clock by what they were given: a result
// from the previous dictation, due to be cleared while the next one records, must not turn the
// recording into a busy loop; it is cleared once the recording ends.
TEST(ServiceLoopOverlay, ADueClearDuringARecordingLeavesTheLoopAtThePumpsPace) {
  LoopHarness h;
  state::set_overlay_result(*h.shared, state::OverlayPhase::Error, std::string("the previous dictation failed"));
  const Instant start = h.clock->now();
  h.s().overlay_clear_at = start;
  h.begin_recording(false);
  int passes = 0;
  // With a wait at 0, 10, 20 and so on up to 1000 ms, at most 101 of them fall within the
  // recording.
  int passes_recording = 0;
  std::optional<state::OverlayPhase> phase_after_end;
  // Stands in for the inbox: the loop calls it once per pass with the limit it would wait, and
  // takes the answer as a timeout or an event.
  serve_with_wait(h.s(), [&](std::optional<std::chrono::nanoseconds> limit) -> Waited {
    ++passes;
    if (h.s().recording) {
      ++passes_recording;
      // A busy loop never moves the clock: stop it well past what the pump's pace allows.
      if (h.clock->now() - start >= 1s || passes > 10'000) h.s().recording.reset();
    } else if (!phase_after_end) {
      // The recording ended inside an earlier wait and one pass has run since, so the phase read
      // here shows what that pass did. The quit then ends the loop.
      phase_after_end = h.ui().phase;
      return ServiceEvent{ServiceEvent::Quit{}};
    }
    // Moves the clock by just what a real wait would have taken. A limit of zero moves nothing,
    // which is how a busy loop would show.
    if (limit) h.clock->advance(*limit);
    return std::unexpected(vesk::RecvError::Timeout);
  });
  // One pass per pump interval: 100 in the second, not thousands.
  EXPECT_LE(passes_recording, 1s / AUDIO_PUMP_INTERVAL + 1);
  EXPECT_EQ(phase_after_end, state::OverlayPhase::Hidden);
  EXPECT_FALSE(h.s().overlay_clear_at);
}

TEST(ServiceLoopDuties, TheSoundStopsAndADueRefreshStartsOnlyWhenNoneIsInFlight) {
  LoopHarness h;
  const Instant now = h.clock->now();
  h.s().sound_stop_at = now + 1s;
  h.s().token_refresh_at = now + 1s;
  // Both deadlines fall due together, but this flag holds back only the refresh, while the sound
  // is still released.
  h.s().refresh_in_flight = true;
  h.clock->advance(1s);
  h.pass();
  EXPECT_TRUE(h.log->has("sounds: release"));
  EXPECT_FALSE(h.s().sound_stop_at);
  EXPECT_TRUE(h.s().token_refresh_at) << "waits until the refresh in flight has reported";
  // Nothing but the flag changes, so the pass takes up the refresh that has been due all along.
  h.s().refresh_in_flight = false;
  h.pass();
  EXPECT_FALSE(h.s().token_refresh_at);
}

TEST(ServiceLoopDuties, TheActivityTokenIsHeldWhileWorkIsUnderWay) {
  LoopHarness h;
  h.pass();
  EXPECT_EQ(h.activity->live_tokens(), 0u);
  h.begin_recording(false);
  h.pass();
  // A second pass with the same work must keep the token it has and not take another.
  h.pass();
  EXPECT_EQ(h.activity->live_tokens(), 1u);
  h.s().recording.reset();
  // The microphone test follows the recording with no pass between, and counts as work just the
  // same.
  h.s().mic_test_until = h.clock->now() + 1s;
  h.pass();
  EXPECT_EQ(h.activity->live_tokens(), 1u);
  h.s().mic_test_until.reset();
  h.pass();
  EXPECT_EQ(h.activity->live_tokens(), 0u) << "the overlay is hidden";
}

// Whatever ends a dictation, the activity it took is let go once the overlay is hidden again: an
// update install waits for the last token, so one left behind would keep it waiting for good.
TEST(ServiceLoopDuties, EveryEndOfADictationLetsTheActivityGo) {
  // `end` brings the dictation to its close in one of four ways; the steps before and after it are
  // the same for each row.
  struct Case {
    const char* name;
    std::function<void(LoopHarness&, std::int64_t)> end;
  };
  // What the engine's finishing task reports through the inbox.
  const auto report_finished = [](LoopHarness& h, std::int64_t id) {
    // The recording is over by now, but the engine has not reported, and this pass must not let
    // the token go.
    h.pass();
    EXPECT_EQ(h.activity->live_tokens(), 1u) << "held until the finish has reported";
    const FinishedOutcome done{murmel::UtteranceStage::Done, murmel::Outcome::Inserted, "Hi.", std::nullopt, 40, 900};
    handle_command(h.s(), ServiceEvent{ServiceEvent::EngineReport{EngineUpdate{EngineUpdate::Finished{id, done}}}});
  };
  const std::vector<Case> cases = {
      {"finished",
       [&](LoopHarness& h, std::int64_t id) {
         // Releasing only ends the recording; the dictation itself is over when the finished
         // report for the same id is handled.
         release_recording(h.s());
         report_finished(h, id);
       }},
      {"cancelled", [](LoopHarness& h, std::int64_t) { cancel_recording(h.s(), false); }},
      {"failed",
       [](LoopHarness& h, std::int64_t) {
         cancel_recording(h.s(), true);
         show_failure(h.s(), "words may not be saved: disk full");
       }},
      {"microphone lost",
       [&](LoopHarness& h, std::int64_t id) {
         handle_recording_status(h.s(), {PumpStatus::Lost}, std::nullopt);
         report_finished(h, id);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopHarness h;
    const std::int64_t id = h.begin_recording(true).utterance->id;
    h.s().current_utterance = id;
    state::begin_listening(*h.shared);
    h.pass();
    EXPECT_EQ(h.activity->live_tokens(), 1u);
    c.end(h, id);
    // The result or the failure stays a few seconds, then the panel hides.
    for (int step = 0; step < 6 && h.activity->live_tokens() != 0; ++step) {
      // The loop is bounded at 12 s, so a token that is never let go fails the check and does not
      // hang the test. A failure, cleared after 2.5 s, goes in the second step.
      h.clock->advance(2s);
      h.pass();
    }
    EXPECT_EQ(h.activity->live_tokens(), 0u);
    EXPECT_EQ(h.ui().phase, state::OverlayPhase::Hidden);
  }
}

TEST(ServiceLoopMicrophoneTest, TheResultFollowsThePeakAndTheSilenceCode) {
  struct Case {
    const char* name;
    std::vector<float> samples;
    std::vector<PumpStatus> statuses;
    MicCheck expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The peak is taken by magnitude, so -0.5 counts as sound. A silence code outweighs any sound:
  // 0.25 with SilentStart is still silence. No samples at all count as silence too. A not-a-number
  // must neither be the peak nor hide the 0.001 that follows it.
  const std::vector<Case> cases = {
      {"all zero, no silence code", std::vector<float>(640, 0.0f), {PumpStatus::Stopped}, MicCheck::SilenceSeen},
      {"one sample of -0.5", {0.0f, -0.5f, 0.0f}, {PumpStatus::Stopped}, MicCheck::Working},
      {"sound but a silence code", {0.25f}, {PumpStatus::SilentStart}, MicCheck::SilenceSeen},
      {"nothing drained", {}, {}, MicCheck::SilenceSeen},
      {"not-a-number is no peak", {nan, 0.0f}, {}, MicCheck::SilenceSeen},
      {"not-a-number beside sound", {nan, 0.001f}, {}, MicCheck::Working},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(microphone_test_result(c.samples, c.statuses), c.expected);
  }
}

// Runs a test from its start to its end; the samples the microphone gives are `samples`.
struct TestRun {
  std::vector<std::string> lines;
  state::UiState ui;
  // Read between the start and the pass, because the end of the test clears the flag in the UI
  // state.
  bool running_after_start = false;
  std::optional<Instant> until;
};
TestRun run_microphone_test(LoopHarness& h, std::vector<float> samples) {
  TestRun run;
  // Taken before the start, so the 1200 ms check also shows that starting does not move the clock.
  const Instant start = h.clock->now();
  start_microphone_test(h.s());
  run.until = h.s().mic_test_until;
  EXPECT_EQ(run.until, start + 1200ms);
  run.running_after_start = h.ui().microphone_test_running;
  h.capture->queue_samples(std::move(samples));
  // Queued behind the samples, so the drain meets the end of the capture only after it has taken
  // them all.
  h.capture->queue(vesk_audio::Ended{1, 0});
  // Lands exactly on the deadline; the next pass drains what was queued and reports the result.
  h.clock->advance(1200ms);
  h.pass();
  run.lines = h.log->lines();
  run.ui = h.ui();
  return run;
}

std::string finished_line(MicCheck result, std::size_t count) {
  // The result's name comes from the service's own function, so only the frame of the line is
  // spelled out here.
  return fmt::format("microphone: test finished: {} ({} samples)", microphone_check_name(static_cast<std::uint8_t>(result)),
                     count);
}

// Needs the microphone owner's start, stop and pump.
TEST(ServiceLoopMicrophoneTest, ATestRunsForItsTimeThenReportsWhatItHeard) {
  struct Case {
    const char* name;
    std::vector<float> samples;
    MicCheck expected;
  };
  std::vector<float> one_loud(320, 0.0f);
  // A single negative sample among 319 zeros: an average would nearly lose it, and a peak without
  // the sign removed would be 0.
  one_loud[17] = -0.5f;
  const std::vector<Case> cases = {
      {"silence", std::vector<float>(320, 0.0f), MicCheck::SilenceSeen},
      {"one sample of -0.5", one_loud, MicCheck::Working},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopHarness h;
    const TestRun run = run_microphone_test(h, c.samples);
    EXPECT_TRUE(run.running_after_start);
    EXPECT_TRUE(h.log->has("microphone: test started"));
    // The count of 320 shows that the whole queued block was heard before the test was closed.
    EXPECT_TRUE(h.log->has(finished_line(c.expected, 320)));
    EXPECT_EQ(run.ui.permissions.microphone, c.expected);
    EXPECT_FALSE(run.ui.microphone_test_running);
    EXPECT_FALSE(h.s().mic_test_until);
    EXPECT_TRUE(h.s().microphone.open) << "the idle release closes it later";
    EXPECT_FALSE(h.s().microphone.capturing);
  }
}

// Needs the microphone owner's start.
TEST(ServiceLoopMicrophoneTest, AStartThatIsRefusedIsDeniedAnyOtherFailureUnknown) {
  struct Case {
    vesk_audio::CaptureError error;
    MicCheck expected;
  };
  const Case cases[] = {
      {vesk_audio::CaptureError{vesk_audio::CaptureError::AccessDenied{}}, MicCheck::Denied},
      {vesk_audio::CaptureError{vesk_audio::CaptureError::NoDevice{}}, MicCheck::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vesk_audio::to_string(c.error));
    LoopHarness h;
    // Set to Working first, so that Unknown in the second row must have been written by the failed
    // start and is not just the initial value.
    state::set_microphone_check(*h.shared, MicCheck::Working);
    h.capture->fail_prepare(c.error);
    start_microphone_test(h.s());
    EXPECT_TRUE(h.log->has("microphone: test could not start: " + vesk_audio::to_string(c.error)));
    EXPECT_EQ(h.ui().permissions.microphone, c.expected);
    EXPECT_FALSE(h.ui().microphone_test_running);
    EXPECT_FALSE(h.s().mic_test_until);
  }
}

// Needs the microphone owner's prepare, start, stop, close and idle deadline.
TEST(ServiceLoopIdle, TheMicrophoneClosesAfterItsWarmTimeFromTheLastUse) {
  struct Check {
    // Measured from the first stop, even when the row's `between` step has moved the clock or used
    // the microphone again.
    std::chrono::nanoseconds after_stop;
    bool open;
  };
  struct Case {
    const char* name;
    std::uint64_t warm_secs;
    std::function<void(LoopHarness&, Instant stopped)> between;  // runs after the stop
    std::vector<Check> checks;
  };
  const std::vector<Case> cases = {
      {"warm 30 s", 30, [](LoopHarness&, Instant) {}, {{30s - 1ns, true}, {30s, false}}},
      {"warm 0 s", 0, [](LoopHarness&, Instant) {}, {{0s, false}}},
      {"a dictation in between counts anew",
       30,
       [](LoopHarness& h, Instant) {
         // Idle for 10 s, in use for 10 s, so the last stop is at 20 s and the 30 s of warmth end
         // at 50 s. At 30 s, where the first stop alone would close it, it is still open.
         h.clock->advance(10s);
         // ASSERT returns only from this lambda; the test body would go on with its checks.
         ASSERT_TRUE(start_microphone(h.s().microphone, h.clock->now()));
         h.clock->advance(10s);
         stop_microphone(h.s().microphone, h.clock->now());
       },
       {{30s, true}, {50s - 1ns, true}, {50s, false}}},
      {"a recording keeps it open", 0, [](LoopHarness& h, Instant) { h.begin_recording(false); }, {{1h, true}}},
      {"a microphone test keeps it open", 0,
       [](LoopHarness& h, Instant stopped) { h.s().mic_test_until = stopped + 2h; }, {{1h, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopHarness h(warm_for(c.warm_secs));
    ASSERT_TRUE(start_microphone(h.s().microphone, h.clock->now()));
    // Two seconds of use before the stop, so warmth counted from the start would close the
    // microphone too early and fail the check just before 30 s.
    h.clock->advance(2s);
    const Instant stopped = h.clock->now();
    stop_microphone(h.s().microphone, stopped);
    c.between(h, stopped);
    for (const Check& check : c.checks) {
      SCOPED_TRACE(check.after_stop.count());
      // Advances by what is left up to the check's instant, since `between` may have moved the
      // clock already. The checks of a row must therefore stand in rising order.
      h.clock->advance(stopped + check.after_stop - h.clock->now());
      h.pass();
      EXPECT_EQ(h.s().microphone.open, check.open);
      // The service's own line and the backend's release must appear exactly when the microphone
      // closes, and neither while it is still open.
      EXPECT_EQ(h.log->has("microphone: released after idle"), !check.open);
      EXPECT_EQ(h.log->has("capture: release"), !check.open);
    }
  }
}

TEST(ServiceLoopQuit, TheQuitEventAndADisconnectedInboxBothEndTheLoop) {
  LoopHarness h;
  EXPECT_EQ(run_pass(h.s(), ServiceEvent{ServiceEvent::Quit{}}), PassEnd::ShutDown);
  EXPECT_EQ(run_pass(h.s(), std::unexpected(vesk::RecvError::Closed)), PassEnd::ShutDown);
  // The passes before this one ended with ShutDown, yet a timeout still says Continue: the result
  // depends on what was received and not on an earlier quit.
  EXPECT_EQ(run_pass(h.s(), std::unexpected(vesk::RecvError::Timeout)), PassEnd::Continue);
}

// The release is the recording control's; the microphone's stop and close the owner's.
TEST(ServiceLoopQuit, QuitWhileRecordingReleasesThenRestoresAudioThenClosesTheMicrophone) {
  LoopHarness h;
  // begin_recording does not start the capture, so it is started here to give the shutdown a
  // microphone to stop and release.
  ASSERT_TRUE(start_microphone(h.s().microphone, h.clock->now()));
  // Due at once: the next pass ducks, which gives the shutdown some audio to restore.
  h.begin_recording().duck_at = h.clock->now();
  h.pass();
  ASSERT_TRUE(h.log->has("ducker: attenuate (mute)"));

  // The pass only reports that the loop is to end; shut_down does the work.
  ASSERT_EQ(run_pass(h.s(), ServiceEvent{ServiceEvent::Quit{}}), PassEnd::ShutDown);
  shut_down(h.s());
  EXPECT_FALSE(h.s().recording);
  EXPECT_FALSE(h.s().microphone.open);
  EXPECT_FALSE(h.s().microphone.capturing);
  EXPECT_FALSE(h.ducker->is_attenuating());
  const auto lines = h.log->lines();
  const auto last = [&](std::string_view line) {
    // A line can occur more than once and the last one counts. At index 3 of 5 lines the distance
    // to rend() is 4, less 1 gives 3. For a line never logged it wraps to the largest value, so a
    // check with it on the left of EXPECT_LT fails.
    return static_cast<std::size_t>(lines.rend() - std::find(lines.rbegin(), lines.rend(), line) - 1);
  };
  const std::size_t begun = h.log->index("quit: shutting down the dictation service");
  ASSERT_LT(begun, lines.size());
  EXPECT_LT(begun, last("ducker: restore"));
  EXPECT_LT(last("ducker: restore"), last("capture: stop"));
  EXPECT_LT(last("capture: stop"), last("capture: release"));
  EXPECT_LT(last("capture: release"), h.log->index("quit: microphone released"));
}

// The display went away mid-dictation and the service stopped before the final text came (its
// task ended with the runtime): once the service has stopped, the row is not left under way for
// History to show running until the next start.
TEST(ServiceLoopQuit, ADictationUnfinishedAtTheQuitIsKeptAsInterrupted) {
  LoopHarness h;
  // A row put straight into the journal, with no recording and no task behind it, looks like a
  // dictation whose final text never came.
  const auto inserted =
      murmel::insert_utterance(*h.s().journal, murmel::UtteranceMode{murmel::UtteranceMode::Dictate{}}, std::nullopt);
  ASSERT_TRUE(inserted);
  const std::int64_t id = *inserted;
  ASSERT_EQ(run_pass(h.s(), ServiceEvent{ServiceEvent::Quit{}}), PassEnd::ShutDown);
  shut_down(h.s());
  // Keeps the journal alive past the service, so the row can be read after everything that might
  // still change it has gone.
  const std::shared_ptr<murmel::Journal> journal = h.s().journal;
  h.service.reset();
  auto row = murmel::journal_load_utterance(*journal, id);
  ASSERT_TRUE(row && *row);
  EXPECT_EQ((*row)->stage, murmel::UtteranceStage::Interrupted);
  EXPECT_TRUE(h.log->has("quit: 1 unfinished dictation(s) kept in History as interrupted"));

  // Nothing under way: nothing is said.
  LoopHarness idle;
  shut_down(idle.s());
  idle.service.reset();
  // The log belongs to the harness and outlives the service, so lines written while it was
  // destroyed are searched too.
  for (const std::string& line : idle.log->lines()) EXPECT_EQ(line.find("unfinished"), std::string::npos) << line;
}

TEST(ServiceLoopQuit, OnlyAudioThisServiceDuckedIsRestoredAndAFailureIsALogLine) {
  struct Case {
    const char* name;
    bool ducked;
    bool restore_fails;
  };
  const Case cases[] = {
      {"nothing ducked: the recovery journal of an earlier run stays as it is", false, false},
      {"ducked", true, false},
      {"ducked, the restore fails", true, true},
  };
  const std::string failed = "quit: other apps' audio not restored: there is no default audio output device";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopHarness h;
    if (c.ducked) {
      ASSERT_TRUE(h.ducker->attenuate(vesk_platform::DuckLevel::mute()));
    }
    if (c.restore_fails) {
      h.ducker->restore_failure = vesk_platform::SystemAudioError{vesk_platform::SystemAudioError::NoDefaultOutput{}};
    }
    shut_down(h.s());
    EXPECT_EQ(h.log->has("ducker: restore"), c.ducked);
    EXPECT_EQ(h.log->has(failed), c.restore_fails);
    // Holds for each row: a failed restore does not keep the shutdown from going on to the
    // microphone.
    EXPECT_TRUE(h.log->has("quit: microphone released"));
  }
}

}  // namespace
}  // namespace murmel_app
