// The key release: the final text from the stream, the segments, the fallback or the live text,
// and the failed ending when none comes.
#include "core/engine/tests/finish_fixture.h"
#include "framework/testing/eventually.h"

#include <limits>

namespace murmel::test {
namespace {

using ::testing::ElementsAre;

// The error a wait reports when it runs out of time; 300 ms is the final_ms that the default
// settings of these tests give, as the 500 ms budget for a 200 ms recording below shows.
const SpeechError kTimeout300{SpeechError::Timeout{300ms}};

// Polls for the i-th session, because the connection is made in the background and may not exist
// yet when begin returns. The result of the polling itself is dropped: a null return is the sign
// of failure, so each caller asserts on the peer before using it.
std::shared_ptr<SessionPeer> wait_peer(InProcessRealtime& realtime, std::size_t i = 0) {
  std::shared_ptr<SessionPeer> peer;
  vesk_testing::eventually([&] { return (peer = realtime.peer(i)) != nullptr; });
  return peer;
}

// Follows one dictation from the first block to the inserted text and checks that the events, the
// stored row, the inserter and the commands on the session all tell the same story. No final
// transcriber and no fallback are configured, so the text can only come from the stream.
TEST_F(FinishTest, AStreamedFinalTextRunsThroughEveryStageWithEveryTiming) {
  auto realtime = std::make_shared<InProcessRealtime>();
  use_services(realtime, nullptr);
  ActiveUtterance utterance = begin();
  // Copied before the release, because finish takes the utterance by move and the row has to be
  // looked up afterwards.
  const std::int64_t id = utterance.id;
  push(utterance, tone(100));
  auto peer = wait_peer(*realtime);
  ASSERT_TRUE(peer);
  ServiceSide service(peer, [](vesk::Sender<SessionEvent>& events) {
    (void)events.send(partial_event("hello wor"));
    (void)events.send(final_event("hello world"));
  });
  ASSERT_TRUE(finish(std::move(utterance)));
  // Joined before commands() is read further down, so the list of commands is complete by then.
  service.join();

  const auto events = drain_events();
  EXPECT_THAT(stages(events), ElementsAre(UtterancePhase::Recording, UtterancePhase::Finalizing,
                                          UtterancePhase::Cleaning, UtterancePhase::Inserting, UtterancePhase::Done));
  const UtteranceRow r = row(id);
  EXPECT_EQ(r.stage, UtteranceStage::Done);
  EXPECT_EQ(r.outcome, Outcome::Inserted);
  EXPECT_EQ(r.transcript, "hello world");
  EXPECT_EQ(r.transcript_source, TranscriptSource::Stream);
  EXPECT_EQ(r.cleaned_by, CleanedBy::Rules);
  ASSERT_TRUE(r.cleaned);
  EXPECT_EQ(r.units, 2u);
  EXPECT_EQ(r.error, std::nullopt);
  EXPECT_EQ(r.audio_ms, 100);
  EXPECT_TRUE(r.release_to_final_ms && r.cleanup_ms && r.insert_ms && r.total_ms);
  // The total spans the whole release, including the time between the stages, so it can be larger
  // than the sum of the three parts but not smaller.
  EXPECT_GE(*r.total_ms, *r.release_to_final_ms + *r.cleanup_ms + *r.insert_ms);
  // The inserter must receive the cleaned text, not the raw transcript, and exactly once.
  EXPECT_THAT(inserter_->inserted(), ElementsAre(*r.cleaned));

  const auto done = finished(events);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->text, r.cleaned);
  EXPECT_EQ(done->outcome, Outcome::Inserted);
  EXPECT_EQ(done->cleaned_by, CleanedBy::Rules);
  EXPECT_EQ(done->timings.audio_ms, 100u);
  EXPECT_TRUE(notices(events).empty());

