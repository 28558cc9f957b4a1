/*
 * Starts an utterance and cancels one that is still recording. begin_utterance chooses a plan,
 * then creates the journal row, whose id selects the recording path and feeds the dictation
 * header, then starts the session opening and the segmenter the plan asks for and packs everything
 * into one ActiveUtterance. cancel_utterance takes such an object by value and unwinds it: audio
 * to disk, then session, then segment tasks, then the row and the Finished event. A failed journal
 * or file step returns at once, so the steps after it do not run.
 */
#include "core/engine/begin.h"

#include <limits>

#include "core/engine/engine_label.h"
#include "core/engine/pcm.h"
#include "core/engine/session_io.h"
#include "core/history/journal.h"
#include "core/settings/languages.h"
#include "core/vocab/vocabulary.h"

namespace murmel {

std::chrono::nanoseconds duration_from_ms(std::uint64_t ms) {
  // The largest whole millisecond count that still fits in 64-bit nanoseconds: 9,223,372,036,854.
  // One more would overflow in the conversion, so it gives the maximum duration instead.
  constexpr std::uint64_t max_ms =
      static_cast<std::uint64_t>(std::numeric_limits<std::chrono::nanoseconds::rep>::max()) / 1'000'000;
  if (ms > max_ms) return std::chrono::nanoseconds::max();
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(ms));
}

namespace {

// Takes the service and the context by value, so both live in the coroutine frame for as long as
// the opening runs, even if the utterance ends first.
boost::asio::awaitable<std::expected<SpeechSession, SpeechError>> open_realtime(std::shared_ptr<RealtimeService> service,
                                                                               UtteranceContext context,
                                                                               std::chrono::nanoseconds limit) {
  co_return co_await service->open_session(std::move(context), limit);
}

}  // namespace

UtteranceContext build_utterance_context(const Engine& engine, FocusTexts focus, std::int64_t id) {
  UtteranceContext context;
  // The language rows are copied, so the context does not depend on the pointers that
  // resolve_languages returns.
  for (const SpeechLanguage* row : resolve_languages(engine.settings.languages)) context.languages.push_back(*row);
  context.vocabulary_terms = prompt_vocabulary(engine.settings.vocabulary);
  context.app_name = std::move(focus.app_name);
  context.window_title = std::move(focus.window_title);
  context.text_so_far = std::move(focus.text_so_far);
  // A first header from the engine's label and the row id; settle_with replaces it if the
  // connected session supplies its own.
  context.dictation_header = dictation_header(engine.label, id);
  return context;
}

std::optional<CleanupContext> build_cleanup_context(const Engine& engine, std::optional<std::string> app_id,
                                                    std::optional<std::string> app_name,
                                                    std::optional<std::string> header) {
  // No context tells assemble_segment_cleanup to give up. clean_and_insert does not use this
  // function: it still calls clean_transcript, with a null client, when cleanup is off.
  if (!engine.services.cleanup || !engine.settings.cleanup.enabled) return std::nullopt;
  return CleanupContext{engine.settings, std::move(app_id), std::move(app_name), std::move(header),
                        engine.services.cleanup};
}

