#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <future>

#include "core/engine/pcm.h"
#include "core/engine/tests/engine_fixture.h"

namespace murmel::test {
namespace {

// One capture block of 320 samples whose values count up from `first` (distinct per block).
std::vector<float> block_from(int first) {
  std::vector<float> out(320);
  for (int i = 0; i < 320; ++i) out[i] = static_cast<float>((first + i) % 30000) / 32767.0f;
  return out;
}

std::vector<std::int16_t> converted(const std::vector<float>& block) { return to_pcm16(block); }

class PushAudioTest : public EngineTest {
 protected:
  // A plan-1 utterance whose session is open (or still opening when `open` is false).
  ActiveUtterance realtime_utterance(std::shared_ptr<InProcessRealtime> realtime) {
    use_services(realtime, nullptr);
    return begin();
  }
  static void wait_opened(ActiveUtterance& u) {
    auto& task = std::get<SessionSlot::Connecting>(u.session.state).task;
    ASSERT_TRUE(eventually([&] { return task.is_finished(); }));
  }
  static std::vector<std::vector<std::int16_t>> audio_commands(SessionPeer& peer) {
    std::vector<std::vector<std::int16_t>> out;
    while (auto c = peer.commands.try_recv()) {
      if (auto* audio = std::get_if<SessionCommand::Audio>(&c->kind)) out.push_back(audio->samples);
    }
    return out;
  }
};

TEST_F(PushAudioTest, TheRecordingHoldsEveryConvertedSampleByteForByte) {
  use_services(nullptr, std::make_shared<ScriptedTranscriber>("final"));
  set_mode(SegmentMode::Segmented);
  ActiveUtterance u = begin();
  const std::vector<float> block = {1.5f, -1.0f, 0.00002f, -0.00002f, 0.5f, -2.0f, 0.0f, 1.0f / 32767.0f};
  ASSERT_TRUE(push_audio(engine_, u, block).has_value());
  ASSERT_TRUE(push_audio(engine_, u, block).has_value());
  const std::string one = std::string("\xff\x7f\x01\x80\x01\x00\xff\xff\x00\x40\x01\x80\x00\x00\x01\x00", 16);
  EXPECT_EQ(read_file(journal_->recording_path(u.id)), one + one);
  EXPECT_EQ(u.samples_written, 16u);
  EXPECT_EQ(u.samples.size(), 16u);
  EXPECT_EQ(u.samples[4], 16384);
}

TEST_F(PushAudioTest, BlocksQueuedWhileConnectingArriveInOrderBeyondTheChannelSize) {
  auto realtime = std::make_shared<InProcessRealtime>(false);
  ActiveUtterance u = realtime_utterance(realtime);
  // 3 s of audio while the connection is still being made: more than the channel holds.
  std::vector<std::vector<std::int16_t>> expected;
  for (int i = 0; i < 150; ++i) {
    const auto block = block_from(i * 7);
    expected.push_back(converted(block));
    ASSERT_TRUE(push_audio(engine_, u, block).has_value());
  }
  EXPECT_TRUE(u.session.is<SessionSlot::Connecting>());
  EXPECT_EQ(u.outgoing.size(), 150u);

  realtime->release();
  wait_opened(u);
  auto last = block_from(99999);
  expected.push_back(converted(last));
  ASSERT_TRUE(push_audio(engine_, u, last).has_value());
  ASSERT_TRUE(u.session.is<SessionSlot::Connected>());
  auto peer = realtime->peer(0);
  // The channel took what it holds; the rest waits, in order, for the next flush.
  EXPECT_EQ(peer->commands.queued(), SESSION_CHANNEL_CAPACITY);
  EXPECT_EQ(u.outgoing.size(), 151u - SESSION_CHANNEL_CAPACITY);

  auto received = audio_commands(*peer);
  ASSERT_TRUE(flush_session(engine_, u).has_value());
  EXPECT_TRUE(u.outgoing.empty());
  auto rest = audio_commands(*peer);
  received.insert(received.end(), rest.begin(), rest.end());
  EXPECT_EQ(received, expected);
  EXPECT_FALSE(std::get<SessionSlot::Connected>(u.session.state).session.first_error().has_value());
}

TEST_F(PushAudioTest, LiveTextIsWrittenOnlyWhenItChanges) {
  auto realtime = std::make_shared<InProcessRealtime>();
  ActiveUtterance u = realtime_utterance(realtime);
  wait_opened(u);
  ASSERT_TRUE(push_audio(engine_, u, block_from(0)).has_value());
  drain_events();
  auto peer = realtime->peer(0);
  auto partial = [](std::string t) { return SessionEvent{TranscriptEvent{TranscriptEvent::Partial{std::move(t)}}}; };

  ASSERT_TRUE(peer->events.try_send(partial("hel")).has_value());
  ASSERT_TRUE(peer->events.try_send(partial("hello")).has_value());
  ASSERT_TRUE(push_audio(engine_, u, block_from(1)).has_value());
  EXPECT_EQ(u.partial, "hello");
  EXPECT_EQ(row(u.id).partial, "hello");
  EXPECT_EQ(partials(drain_events()), std::vector<std::string>{"hello"});

  ASSERT_TRUE(peer->events.try_send(partial("hello")).has_value());
  ASSERT_TRUE(push_audio(engine_, u, block_from(2)).has_value());
  EXPECT_TRUE(drain_events().empty());

  // A Final during recording is dropped and ends the poll; an error is kept as the first error.
  ASSERT_TRUE(peer->events.try_send(SessionEvent{TranscriptEvent{TranscriptEvent::Final{"done"}}}).has_value());
  ASSERT_TRUE(peer->events.try_send(partial("after final")).has_value());
  ASSERT_TRUE(push_audio(engine_, u, block_from(3)).has_value());
  EXPECT_EQ(u.partial, "hello");
  ASSERT_TRUE(push_audio(engine_, u, block_from(4)).has_value());
  EXPECT_EQ(u.partial, "after final");
  ASSERT_TRUE(peer->events.try_send(SessionEvent{SpeechError{SpeechError::Reported{"bad_audio", "no"}}}).has_value());
  ASSERT_TRUE(push_audio(engine_, u, block_from(5)).has_value());
  EXPECT_EQ(std::get<SessionSlot::Connected>(u.session.state).session.first_error(),
            (SpeechError{SpeechError::Reported{"bad_audio", "no"}}));
}

TEST_F(PushAudioTest, AfterASessionErrorOrAFailedOpeningNothingIsSentButEverythingIsRecorded) {
  auto realtime = std::make_shared<InProcessRealtime>();
  use_services(realtime, std::make_shared<ScriptedTranscriber>("final"));
  engine_.settings.languages = {"yue-Hant-HK"};  // hybrid: a segmenter too
  ActiveUtterance u = begin();
  ASSERT_EQ(u.plan, UtterancePlan::Both);
  wait_opened(u);
  ASSERT_TRUE(push_audio(engine_, u, block_from(0)).has_value());
  auto peer = realtime->peer(0);
  EXPECT_EQ(audio_commands(*peer).size(), 1u);

  std::get<SessionSlot::Connected>(u.session.state).session.record_error(SpeechError{SpeechError::Closed{"gone"}});
  for (int i = 1; i < 5; ++i) ASSERT_TRUE(push_audio(engine_, u, block_from(i)).has_value());
  EXPECT_TRUE(audio_commands(*peer).empty());
  EXPECT_TRUE(u.outgoing.empty());
  EXPECT_EQ(u.samples_written, 5u * 320);
  EXPECT_EQ(u.segmenter->position(), 5u * 320);
  EXPECT_EQ(read_file(journal_->recording_path(u.id)).size(), 5u * 640);

  realtime->fail_with(SpeechError{SpeechError::Connect{"refused"}});
  use_services(realtime, nullptr);
  ActiveUtterance failed = begin();
  wait_opened(failed);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(push_audio(engine_, failed, block_from(i)).has_value());
    EXPECT_TRUE(failed.session.is<SessionSlot::Failed>());
    EXPECT_TRUE(failed.outgoing.empty());
  }
  EXPECT_EQ(read_file(journal_->recording_path(failed.id)).size(), 3u * 640);
}

// A recording that can no longer grow (a full disk, a file size limit): push_audio returns the
// error the service turns into "Local recording could not be saved", and what was recorded stays.
// The limit is set in a child process, so that the fixture's own files are not held to it.
TEST_F(PushAudioTest, AFailedRecordingWriteIsReturnedAndKeepsWhatWasWritten) {
  use_services(nullptr, std::make_shared<ScriptedTranscriber>("final"));
  set_mode(SegmentMode::Segmented);
  ActiveUtterance u = begin();
  ASSERT_TRUE(push_audio(engine_, u, block_from(0)).has_value());
  const std::filesystem::path path = journal_->recording_path(u.id);
  ASSERT_EQ(read_file(path).size(), 640u);

  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    // Past the limit a write fails with EFBIG instead of raising SIGXFSZ.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{640, 640};
    std::string outcome = "setrlimit failed";
    if (::setrlimit(RLIMIT_FSIZE, &limit) == 0) {
      auto pushed = push_audio(engine_, u, block_from(1));
      outcome = pushed ? std::string("pushed") : to_string(pushed.error());
      outcome += " " + std::to_string(u.samples_written);
    }
    (void)!::write(report[1], outcome.data(), outcome.size());
    ::_exit(0);
  }
  ASSERT_GT(pid, 0);
  ::close(report[1]);
  std::string outcome;
  char buffer[256];
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) outcome.append(buffer, static_cast<std::size_t>(n));
  ::close(report[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(outcome, "journal audio file: File too large 320");
  EXPECT_EQ(read_file(path).size(), 640u);
}

TEST_F(PushAudioTest, ASessionThatNeverReadsIsDroppedWithoutStallingTheRecording) {
  auto realtime = std::make_shared<InProcessRealtime>();
  ActiveUtterance u = realtime_utterance(realtime);
  wait_opened(u);

  // 60 s of blocks. push_audio must never wait for the session: if it did, this would block on
  // the full channel for ever, so the pushes run off the test thread and are given a generous
  // bound only to turn a hang into a failure.
  constexpr int kBlocks = 3000;
  constexpr std::size_t kChannel = SESSION_CHANNEL_CAPACITY;
  constexpr std::size_t kWaiting = MAX_OUTGOING_SAMPLES / 320;  // 15 s of blocks
  std::vector<std::int16_t> expected;
  int connected_until = -1;
  auto pushes = std::async(std::launch::async, [&] {
    for (int i = 0; i < kBlocks; ++i) {
      const auto block = block_from(i * 13);
      const auto pcm = converted(block);
      expected.insert(expected.end(), pcm.begin(), pcm.end());
      if (!push_audio(engine_, u, block)) return false;
      if (u.session.is<SessionSlot::Connected>()) connected_until = i;
    }
    return true;
  });
  ASSERT_EQ(pushes.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  ASSERT_TRUE(pushes.get());

  // The session kept up to 15 s waiting beside the full channel, and was dropped with the next block.
  EXPECT_EQ(connected_until, static_cast<int>(kChannel + kWaiting) - 1);
  ASSERT_TRUE(u.session.is<SessionSlot::Failed>());
  EXPECT_EQ(to_string(std::get<SessionSlot::Failed>(u.session.state).error),
            "the speech connection closed: the realtime session fell behind");
  EXPECT_TRUE(u.outgoing.empty());

  auto peer = realtime->peer(0);
  std::size_t audio = 0;
  while (auto c = peer->commands.try_recv()) audio += std::holds_alternative<SessionCommand::Audio>(c->kind);
  EXPECT_EQ(audio, kChannel);
  EXPECT_EQ(peer->commands.try_recv().error(), vesk::RecvError::Closed);  // the engine let go of it

  EXPECT_EQ(u.samples_written, static_cast<std::uint64_t>(kBlocks) * 320);
  EXPECT_EQ(read_file(journal_->recording_path(u.id)), le_bytes(expected));
}

TEST_F(PushAudioTest, StageWritesReportTheirPhase) {
  use_services(std::make_shared<InProcessRealtime>(), nullptr);
  ActiveUtterance u = begin();
  drain_events();
  const std::pair<UtterancePhase, UtteranceStage> phases[] = {{UtterancePhase::Finalizing, UtteranceStage::Finalizing},
                                                             {UtterancePhase::Cleaning, UtteranceStage::Cleaning},
                                                             {UtterancePhase::Inserting, UtteranceStage::Inserting}};
  for (auto [phase, stage] : phases) {
    ASSERT_TRUE(record_stage(engine_, u.id, phase).has_value());
    EXPECT_EQ(row(u.id).stage, stage);
    EXPECT_EQ(drain_events(), (std::vector<EngineEvent>{EngineEvent{EngineEvent::StageChanged{u.id, phase}}}));
  }
  EXPECT_DEATH((void)record_stage(engine_, u.id, UtterancePhase::Recording),
               "murmel::engine: record_stage was given a phase without a stage of its own");
}

}  // namespace
}  // namespace murmel::test
