#include <sys/stat.h>

#include "core/engine/tests/engine_fixture.h"

namespace murmel::test {
namespace {

class BeginTest : public EngineTest {};

TEST_F(BeginTest, ATranslateStartWritesTheRowAnEmptyRecordingAndTheStageEvent) {
  auto final_text = std::make_shared<ScriptedTranscriber>("final");
  use_services(nullptr, final_text);
  set_mode(SegmentMode::Segmented);

  ActiveUtterance u = begin(UtteranceMode{UtteranceMode::Translate{"de"}}, FocusTexts{"Mail", "Inbox", "Dear"});
  EXPECT_EQ(u.plan, UtterancePlan::FinalOnly);
  EXPECT_EQ(u.machine.phase(), UtterancePhase::Recording);
  EXPECT_TRUE(u.session.is<SessionSlot::None>());
  EXPECT_TRUE(u.segmenter.has_value());
  EXPECT_EQ(final_text->warm_calls(), 1);

  const UtteranceRow r = row(u.id);
  EXPECT_EQ(r.mode, "translate:de");
  EXPECT_EQ(r.stage, UtteranceStage::Recording);
  EXPECT_EQ(r.sample_rate, 16000u);

  const auto path = journal_->recording_path(u.id);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  EXPECT_EQ(drain_events(), (std::vector<EngineEvent>{EngineEvent{EngineEvent::StageChanged{u.id, UtterancePhase::Recording}}}));

  EXPECT_EQ(u.context.dictation_header, fmt::format("label-{}", u.id));
  EXPECT_EQ(u.context.app_name, "Mail");
  EXPECT_EQ(u.context.window_title, "Inbox");
  EXPECT_EQ(u.context.text_so_far, "Dear");
  ASSERT_EQ(u.context.languages.size(), 1u);
  EXPECT_EQ(u.context.languages[0].tag, "en-US");
}

TEST_F(BeginTest, PlansFollowTheSettingsAndTheServices) {
  auto realtime = std::make_shared<InProcessRealtime>();
  auto final_text = std::make_shared<ScriptedTranscriber>("final");
  struct Case {
    const char* name;
    std::vector<std::string> languages;
    SegmentMode mode;
    bool with_realtime, with_final, final_cooling;
    UtterancePlan plan;
  };
  const Case cases[] = {
      {"auto, one language", {"en-US"}, SegmentMode::Auto, true, true, false, UtterancePlan::RealtimeOnly},
      {"auto, a hybrid list", {"en-US", "yue-Hant-HK"}, SegmentMode::Auto, true, true, false, UtterancePlan::Both},
      {"hybrid, final cooling down", {"en-US", "yue-Hant-HK"}, SegmentMode::Auto, true, true, true,
       UtterancePlan::RealtimeOnly},
      {"hybrid cooling, no realtime", {"yue-Hant-HK"}, SegmentMode::Hybrid, false, true, true, UtterancePlan::FinalOnly},
      {"segmented", {"en-US"}, SegmentMode::Segmented, true, true, false, UtterancePlan::FinalOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine_.settings.languages = c.languages;
    set_mode(c.mode);
    engine_.health = std::make_shared<ServiceHealth>();
    if (c.final_cooling) {
      record_service_result(*engine_.health, ServiceSlot::Final, "final",
                            std::unexpected(SpeechError{SpeechError::Reported{"model_not_available", "gone"}}),
                            engine_.events);
    }
    use_services(c.with_realtime ? realtime : nullptr, c.with_final ? final_text : nullptr);
    ActiveUtterance u = begin();
    EXPECT_EQ(u.plan, c.plan);
    EXPECT_EQ(u.session.is<SessionSlot::Connecting>(), c.plan != UtterancePlan::FinalOnly);
    EXPECT_EQ(u.segmenter.has_value(), c.plan != UtterancePlan::RealtimeOnly);
    EXPECT_EQ(row(u.id).mode, "dictate");
  }
}

TEST_F(BeginTest, NoUsableServiceWritesNothing) {
  set_mode(SegmentMode::Segmented);
  use_services(nullptr, nullptr, std::make_shared<ScriptedTranscriber>("fallback"));
  auto u = begin_utterance(engine_, UtteranceMode{UtteranceMode::Dictate{}}, {}, std::nullopt);
  ASSERT_FALSE(u.has_value());
  EXPECT_EQ(to_string(u.error()), "no speech service is configured");
  EXPECT_EQ(count("utterances"), 0);
  EXPECT_TRUE(std::filesystem::is_empty(journal_->audio_dir()));
  EXPECT_TRUE(drain_events().empty());
}

TEST_F(BeginTest, ARecordingLeftFromAnEarlierDatabaseIsSetAside) {
  use_services(std::make_shared<InProcessRealtime>(), nullptr);
  const auto stale = journal_->recording_path(1);
  { std::ofstream(stale, std::ios::binary) << "an older dictation"; }
  ::chmod(stale.c_str(), 0666);

  ActiveUtterance u = begin();
  ASSERT_EQ(u.id, 1);
  EXPECT_EQ(read_file(journal_->recording_path(1)), "");
  EXPECT_EQ(read_file(journal_->audio_dir() / "1.pcm.stale"), "an older dictation");
  struct stat info {};
  ASSERT_EQ(::stat((journal_->audio_dir() / "1.pcm.stale").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "set aside owner-only, as every file kept here";
}

TEST_F(BeginTest, TheSessionOpensWithTheContextAndTheConnectLimit) {
  auto realtime = std::make_shared<InProcessRealtime>();
  realtime->set_session_header("from-the-session");
  use_services(realtime, nullptr);
  engine_.settings.deadlines.connect_ms = 2500;
  ActiveUtterance u = begin(UtteranceMode{UtteranceMode::Dictate{}}, FocusTexts{"Notes", std::nullopt, std::nullopt});
  ASSERT_TRUE(eventually([&] { return std::get<SessionSlot::Connecting>(u.session.state).task.is_finished(); }));
  ASSERT_EQ(realtime->contexts().size(), 1u);
  EXPECT_EQ(realtime->contexts()[0].dictation_header, fmt::format("label-{}", u.id));
  EXPECT_EQ(realtime->contexts()[0].app_name, "Notes");
  EXPECT_EQ(realtime->limits()[0], std::chrono::milliseconds(2500));

  // The session's own header replaces the one the start made.
  settle_connection(u);
  EXPECT_TRUE(u.session.is<SessionSlot::Connected>());
  EXPECT_EQ(u.context.dictation_header, "from-the-session");
}

TEST_F(BeginTest, AFailedOrBrokenOpeningBecomesAFailedSlot) {
  auto realtime = std::make_shared<InProcessRealtime>();
  realtime->fail_with(SpeechError{SpeechError::Credentials{"HTTP 401 Unauthorized"}});
  use_services(realtime, nullptr);
  ActiveUtterance failed = begin();
  ASSERT_TRUE(eventually([&] { return std::get<SessionSlot::Connecting>(failed.session.state).task.is_finished(); }));
  settle_connection(failed);
  ASSERT_TRUE(failed.session.is<SessionSlot::Failed>());
  EXPECT_EQ(std::get<SessionSlot::Failed>(failed.session.state).error,
            (SpeechError{SpeechError::Credentials{"HTTP 401 Unauthorized"}}));
  EXPECT_EQ(failed.context.dictation_header, fmt::format("label-{}", failed.id));

  auto slow = std::make_shared<InProcessRealtime>(false);
  use_services(slow, nullptr);
  ActiveUtterance aborted = begin();
  auto& opening = std::get<SessionSlot::Connecting>(aborted.session.state).task;
  opening.abort();
  ASSERT_TRUE(eventually([&] { return opening.is_finished(); }));
  settle_connection(aborted);
  ASSERT_TRUE(aborted.session.is<SessionSlot::Failed>());
  EXPECT_EQ(std::get<SessionSlot::Failed>(aborted.session.state).error,
            (SpeechError{SpeechError::Connect{"task was cancelled"}}));
}

}  // namespace
}  // namespace murmel::test
