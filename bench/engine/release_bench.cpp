// Key release to inserted text: the engine's own work, with a realtime service in the same process
// that gives its final text the moment it is asked, the cleanup rules (no model), and an
// in-process text field. Beside it, the parts of that work one by one, and one fsync of a file of
// the same size on the same disk: the release syncs the recording, so it can never be faster.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/cleanup/cleanup.h"
#include "core/engine/begin.h"
#include "core/engine/deliver.h"
#include "core/engine/delivery.h"
#include "core/engine/engine.h"
#include "core/engine/finish.h"
#include "core/engine/recording_file.h"
#include "core/history/journal.h"
#include "framework/platform/in_process_clipboard.h"
#include "framework/platform/in_process_inserter.h"
#include "framework/runtime/channel_async.h"
#include "framework/runtime/runtime.h"
#include "framework/testing/scratch_dir.h"

namespace {

using namespace murmel;

constexpr std::string_view kFinalText =
    "please send the agenda to the whole team before monday and remind everyone to bring the numbers";
// At 16,000 samples a second this is 48,000 samples, or 96,000 bytes as 16-bit values. The
// recording and the reference file both derive their size from it, which keeps the two syncs
// comparable.
constexpr std::size_t kSeconds = 3;

using ScratchDir = vesk_testing::ScratchDir;

// The service side of a session that answers at once.
boost::asio::awaitable<void> answer_at_once(vesk::Receiver<SessionCommand> commands, vesk::Sender<SessionEvent> events) {
  // The loop goes on after the final text, because the session still has to be closed. It ends on
  // Close or when the command channel has nothing more to give; other commands are taken and
  // ignored, so audio never waits on this side.
  for (;;) {
    auto command = co_await vesk_runtime::recv(commands);
    if (!command) break;
    if (std::holds_alternative<SessionCommand::Finalize>(command->kind)) {
      (void)events.try_send(SessionEvent{TranscriptEvent{TranscriptEvent::Final{std::string(kFinalText)}}});
    }
    if (std::holds_alternative<SessionCommand::Close>(command->kind)) co_return;
  }
}

class InstantRealtime final : public RealtimeService {
 public:
  explicit InstantRealtime(vesk_runtime::Handle runtime) : runtime_(std::move(runtime)) {}
  std::string name() const override { return "instant"; }
  boost::asio::awaitable<std::expected<SpeechSession, SpeechError>> open_session(UtteranceContext,
                                                                                 std::chrono::nanoseconds) override {
    SessionChannels channels = make_session_channels();
    // The service side keeps one half of each channel and the returned session gets the opposite
    // halves. The task is detached because nobody awaits it; it ends by itself when the session
    // closes.
    runtime_.spawn(answer_at_once(std::move(channels.commands_rx), std::move(channels.events_tx))).detach();
    co_return SpeechSession(std::move(channels.commands_tx), std::move(channels.events_rx), std::nullopt, runtime_);
  }

 private:
  vesk_runtime::Handle runtime_;
};

// A steady 220 Hz tone at 0.3 amplitude, not speech. The content does not affect the answer, since
// the service above replies with the same text whatever it hears.
std::vector<float> speech_like(std::size_t seconds) {
  std::vector<float> out(seconds * 16000);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = 0.3f * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 220.0 * static_cast<double>(i) / 16000.0));
  }
  return out;
}

