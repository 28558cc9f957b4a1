#include "core/engine/segments.h"

#include <chrono>

#include "core/engine/begin.h"
#include "core/history/journal.h"
#include "core/speech/health.h"
#include "framework/base/saturating.h"

namespace murmel {

namespace {

// Everything one segment task owns.
struct SegmentJob {
  std::vector<std::int16_t> samples;
  UtteranceContext context;
  std::optional<CleanupContext> cleanup;
  std::chrono::nanoseconds budget{0};
  std::shared_ptr<FileTranscriber> transcriber;
  bool is_fallback = false;
  std::shared_ptr<FileTranscriber> fallback;  // the engine's, for a failed primary
  std::shared_ptr<ServiceHealth> health;
  EngineEventSender events;
  std::shared_ptr<Journal> journal;
  std::shared_ptr<SegmentTexts> texts;
  std::shared_ptr<PrecleanTasks> precleans;
  std::shared_ptr<CancelMark> cancelled;
  vesk_runtime::Handle runtime;
  std::int64_t id = 0;
  std::size_t index = 0;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool plan_both = false;
  bool plan_final_only = false;
};

// g++ 12 takes the coroutine frame's sized delete for a mismatch with Asio's frame allocator once
// both are inlined here; they are the pair Asio declares for its frames.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
boost::asio::awaitable<SegmentResult> segment_task(SegmentJob job) {
  std::string name = job.transcriber->name();
  auto result = co_await job.transcriber->transcribe(job.samples, job.context, job.budget);
  record_service_result(*job.health, job.is_fallback ? ServiceSlot::Fallback : ServiceSlot::Final, name, result,
                        job.events);

  std::optional<SpeechError> primary_error;
  // With a live stream beside the segments, an unavailable model is left to the stream.
  if (!result && !job.is_fallback && !(job.plan_both && model_not_available(result.error())) && job.fallback &&
      !service_cooling_down(*job.health, ServiceSlot::Fallback)) {
    primary_error = result.error();
    name = job.fallback->name();
    result = co_await job.fallback->transcribe(job.samples, job.context, job.budget);
    record_service_result(*job.health, ServiceSlot::Fallback, name, result, job.events);
  }

  // Cancelled while the answer was on its way: no row, no text, no cleaning, no live text. The
  // check and the traces are one step for the cancellation (nothing here waits).
  std::lock_guard cancel_lock(job.cancelled->mutex);
  if (job.cancelled->cancelled) co_return SegmentResult{std::move(result), std::move(primary_error)};

  SegmentRow row;
  row.utterance_id = job.id;
  row.idx = static_cast<std::uint32_t>(job.index);
  row.start_sample = static_cast<std::int64_t>(job.start);
  row.end_sample = static_cast<std::int64_t>(job.end);
  row.service = name;
  if (result) {
    row.text = *result;
  } else {
    row.error = to_string(result.error());
  }
  (void)insert_segment(*job.journal, row);  // the text still counts when its row cannot be kept

  if (result) {
    job.texts->set(job.index, *result);
    if (job.cleanup) job.precleans->set(job.index, clean_segment(job.runtime, *job.cleanup, *result));
    if (job.plan_final_only) {
      job.events.send(EngineEvent{EngineEvent::PartialChanged{leading_segment_text(*job.texts), job.id}});
    }
  }
  co_return SegmentResult{std::move(result), std::move(primary_error)};
}
#pragma GCC diagnostic pop

}  // namespace

void spawn_segment_transcription(Engine& engine, ActiveUtterance& utterance, std::uint64_t start, std::uint64_t end,
                                 bool preclean) {
  const SpeechServices& services = engine.services;
  if (!services.final_text) return;

  SegmentJob job;
  job.transcriber = services.final_text;
  if (services.fallback && service_cooling_down(*engine.health, ServiceSlot::Final) &&
      !service_cooling_down(*engine.health, ServiceSlot::Fallback)) {
    job.transcriber = services.fallback;
    job.is_fallback = true;
  }
  job.index = utterance.segment_texts->add();
  utterance.preclean_tasks->add();

  if (preclean && std::holds_alternative<UtteranceMode::Dictate>(utterance.mode.kind)) {
    job.cleanup = build_cleanup_context(engine, utterance.app_id, utterance.focus.app_name,
                                        utterance.context.dictation_header);
  }
  const std::size_t first = static_cast<std::size_t>(std::min<std::uint64_t>(start, utterance.samples.size()));
  const std::size_t last = static_cast<std::size_t>(std::min<std::uint64_t>(end, utterance.samples.size()));
  job.samples.assign(utterance.samples.begin() + static_cast<std::ptrdiff_t>(first),
                     utterance.samples.begin() + static_cast<std::ptrdiff_t>(std::max(first, last)));

  job.context = utterance.context;
  const std::string leading = leading_segment_text(*utterance.segment_texts);
  if (!leading.empty()) job.context.text_so_far = job.context.text_so_far.value_or("") + leading;

  job.budget = vesk::millis_saturating(engine.settings.deadlines.segment_ms);
  job.fallback = services.fallback;
  job.health = engine.health;
  job.events = engine.events;
  job.journal = engine.journal;
  job.texts = utterance.segment_texts;
  job.precleans = utterance.preclean_tasks;
  job.cancelled = utterance.cancelled;
  job.runtime = engine.runtime;
  job.id = utterance.id;
  job.start = start;
  job.end = end;
  job.plan_both = utterance.plan == UtterancePlan::Both;
  job.plan_final_only = utterance.plan == UtterancePlan::FinalOnly;

  utterance.segment_tasks.push_back(engine.runtime.spawn(segment_task(std::move(job))));
}

}  // namespace murmel
