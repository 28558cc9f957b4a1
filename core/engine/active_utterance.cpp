/*
 * Carries captured audio through an utterance: into the recording file and the sample list,
 * through the segmenter, and into the outgoing queue of the realtime session, from which live text
 * comes back. push_audio is the entry; it settles a finished opening and ends in flush_session,
 * which sends, enforces the queue limit and polls events. The session slot steers this: Connecting
 * holds blocks back, Connected sends them, Failed discards them, None queues nothing. outgoing and
 * outgoing_samples must change together. PrecleanTasks stands apart and guards its list with its
 * own mutex.
 */
#include "core/engine/active_utterance.h"

#include "core/engine/pcm.h"
#include "core/engine/segments.h"
#include "core/engine/session_io.h"
#include "core/history/journal.h"
#include "framework/base/fatal.h"

namespace murmel {

// Appends an empty entry and returns its index: the first call gives 0, the second 1. After
// take_all the numbering starts at 0 again.
std::size_t PrecleanTasks::add() {
  std::lock_guard lock(mutex_);
  tasks_.emplace_back();
  return tasks_.size() - 1;
}

void PrecleanTasks::set(std::size_t index, PrecleanTask task) {
  // Declared outside the locked block so that a replaced handle is destroyed, and its task
  // aborted, after the mutex is released.
  std::optional<PrecleanTask> dropped;
  {
    std::lock_guard lock(mutex_);
    // An index past the end occurs once take_all has emptied the list; the late handle is then
    // dropped, which abandons its task.
    if (index >= tasks_.size()) return;
    dropped = std::exchange(tasks_[index], std::move(task));
  }
}

std::vector<std::optional<PrecleanTask>> PrecleanTasks::take_all() {
  std::lock_guard lock(mutex_);
  return std::exchange(tasks_, {});
}

std::size_t PrecleanTasks::size() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

namespace {

// The outcome has two layers: the outer error means the task itself could not be joined, the inner
// one that the opening ran and failed. Both end in Failed.
void settle_with(ActiveUtterance& utterance, SessionOpening::Outcome outcome) {
  if (!outcome) {
    utterance.session.state = SessionSlot::Failed{SpeechError{SpeechError::Connect{vesk_runtime::to_string(outcome.error())}}};
    return;
  }
  if (!*outcome) {
    utterance.session.state = SessionSlot::Failed{std::move(outcome->error())};
    return;
  }
  SpeechSession session = std::move(**outcome);
  // The session's own header, if it has one, replaces the one made at the start, so later cleanup
  // requests carry it. It is read before the session moves into the slot.
  if (auto header = session_dictation_header(session)) utterance.context.dictation_header = std::move(*header);
  utterance.session.state = SessionSlot::Connected{std::move(session)};
}

void clear_outgoing(ActiveUtterance& utterance) {
  utterance.outgoing.clear();
  utterance.outgoing_samples = 0;
}

}  // namespace

void settle_connection(ActiveUtterance& utterance) {
  auto* connecting = std::get_if<SessionSlot::Connecting>(&utterance.session.state);
  if (connecting == nullptr || !connecting->task.is_finished()) return;
  // The handle leaves the slot first, because settle_with overwrites the state that owns it. The
  // task is finished here, so join_blocking has nothing to wait for.
  SessionOpening task = std::move(connecting->task);
  settle_with(utterance, task.join_blocking());
}

boost::asio::awaitable<void> await_connection(ActiveUtterance& utterance) {
  auto* connecting = std::get_if<SessionSlot::Connecting>(&utterance.session.state);
  if (connecting == nullptr) co_return;
  // During the wait the slot still says Connecting but holds a moved-from handle, so nothing else
  // may settle or abort it until this coroutine resumes.
  SessionOpening task = std::move(connecting->task);
  auto outcome = co_await task.join();
  settle_with(utterance, std::move(outcome));
}

std::expected<void, JournalError> flush_session(Engine& engine, ActiveUtterance& utterance) {
  if (utterance.session.is<SessionSlot::Failed>()) {
    clear_outgoing(utterance);
    return {};
  }
  auto* connected = std::get_if<SessionSlot::Connected>(&utterance.session.state);
  if (connected == nullptr) {
    // Connecting: blocks wait in outgoing, but not without bound.
    if (utterance.session.is<SessionSlot::Connecting>() && utterance.outgoing_samples > MAX_OUTGOING_SAMPLES) {
      std::get<SessionSlot::Connecting>(utterance.session.state).task.abort();
      utterance.session.state = SessionSlot::Failed{SpeechError{SpeechError::Closed{std::string(SESSION_FELL_BEHIND)}}};
      clear_outgoing(utterance);
    }
    return {};
  }
  SpeechSession& session = connected->session;

  // 1. Hand over what fits, oldest first; what does not fit waits for a later push.
  while (!utterance.outgoing.empty()) {
    // An error already kept by the session makes the queue useless, but the slot stays Connected
    // and step 2 still collects the events that arrived.
    if (session_has_error(session)) {
      clear_outgoing(utterance);
      break;
    }
    std::vector<std::int16_t>& chunk = utterance.outgoing.front();
    // Taken before the hand-over, so the counter falls by exactly what push_audio added, whatever
    // the call leaves in the chunk.
    const std::size_t size = chunk.size();
    const AudioHandOver sent = try_send_audio(session, chunk);
    if (sent == AudioHandOver::Full) break;
    if (sent == AudioHandOver::Closed) {  // the session has kept "transport stopped" or its earlier error
      clear_outgoing(utterance);
      break;
    }
    utterance.outgoing.pop_front();
    utterance.outgoing_samples -= size;
  }
  if (utterance.outgoing_samples > MAX_OUTGOING_SAMPLES) {
    // The connection is stalled: keeping the session would mean either waiting for it here (and
    // losing capture blocks) or growing the queue without end.
    utterance.session.state = SessionSlot::Failed{SpeechError{SpeechError::Closed{std::string(SESSION_FELL_BEHIND)}}};
    // The assignment above destroyed the session that the local reference names, so the function
    // must return without touching it again.
    clear_outgoing(utterance);
    return {};
  }

  // 2. The live text that has already arrived.
  std::optional<std::string> candidate;
  // Drains the channel and keeps just the newest partial: three waiting texts cause one journal
  // write and one event, not three.
  for (;;) {
    auto event = poll_session_event(session);
    if (std::holds_alternative<NoEvent>(event)) break;
    if (auto* partial = std::get_if<PartialText>(&event)) {
      candidate = std::move(partial->text);
      continue;
    }
    if (auto* error = std::get_if<SpeechError>(&event)) record_session_error(session, std::move(*error));
    break;  // an error, a Final (dropped here) or the end of the channel
  }
  if (candidate && *candidate != utterance.partial) {
    // Row first, then event, then the remembered text. If the write fails, partial keeps its old
    // value, so the same text arriving again is written then.
    auto written = set_partial(*engine.journal, utterance.id, *candidate);
    if (!written) return std::unexpected(written.error());
    engine.events.send(EngineEvent{EngineEvent::PartialChanged{*candidate, utterance.id}});
    utterance.partial = std::move(*candidate);
  }
  return {};
}

std::expected<void, JournalError> push_audio(Engine& engine, ActiveUtterance& utterance, std::span<const float> samples) {
  std::vector<std::int16_t> block = to_pcm16(samples);
  auto written = utterance.recording_file.append(block);
  if (!written) return std::unexpected(written.error());
  // Reached only after the file took the block, so the count matches what was appended.
  utterance.samples_written += block.size();
  utterance.samples.insert(utterance.samples.end(), block.begin(), block.end());

  if (utterance.segmenter) {
    for (const Segment& segment : utterance.segmenter->push(block)) {
      spawn_segment_transcription(engine, utterance, segment.start, segment.end, true);
    }
  }
  if (!utterance.session.is<SessionSlot::None>()) {
    // Counted before the move empties block. A Failed slot also gets the block queued, and
    // flush_session clears it at once.
    utterance.outgoing_samples += block.size();
    utterance.outgoing.push_back(std::move(block));
    settle_connection(utterance);
  }
  return flush_session(engine, utterance);
}

std::expected<void, JournalError> record_stage(Engine& engine, std::int64_t id, UtterancePhase phase) {
  UtteranceStage stage = UtteranceStage::Finalizing;
  switch (phase) {
    case UtterancePhase::Finalizing:
      stage = UtteranceStage::Finalizing;
      break;
    case UtterancePhase::Cleaning:
      stage = UtteranceStage::Cleaning;
      break;
    case UtterancePhase::Inserting:
      stage = UtteranceStage::Inserting;
      break;
    default:
      vesk::fatal("murmel::engine: record_stage was given a phase without a stage of its own; "
                  "write Finalizing, Cleaning or Inserting only");
  }
  // The row is written before the event, so a listener never hears of a stage that the journal
  // refused.
  auto written = set_stage(*engine.journal, id, stage);
  if (!written) return std::unexpected(written.error());
  engine.events.send(EngineEvent{EngineEvent::StageChanged{id, phase}});
  return {};
}

}  // namespace murmel