struct Rig {
  // The runtime starts in the initialiser list because the service, the engine parts and the
  // engine built in the body all need its handle. A failed start throws from value(), and a
  // journal that cannot be opened aborts, as no benchmark could run without it.
  Rig() : runtime(vesk_runtime::Runtime::start({.worker_threads = 2, .thread_name = "bench-engine"}).value()) {
    auto opened = open_journal(dir.path());
    if (!opened) std::abort();
    journal = *opened;
    inserter = std::make_shared<vesk_platform::InProcessTextInserter>();
    vesk_platform::SimulatedField field;
    field.target.app_id = "com.example.notes";
    inserter->set_focus(field);
    auto [tx, rx] = engine_event_channel();
    events = std::move(rx);
    EngineParts parts;
    parts.journal = journal;
    parts.services.realtime = std::make_shared<InstantRealtime>(runtime.handle());
    parts.inserter = std::make_shared<PlatformInsertionPort>(inserter);
    parts.clipboard = std::make_shared<PlatformClipboardPort>(std::make_shared<vesk_platform::InProcessClipboard>());
    parts.events = tx;
    parts.runtime = runtime.handle();
    engine = build_engine(std::move(parts));
  }
  // The engine goes first, while the journal, the event receiver and the runtime it was built with
  // still exist.
  ~Rig() { engine.reset(); }

  // Nothing else reads the engine's events, so they are discarded between iterations to keep the
  // queue from growing. The call in the condition does the work.
  void drain() {
    while (events.try_recv()) {
    }
  }
  // An empty field again, so that every insertion types into the same small text.
  void refocus() {
    vesk_platform::SimulatedField field;
    field.target.app_id = "com.example.notes";
    inserter->set_focus(field);
  }

  // Members are destroyed in reverse order, so the directory outlives the runtime, the journal and
  // the engine that use it.
  ScratchDir dir;
  vesk_runtime::Runtime runtime;
  std::shared_ptr<Journal> journal;
  std::shared_ptr<vesk_platform::InProcessTextInserter> inserter;
  EngineEventReceiver events;
  std::shared_ptr<Engine> engine;
};

// An utterance that has recorded `audio` and whose session has opened.
ActiveUtterance recorded(Rig& rig, const std::vector<float>& audio) {
  auto begun = begin_utterance(*rig.engine, UtteranceMode{UtteranceMode::Dictate{}}, FocusTexts{}, std::nullopt);
  if (!begun) std::abort();
  ActiveUtterance utterance = std::move(*begun);
  // The session opens on the runtime's threads, so this thread polls until the slot leaves
  // Connecting. Waiting here keeps connection time out of the measured release.
  while (utterance.session.is<SessionSlot::Connecting>()) {
    settle_connection(utterance);
    std::this_thread::yield();
  }
  // Audio goes in as blocks of 320 samples, 20 ms each, so three seconds make 150 pushes. The
  // length must be a multiple of 320, because subspan may not reach past the end; whole seconds
  // always are.
  for (std::size_t at = 0; at < audio.size(); at += 320) {
    if (!push_audio(*rig.engine, utterance, std::span<const float>(audio).subspan(at, 320))) std::abort();
  }
  return utterance;
}

void BM_ReleaseToInserted(benchmark::State& state) {
  Rig rig;
  const std::vector<float> audio = speech_like(kSeconds);
  bool ok = true;
  for (auto _ : state) {
    // Recording, draining and refocusing are preparation, so the clock runs only from the release
    // until finish_utterance has completed.
    state.PauseTiming();
    ActiveUtterance utterance = recorded(rig, audio);
    rig.drain();
    rig.refocus();
    state.ResumeTiming();
    auto done = rig.runtime.block_on(finish_utterance(*rig.engine, std::move(utterance)));
    ok = ok && done && *done;
  }
  if (!ok) state.SkipWithError("a release failed");
  // The rig is new for each run of this function, so its inserter must have seen exactly one text
  // per iteration. This catches a release that reports success without typing anything.
  if (rig.inserter->inserted().size() != static_cast<std::size_t>(state.iterations())) {
    state.SkipWithError("not every text was inserted");
  }
}

// The parts of the release, one by one.

void BM_PartRecordingSync(benchmark::State& state) {
  ScratchDir dir;
  const std::vector<std::int16_t> samples(kSeconds * 16000, 1000);
  std::int64_t n = 0;
  bool ok = true;
  for (auto _ : state) {
    state.PauseTiming();
    // The counter gives every iteration a new file, and the samples are appended before the clock
    // resumes, so the sync is timed with fresh data to write out.
    auto file = RecordingFile::create_new(dir.path() / fmt::format("{}.pcm", n++));
    ok = ok && file && file->append(samples);
    state.ResumeTiming();
    ok = ok && file && file->sync();
  }
  if (!ok) state.SkipWithError("the recording could not be written");
}

