#pragma once
// The utterance in progress, from the key press until its final row is written, and the
// recording step that each captured block goes through: the local recording, the segmenter, the
// realtime stream and the live text.
//
// One holder at a time: the dictation service while recording, then the finishing task. Segment
// and pre-cleaning tasks reach it only through segment_texts and preclean_tasks.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/cleanup/cleanup.h"
#include "core/dictation/speech_error.h"
#include "core/dictation/utterance_machine.h"
#include "core/dictation/utterance_mode.h"
#include "core/engine/engine.h"
#include "core/engine/plan.h"
#include "core/engine/recording_file.h"
#include "core/engine/segment_texts.h"
#include "core/history/journal_error.h"
#include "core/history/utterance_stage.h"
#include "core/segment/segmenter.h"
#include "core/speech/context.h"
#include "core/speech/service.h"
#include "framework/runtime/task.h"

namespace murmel {

// The focused application's name, its window's title and the text already in its field.
struct FocusTexts {
  std::optional<std::string> app_name;
  std::optional<std::string> window_title;
  std::optional<std::string> text_so_far;
  bool operator==(const FocusTexts&) const = default;
};

using SessionOpening = vesk_runtime::JoinHandle<std::expected<SpeechSession, SpeechError>>;

// The realtime session of one utterance.
struct SessionSlot {
  struct None {};
  struct Connecting {
    SessionOpening task;  // opening with the connect deadline
  };
  struct Failed {
    SpeechError error;
  };
  struct Connected {
    SpeechSession session;
  };
  std::variant<None, Connecting, Failed, Connected> state;

  template <class K>
  bool is() const {
    return std::holds_alternative<K>(state);
  }
};

// What a segment task gives whoever awaits it: the segment's text or the error of the last
// transcription tried, and the primary's error when the fallback replaced it.
struct SegmentResult {
  std::expected<std::string, SpeechError> result;
  std::optional<SpeechError> primary_error;
};

using SegmentTask = vesk_runtime::JoinHandle<SegmentResult>;
using PrecleanTask = vesk_runtime::AbortOnDrop<CleanupOutcome>;

// Entry i belongs to segment i: empty until a pre-cleaning is started for it.
class PrecleanTasks {
 public:
  std::size_t add();
  // Puts the handle at `index`, dropping (and so abandoning) one that was there.
  void set(std::size_t index, PrecleanTask task);
  // Takes every entry out, leaving the list empty.
  std::vector<std::optional<PrecleanTask>> take_all();
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::optional<PrecleanTask>> tasks_;
};

// The cancellation mark of an utterance. The cancellation sets it under the lock; a segment task
// checks it and leaves its traces (row, text, pre-cleaning, live text) under the same lock, so an
// answer leaves either all of them before the cancellation finishes the utterance, or none.
struct CancelMark {
  std::mutex mutex;
  bool cancelled = false;

  void set() {
    std::lock_guard lock(mutex);
    cancelled = true;
  }
};

struct ActiveUtterance {
  UtteranceMachine machine;
  UtteranceMode mode;
  UtteranceContext context;
  std::vector<std::int16_t> samples;  // the whole recording so far
  // Blocks not yet handed to the realtime session, oldest first.
  std::deque<std::vector<std::int16_t>> outgoing;
  std::size_t outgoing_samples = 0;
  std::vector<SegmentTask> segment_tasks;  // in segment order
  std::string partial;                     // the latest live text
  FocusTexts focus;
  std::optional<std::string> app_id;
  std::optional<Segmenter> segmenter;  // present when the plan includes final transcription
  SessionSlot session;
  std::shared_ptr<SegmentTexts> segment_texts = std::make_shared<SegmentTexts>();
  std::shared_ptr<PrecleanTasks> preclean_tasks = std::make_shared<PrecleanTasks>();
  // Set by the cancellation before it aborts the segment tasks: an abort only lands at a task's
  // next wait, and an answer that arrives after the cancellation must leave nothing behind.
  std::shared_ptr<CancelMark> cancelled = std::make_shared<CancelMark>();
  std::uint64_t samples_written = 0;
  RecordingFile recording_file;
  std::int64_t id = 0;
  UtterancePlan plan = UtterancePlan::RealtimeOnly;
};

// The most audio that may wait for a slow realtime session: past it the session is given up.
inline constexpr std::size_t MAX_OUTGOING_SAMPLES = 15 * 16000;
// The error of a session that could not keep up.
inline constexpr std::string_view SESSION_FELL_BEHIND = "the realtime session fell behind";

// Records one captured block (floats in −1..1, 16 kHz mono): the recording file first, then the
// samples, the segmenter (starting a transcription for each cut segment) and the realtime stream.
// Never waits: audio that does not fit into the session's command channel stays queued for later
// pushes, in order, and a session that falls more than 15 s behind is dropped. Session problems
// stay in the slot; only the recording file and the history write fail the call. Runs on the
// dictation-service thread, never on an engine worker (it collects a finished opening there).
std::expected<void, JournalError> push_audio(Engine& engine, ActiveUtterance& utterance, std::span<const float> samples);

// Hands queued blocks to a connected session as far as its channel has room, then takes the live
// text that has arrived, without waiting for either.
std::expected<void, JournalError> flush_session(Engine& engine, ActiveUtterance& utterance);

// Turns a Connecting slot into Connected or Failed once its opening has ended. Does nothing for
// another slot or an opening still under way (it never waits).
void settle_connection(ActiveUtterance& utterance);

// Waits for the opening of a Connecting slot as long as it takes (the opening has its own connect
// deadline), then settles the slot.
boost::asio::awaitable<void> await_connection(ActiveUtterance& utterance);

// Writes the stage of Finalizing, Cleaning or Inserting into the row and reports it. Any other
// phase is a programming error.
std::expected<void, JournalError> record_stage(Engine& engine, std::int64_t id, UtterancePhase phase);

}  // namespace murmel
