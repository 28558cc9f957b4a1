#include "core/engine/retry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "core/engine/active_utterance.h"
#include "core/engine/begin.h"
#include "core/engine/deliver.h"
#include "core/engine/finish.h"
#include "core/engine/pcm.h"
#include "core/engine/recording_file.h"
#include "framework/base/file_descriptor.h"
#include "core/history/journal.h"
#include "core/speech/health.h"
#include "core/speech/session_transcriber.h"
#include "framework/runtime/deadline.h"

namespace murmel {

namespace {

using TextResult = std::expected<std::string, SpeechError>;

// final_ms plus as long as the recording lasts (62,500 ns per sample at 16 kHz), saturating.
std::chrono::nanoseconds time_budget(std::uint64_t final_ms, std::uint64_t samples) {
  constexpr std::uint64_t ns_per_sample = 1'000'000'000 / SAMPLE_RATE;
  const auto max_ns = static_cast<std::uint64_t>(std::chrono::nanoseconds::max().count());
  const std::chrono::nanoseconds spoken(
      static_cast<std::chrono::nanoseconds::rep>(samples > max_ns / ns_per_sample ? max_ns : samples * ns_per_sample));
  const std::chrono::nanoseconds deadline = duration_from_ms(final_ms);
  if (deadline > std::chrono::nanoseconds::max() - spoken) return std::chrono::nanoseconds::max();
  return deadline + spoken;
}

// The transcriber for the recording: the final one unless it cools down, else the realtime
// service for this one call; null when neither is there.
struct ChosenTranscriber {
  std::shared_ptr<FileTranscriber> transcriber;
  bool final_slot = false;  // its result counts for the final slot's cooldown
};

ChosenTranscriber choose_transcriber(const Engine& engine) {
  if (engine.services.final_text && !service_cooling_down(*engine.health, ServiceSlot::Final)) {
    return {engine.services.final_text, true};
  }
  if (engine.services.realtime) {
    return {std::make_shared<SessionTranscriber>(engine.services.realtime,
                                                 duration_from_ms(engine.settings.deadlines.connect_ms)),
            false};
  }
  return {};
}

// The utterance a retry runs as: a fresh machine already past the key release, the recording as
// its samples, the request context rebuilt for the row, and no focus, application or session.
ActiveUtterance retry_utterance_for(const Engine& engine, std::int64_t id, std::vector<std::int16_t> samples) {
  UtteranceMachine machine;
  const auto now = engine.clock->now();
  machine.apply_guaranteed(GuaranteedTransition::IdleAcceptsKeyDown, now);
  machine.apply_guaranteed(GuaranteedTransition::RecordingAcceptsKeyUp, now);
  machine.set_audio_ms(static_cast<std::uint64_t>(samples.size()) * 1000 / SAMPLE_RATE);
  const auto samples_written = static_cast<std::uint64_t>(samples.size());
  return ActiveUtterance{
      .machine = machine,
      .mode = UtteranceMode{UtteranceMode::Dictate{}},
      .context = build_utterance_context(engine, FocusTexts{}, id),
      .samples = std::move(samples),
      .outgoing = {},
      .outgoing_samples = 0,
      .segment_tasks = {},
      .partial = {},
      .focus = {},
      .app_id = std::nullopt,
      .segmenter = std::nullopt,
      .session = {},
      .segment_texts = std::make_shared<SegmentTexts>(),
      .preclean_tasks = std::make_shared<PrecleanTasks>(),
      .samples_written = samples_written,
      .recording_file = RecordingFile::without_file(engine.journal->recording_path(id)),
      .id = id,
      .plan = UtterancePlan::FinalOnly,
  };
}

// g++ 12 takes the coroutine frame's sized delete for a mismatch with Asio's frame allocator once
// both are inlined here; they are the pair Asio declares for its frames.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Runs the chosen transcriber on the whole recording within the budget; the budget also binds a
// transcriber that would overrun it, so that a retry always ends.
boost::asio::awaitable<TextResult> transcribe_recording(Engine& engine, const ActiveUtterance& utterance) {
  const ChosenTranscriber chosen = choose_transcriber(engine);
  if (!chosen.transcriber) co_return std::unexpected(SpeechError{SpeechError::Closed{std::string(NO_SPEECH_SERVICE)}});

  const std::chrono::nanoseconds budget = time_budget(engine.settings.deadlines.final_ms, utterance.samples.size());
  const std::string name = chosen.transcriber->name();
  auto attempt = co_await vesk_runtime::with_timeout(
      budget, chosen.transcriber->transcribe(utterance.samples, utterance.context, budget));
  TextResult result = attempt ? std::move(*attempt) : TextResult(std::unexpected(SpeechError{SpeechError::Timeout{budget}}));
  if (chosen.final_slot) record_service_result(*engine.health, ServiceSlot::Final, name, result, engine.events);
  co_return result;
}

boost::asio::awaitable<std::expected<void, EngineError>> retry_holding(std::shared_ptr<Engine> engine,
                                                                      std::int64_t id) {
  co_return co_await retry_utterance(*engine, id);
}

}  // namespace

std::expected<std::vector<std::int16_t>, JournalError> read_recording(const std::filesystem::path& path) {
  vesk::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return std::unexpected(recording_errno_error(errno));
  std::vector<unsigned char> bytes;
  unsigned char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(recording_errno_error(errno));
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
  }
  return samples;
}

boost::asio::awaitable<std::expected<void, EngineError>> retry_utterance(Engine& engine, std::int64_t id) {
  using Result = std::expected<void, EngineError>;
  const auto journal_error = [](JournalError e) { return Result(std::unexpected(EngineError::journal(std::move(e)))); };

  auto row = journal_load_utterance(*engine.journal, id);
  if (!row) co_return journal_error(std::move(row.error()));
  if (!*row) co_return Result(std::unexpected(EngineError{EngineError::UtteranceMissing{id}}));

  // Read before anything is written, so that a recording that is gone leaves the row as it was.
  auto samples = read_recording(engine.journal->recording_path(id));
  if (!samples) co_return journal_error(std::move(samples.error()));

  ActiveUtterance utterance = retry_utterance_for(engine, id, std::move(*samples));
  if (auto staged = record_stage(engine, id, UtterancePhase::Finalizing); !staged) {
    co_return journal_error(std::move(staged.error()));
  }

  TextResult text = co_await transcribe_recording(engine, utterance);
  if (!text) text = co_await fallback_transcribe(engine, utterance, std::move(text.error()));

  if (!text) {
    utterance.machine.apply_guaranteed(GuaranteedTransition::FinalizingCanFail, engine.clock->now());
    co_return end_utterance_failed(engine, utterance, speech_failure_text(text.error()), std::nullopt);
  }

  utterance.machine.apply_guaranteed(GuaranteedTransition::FinalizingAcceptsFinal, engine.clock->now());
  if (auto stored = set_transcript(*engine.journal, id, *text, TranscriptSource::Segments); !stored) {
    co_return journal_error(std::move(stored.error()));
  }
  // The request context served the transcription; the cleanup of a retry is tied to no
  // application and no dictation.
  utterance.context.dictation_header.reset();
  std::string transcript = std::move(*text);
  co_return co_await clean_and_insert(engine, std::move(utterance), std::move(transcript), std::nullopt, false);
}

#pragma GCC diagnostic pop

vesk_runtime::JoinHandle<std::expected<void, EngineError>> spawn_retry_utterance(std::shared_ptr<Engine> engine,
                                                                                 std::int64_t id) {
  vesk_runtime::Handle runtime = engine->runtime;
  return runtime.spawn(retry_holding(std::move(engine), id));
}

}  // namespace murmel