std::expected<ActiveUtterance, EngineError> begin_utterance(Engine& engine, UtteranceMode mode, FocusTexts focus,
                                                            std::optional<std::string> app_id) {
  const auto& realtime = engine.services.realtime;
  const auto& final_text = engine.services.final_text;
  PlanInputs inputs;
  inputs.mode = effective_speech_plan(engine.settings).mode;
  inputs.realtime = realtime != nullptr;
  inputs.final_text = final_text != nullptr;
  // Cooling is asked about only when both services exist; with a single service the input stays
  // false, so it cannot count against the one there is.
  inputs.final_cooling = inputs.realtime && inputs.final_text && service_cooling_down(*engine.health, ServiceSlot::Final);
  const auto plan = choose_plan(inputs);
  // This return must stay ahead of insert_utterance, so that a key press without a usable service
  // leaves no row behind.
  if (!plan) return std::unexpected(EngineError{EngineError::NoSpeechService{}});

  auto id = insert_utterance(*engine.journal, mode,
                             app_id ? std::optional<std::string_view>(*app_id) : std::optional<std::string_view>());
  if (!id) return std::unexpected(EngineError::journal(id.error()));

  // The row is new, so nothing at its recording's path can belong to it.
  auto file = RecordingFile::create_new(engine.journal->recording_path(*id));
  if (!file) return std::unexpected(EngineError::journal(file.error()));

  UtteranceMachine machine;
  // The machine enters Recording only after the row and the file exist, and the event follows, so
  // a listener that gets the id can already find its row.
  machine.apply_guaranteed(GuaranteedTransition::IdleAcceptsKeyDown, engine.clock->now());
  engine.events.send(EngineEvent{EngineEvent::StageChanged{*id, UtterancePhase::Recording}});

  // focus is passed as a copy, because the original moves into the utterance below.
  UtteranceContext context = build_utterance_context(engine, focus, *id);

  SessionSlot session{SessionSlot::None{}};
  // FinalOnly opens no session and RealtimeOnly gets no segmenter; a plan that is neither gets
  // both. The opening receives a copy of the context, since the utterance keeps its own.
  if (realtime && *plan != UtterancePlan::FinalOnly) {
    session.state = SessionSlot::Connecting{
        engine.runtime.spawn(open_realtime(realtime, context, duration_from_ms(engine.settings.deadlines.connect_ms)))};
  }
  std::optional<Segmenter> segmenter;
  if (*plan != UtterancePlan::RealtimeOnly) {
    segmenter.emplace(engine.settings.speech.segmenter);
    if (final_text) final_text->warm();
  }

  // cancelled is not listed and so gets its default, a fresh mark of its own.
  return ActiveUtterance{
      .machine = machine,
      .mode = std::move(mode),
      .context = std::move(context),
      .samples = {},
      .outgoing = {},
      .outgoing_samples = 0,
      .segment_tasks = {},
      .partial = {},
      .focus = std::move(focus),
      .app_id = std::move(app_id),
      .segmenter = std::move(segmenter),
      .session = std::move(session),
      .segment_texts = std::make_shared<SegmentTexts>(),
      .preclean_tasks = std::make_shared<PrecleanTasks>(),
      .samples_written = 0,
      .recording_file = std::move(*file),
      .id = *id,
      .plan = *plan,
  };
}

std::expected<EngineEvent::Finished, EngineError> cancel_utterance(Engine& engine, ActiveUtterance utterance,
                                                                   bool keep_audio, std::span<const float> samples) {
  if (keep_audio) {
    // The remaining samples go to the file only; the segmenter and the session, about to be
    // dropped, do not see them.
    const std::vector<std::int16_t> rest = to_pcm16(samples);
    auto written = utterance.recording_file.append(rest);
    if (!written) return std::unexpected(EngineError::journal(written.error()));
    utterance.samples_written += rest.size();
  }
  // Set after the rest is counted and before timings() is read, so the reported length includes
  // the last samples. The division drops a part of a millisecond.
  utterance.machine.set_audio_ms(utterance.samples_written / SAMPLES_PER_MS);
  if (auto synced = utterance.recording_file.sync(); !synced) return std::unexpected(EngineError::journal(synced.error()));

  // Leaves None in the utterance and moves the old slot to a local, so an opening still under way
  // is aborted and a live session is handed to close_session by value.
  SessionSlot slot = std::exchange(utterance.session, SessionSlot{SessionSlot::None{}});
  if (auto* connecting = std::get_if<SessionSlot::Connecting>(&slot.state)) {
    connecting->task.abort();
  } else if (auto* connected = std::get_if<SessionSlot::Connected>(&slot.state)) {
    close_session(std::move(connected->session));
  }
  // Must come before the aborts: a segment task may already hold its answer, and the mark is what
  // stops it from leaving a row or text after the cancellation.
  utterance.cancelled->set();
  for (SegmentTask& task : std::exchange(utterance.segment_tasks, {})) task.abort();

  std::optional<std::string> error;
  std::optional<Outcome> outcome;
  UtteranceStage stage = UtteranceStage::Done;
  if (keep_audio) {
    // Only the kept recording moves the machine to a failure; the discarded one ends as Done with
    // an empty outcome and no error.
    utterance.machine.apply_guaranteed(GuaranteedTransition::RecordingCanFail, engine.clock->now());
    error = "cancelled";
    stage = UtteranceStage::Failed;
  } else {
    outcome = Outcome::Empty;
  }
  auto finished = finish_row(*engine.journal, utterance.id, keep_audio, outcome,
                             error ? std::optional<std::string_view>(*error) : std::optional<std::string_view>(),
                             utterance.machine.timings());
  if (!finished) return std::unexpected(EngineError::journal(finished.error()));

  EngineEvent::Finished event{utterance.machine.timings(), std::nullopt, error, utterance.id, outcome, stage, std::nullopt};
  engine.events.send(EngineEvent{event});
  return event;
}

}  // namespace murmel