void BM_PartStageWrites(benchmark::State& state) {
  Rig rig;
  bool ok = true;
  const UtteranceTimings timings{40, 2, 1, 43, 3000};
  for (auto _ : state) {
    state.PauseTiming();
    auto id = insert_utterance(*rig.journal, UtteranceMode{UtteranceMode::Dictate{}}, std::nullopt);
    rig.drain();
    state.ResumeTiming();
    // The 0 only stands in for a missing id and never reaches the journal: the next line tests id
    // first, and once ok is false each later write is skipped by short-circuiting.
    const std::int64_t row = id.value_or(0);
    ok = ok && id && record_stage(*rig.engine, row, UtterancePhase::Finalizing);
    ok = ok && set_transcript(*rig.journal, row, kFinalText, TranscriptSource::Stream);
    ok = ok && record_stage(*rig.engine, row, UtterancePhase::Cleaning);
    ok = ok && set_cleaned(*rig.journal, row, kFinalText, CleanedBy::Rules, 18);
    ok = ok && record_stage(*rig.engine, row, UtterancePhase::Inserting);
    ok = ok && finish_row(*rig.journal, row, false, Outcome::Inserted, std::nullopt, timings);
  }
  if (!ok) state.SkipWithError("a history write failed");
}

void BM_PartCleanupRules(benchmark::State& state) {
  Rig rig;
  const CleanupContext context{Settings{}, std::nullopt, std::nullopt, std::nullopt, nullptr};
  bool ok = true;
  for (auto _ : state) {
    auto outcome = rig.runtime.block_on(
        clean_transcript(context, std::string(kFinalText), UtteranceMode{UtteranceMode::Dictate{}}, true));
    // Having an outcome is not enough; it must be the Cleaned alternative, so a run that took
    // another path is reported as an error.
    ok = ok && outcome && std::holds_alternative<CleanupOutcome::Cleaned>(outcome->kind);
  }
  if (!ok) state.SkipWithError("the cleanup failed");
}

void BM_PartInsertion(benchmark::State& state) {
  Rig rig;
  const std::string text(kFinalText);
  bool ok = true;
  for (auto _ : state) {
    state.PauseTiming();
    rig.refocus();
    state.ResumeTiming();
    ok = ok && deliver_text(*rig.engine, 1, text, true) == Outcome::Inserted;
  }
  if (!ok) state.SkipWithError("the text was not inserted");
}

// The floor: one fsync of a file of the recording's size, written just before, on the same disk.
void BM_ReferenceFsync(benchmark::State& state) {
  ScratchDir dir;
  const std::string bytes(kSeconds * 16000 * 2, '\x01');
  std::int64_t n = 0;
  bool ok = true;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = (dir.path() / fmt::format("{}.raw", n++)).string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A short write counts as a failure too, since syncing fewer bytes would make the floor look
    // lower than it is.
    ok = ok && fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    state.ResumeTiming();
    int rc;
    // A signal can interrupt fsync, so EINTR is retried. Any other error ends the loop, including
    // the one for a descriptor that failed to open, and is reported after the run.
    do {
      rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    ok = ok && rc == 0;
    state.PauseTiming();
    if (fd >= 0) ::close(fd);
    state.ResumeTiming();
  }
  if (!ok) state.SkipWithError("fsync failed");
}

// These benchmarks wait for the disk or for runtime threads, which the calling thread's CPU time
// would not show, so all six report wall time.
BENCHMARK(BM_ReleaseToInserted)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PartRecordingSync)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PartStageWrites)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PartCleanupRules)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PartInsertion)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ReferenceFsync)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

// This defines main, so the file builds as a program of its own and cannot be linked with another
// main.
BENCHMARK_MAIN();
