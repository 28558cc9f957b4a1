// One headless dictation through the whole engine: a scripted capture plays a speech recording
// block by block into a real realtime client talking to a loopback WebSocket service, a real
// cleanup client streams its answer from a loopback HTTP service, and the in-process text field
// receives the text. Only the desktop and the cloud are stood in for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "core/cleanup/cleanup_client.h"
#include "core/engine/begin.h"
#include "core/engine/delivery.h"
#include "core/engine/engine.h"
#include "core/engine/finish.h"
#include "core/engine/tests/temp_dir.h"
#include "core/history/journal.h"
#include "core/speech/speech_build.h"
#include "core/speech/ws.h"
#include "framework/loopback/http_server.h"
#include "framework/loopback/ws_server.h"
#include "framework/platform/in_process_clipboard.h"
#include "framework/platform/in_process_inserter.h"
#include "framework/runtime/runtime.h"
#include "framework/testing/source_dir.h"

namespace murmel {
namespace {

using namespace std::chrono_literals;
using vesk_loopback::WsAwaitMessages;
using vesk_loopback::WsReceived;
using vesk_loopback::WsSendText;

// A microphone that plays a recording: 16 kHz float blocks of 320 samples, the last one shorter.
class ScriptedCapture {
 public:
  explicit ScriptedCapture(const std::string& pcm) {
    for (std::size_t i = 0; i + 1 < pcm.size(); i += 2) {
      const auto raw = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned char>(pcm[i])) |
                                                 static_cast<std::uint16_t>(static_cast<unsigned char>(pcm[i + 1]) << 8));
      samples_.push_back(static_cast<float>(raw) / 32767.0f);
    }
  }
  std::size_t blocks() const { return (samples_.size() + BLOCK - 1) / BLOCK; }
  std::span<const float> block(std::size_t i) const {
    const std::size_t at = i * BLOCK;
    return std::span<const float>(samples_).subspan(at, std::min(BLOCK, samples_.size() - at));
  }

 private:
  static constexpr std::size_t BLOCK = 320;
  std::vector<float> samples_;
};

std::string service_text(std::string_view type, std::string_view text) {
  return fmt::format(R"({{"type":"{}","text":"{}"}})", type, text);
}

std::string sse_delta(std::string_view text) {
  return fmt::format("data: {{\"type\":\"response.output_text.delta\",\"delta\":\"{}\"}}\n\n", text);
}

constexpr std::string_view kHeard =
    "I would like to schedule a meeting for next Tuesday at three in the afternoon. Please send the agenda to "
    "the whole team before Monday, and remind everyone to bring the quarterly numbers.";
constexpr std::string_view kTidied =
    "I'd like to schedule a meeting for next Tuesday at 3 p.m. Please send the agenda to the whole team before "
    "Monday, and remind everyone to bring the quarterly numbers.";