  // The service saw the audio, then Finalize, then Close, and the session was let go.
  const auto commands = service.commands();
  // One Audio, one Finalize and one Close are the least that can arrive; the assert also keeps the
  // size() - 2 index below in range. The number of Audio commands is left open, as it depends on
  // how the tone was cut into blocks.
  ASSERT_GE(commands.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<SessionCommand::Audio>(commands.front().kind));
  // Finalize must directly precede Close: audio after Finalize would be missing from the final
  // text, and an early Close would cut the answer off.
  EXPECT_EQ(commands[commands.size() - 2], SessionCommand{SessionCommand::Finalize{}});
  EXPECT_EQ(commands.back(), SessionCommand{SessionCommand::Close{}});
  EXPECT_TRUE(service.ended());
}

// A deadline setting far beyond what a clock can hold means "no deadline", never one in the past.
TEST_F(FinishTest, AFinalDeadlineTooLargeForTheClockNeverWrapsIntoThePast) {
  // The largest unsigned value does not fit a signed 64-bit count of milliseconds, so a plain
  // conversion would turn it negative. The deadline would then already have passed at the release,
  // and the text would come from nowhere or from the wrong source.
  engine_.settings.deadlines.final_ms = std::numeric_limits<std::uint64_t>::max();
  // The stream and the segments are each given a pass as the only source, so a deadline that
  // wrapped in either of them cannot be hidden by text from the other.
  for (const bool segments : {false, true}) {
    SCOPED_TRACE(segments ? "segments" : "stream");
    auto realtime = std::make_shared<InProcessRealtime>();
    auto final_text = std::make_shared<ScriptedTranscriber>("final-file");
    final_text->reply_with("from the segments");
    if (segments) {
      use_services(nullptr, final_text);
      set_mode(SegmentMode::Segmented);
    } else {
      use_services(realtime, nullptr);
      set_mode(SegmentMode::Single);
    }
    ActiveUtterance utterance = begin();
    const std::int64_t id = utterance.id;
    push(utterance, tone(700));
    // Declared outside the branch so that the service side lives until finish has returned, and
    // optional because the segments pass has no session to serve.
    std::optional<ServiceSide> service;
    if (!segments) {
      auto peer = wait_peer(*realtime);
      ASSERT_TRUE(peer);
      service.emplace(peer, [](vesk::Sender<SessionEvent>& events) { (void)events.send(final_event("from the stream")); });
    }
    ASSERT_TRUE(finish(std::move(utterance)));
    const UtteranceRow r = row(id);
    EXPECT_EQ(r.transcript_source, segments ? TranscriptSource::Segments : TranscriptSource::Stream);
    EXPECT_EQ(r.transcript, segments ? "from the segments" : "from the stream");
  }
}

// The opening fails in both passes, so the stream has no text at all. With a fallback the whole
// recording is transcribed from the samples and the opening error appears only in a notice;
// without one the same error becomes the failure text of the row, the notice and the Finished
// event.
TEST_F(FinishTest, ASessionThatNeverOpenedGoesToTheFallbackOrFailsWithTheOpeningError) {
  const SpeechError opening{SpeechError::Connect{"refused"}};
  for (const bool with_fallback : {true, false}) {
    SCOPED_TRACE(with_fallback ? "with a fallback" : "without a fallback");
    auto realtime = std::make_shared<InProcessRealtime>();
    realtime->fail_with(opening);
    std::shared_ptr<ScriptedTranscriber> fallback;
    if (with_fallback) {
      fallback = std::make_shared<ScriptedTranscriber>("fallback-file");
      fallback->reply_with("hello from the file");
    }
    use_services(realtime, nullptr, fallback);
    ActiveUtterance utterance = begin();
    const std::int64_t id = utterance.id;
    push(utterance, tone(200));
    // Taken before the move into finish, to prove below that the fallback hears the complete
    // recording although no session ever accepted any of it.
    const std::vector<std::int16_t> recorded = utterance.samples;
    // Discards the events of the recording phase, so that the lists compared below begin with the
    // release.
    drain_events();
    ASSERT_TRUE(finish(std::move(utterance)));

    const auto events = drain_events();
    const UtteranceRow r = row(id);
    if (with_fallback) {
      EXPECT_EQ(r.stage, UtteranceStage::Done);
      EXPECT_EQ(r.transcript, "hello from the file");
      EXPECT_EQ(r.transcript_source, TranscriptSource::Fallback);
      EXPECT_EQ(r.outcome, Outcome::Inserted);
      EXPECT_THAT(notices(events), ElementsAre(EngineNotice{EngineNotice::FallbackUsed{id, opening}}));
      // The fallback's time grows with the recording: 300 ms of final_ms plus 200 ms of audio
      // gives the 500 ms checked here.
      const auto calls = fallback->wait_calls(1);
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].samples, recorded);
      EXPECT_EQ(calls[0].budget, 500ms) << "final_ms plus the 200 ms recording";
    } else {
      const std::string text = "transcription failed: could not connect to the speech service: refused";
      EXPECT_EQ(r.stage, UtteranceStage::Failed);
      EXPECT_EQ(r.error, text);
      EXPECT_EQ(r.outcome, std::nullopt) << "no live text, so no outcome";
      EXPECT_EQ(r.transcript, std::nullopt);
      // This timing needs a final text and none came, while the total is still recorded for a
      // failed utterance.
      EXPECT_EQ(r.release_to_final_ms, std::nullopt);
      EXPECT_TRUE(r.total_ms);
      // The order matters to listeners: the Failed stage comes first, then the notice with the
      // reason, and Finished closes the sequence.
      EXPECT_THAT(kinds(events), ElementsAre("Stage Finalizing", "Stage Failed", "Problem", "Finished"));
      EXPECT_THAT(notices(events), ElementsAre(EngineNotice{EngineNotice::Problem{id, text}}));
      const auto done = finished(events);
      ASSERT_TRUE(done);
      // The timings vary from run to run, so they are copied from the event itself; every other
      // field is compared with a fixed value.
      EXPECT_EQ(*done, (EngineEvent::Finished{done->timings, std::nullopt, text, id, std::nullopt,
                                              UtteranceStage::Failed, std::nullopt}));
      EXPECT_FALSE(clipboard_->text());
    }
  }
}

