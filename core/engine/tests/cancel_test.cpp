#include <algorithm>
#include <thread>

#include "core/engine/segments.h"
#include "core/engine/tests/engine_fixture.h"

namespace murmel::test {
namespace {

class CancelTest : public EngineTest {};

TEST_F(CancelTest, WithoutKeepingTheAudioTheRowEndsDoneAndEmpty) {
  auto realtime = std::make_shared<InProcessRealtime>(false);  // still opening when cancelled
  use_services(realtime, nullptr);
  ActiveUtterance u = begin();
  const std::vector<float> block(320, 0.25f);
  ASSERT_TRUE(push_audio(engine_, u, block).has_value());
  const std::int64_t id = u.id;
  const auto path = journal_->recording_path(id);
  drain_events();
  // The opening is under way (waiting for release) when the cancellation comes.
  ASSERT_TRUE(eventually([&] { return realtime->contexts().size() == 1; }));

  auto finished = cancel_utterance(engine_, std::move(u), false, block);
  ASSERT_TRUE(finished.has_value());
  EXPECT_EQ(finished->stage, UtteranceStage::Done);
  EXPECT_EQ(finished->outcome, Outcome::Empty);
  EXPECT_FALSE(finished->error.has_value());
  EXPECT_FALSE(finished->text.has_value());
  EXPECT_EQ(finished->timings.audio_ms, 20u);  // the remaining block was not recorded
  EXPECT_EQ(drain_events(), (std::vector<EngineEvent>{EngineEvent{*finished}}));

  const UtteranceRow r = row(id);
  EXPECT_EQ(r.stage, UtteranceStage::Done);
  EXPECT_EQ(r.outcome, Outcome::Empty);
  EXPECT_FALSE(r.error.has_value());
  EXPECT_EQ(r.audio_ms, 20);
  EXPECT_EQ(read_file(path).size(), 640u);
  // The opening was abandoned: releasing it now opens nothing.
  realtime->release();
  ASSERT_TRUE(realtime->wait_openings_ended(1));
  EXPECT_EQ(realtime->peer(0), nullptr);
}

TEST_F(CancelTest, KeepingTheAudioRecordsTheRestAndEndsFailedCancelled) {
  auto realtime = std::make_shared<InProcessRealtime>();
  auto final_text = std::make_shared<ScriptedTranscriber>("final");
  use_services(realtime, final_text);
  engine_.settings.languages = {"yue-Hant-HK"};  // hybrid: a session and segments
  ActiveUtterance u = begin();
  ASSERT_EQ(u.plan, UtterancePlan::Both);
  auto& opening = std::get<SessionSlot::Connecting>(u.session.state).task;
  ASSERT_TRUE(eventually([&] { return opening.is_finished(); }));
  const std::vector<float> block(320, -0.5f);
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(push_audio(engine_, u, block).has_value());
  spawn_segment_transcription(engine_, u, 0, 8000, true);  // never answered
  ASSERT_EQ(final_text->wait_calls(1).size(), 1u);
  const std::int64_t id = u.id;
  auto peer = realtime->peer(0);

  const std::vector<float> rest(160, 1.0f);
  auto finished = cancel_utterance(engine_, std::move(u), true, rest);
  ASSERT_TRUE(finished.has_value());
  EXPECT_EQ(finished->stage, UtteranceStage::Failed);
  EXPECT_EQ(finished->error, "cancelled");
  EXPECT_FALSE(finished->outcome.has_value());
  EXPECT_EQ(finished->timings.audio_ms, (50u * 320 + 160) / 16);

  const UtteranceRow r = row(id);
  EXPECT_EQ(r.stage, UtteranceStage::Failed);
  EXPECT_EQ(r.error, "cancelled");
  EXPECT_FALSE(r.outcome.has_value());
  const std::string bytes = read_file(journal_->recording_path(id));
  ASSERT_EQ(bytes.size(), (50u * 320 + 160) * 2);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string("\xff\x7f", 2));