TEST(EndToEnd, ADictationIsStreamedCleanedByTheModelInsertedAndKept) {
  const std::string fixture = read_bytes(std::filesystem::path(vesk_testing::source_dir()) / "testdata/speech/meeting-en-us.s16le");
  ASSERT_FALSE(fixture.empty());
  const ScriptedCapture capture(fixture);
  const std::size_t blocks = capture.blocks();

  auto runtime = vesk_runtime::Runtime::start({.worker_threads = 2, .thread_name = "e2e-engine"});
  ASSERT_TRUE(runtime);
  TempDir data_dir;

  // The realtime service: live text while the audio comes, the final text after "finalize".
  vesk_loopback::WsServer speech({.script = {
                                      WsAwaitMessages{1 + 40},
                                      WsSendText{service_text("transcript.partial", "I would like")},
                                      WsAwaitMessages{1 + 200},
                                      WsSendText{service_text("transcript.partial", "I would like to schedule a meeting")},
                                      WsAwaitMessages{1 + blocks + 1},
                                      WsSendText{service_text("transcript.final", kHeard)},
                                      WsAwaitMessages{1 + blocks + 2},
                                  }});
  // The cleanup model, streaming its answer in pieces.
  vesk_loopback::HttpServer model({.replies = {vesk_loopback::sse_reply(
                                       {sse_delta(kTidied.substr(0, 40)), sse_delta(kTidied.substr(40)),
                                        "data: {\"type\":\"response.completed\",\"response\":{}}\n\n"},
                                       5ms)}});

  const SharedTokenCell token = make_token_cell("token-1");
  SpeechApiContext api{fmt::format("http://127.0.0.1:{}", speech.port()), token, runtime->handle()};
  auto realtime = build_realtime_client(SpeechChoice::make(SpeechService::Murmel, "soniox/stt-rt-v5"), api);
  ASSERT_TRUE(realtime);
  auto cleanup = CleanupClient::build(runtime->handle(), model.url("/"), "tidy-model", token);
  ASSERT_TRUE(cleanup) << cleanup.error();

  auto journal = open_journal(data_dir.path());
  ASSERT_TRUE(journal);
  auto inserter = std::make_shared<vesk_platform::InProcessTextInserter>();
  vesk_platform::SimulatedField field;
  field.target.app_id = "com.example.mail";
  inserter->set_focus(field);
  auto [events_tx, events] = engine_event_channel();

  EngineParts parts;
  parts.settings = Settings{};                   // en-US: realtime only
  parts.settings.deadlines.cleanup_ms = 10'000;  // the model's speed is not what is tested here
  parts.journal = *journal;
  parts.services.realtime = std::move(*realtime);
  parts.services.cleanup = std::move(*cleanup);
  parts.inserter = std::make_shared<PlatformInsertionPort>(inserter);
  parts.clipboard = std::make_shared<PlatformClipboardPort>(std::make_shared<vesk_platform::InProcessClipboard>());
  parts.events = events_tx;
  parts.runtime = runtime->handle();
  std::shared_ptr<Engine> engine = build_engine(std::move(parts));

  auto begun = begin_utterance(*engine, UtteranceMode{UtteranceMode::Dictate{}},
                               FocusTexts{"Mail", "Inbox", std::nullopt}, "com.example.mail");
  ASSERT_TRUE(begun) << to_string(begun.error());
  ActiveUtterance utterance = std::move(*begun);
  ASSERT_EQ(utterance.plan, UtterancePlan::RealtimeOnly);
  const std::int64_t id = utterance.id;

  // The capture delivers a block every little while, as a microphone does.
  std::vector<std::string> live_while_recording;
  for (std::size_t i = 0; i < blocks; ++i) {
    ASSERT_TRUE(push_audio(*engine, utterance, capture.block(i)));
    std::this_thread::sleep_for(1ms);
  }
  // The first partial answers the 40th block and the second the 200th. Every block has been pushed,
  // so both reach the service before "finalize" is sent; on a busy machine the second may still be
  // on its way back, so the wait is for both, not for whatever happens to be there.
  while (live_while_recording.size() < 2) {
    auto event = events.recv_for(10s);
    if (!event) break;
    if (auto* p = std::get_if<EngineEvent::PartialChanged>(&event->kind)) live_while_recording.push_back(p->text);
    EXPECT_FALSE(std::holds_alternative<EngineNotice>(event->kind)) << "nothing went wrong while recording";
  }
  ASSERT_FALSE(live_while_recording.empty());
  EXPECT_EQ(live_while_recording.front(), "I would like");
  std::vector<std::string> partials = live_while_recording;

  auto finished = spawn_finish_utterance(engine, std::move(utterance)).join_blocking();
  ASSERT_TRUE(finished);
  ASSERT_TRUE(*finished) << to_string(finished->error());

  // The history row, read back from journal.sqlite3 itself.
  ASSERT_TRUE(std::filesystem::exists(data_dir.path() / "journal.sqlite3"));
  auto loaded = journal_load_utterance(**journal, id);
  ASSERT_TRUE(loaded && *loaded);
  const UtteranceRow& row = **loaded;
  EXPECT_EQ(row.stage, UtteranceStage::Done);
  EXPECT_EQ(row.outcome, Outcome::Inserted);
  EXPECT_EQ(row.transcript, kHeard);
  EXPECT_EQ(row.transcript_source, TranscriptSource::Stream);
  EXPECT_EQ(row.partial, "I would like to schedule a meeting");
  EXPECT_EQ(row.cleaned, kTidied);
  EXPECT_EQ(row.cleaned_by, CleanedBy::Model);
  EXPECT_EQ(row.app_id, "com.example.mail");
  EXPECT_EQ(row.audio_ms, static_cast<std::int64_t>(fixture.size() / 2 / 16));
  EXPECT_TRUE(row.release_to_final_ms && row.cleanup_ms && row.insert_ms && row.total_ms);
  EXPECT_EQ(row.error, std::nullopt);

  // The recording on disk is the fixture, sample for sample.
  EXPECT_EQ(read_bytes((*journal)->recording_path(id)), fixture);
  EXPECT_THAT(inserter->inserted(), ::testing::ElementsAre(kTidied));

  std::vector<UtterancePhase> stages;
  std::optional<EngineEvent::Finished> done;
  while (auto event = events.try_recv()) {
    if (auto* p = std::get_if<EngineEvent::PartialChanged>(&event->kind)) partials.push_back(p->text);
    if (auto* s = std::get_if<EngineEvent::StageChanged>(&event->kind)) stages.push_back(s->phase);
    if (auto* f = std::get_if<EngineEvent::Finished>(&event->kind)) done = *f;
    EXPECT_FALSE(std::holds_alternative<EngineNotice>(event->kind)) << "nothing went wrong";
  }
  EXPECT_THAT(stages, ::testing::ElementsAre(UtterancePhase::Finalizing, UtterancePhase::Cleaning,
                                             UtterancePhase::Inserting, UtterancePhase::Done));
  EXPECT_THAT(partials, ::testing::ElementsAre("I would like", "I would like to schedule a meeting"));
  ASSERT_TRUE(done);
  EXPECT_EQ(done->text, kTidied);
  EXPECT_EQ(done->outcome, Outcome::Inserted);

  // What the services were sent: the audio as it was recorded, then finalize and close; one
  // cleanup request naming the dictation.
  ASSERT_TRUE(speech.wait_until([&](const auto& connections) { return !connections.empty() && connections[0].ended; }));
  const auto connection = speech.connections().at(0);
  ASSERT_GE(connection.received.size(), blocks + 3);
  EXPECT_EQ(connection.received.front().kind, WsReceived::Kind::Text);
  EXPECT_NE(connection.received.front().data.find("\"type\":\"session.start\""), std::string::npos);
  std::string streamed;
  std::vector<std::string> texts_after_audio;
  for (std::size_t i = 1; i < connection.received.size(); ++i) {
    const WsReceived& r = connection.received[i];
    if (r.kind == WsReceived::Kind::Binary) streamed += r.data;
    if (r.kind == WsReceived::Kind::Text) texts_after_audio.push_back(r.data);
  }
  EXPECT_EQ(streamed, fixture);
  EXPECT_THAT(texts_after_audio,
              ::testing::ElementsAre(R"({"type":"finalize"})", R"({"type":"session.close"})"));
  const std::string header = fmt::format("{}-{}", engine->label, id);
  EXPECT_EQ(connection.upgrade->header("x-murmel-dictation"), header);

  const auto requests = model.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/v1/responses");
  EXPECT_EQ(requests[0].header("x-murmel-dictation"), header);
  EXPECT_EQ(requests[0].header("authorization"), "Bearer token-1");
}

}  // namespace
}  // namespace murmel