// The service answers the release with a partial text only, so the wait for the final text lasts
// the full 300 ms. A fallback then supplies the transcript; without one the utterance fails, but
// the last live text is still saved for the user.
TEST_F(FinishTest, AStreamWithoutAFinalTextTimesOutThenTheFallbackOrTheLiveTextStepsIn) {
  for (const bool with_fallback : {true, false}) {
    SCOPED_TRACE(with_fallback ? "with a fallback" : "without a fallback");
    auto realtime = std::make_shared<InProcessRealtime>();
    std::shared_ptr<ScriptedTranscriber> fallback;
    if (with_fallback) {
      fallback = std::make_shared<ScriptedTranscriber>("fallback-file");
      fallback->reply_with("from the file");
    }
    use_services(realtime, nullptr, fallback);
    ActiveUtterance utterance = begin();
    const std::int64_t id = utterance.id;
    push(utterance, tone(60));
    auto peer = wait_peer(*realtime);
    ASSERT_TRUE(peer);
    // Only a live text after the release, never the final one.
    ServiceSide service(peer, [](vesk::Sender<SessionEvent>& events) { (void)events.send(partial_event("late words")); });
    // Removes the recording events only. The partial sent after the release arrives inside finish,
    // which must still pick it up while it waits.
    drain_events();
    ASSERT_TRUE(finish(std::move(utterance)));
    service.join();

    const auto events = drain_events();
    const UtteranceRow r = row(id);
    if (with_fallback) {
      EXPECT_EQ(r.transcript_source, TranscriptSource::Fallback);
      EXPECT_EQ(r.transcript, "from the file");
      EXPECT_THAT(notices(events), ElementsAre(EngineNotice{EngineNotice::FallbackUsed{id, kTimeout300}}));
    } else {
      const std::string text = "transcription failed: the speech service did not answer within 300ms";
      EXPECT_EQ(r.stage, UtteranceStage::Failed);
      EXPECT_EQ(r.error, text);
      // Stage and outcome are independent: the utterance counts as failed, yet its outcome says
      // where the live text went.
      EXPECT_EQ(r.outcome, Outcome::Clipboard) << "the live text that came after the release is kept";
      EXPECT_EQ(clipboard_->text(), "late words");
      const auto done = finished(events);
      ASSERT_TRUE(done);
      EXPECT_EQ(done->text, "late words");
      EXPECT_EQ(done->outcome, Outcome::Clipboard);
    }
  }
}

