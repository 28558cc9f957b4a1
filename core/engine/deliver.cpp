/*
 * Turns a transcript into cleaned text, puts it into the focused field or on the clipboard, and
 * closes the row. assemble_segment_cleanup tries to build the cleaned text from per-segment
 * results, in the form clean_and_insert accepts as ready; without it clean_and_insert cleans the
 * whole transcript. Unless a journal write fails, clean_and_insert ends through finish_empty,
 * end_utterance_failed, or store_and_deliver, which calls deliver_text. On these paths the machine
 * moves before its timings are read, and the row is finished before the Finished event goes out.
 */
#include "core/engine/deliver.h"

#include <algorithm>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "core/cleanup/cleanup.h"
#include "core/engine/begin.h"
#include "core/history/journal.h"
#include "core/rules/correction_markers.h"
#include "core/rules/count_units.h"
#include "core/segment/join.h"
#include "framework/base/white_space.h"
#include "framework/runtime/blocking.h"

namespace murmel {

namespace {

// Plain Rules is not a fallback: it means that the rules were the intended cleaner, so the user
// gets no notice.
bool is_rules_fallback(CleanedBy by) {
  return by == CleanedBy::RulesAfterDeadline || by == CleanedBy::RulesAfterModelError ||
         by == CleanedBy::RulesAfterRejectedOutput;
}

bool blank(std::string_view text) { return vesk::trim_white_space(text).empty(); }

void notice(Engine& engine, EngineNotice::Kind kind) { engine.events.send(EngineEvent{EngineNotice{std::move(kind)}}); }

// A port the engine was built without counts as one that fails, never as one that worked.
std::expected<void, InsertError> insert_into_focus(Engine& engine, const std::string& text) {
  if (!engine.inserter) return std::unexpected(InsertError{InsertError::Other{"no text inserter is available"}});
  return engine.inserter->insert_text(text);
}

std::expected<void, std::string> copy_to_clipboard(Engine& engine, const std::string& text) {
  if (!engine.clipboard) return std::unexpected(std::string("no clipboard is available"));
  return engine.clipboard->copy_to_clipboard(text);
}

std::uint32_t units_of(std::string_view text) {
  // Clamps before narrowing: a count above 4,294,967,295 becomes that value instead of wrapping
  // round to a small one.
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(count_units(text), std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

// Tries the field, then the clipboard, and reports where the text ended up. With insertion
// disabled neither is touched. A failure here is an outcome, not an error, so the caller still
// finishes the row.
Outcome deliver_text(Engine& engine, std::int64_t id, const std::string& text, bool insert) {
  if (engine.insertion_disabled) return Outcome::HistoryOnly;
  InsertError insert_error{InsertError::NoFocus{}};  // a retry has no field to type into
  if (insert) {
    auto inserted = insert_into_focus(engine, text);
    if (inserted) return Outcome::Inserted;
    insert_error = std::move(inserted.error());
  }
  auto copied = copy_to_clipboard(engine, text);
  if (copied) {
    // The notice explains why the text is not in the field. Without insert the clipboard is the
    // normal destination, so nothing is reported.
    if (insert) notice(engine, EngineNotice::InsertedViaClipboard{id, std::move(insert_error)});
    return Outcome::Clipboard;
  }
  // Both reasons go into one message. For a retry in an engine without a clipboard it is the
  // NoFocus text followed by "; clipboard: no clipboard is available".
  notice(engine, EngineNotice::Problem{id, to_string(insert_error) + "; clipboard: " + copied.error()});
  return Outcome::HistoryOnly;
}

// Ends the row as failed, saving any live text to the clipboard where allowed. It does not move
// the machine: the caller applies the failing transition first, as clean_and_insert does with
// CleaningCanFail, so that the timings include it.
std::expected<void, EngineError> end_utterance_failed(Engine& engine, ActiveUtterance& utterance,
                                                      std::string error_text, std::optional<std::string> live_text) {
  // An empty live text counts as none, so it cannot overwrite the clipboard, and the outcome stays
  // unset.
  if (live_text && live_text->empty()) live_text.reset();
  std::optional<Outcome> outcome;
  if (live_text) {
    outcome = Outcome::HistoryOnly;
    if (!engine.insertion_disabled && copy_to_clipboard(engine, *live_text)) outcome = Outcome::Clipboard;
  }
  const UtteranceTimings timings = utterance.machine.timings();
  // The row comes first: if it cannot be written, no listener is told that the utterance ended.
  // error_text is moved only into the last event, after the row and the notice have used it.
  auto finished = finish_row(*engine.journal, utterance.id, true, outcome, error_text, timings);
  if (!finished) return std::unexpected(EngineError::journal(finished.error()));

  engine.events.send(EngineEvent{EngineEvent::StageChanged{utterance.id, UtterancePhase::Failed}});
  notice(engine, EngineNotice::Problem{utterance.id, error_text});
  engine.events.send(EngineEvent{EngineEvent::Finished{timings, std::move(live_text), std::move(error_text),
                                                       utterance.id, outcome, UtteranceStage::Failed, std::nullopt}});
  return {};
}

// g++ 12 takes the coroutine frame's sized delete for a mismatch with Asio's frame allocator once
// both are inlined here; they are the pair Asio declares for its frames.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
boost::asio::awaitable<std::optional<ReadyCleanup>> assemble_segment_cleanup(Engine& engine,
                                                                             ActiveUtterance& utterance) {
  const std::vector<std::optional<std::string>> texts = utterance.segment_texts->snapshot();
  // Taken out before the checks, so that each early co_return below drops the handles and thereby
  // abandons pre-cleanings nobody will use.
  std::vector<std::optional<PrecleanTask>> precleans = utterance.preclean_tasks->take_all();
  // Segments are cleaned as dictation; translating, answering or following a command needs the
  // model to see the whole transcript at once.
  if (!std::holds_alternative<UtteranceMode::Dictate>(utterance.mode.kind)) co_return std::nullopt;
  // With fewer than two segments there is nothing to join, and the cleanup of the whole transcript
  // does the same work.
  if (texts.size() < 2) co_return std::nullopt;
  // A correction in a later segment may take back words of an earlier one: only a cleanup of the
  // whole transcript can apply it. One in the first segment stays inside that segment.
  for (std::size_t i = 1; i < texts.size(); ++i) {
    if (texts[i] && !find_correction_markers(*texts[i]).empty()) co_return std::nullopt;
  }
  std::optional<CleanupContext> context = build_cleanup_context(engine, utterance.app_id, utterance.focus.app_name,
                                                                utterance.context.dictation_header);
  if (!context) co_return std::nullopt;

  std::vector<std::string> cleaned;
  std::vector<CleanedBy> by;
  cleaned.reserve(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::optional<CleanupOutcome> outcome;
    // A started pre-cleaning is awaited; otherwise a missing or blank text becomes an empty
    // result, and other text is cleaned here, one segment after another. Each segment adds exactly
    // one entry, so cleaned stays in step with the segment order that the pauses follow.
    if (i < precleans.size() && precleans[i] && precleans[i]->valid()) {
      auto joined = co_await precleans[i]->join();
      // A task that could not be joined, or a result below that is not Cleaned, gives up on the
      // whole assembly; returning nothing lets the full transcript be cleaned instead.
      if (!joined) co_return std::nullopt;
      outcome = std::move(*joined);
    } else if (!texts[i] || blank(*texts[i])) {
      outcome = CleanupOutcome{CleanupOutcome::Cleaned{"", CleanedBy::Rules}};
    } else {
      const UtteranceMode dictate{UtteranceMode::Dictate{}};
      outcome = co_await clean_transcript(*context, *texts[i], dictate, false);
    }
    auto* done = std::get_if<CleanupOutcome::Cleaned>(&outcome->kind);
    if (done == nullptr) co_return std::nullopt;
    cleaned.push_back(std::move(done->text));
    by.push_back(done->cleaned_by);
  }

  std::vector<std::uint64_t> pauses;
  if (utterance.segmenter) pauses = utterance.segmenter->pauses_ms();
  ReadyCleanup ready{join_segment_texts(std::span<const std::string>(cleaned), pauses,
                                        engine.settings.speech.segmenter.sentence_pause_ms),
                     CleanedBy::Rules};
  // One label must stand for all segments. The first fallback wins over everything: Model,
  // RulesAfterDeadline, RulesAfterModelError gives RulesAfterDeadline and a single notice. Without
  // a fallback one Model is enough, so Rules, Model gives Model; Rules alone stays Rules.
  auto fell_back = std::find_if(by.begin(), by.end(), is_rules_fallback);
  if (fell_back != by.end()) {
    ready.cleaned_by = *fell_back;
    // Sent here because clean_and_insert gives no fallback notice for a text it receives as ready.
    notice(engine, EngineNotice::CleanupFellBack{utterance.id, ready.cleaned_by});
  } else if (std::find(by.begin(), by.end(), CleanedBy::Model) != by.end()) {
    ready.cleaned_by = CleanedBy::Model;
  }
  co_return ready;
}

boost::asio::awaitable<std::expected<void, EngineError>> clean_and_insert(Engine& engine, ActiveUtterance utterance,
                                                                          std::string transcript,
                                                                          std::optional<ReadyCleanup> ready,
                                                                          bool insert) {
  using Result = std::expected<void, EngineError>;
  const auto journal_error = [](JournalError e) { return Result(std::unexpected(EngineError::journal(std::move(e)))); };

  if (auto staged = record_stage(engine, utterance.id, UtterancePhase::Cleaning); !staged) {
    co_return journal_error(staged.error());
  }

  // Nothing was said: no insertion, and no 'inserting' stage.
  const auto finish_empty = [&]() -> Result {
    // Callers apply CleaningAcceptsCleanup first; this is the second step, so the machine runs
    // through the same two transitions as with a real insertion.
    utterance.machine.apply_guaranteed(GuaranteedTransition::InsertingAcceptsInsert, engine.clock->now());
    const UtteranceTimings timings = utterance.machine.timings();
    auto finished = finish_row(*engine.journal, utterance.id, false, Outcome::Empty, std::nullopt, timings);
    if (!finished) return journal_error(finished.error());
    engine.events.send(EngineEvent{EngineEvent::Finished{timings, std::nullopt, std::nullopt, utterance.id,
                                                         Outcome::Empty, UtteranceStage::Done, std::nullopt}});
    return {};
  };

  if (blank(transcript)) {
    utterance.machine.apply_guaranteed(GuaranteedTransition::CleaningAcceptsCleanup, engine.clock->now());
    co_return finish_empty();
  }

  std::optional<CleanupOutcome> outcome;
  if (ready) {
    outcome = CleanupOutcome{CleanupOutcome::Cleaned{std::move(ready->text), ready->cleaned_by}};
  } else {
    // Unlike build_cleanup_context this always yields a context. With cleanup switched off the
    // client is null, and clean_transcript is still called.
    CleanupContext context{engine.settings, utterance.app_id, utterance.focus.app_name,
                           utterance.context.dictation_header,
                           engine.settings.cleanup.enabled ? engine.services.cleanup : nullptr};
    outcome = co_await clean_transcript(std::move(context), transcript, utterance.mode, true);
    if (auto* done = std::get_if<CleanupOutcome::Cleaned>(&outcome->kind); done && is_rules_fallback(done->cleaned_by)) {
      notice(engine, EngineNotice::CleanupFellBack{utterance.id, done->cleaned_by});
    }
  }

  // The failure ends the utterance with the cleanup's message and no live text, so the clipboard
  // is left alone.
  if (auto* failed = std::get_if<CleanupOutcome::Failed>(&outcome->kind)) {
    utterance.machine.apply_guaranteed(GuaranteedTransition::CleaningCanFail, engine.clock->now());
    co_return end_utterance_failed(engine, utterance, std::move(failed->message), std::nullopt);
  }
  // A reference into outcome, which must therefore stay unchanged until the delivery below is
  // done.
  auto& cleaned = std::get<CleanupOutcome::Cleaned>(outcome->kind);
  utterance.machine.apply_guaranteed(GuaranteedTransition::CleaningAcceptsCleanup, engine.clock->now());
  // Only fillers were said ("um"): an empty text never goes to the field or over what the user
  // has on the clipboard; the row ends as for a blank transcript.
  if (blank(cleaned.text)) co_return finish_empty();

  // The rows (SQLite, which may wait for its lock) and the insertion (which waits for the focused
  // application) run on the blocking pool: the reactor carries the other tasks' sockets meanwhile.
  auto store_and_deliver = [&]() -> Result {
    // The cleaned text is stored before anything is typed, so it is in the history even if the
    // insertion fails. If storing fails, nothing is delivered.
    if (auto stored = set_cleaned(*engine.journal, utterance.id, cleaned.text, cleaned.cleaned_by, units_of(cleaned.text));
        !stored) {
      return journal_error(stored.error());
    }
    if (auto staged = record_stage(engine, utterance.id, UtterancePhase::Inserting); !staged) {
      return journal_error(staged.error());
    }

    const Outcome delivered = deliver_text(engine, utterance.id, cleaned.text, insert);
    // Applied whatever deliver_text returned: HistoryOnly, too, ends the utterance as Done, with
    // the outcome telling the difference.
    utterance.machine.apply_guaranteed(GuaranteedTransition::InsertingAcceptsInsert, engine.clock->now());

    const UtteranceTimings timings = utterance.machine.timings();
    // The text is already delivered at this point; a failed write still returns the error and
    // sends neither of the two closing events.
    if (auto finished = finish_row(*engine.journal, utterance.id, false, delivered, std::nullopt, timings); !finished) {
      return journal_error(finished.error());
    }
    engine.events.send(EngineEvent{EngineEvent::StageChanged{utterance.id, UtterancePhase::Done}});
    // The text is moved out only here, after its last other use.
    engine.events.send(EngineEvent{EngineEvent::Finished{timings, std::move(cleaned.text), std::nullopt, utterance.id,
                                                         delivered, UtteranceStage::Done, cleaned.cleaned_by}});
    return Result{};
  };
  // The lambda captures this coroutine's locals by reference. They live in its frame, which stays
  // suspended here until the blocking work has returned its result.
  Result delivered = co_await vesk_runtime::run_blocking(engine.runtime, std::move(store_and_deliver));
  co_return delivered;
}

#pragma GCC diagnostic pop

}  // namespace murmel