  // The open session is closed in the background.
  std::vector<SessionCommand> commands;
  ASSERT_TRUE(eventually([&] {
    while (auto c = peer->commands.try_recv()) commands.push_back(std::move(*c));
    return !commands.empty() && std::holds_alternative<SessionCommand::Close>(commands.back().kind);
  }));
}

TEST_F(CancelTest, CancelAbortsTheSegmentTasks) {
  auto final_text = std::make_shared<ScriptedTranscriber>("final");
  use_services(nullptr, final_text);
  set_mode(SegmentMode::Segmented);
  ActiveUtterance u = begin();
  const std::vector<float> block(320, 0.0f);
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(push_audio(engine_, u, block).has_value());
  spawn_segment_transcription(engine_, u, 0, 8000, true);
  ASSERT_EQ(final_text->wait_calls(1).size(), 1u);
  // An aborted task never fills its entry, even when its answer comes afterwards.
  auto texts = u.segment_texts;
  const std::int64_t id = u.id;
  drain_events();
  auto finished = cancel_utterance(engine_, std::move(u), false, {});
  ASSERT_TRUE(finished.has_value());
  final_text->answer(0, "too late");
  // The task holds the texts until its end; only the test's copy is left once it is over.
  ASSERT_TRUE(eventually([&] { return texts.use_count() == 1; }));
  EXPECT_EQ(texts->snapshot(), (std::vector<std::optional<std::string>>{std::nullopt}));
  // Nor does the late answer reach the row, the segment rows or the events: the cancellation's
  // Finished stays the last word.
  const UtteranceRow r = row(id);
  EXPECT_EQ(r.stage, UtteranceStage::Done);
  EXPECT_EQ(r.outcome, Outcome::Empty);
  EXPECT_EQ(r.transcript, std::nullopt);
  EXPECT_EQ(r.cleaned, std::nullopt);
  EXPECT_EQ(r.partial, std::nullopt);
  EXPECT_TRUE(segments(id).empty());
  EXPECT_EQ(drain_events(), (std::vector<EngineEvent>{EngineEvent{*finished}}));
}

TEST_F(CancelTest, ACancelRacingASegmentAnswerLeavesNothingAfterFinished) {
  set_mode(SegmentMode::Segmented);
  const std::vector<float> block(320, 0.0f);
  for (int trial = 0; trial < 100; ++trial) {
    SCOPED_TRACE(trial);
    auto final_text = std::make_shared<ScriptedTranscriber>("final");
    use_services(nullptr, final_text);
    ActiveUtterance u = begin();
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(push_audio(engine_, u, block).has_value());
    spawn_segment_transcription(engine_, u, 0, 8000, true);
    ASSERT_EQ(final_text->wait_calls(1).size(), 1u);
    const std::int64_t id = u.id;
    auto texts = u.segment_texts;
    drain_events();

    // The answer and the cancellation race: the answer's traces come wholly before Finished or
    // not at all.
    std::thread answer([&] { final_text->answer(0, "raced"); });
    ASSERT_TRUE(cancel_utterance(engine_, std::move(u), false, {}).has_value());
    const auto texts_at_finish = texts->snapshot();
    const auto rows_at_finish = segments(id);
    answer.join();
    ASSERT_TRUE(eventually([&] { return texts.use_count() == 1; }));  // the segment task is over
    EXPECT_EQ(texts->snapshot(), texts_at_finish);
    EXPECT_EQ(segments(id), rows_at_finish);
    EXPECT_EQ(rows_at_finish.empty(), !texts_at_finish[0].has_value()) << "a row without its text, or the reverse";
    const auto events = drain_events();
    const auto finished = std::find_if(events.begin(), events.end(), [](const EngineEvent& e) {
      return std::holds_alternative<EngineEvent::Finished>(e.kind);
    });
    ASSERT_NE(finished, events.end());
    EXPECT_TRUE(partials({finished, events.end()}).empty()) << "a live text after Finished";
  }
}

}  // namespace
}  // namespace murmel::test
