/*
 * Tests how an utterance is transcribed in segments while it is still being recorded. Tests that
 * call recorded() push silence, which is never cut, and choose the sample ranges themselves
 * through spawn_segment_transcription(), which adds a task to u.segment_tasks. Once that task is
 * joined, its text is in u.segment_texts, its row is in the journal and any cleanup task is in
 * u.preclean_tasks. The last test pushes speech instead and leaves the cut to the segmenter.
 */
#include "core/engine/segments.h"
#include "core/engine/tests/engine_fixture.h"

namespace murmel::test {
namespace {

// Of the two errors, this one puts the slot that reports it into a cooldown; kBusy is an ordinary
// failure that leaves the slot in use.
const SpeechError kUnavailable{SpeechError::Reported{"model_not_available", "try later"}};
const SpeechError kBusy{SpeechError::Http{503, "busy"}};

class SegmentsTest : public EngineTest {
 protected:
  // Holds for every test here unless it sets another mode before begin().
  SegmentsTest() { set_mode(SegmentMode::Segmented); }

  // An utterance of plan 2 with `seconds` of recorded silence (silence never cuts while pushing).
  ActiveUtterance recorded(double seconds, UtteranceMode mode = UtteranceMode{UtteranceMode::Dictate{}}) {
    // The last focus text comes back at the start of each segment's text_so_far, which is how the
    // tests recognise it.
    ActiveUtterance u = begin(std::move(mode), FocusTexts{"Notes", std::nullopt, std::string("Before: ")});
    const std::vector<float> block(320, 0.0f);
    // A block of 320 samples is 20 ms at 16,000 a second, so a second takes 50 of them:
    // recorded(3) pushes 150 blocks, or 48,000 samples.
    for (int i = 0; i < static_cast<int>(seconds * 50); ++i) {
      if (!push_audio(engine_, u, block)) ADD_FAILURE();
    }
    drain_events();
    return u;
  }
  // Waits for the task to end; value() throws if it ended without a result, which fails the test.
  static SegmentResult join(SegmentTask& task) { return task.join_blocking().value(); }
};

TEST_F(SegmentsTest, SegmentsEndingOutOfOrderGiveLiveTextsInOrder) {
  auto final_text = std::make_shared<ScriptedTranscriber>("final");
  use_services(nullptr, final_text);
  ActiveUtterance u = recorded(3);
  // One at a time, so that call i of the transcriber is segment i.
  for (std::size_t i = 0; i < 3; ++i) {
    // The end is exclusive: segment 1 covers samples 16,000 to 31,999, and the next one starts at
    // 32,000.
    spawn_segment_transcription(engine_, u, i * 16000, (i + 1) * 16000, true);
    ASSERT_EQ(final_text->wait_calls(i + 1).size(), i + 1);
  }

  final_text->answer(2, "two");
  (void)join(u.segment_tasks[2]);
  final_text->answer(0, "zero");
  (void)join(u.segment_tasks[0]);
  final_text->answer(1, "one");
  EXPECT_EQ(join(u.segment_tasks[1]).result, "one");

  // Each finished segment sends the leading text as it then stands. After segment 2 nothing leads
  // yet, so the first partial is empty; segment 0 gives "zero"; segment 1 closes the gap and
  // brings "two" along.
  EXPECT_EQ(partials(drain_events()), (std::vector<std::string>{"", "zero", "zero one two"}));
  EXPECT_EQ(leading_segment_text(*u.segment_texts), "zero one two");
  EXPECT_EQ(segments(u.id), (std::vector<StoredSegment>{{0, 0, 16000, "final", "zero", std::nullopt},
                                                        {1, 16000, 32000, "final", "one", std::nullopt},
                                                        {2, 32000, 48000, "final", "two", std::nullopt}}));
  // Each segment's own samples, and the text so far grown by the finished leading segments.
  const auto calls = final_text->wait_calls(3);
  EXPECT_EQ(calls[1].samples.size(), 16000u);
  EXPECT_EQ(calls[0].budget, std::chrono::milliseconds(8000));
  EXPECT_EQ(calls[0].context.text_so_far, "Before: ");
}

TEST_F(SegmentsTest, TheTextSoFarOfALaterSegmentHoldsTheLeadingTexts) {
  auto final_text = std::make_shared<ScriptedTranscriber>("final");
  final_text->reply_with("first part");
  use_services(nullptr, final_text);
  ActiveUtterance u = recorded(2);
  // The first segment is joined before the second is spawned, so that its text is already there
  // for the second one's context.
  spawn_segment_transcription(engine_, u, 0, 8000, true);
  (void)join(u.segment_tasks[0]);
  final_text->reply_with("second");
  spawn_segment_transcription(engine_, u, 8000, 16000, true);
  (void)join(u.segment_tasks[1]);
  EXPECT_EQ(final_text->wait_calls(2)[1].context.text_so_far, "Before: first part");
}

TEST_F(SegmentsTest, AFailedSegmentStopsTheLeadingText) {
  auto final_text = std::make_shared<ScriptedTranscriber>("final");
  use_services(nullptr, final_text);
  ActiveUtterance u = recorded(2);
  final_text->reply_with("kept");
  // No fallback is set, so this error stays the segment's result. It starts no cooldown either,
  // which is why the third segment still reaches the same transcriber.
  final_text->reply_with(std::unexpected(kBusy));
  final_text->reply_with("later");
  for (int i = 0; i < 3; ++i) {
    spawn_segment_transcription(engine_, u, i * 8000, (i + 1) * 8000, true);
    (void)join(u.segment_tasks[i]);
  }
  // The failed segment keeps its empty slot, so "later" stays at index 2 and does not move up
  // beside "kept".
  EXPECT_EQ(u.segment_texts->snapshot(),
            (std::vector<std::optional<std::string>>{"kept", std::nullopt, "later"}));
  EXPECT_EQ(leading_segment_text(*u.segment_texts), "kept");
  EXPECT_EQ(segments(u.id)[1].error, "the speech service returned HTTP 503: busy");
  EXPECT_FALSE(segments(u.id)[1].text.has_value());
}

// A failed segment goes to the fallback unless the fallback is cooling down, or the plan is Both
// and the model is unavailable. Under Both any other error, such as kBusy, still does.
TEST_F(SegmentsTest, FallbackChoiceByPlanAndCooldown) {
  struct Case {
    const char* name;
    UtterancePlan plan;
    SpeechError primary_error;
    bool fallback_cooling;
    bool fallback_tried;
  };
  const Case cases[] = {
      {"plan 2, unavailable model", UtterancePlan::FinalOnly, kUnavailable, false, true},
      {"plan 3, unavailable model", UtterancePlan::Both, kUnavailable, false, false},
      {"plan 3, another error", UtterancePlan::Both, kBusy, false, true},
      {"fallback cooling down", UtterancePlan::FinalOnly, kBusy, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cooldowns live in this object. Without a new one the first case would leave the final slot
    // cooling, and the later cases would not call the final transcriber.
    engine_.health = std::make_shared<ServiceHealth>();
    if (c.fallback_cooling) {
      record_service_result(*engine_.health, ServiceSlot::Fallback, "fallback", std::unexpected(kUnavailable),
                            engine_.events);
    }
    auto final_text = std::make_shared<ScriptedTranscriber>("final");
    auto fallback = std::make_shared<ScriptedTranscriber>("fallback");
    final_text->reply_with(std::unexpected(c.primary_error));
    fallback->reply_with("rescued");
    use_services(nullptr, final_text, fallback);
    ActiveUtterance u = recorded(1);
    // Set by hand before the segment is spawned, because the plan decides about the fallback and
    // recorded() yields plan 2 with these services.
    u.plan = c.plan;
    spawn_segment_transcription(engine_, u, 0, 8000, false);
    const SegmentResult result = join(u.segment_tasks[0]);
    const auto stored = segments(u.id).at(0);
    if (c.fallback_tried) {
      EXPECT_EQ(result.result, "rescued");
      // primary_error is filled only when the fallback stepped in; otherwise the first error is
      // the result itself and this field stays empty.
      EXPECT_EQ(result.primary_error, c.primary_error);
      EXPECT_EQ(stored.service, "fallback");
      EXPECT_EQ(stored.text, "rescued");
    } else {
      EXPECT_EQ(result.result, std::unexpected(c.primary_error));
      EXPECT_FALSE(result.primary_error.has_value());
      EXPECT_EQ(stored.service, "final");
      EXPECT_EQ(stored.error, to_string(c.primary_error));
      EXPECT_EQ(fallback->call_count(), 0u);
    }
    // An unavailable model puts the final slot into its cooldown either way.
    EXPECT_EQ(service_cooling_down(*engine_.health, ServiceSlot::Final), c.primary_error == kUnavailable);
  }
}

TEST_F(SegmentsTest, ACoolingFinalSlotSendsSegmentsToTheFallbackDirectly) {
  // Recorded before the segment is spawned, so the choice of transcriber already sees the
  // cooldown.
  record_service_result(*engine_.health, ServiceSlot::Final, "final", std::unexpected(kUnavailable), engine_.events);
  auto final_text = std::make_shared<ScriptedTranscriber>("final");
  auto fallback = std::make_shared<ScriptedTranscriber>("fallback");
  fallback->reply_with(std::unexpected(kBusy));
  use_services(nullptr, final_text, fallback);
  ActiveUtterance u = recorded(1);
  spawn_segment_transcription(engine_, u, 0, 8000, false);
  const SegmentResult result = join(u.segment_tasks[0]);
  // The fallback ran as the chosen transcriber: its failure is the result and nothing else runs.
  EXPECT_EQ(result.result, std::unexpected(kBusy));
  EXPECT_FALSE(result.primary_error.has_value());
  EXPECT_EQ(final_text->call_count(), 0u);
  EXPECT_EQ(segments(u.id).at(0).service, "fallback");
}

TEST_F(SegmentsTest, PreCleaningOnlyForDictateSegmentsWithACleanupClient) {
  auto client = std::make_shared<CleanupClient>();  // never reached: short texts are cleaned by the rules
  client->base_url = "http://127.0.0.1:9";
  engine_.services.cleanup = client;
  auto final_text = std::make_shared<ScriptedTranscriber>("final");
  use_services(nullptr, final_text);
  engine_.services.cleanup = client;

  struct Case {
    const char* name;
    UtteranceMode mode;
    bool preclean;
    bool enabled;
    bool expect_task;
  };
  const Case cases[] = {
      {"dictate", UtteranceMode{UtteranceMode::Dictate{}}, true, true, true},
      {"the tail", UtteranceMode{UtteranceMode::Dictate{}}, false, true, false},
      {"translate", UtteranceMode{UtteranceMode::Translate{"de"}}, true, true, false},
      {"ask", UtteranceMode{UtteranceMode::Ask{}}, true, true, false},
      {"cleanup off", UtteranceMode{UtteranceMode::Dictate{}}, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine_.settings.cleanup.enabled = c.enabled;
    final_text->reply_with("hello there");
    ActiveUtterance u = recorded(1, c.mode);
    spawn_segment_transcription(engine_, u, 0, 8000, c.preclean);
    (void)join(u.segment_tasks[0]);
    auto tasks = u.preclean_tasks->take_all();
    // Every transcribed segment gets a slot here, holding no task when nothing is to be cleaned
    // ahead, so the slots keep the same order as the segments.
    ASSERT_EQ(tasks.size(), 1u);
    ASSERT_EQ(tasks[0].has_value(), c.expect_task);
    if (c.expect_task) {
      auto outcome = tasks[0]->join_blocking();
      ASSERT_TRUE(outcome.has_value());
      ASSERT_TRUE(std::holds_alternative<CleanupOutcome::Cleaned>(outcome->kind));
      EXPECT_EQ(std::get<CleanupOutcome::Cleaned>(outcome->kind).cleaned_by, CleanedBy::Rules);
    }
  }
}

// With no final transcriber the call has to leave all three lists as they were, not add a segment
// that no task will ever fill. The samples are assigned directly, so the range exists without any
// audio being pushed.
TEST_F(SegmentsTest, WithoutAFinalTranscriberNothingIsAdded) {
  use_services(std::make_shared<InProcessRealtime>(), nullptr);
  set_mode(SegmentMode::Single);
  ActiveUtterance u = begin();
  u.samples.assign(8000, 0);
  spawn_segment_transcription(engine_, u, 0, 8000, true);
  EXPECT_TRUE(u.segment_tasks.empty());
  EXPECT_EQ(u.segment_texts->size(), 0u);
  EXPECT_EQ(u.preclean_tasks->size(), 0u);
}

TEST_F(SegmentsTest, PushedSpeechIsCutAndEachSegmentTranscribedWhileRecording) {
  auto final_text = std::make_shared<ScriptedTranscriber>("final");
  final_text->reply_with("first");
  use_services(nullptr, final_text);
  ActiveUtterance u = begin();
  // Speech, a long pause, speech: the segmenter cuts once inside the pause.
  std::vector<float> audio;
  // Makes a 500 Hz tone at 16 samples a millisecond, with one silent 20 ms block in every ten.
  // Such short gaps must not be taken for a pause: 1500 ms of speech holds seven of them, and
  // still only one cut is expected.
  auto speech = [&](int ms) {
    for (int i = 0; i < ms * 16; ++i) {
      const bool gap = (i / 320) % 10 == 5;
      audio.push_back(gap ? 0.0f : 0.1f * static_cast<float>(std::sin(2.0 * M_PI * 500.0 * i / 16000.0)));
    }
  };
  speech(1500);
  audio.insert(audio.end(), 16 * 800, 0.0f);
  speech(1500);
  // The 3,800 ms make 60,800 samples, exactly 190 blocks. subspan() needs a full block each time,
  // so a changed duration must keep the total a multiple of 320.
  for (std::size_t i = 0; i < audio.size(); i += 320) {
    ASSERT_TRUE(push_audio(engine_, u, std::span<const float>(audio).subspan(i, 320)).has_value());
  }
  // The speech after the pause has no task yet: no second pause has ended it.
  ASSERT_EQ(u.segment_tasks.size(), 1u);
  EXPECT_EQ(join(u.segment_tasks[0]).result, "first");
  const auto stored = segments(u.id);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].start, 0);
  // The cut must fall inside the pause, which runs from sample 24,000 to sample 36,800.
  EXPECT_GT(stored[0].end, 1500 * 16);
  EXPECT_LT(stored[0].end, 2300 * 16);
  // The transcriber must have received exactly the range stored in the journal, taken from the
  // utterance's own 16-bit samples.
  EXPECT_EQ(final_text->wait_calls(1)[0].samples,
            std::vector<std::int16_t>(u.samples.begin(), u.samples.begin() + stored[0].end));
}

}  // namespace
}  // namespace murmel::test