// A session that takes no commands and says nothing, with its command channel full at the
// release: the release still ends, bounded by final_ms and the fallback's own budget.
TEST_F(FinishTest, ASessionThatNeverAnswersWithAFullChannelCannotHoldTheReleaseUp) {
  // Nobody reads the commands here, so the channel stays full for the whole release. Two waits run
  // one after the other, the stream's and then the fallback's, and each must end by its own limit
  // rather than by anything the session does.
  struct Case {
    const char* name;
    // At 128 the audio just fits and only Finalize is left without room; at 130 two blocks also
    // stay queued in the engine.
    std::size_t blocks;  // of 10 samples; the channel holds 128
    std::optional<std::string> fallback_reply;
    SpeechError expected_stream_error;
  };
  const Case cases[] = {
      // Nothing left to send, but no room for Finalize: it waits for room until final_ms has
      // passed, as behind queued audio, since the final text may still come.
      {"no room for finalize", 128, "rescued", kTimeout300},
      // Audio still queued: it waits for room until final_ms has passed.
      {"audio still queued", 130, "rescued", kTimeout300},
      // The same, and a fallback that never answers either: its budget ends it.
      {"fallback silent too", 130, std::nullopt, kTimeout300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto realtime = std::make_shared<InProcessRealtime>();
    auto fallback = std::make_shared<ScriptedTranscriber>("fallback-file");
    if (c.fallback_reply) fallback->reply_with(*c.fallback_reply);
    use_services(realtime, nullptr, fallback);
    ActiveUtterance utterance = begin();
    const std::int64_t id = utterance.id;
    const std::vector<float> audio = tone(1000);
    // The last argument is the block size, so every 10 samples become one Audio command: 130
    // blocks are 1300 samples out of the longer tone.
    push(utterance, std::span<const float>(audio).first(c.blocks * 10), 10);
    auto peer = wait_peer(*realtime);
    ASSERT_TRUE(peer);
    drain_events();

    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(finish(std::move(utterance)));
    const auto took = std::chrono::steady_clock::now() - started;

    // final_ms + 130 × 10 samples (81.25 ms).
    const std::chrono::nanoseconds budget = 300ms + std::chrono::microseconds(81250);
    const UtteranceRow r = row(id);
    const auto events = drain_events();
    if (c.fallback_reply) {
      EXPECT_EQ(r.transcript_source, TranscriptSource::Fallback);
      EXPECT_THAT(notices(events), ElementsAre(EngineNotice{EngineNotice::FallbackUsed{id, c.expected_stream_error}}));
    } else {
      EXPECT_EQ(r.stage, UtteranceStage::Failed);
      EXPECT_EQ(r.error, "transcription failed: " + to_string(SpeechError{SpeechError::Timeout{budget}}));
      // Both waits must have run to their end: 300 ms for the stream, then 381.25 ms for the
      // fallback, together at least 681.25 ms.
      EXPECT_GE(took, 300ms + budget);
    }
    if (c.expected_stream_error == kTimeout300) {
      EXPECT_GE(took, 300ms);
    }
    // The extra ten seconds are room for a slow machine; the bound only tells a release that ends
    // from one that hangs.
    EXPECT_LT(took, 300ms + budget + 10s) << "bounded, whatever the session does";

    // The session was let go, and no Finalize ever found room.
    std::vector<SessionCommand> queued;
    while (auto command = peer->commands.try_recv()) queued.push_back(std::move(*command));
    // Exactly the channel's capacity in each case: with 130 blocks the last two were never handed
    // over, and they are dropped with the session.
    EXPECT_EQ(queued.size(), 128u);
    for (const auto& command : queued) EXPECT_TRUE(std::holds_alternative<SessionCommand::Audio>(command.kind));
    // Closed instead of empty shows that the engine has given up its sending end, which the
    // receiver learns only after the queue has been drained.
    EXPECT_EQ(peer->commands.try_recv().error(), vesk::RecvError::Closed);
  }
}

// A session that takes its commands late, after the release found no room for the Finalize:
// the Finalize goes out once there is room, and the final text it brings is used.
TEST_F(FinishTest, AFinalizeThatFoundNoRoomGoesOutWhenRoomComes) {
  engine_.settings.deadlines.final_ms = 60'000;  // far beyond any scheduling delay
  // One real session and no other source: if the delayed Finalize were given up, nothing could
  // supply the transcript and the utterance would fail.
  auto realtime = std::make_shared<InProcessRealtime>();
  use_services(realtime, nullptr);
  ActiveUtterance utterance = begin();
  const std::int64_t id = utterance.id;
  const std::vector<float> audio = tone(1000);
  push(utterance, std::span<const float>(audio).first(128 * 10), 10);  // fills the channel
  auto peer = wait_peer(*realtime);
  ASSERT_TRUE(peer);
  drain_events();

  // The service side wakes once the release has begun, then reads everything.
  std::thread late_reader([this, peer] {
    // The Finalizing event is the signal that the release has begun. This loop consumes the
    // events, so the test checks only the stored row afterwards.
    while (auto event = events_.recv()) {
      const auto* stage = std::get_if<EngineEvent::StageChanged>(&event->kind);
      if (stage != nullptr && stage->phase == UtterancePhase::Finalizing) break;
    }
    // Taking the queued audio makes the room Finalize waits for. The loop ends when the engine
    // closes the channel, so the thread needs no stop flag.
    while (auto command = peer->commands.recv()) {
      if (std::holds_alternative<SessionCommand::Finalize>(command->kind)) {
        (void)peer->events.send(final_event("came after all"));
      }
    }
  });
  // Kept as a bool so that the thread is joined before anything is asserted: a failed ASSERT
  // returns from the test, and destroying a std::thread that is still joinable terminates the
  // program.
  const bool finished = finish(std::move(utterance)).has_value();
  late_reader.join();
  ASSERT_TRUE(finished);

  const UtteranceRow r = row(id);
  EXPECT_EQ(r.transcript, "came after all");
  EXPECT_EQ(r.transcript_source, TranscriptSource::Stream);
  EXPECT_EQ(r.stage, UtteranceStage::Done);
}

// One way for the segments to go wrong beside a stream that may or may not have text. With
// answer_segment false the segment value is not used and the transcriber stays silent.
struct SegmentCase {
  const char* name;
  TranscribeResult segment;            // what the final transcriber answers (none: it never does)
  bool answer_segment;
  std::optional<std::string> stream;  // the stream's final text after Finalize (none: silence)
  std::optional<TranscriptSource> source;
  // Written with id 0, because the real id is known only once the utterance has begun; the loop
  // below fills it in.
  std::vector<EngineNotice::Kind> notices;
  std::optional<std::string> error;
};

// Segments and stream run side by side, and the segments fail in every case. A stream text then
// becomes the transcript, with a source that tells a missed deadline from an error; with no stream
// text the segments' error ends the utterance.
TEST_F(FinishTest, SegmentsThatFailLeaveTheStreamsTextOrAFailure) {
  const std::string timeout_text = to_string(kTimeout300);
  // Two failures that differ in their notice: the 503 is reported as the reason for using the
  // preview, while an unavailable model is reported as a service cooling down and nothing more.
  const SpeechError busy{SpeechError::Http{503, "busy"}};
  const SpeechError unavailable{SpeechError::Reported{"model_not_available", "gone"}};
  const SegmentCase cases[] = {
      {"segments late, stream has text", {}, false, "stream text", TranscriptSource::PreviewAfterDeadline,
       {EngineNotice::PreviewUsed{0, timeout_text}}, std::nullopt},
      {"segment failed, stream has text", std::unexpected(busy), true, "stream text",
       TranscriptSource::PreviewAfterError, {EngineNotice::PreviewUsed{0, to_string(busy)}}, std::nullopt},
      {"model unavailable: no preview notice", std::unexpected(unavailable), true, "stream text",
       TranscriptSource::PreviewAfterError, {EngineNotice::ServiceCoolingDown{"final-file", ServiceSlot::Final}},
       std::nullopt},
      {"segments late, stream silent", {}, false, std::nullopt, std::nullopt,
       {EngineNotice::Problem{0, "transcription failed: " + timeout_text}}, "transcription failed: " + timeout_text},
  };
  for (const SegmentCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto realtime = std::make_shared<InProcessRealtime>();
    auto final_text = std::make_shared<ScriptedTranscriber>("final-file");
    if (c.answer_segment) final_text->reply_with(c.segment);
    use_services(realtime, final_text);
    engine_.health = std::make_shared<ServiceHealth>();  // no cooldown left from the case before
    set_mode(SegmentMode::Hybrid);
    ActiveUtterance utterance = begin();
    // Guards the setup: Hybrid with both services must run both. A final service still cooling
    // down would turn the plan into RealtimeOnly, and the segment failure would never happen.
    ASSERT_EQ(utterance.plan, UtterancePlan::Both);
    const std::int64_t id = utterance.id;
    push(utterance, tone(700));
    auto peer = wait_peer(*realtime);
    ASSERT_TRUE(peer);
    // The service side gets its own copy of the text through the capture.
    const std::optional<std::string> stream = c.stream;
    ServiceSide service(peer, [stream](vesk::Sender<SessionEvent>& events) {
      if (stream) (void)events.send(final_event(*stream));
    });
    drain_events();
    ASSERT_TRUE(finish(std::move(utterance)));

    const auto events = drain_events();
    const UtteranceRow r = row(id);
    EXPECT_EQ(r.transcript_source, c.source);
    EXPECT_EQ(r.error, c.error);
    std::vector<EngineNotice> expected;
    // Each kind is taken by value, so filling in the id leaves the const table as it is.
    for (auto kind : c.notices) {
      std::visit(
          [id](auto& n) {
            // Some kinds, such as ServiceCoolingDown, are built without an id; the requires test
            // lets them pass unchanged instead of failing to compile.
            if constexpr (requires { n.id; }) n.id = id;
          },
          kind);
      expected.push_back(EngineNotice{kind});
    }
    EXPECT_EQ(notices(events), expected);
    if (c.source) {
      EXPECT_EQ(r.transcript, c.stream);
      EXPECT_EQ(r.stage, UtteranceStage::Done);
    } else {
      EXPECT_EQ(r.stage, UtteranceStage::Failed);
      // The stream sent neither a final nor a live text, and the only segment has none, so there
      // is nothing to put on the clipboard.
      EXPECT_EQ(r.outcome, std::nullopt);
    }
    final_text->answer(0, "too late");  // lets the background segment task end
  }
}

// The fallback replaces the final service for a single segment, not for the utterance. The source
// therefore stays Segments, and only the notice, which carries the primary's HTTP 500, shows that
// another service did the work.
TEST_F(FinishTest, SegmentTextsArriveInTimeAndAFallbackTextIsReported) {
  const SpeechError primary{SpeechError::Http{500, "oops"}};
  auto final_text = std::make_shared<ScriptedTranscriber>("final-file");
  auto fallback = std::make_shared<ScriptedTranscriber>("fallback-file");
  final_text->reply_with(std::unexpected(primary));
  fallback->reply_with("from the fallback");
  use_services(nullptr, final_text, fallback);
  set_mode(SegmentMode::Segmented);
  ActiveUtterance utterance = begin();
  // Without a realtime service the final transcriber is the only route, so a text can only have
  // come through the segments.
  ASSERT_EQ(utterance.plan, UtterancePlan::FinalOnly);
  const std::int64_t id = utterance.id;
  push(utterance, tone(700));
  drain_events();
  ASSERT_TRUE(finish(std::move(utterance)));

  const UtteranceRow r = row(id);
  EXPECT_EQ(r.transcript, "from the fallback");
  EXPECT_EQ(r.transcript_source, TranscriptSource::Segments);
  EXPECT_EQ(r.stage, UtteranceStage::Done);
  const auto all = notices(drain_events());
  // Looks for this one notice among whatever others were sent, since a failing primary may cause
  // more than one.
  EXPECT_THAT(all, ::testing::Contains(EngineNotice{EngineNotice::FallbackUsed{id, primary}}));
}

// The first segment succeeds and the second fails, with neither a stream nor a fallback to help.
// The utterance fails with the second segment's error, but the text before the gap is kept for the
// user.
TEST_F(FinishTest, ASegmentFailureWithoutAStreamKeepsTheLeadingTextsOnTheClipboard) {
  auto final_text = std::make_shared<ScriptedTranscriber>("final-file");
  use_services(nullptr, final_text);
  set_mode(SegmentMode::Segmented);
  ActiveUtterance utterance = begin();
  const std::int64_t id = utterance.id;
  // Two segments: speech, a long pause, speech.
  push(utterance, tone(1500));
  // 16 samples per millisecond times 1000 is one second of silence, long enough for the segmenter
  // to cut there.
  push(utterance, std::vector<float>(16 * 1000, 0.0f));
  push(utterance, tone(1200));
  // Answers are given by call number, so 0 is the speech before the pause and 1 the speech after
  // it.
  final_text->answer(0, "first part");
  final_text->answer(1, std::unexpected(SpeechError{SpeechError::Http{502, "bad gateway"}}));
  drain_events();
  ASSERT_TRUE(finish(std::move(utterance)));

  const UtteranceRow r = row(id);
  // If the recording had stayed in one piece, the 502 would never have been used and the checks
  // below would be testing something else.
  ASSERT_GE(final_text->call_count(), 2u) << "the recording was cut in two";
  EXPECT_EQ(r.stage, UtteranceStage::Failed);
  EXPECT_EQ(r.error, "transcription failed: the speech service returned HTTP 502: bad gateway");
  EXPECT_EQ(r.outcome, Outcome::Clipboard);
  EXPECT_EQ(clipboard_->text(), "first part");
}

// When the journal refuses the transcript, finish returns the journal error and stops. It writes
// no failed ending, so the row keeps the last stage that was stored.
TEST_F(FinishTest, AFailedTranscriptWriteEndsTheTaskAndLeavesTheRowFinalizing) {
  auto final_text = std::make_shared<ScriptedTranscriber>("final-file");
  final_text->reply_with("words");
  use_services(nullptr, final_text);
  set_mode(SegmentMode::Segmented);
  ActiveUtterance utterance = begin();
  const std::int64_t id = utterance.id;
  push(utterance, tone(700));
  journal_->with_connection([](JournalConnection& c) {
    // The trigger fires only for updates that name the transcript column, so the move to
    // Finalizing still succeeds. RAISE(ABORT) undoes the statement and hands its message to the
    // caller, which is the text looked for below.
    ASSERT_TRUE(c.raw().execute_batch("CREATE TRIGGER refuse_transcript BEFORE UPDATE OF transcript ON utterances "
                             "BEGIN SELECT RAISE(ABORT, 'disk is gone'); END"));
  });
  drain_events();
  const auto done = finish(std::move(utterance));
  ASSERT_FALSE(done);
  EXPECT_TRUE(done.error().is<EngineError::Journal>());
  EXPECT_NE(to_string(done.error()).find("disk is gone"), std::string::npos) << to_string(done.error());
  EXPECT_EQ(row(id).stage, UtteranceStage::Finalizing);
  const auto events = drain_events();
  // The task ended in the middle of the release: listeners saw it begin, but get neither a Failed
  // stage nor a Finished event, and learn of the failure only through the returned error.
  EXPECT_THAT(stages(events), ElementsAre(UtterancePhase::Finalizing));
  EXPECT_FALSE(finished(events));
}

}  // namespace
}  // namespace murmel::test
