#include "core/engine/finish.h"

#include <limits>
#include <optional>
#include <span>
#include <utility>

#include "core/engine/begin.h"
#include "core/engine/deliver.h"
#include "core/engine/pcm.h"
#include "core/engine/segments.h"
#include "core/history/journal.h"
#include "core/segment/join.h"
#include "core/speech/health.h"
#include "framework/base/white_space.h"
#include "framework/base/saturating.h"
#include "framework/runtime/blocking.h"
#include "framework/runtime/channel_async.h"
#include "framework/runtime/deadline.h"

namespace murmel {

namespace {

using Clock = std::chrono::steady_clock;
using TextResult = std::expected<std::string, SpeechError>;

std::chrono::nanoseconds add_duration_saturating(std::chrono::nanoseconds a, std::chrono::nanoseconds b) {
  if (a > std::chrono::nanoseconds::max() - b) return std::chrono::nanoseconds::max();
  return a + b;
}

bool has_text(const std::string& text) { return !vesk::trim_white_space(text).empty(); }

// Receives until the final text, an error or the end of the events; partial texts go to `live`.
boost::asio::awaitable<TextResult> receive_final(SpeechSession& session, std::string& live) {
  for (;;) {
    std::optional<SessionEvent> event = co_await vesk_runtime::recv(session.events());
    if (!event) co_return std::unexpected(transport_stopped_error());
    if (auto* error = std::get_if<SpeechError>(&*event)) co_return std::unexpected(std::move(*error));
    auto& transcript = std::get<TranscriptEvent>(*event);
    if (auto* final_text = std::get_if<TranscriptEvent::Final>(&transcript.kind)) co_return std::move(final_text->text);
    live = std::move(std::get<TranscriptEvent::Partial>(transcript.kind).text);
  }
}

// Audio queued at the release, then the Finalize behind it, each as room appears. Nothing when
// all went out; otherwise the session has recorded why not.
boost::asio::awaitable<bool> hand_over_with_finalize(SpeechSession& session,
                                                     std::deque<std::vector<std::int16_t>>& pending) {
  while (!pending.empty()) {
    auto sent = co_await session.send_audio(std::move(pending.front()));
    pending.pop_front();
    if (!sent) co_return false;
  }
  SessionCommand finalize{SessionCommand::Finalize{}};
  const auto handed_over = co_await session.send_command(std::move(finalize));
  co_return handed_over == SpeechSession::CommandHandOver::Sent;
}

boost::asio::awaitable<TextResult> stream_to_final(SpeechSession& session, std::deque<std::vector<std::int16_t>> pending,
                                                   Clock::time_point deadline, std::chrono::nanoseconds limit,
                                                   std::string& live) {
  const auto kept_error = [&session] { return TextResult(std::unexpected(*session.first_error())); };
  if (session.first_error()) co_return kept_error();

  // With audio still queued, or no room yet for the Finalize, the last audio and the Finalize wait
  // for room up to the deadline: the final text may still come.
  bool wait_for_room = !pending.empty();
  if (!wait_for_room) {
    const SpeechSession::CommandHandOver handed_over =
        session.try_send_command(SessionCommand{SessionCommand::Finalize{}});
    if (handed_over == SpeechSession::CommandHandOver::Closed) co_return kept_error();
    wait_for_room = handed_over == SpeechSession::CommandHandOver::Full;
  }
  if (wait_for_room) {
    auto handed = co_await vesk_runtime::with_deadline(deadline, hand_over_with_finalize(session, pending));
    if (!handed) session.record_error(SpeechError{SpeechError::Timeout{limit}});
    if (!handed || !*handed) co_return kept_error();
  }

  auto received = co_await vesk_runtime::with_deadline(deadline, receive_final(session, live));
  if (!received) {
    session.record_error(SpeechError{SpeechError::Timeout{limit}});
  } else if (!*received) {
    session.record_error(std::move(received->error()));
  } else {
    co_return std::move(**received);
  }
  co_return kept_error();
}

boost::asio::awaitable<StreamResult> stream_failed_at_opening(SpeechError error) {
  co_return StreamResult{{}, std::unexpected(std::move(error))};
}

}  // namespace

boost::asio::awaitable<StreamResult> finish_session(SpeechSession session,
                                                    std::deque<std::vector<std::int16_t>> pending,
                                                    std::chrono::nanoseconds final_limit) {
  const Clock::time_point deadline = vesk::add_saturating(Clock::now(), final_limit);
  std::string live;
  TextResult result = co_await stream_to_final(session, std::move(pending), deadline, final_limit, live);
  // Close goes out if there is room; either way dropping the session ends its task.
  (void)session.try_send_command(SessionCommand{SessionCommand::Close{}});
  { SpeechSession released = std::move(session); }
  co_return StreamResult{std::move(live), std::move(result)};
}

boost::asio::awaitable<TextResult> fallback_transcribe(Engine& engine, const ActiveUtterance& utterance,
                                                       SpeechError stream_error) {
  const std::shared_ptr<FileTranscriber> fallback = engine.services.fallback;
  if (!fallback || service_cooling_down(*engine.health, ServiceSlot::Fallback)) {
    co_return std::unexpected(std::move(stream_error));
  }
  // final_ms plus as long as the user spoke (62,500 ns per sample at 16 kHz).
  constexpr std::uint64_t ns_per_sample = 1'000'000'000 / SAMPLE_RATE;
  const std::uint64_t samples = utterance.samples.size();
  const auto max_ns = static_cast<std::uint64_t>(std::chrono::nanoseconds::max().count());
  const std::chrono::nanoseconds spoken(
      static_cast<std::chrono::nanoseconds::rep>(samples > max_ns / ns_per_sample ? max_ns : samples * ns_per_sample));
  const std::chrono::nanoseconds budget =
      add_duration_saturating(duration_from_ms(engine.settings.deadlines.final_ms), spoken);

  const std::string name = fallback->name();
  // The budget binds the transcriber too, so that the release always ends.
  auto attempt = co_await vesk_runtime::with_timeout(
      budget, fallback->transcribe(utterance.samples, utterance.context, budget));
  TextResult result = attempt ? std::move(*attempt) : TextResult(std::unexpected(SpeechError{SpeechError::Timeout{budget}}));
  record_service_result(*engine.health, ServiceSlot::Fallback, name, result, engine.events);
  if (result) {
    engine.events.send(EngineEvent{EngineNotice{EngineNotice::FallbackUsed{utterance.id, std::move(stream_error)}}});
  }
  co_return result;
}

boost::asio::awaitable<std::expected<void, EngineError>> finish_utterance(Engine& engine, ActiveUtterance utterance) {
  using Result = std::expected<void, EngineError>;
  const auto journal_error = [](JournalError e) { return Result(std::unexpected(EngineError::journal(std::move(e)))); };
  const std::uint64_t final_ms = engine.settings.deadlines.final_ms;
  const std::chrono::nanoseconds final_limit = duration_from_ms(final_ms);

  utterance.machine.apply_guaranteed(GuaranteedTransition::RecordingAcceptsKeyUp, engine.clock->now());
  if (utterance.segmenter) {
    if (auto tail = utterance.segmenter->finish()) {
      spawn_segment_transcription(engine, utterance, tail->start, tail->end, false);
    }
  }
  utterance.machine.set_audio_ms(utterance.samples_written * 1000 / SAMPLE_RATE);

  // The stage row (SQLite, which may wait for its lock) and the recording's fsync run on the
  // blocking pool: the workers carry the realtime session's I/O meanwhile.
  auto stage_and_sync = [&engine, &utterance]() -> std::expected<void, JournalError> {
    if (auto staged = record_stage(engine, utterance.id, UtterancePhase::Finalizing); !staged) return staged;
    return utterance.recording_file.sync();
  };
  const auto staged_and_synced = co_await vesk_runtime::run_blocking(engine.runtime, std::move(stage_and_sync));
  if (!staged_and_synced) co_return journal_error(staged_and_synced.error());

  if (utterance.session.is<SessionSlot::Connecting>()) co_await await_connection(utterance);
  if (auto flushed = flush_session(engine, utterance); !flushed) co_return journal_error(flushed.error());

  // The stream task owns the session from here.
  std::optional<vesk_runtime::JoinHandle<StreamResult>> stream;
  SessionSlot slot = std::exchange(utterance.session, SessionSlot{SessionSlot::None{}});
  if (auto* connected = std::get_if<SessionSlot::Connected>(&slot.state)) {
    std::deque<std::vector<std::int16_t>> pending = std::exchange(utterance.outgoing, {});
    utterance.outgoing_samples = 0;
    stream = engine.runtime.spawn(finish_session(std::move(connected->session), std::move(pending), final_limit));
  } else if (auto* failed = std::get_if<SessionSlot::Failed>(&slot.state)) {
    stream = engine.runtime.spawn(stream_failed_at_opening(std::move(failed->error)));
  }

  std::optional<std::string> transcript;
  TranscriptSource source = TranscriptSource::Stream;
  std::optional<SpeechError> last_error;

  if (utterance.plan == UtterancePlan::RealtimeOnly) {
    StreamResult streamed{{}, std::unexpected(SpeechError{SpeechError::Closed{std::string(NO_STREAMING_SESSION)}})};
    if (stream) {
      auto joined = co_await stream->join();
      if (joined) {
        streamed = std::move(*joined);
      } else {
        streamed.text = std::unexpected(SpeechError{SpeechError::Closed{vesk_runtime::to_string(joined.error())}});
      }
    }
    if (!streamed.live_text.empty()) utterance.partial = std::move(streamed.live_text);
    if (streamed.text) {
      transcript = std::move(*streamed.text);
      source = TranscriptSource::Stream;
    } else {
      auto rescued = co_await fallback_transcribe(engine, utterance, std::move(streamed.text.error()));
      if (rescued) {
        transcript = std::move(*rescued);
        source = TranscriptSource::Fallback;
      } else {
        last_error = std::move(rescued.error());
      }
    }
  } else {
    std::vector<SegmentTask> tasks = std::exchange(utterance.segment_tasks, {});
    const Clock::time_point deadline = vesk::add_millis_saturating(Clock::now(), final_ms);
    std::vector<std::string> texts;
    std::optional<SpeechError> warning;
    std::optional<SpeechError> failure;
    for (SegmentTask& task : tasks) {
      auto joined = co_await vesk_runtime::with_deadline(deadline, task.join());
      if (!joined) {
        failure = SpeechError{SpeechError::Timeout{final_limit}};
        break;
      }
      if (!*joined) {
        failure = SpeechError{SpeechError::Closed{vesk_runtime::to_string(joined->error())}};
        break;
      }
      SegmentResult& segment = **joined;
      if (!segment.result) {
        failure = std::move(segment.result.error());
        break;
      }
      texts.push_back(std::move(*segment.result));
      if (segment.primary_error && !warning) warning = std::move(segment.primary_error);
    }
    // Segments still running past the deadline finish in the background; their results are not used.
    tasks.clear();

    if (!failure) {
      std::vector<std::uint64_t> pauses;
      if (utterance.segmenter) pauses = utterance.segmenter->pauses_ms();
      transcript = join_segment_texts(std::span<const std::string>(texts), pauses,
                                      engine.settings.speech.segmenter.sentence_pause_ms);
      source = TranscriptSource::Segments;
      if (warning) {
        engine.events.send(EngineEvent{EngineNotice{EngineNotice::FallbackUsed{utterance.id, std::move(*warning)}}});
      }
      // A stream beside the segments finishes and closes its session by itself.
      if (stream) stream->detach();
    } else {
      std::string leading = leading_segment_text(*utterance.segment_texts);
      if (!leading.empty()) utterance.partial = std::move(leading);
      std::optional<std::string> preview;
      if (stream) {
        auto joined = co_await stream->join();
        if (joined) {
          if (joined->text && has_text(*joined->text)) {
            preview = std::move(*joined->text);
          } else if (has_text(joined->live_text)) {
            preview = std::move(joined->live_text);
          }
        }
      }
      if (preview) {
        transcript = std::move(*preview);
        source = failure->is<SpeechError::Timeout>() ? TranscriptSource::PreviewAfterDeadline
                                                     : TranscriptSource::PreviewAfterError;
        if (!model_not_available(*failure)) {
          engine.events.send(EngineEvent{EngineNotice{EngineNotice::PreviewUsed{utterance.id, to_string(*failure)}}});
        }
      } else {
        last_error = std::move(*failure);
      }
    }
  }

  if (!transcript) {
    utterance.machine.apply_guaranteed(GuaranteedTransition::FinalizingCanFail, engine.clock->now());
    std::optional<std::string> live;
    if (!utterance.partial.empty()) live = utterance.partial;
    co_return end_utterance_failed(engine, utterance, speech_failure_text(*last_error), std::move(live));
  }

  utterance.machine.apply_guaranteed(GuaranteedTransition::FinalizingAcceptsFinal, engine.clock->now());
  auto store_transcript = [&engine, &utterance, &transcript, source] {
    return set_transcript(*engine.journal, utterance.id, *transcript, source);
  };
  const auto stored = co_await vesk_runtime::run_blocking(engine.runtime, std::move(store_transcript));
  if (!stored) co_return journal_error(stored.error());
  std::optional<ReadyCleanup> ready;
  if (source == TranscriptSource::Segments) ready = co_await assemble_segment_cleanup(engine, utterance);
  co_return co_await clean_and_insert(engine, std::move(utterance), std::move(*transcript), std::move(ready), true);
}

namespace {

boost::asio::awaitable<std::expected<void, EngineError>> finish_holding(std::shared_ptr<Engine> engine,
                                                                       ActiveUtterance utterance) {
  co_return co_await finish_utterance(*engine, std::move(utterance));
}

}  // namespace

vesk_runtime::JoinHandle<std::expected<void, EngineError>> spawn_finish_utterance(std::shared_ptr<Engine> engine,
                                                                                  ActiveUtterance utterance) {
  vesk_runtime::Handle runtime = engine->runtime;
  return runtime.spawn(finish_holding(std::move(engine), std::move(utterance)));
}

}  // namespace murmel
