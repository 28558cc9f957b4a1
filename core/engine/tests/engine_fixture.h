/*
 * Assembles an Engine field by field and lets a test decide when and how its speech services
 * answer. Engine code may run on the runtime's workers while the test thread scripts replies, so
 * the services pair a mutex and condition variable, on which the test can block, with a Notify
 * that suspends a coroutine instead of a thread. A test chooses services with use_services(),
 * starts an utterance with begin(), answers the calls, and then reads the outcome from the journal
 * tables and the event channel.
 */
#pragma once
// An engine over a journal in a temporary folder, a real runtime, and in-process speech services
// whose answers the test gives.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

#include "core/engine/active_utterance.h"
#include "core/engine/begin.h"
#include "core/engine/engine.h"
#include "core/engine/tests/temp_dir.h"
#include "core/history/journal.h"
#include "framework/runtime/channel_async.h"
#include "framework/runtime/notify.h"
#include "framework/runtime/runtime.h"

namespace murmel::test {

using TranscribeResult = std::expected<std::string, SpeechError>;

// A file transcriber whose calls wait until the test answers them (or answer at once with a reply
// given in advance).
class ScriptedTranscriber final : public FileTranscriber {
 public:
  explicit ScriptedTranscriber(std::string name) : name_(std::move(name)) {}

  struct Call {
    std::vector<std::int16_t> samples;
    UtteranceContext context;
    std::chrono::nanoseconds budget{0};
  };

  std::string name() const override { return name_; }
  void warm() override {
    std::lock_guard lock(mutex_);
    ++warm_calls_;
  }

  // Records the call, then suspends until the slot with its index holds a result. A result already
  // placed by answer() wins over the reply_with() queue: after answer(1, x) and one queued reply,
  // call 0 takes the queued reply and call 1 returns x.
  boost::asio::awaitable<TranscribeResult> transcribe(std::span<const std::int16_t> samples, UtteranceContext context,
                                                      std::chrono::nanoseconds budget) override {
    std::shared_ptr<Slot> slot;
    {
      std::lock_guard lock(mutex_);
      // The samples are copied out of the span, so the test can read them after the caller's
      // buffer is gone.
      calls_.push_back(Call{{samples.begin(), samples.end()}, std::move(context), budget});
      // The index is taken under the same lock as the push, so two calls at once cannot share a
      // slot.
      slot = slot_locked(calls_.size() - 1);
      if (!replies_.empty() && !slot->result) {
        slot->result = replies_.front();
        replies_.pop_front();
      }
      changed_.notify_all();
    }
    // The result is checked before each wait, so an answer given early returns at once and a
    // wake-up without a result just loops. The lock is released before co_await, because answer()
    // needs the mutex to store the result.
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (slot->result) co_return *slot->result;
      }
      co_await slot->ready.wait();
    }
  }

  // Replies for the next calls that have no answer yet, in order.
  void reply_with(TranscribeResult result) {
    // A queued reply is handed out when a call arrives. It does not wake a call that is already
    // waiting; that one needs answer().
    std::lock_guard lock(mutex_);
    replies_.push_back(std::move(result));
  }
  // Answers call `index` (made or still to come).
  void answer(std::size_t index, TranscribeResult result) {
    std::shared_ptr<Slot> slot;
    {
      std::lock_guard lock(mutex_);
      slot = slot_locked(index);
      slot->result = std::move(result);
    }
    // Comes after the result is stored and the mutex released, so the woken call can lock it and
    // find the result.
    slot->ready.notify();
  }
  // Waits (at most 10 s) until `n` calls have been made; returns them.
  std::vector<Call> wait_calls(std::size_t n) {
    std::unique_lock lock(mutex_);
    // On a timeout the calls made so far are returned, so check the size before indexing.
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return calls_.size() >= n; });
    return calls_;
  }
  std::size_t call_count() const {
    std::lock_guard lock(mutex_);
    return calls_.size();
  }
  int warm_calls() const {
    std::lock_guard lock(mutex_);
    return warm_calls_;
  }

 private:
  // Where transcribe() and answer() meet for one call, whichever of them gets there first.
  struct Slot {
    vesk_runtime::Notify ready;
    std::optional<TranscribeResult> result;
  };
  // The caller must hold mutex_. The slot is created on first use and stays in the map afterwards.
  std::shared_ptr<Slot> slot_locked(std::size_t index) {
    auto& slot = slots_[index];
    if (!slot) slot = std::make_shared<Slot>();
    return slot;
  }

  const std::string name_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Call> calls_;
  // Keyed by call index. A map allows gaps, since answer() may name a call that is still to come.
  std::map<std::size_t, std::shared_ptr<Slot>> slots_;
  std::deque<TranscribeResult> replies_;
  int warm_calls_ = 0;
};

// The service side of one in-process realtime session.
struct SessionPeer {
  vesk::Receiver<SessionCommand> commands;
  vesk::Sender<SessionEvent> events;
  std::optional<std::string> dictation_header;
};

// A realtime service that opens in-process sessions. Openings wait for release() unless
// open_at_once is set; the test holds the service's ends of every session.
class InProcessRealtime final : public RealtimeService {
 public:
  explicit InProcessRealtime(bool open_at_once = true) : open_at_once_(open_at_once) {}

  std::string name() const override { return "in-process"; }

  // Logs the request first, then waits at the gate, and looks for a failure only after that. A
  // fail_with() made while an opening waits therefore still applies to it.
  boost::asio::awaitable<std::expected<SpeechSession, SpeechError>> open_session(
      UtteranceContext context, std::chrono::nanoseconds limit) override {
    {
      std::lock_guard lock(mutex_);
      contexts_.push_back(context);
      limits_.push_back(limit);
    }
    // Counts the opening as ended however it leaves (returned, failed or unwound by an abort).
    struct Ended {
      InProcessRealtime* self;
      // Can lock the mutex here because the locks in the coroutine body sit in inner scopes that
      // have closed by the time it leaves.
      ~Ended() {
        std::lock_guard lock(self->mutex_);
        ++self->ended_;
        self->ended_changed_.notify_all();
      }
    } ended{this};
    if (!open_at_once_) co_await gate_.wait();
    std::optional<SpeechError> failure;
    {
      std::lock_guard lock(mutex_);
      // Copied, not taken: once set, the failure applies to later openings as well.
      failure = failure_;
    }
    if (failure) co_return std::unexpected(*failure);
    auto channels = make_session_channels();
    SpeechSession session(std::move(channels.commands_tx), std::move(channels.events_rx), header_for_session_);
    {
      std::lock_guard lock(mutex_);
      // Stored before the opening counts as ended, so after a successful first opening
      // wait_openings_ended(1) guarantees that peer(0) exists.
      peers_.push_back(std::make_shared<SessionPeer>(
          SessionPeer{std::move(channels.commands_rx), std::move(channels.events_tx), header_for_session_}));
    }
    co_return std::move(session);
  }

  void release() { gate_.notify(); }
  void fail_with(SpeechError error) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(error);
  }
  void set_session_header(std::optional<std::string> header) { header_for_session_ = std::move(header); }

  // Waits (at most 10 s) until `n` openings have ended; false when they have not.
  bool wait_openings_ended(std::size_t n) {
    std::unique_lock lock(mutex_);
    // Failed and aborted openings count too, so true does not mean that a session exists; peer()
    // tells that.
    return ended_changed_.wait_for(lock, std::chrono::seconds(10), [&] { return ended_ >= n; });
  }

  std::shared_ptr<SessionPeer> peer(std::size_t i) {
    std::lock_guard lock(mutex_);
    // Counts successful openings only. If the first opening is aborted at the gate and the second
    // succeeds, peer(0) belongs to the second, whose context is contexts()[1].
    return i < peers_.size() ? peers_[i] : nullptr;
  }
  std::vector<UtteranceContext> contexts() {
    std::lock_guard lock(mutex_);
    return contexts_;
  }
  std::vector<std::chrono::nanoseconds> limits() {
    std::lock_guard lock(mutex_);
    return limits_;
  }

 private:
  const bool open_at_once_;
  vesk_runtime::Notify gate_;
  std::mutex mutex_;
  std::condition_variable ended_changed_;
  std::size_t ended_ = 0;
  std::optional<SpeechError> failure_;
  std::optional<std::string> header_for_session_;
  std::vector<std::shared_ptr<SessionPeer>> peers_;
  std::vector<UtteranceContext> contexts_;
  std::vector<std::chrono::nanoseconds> limits_;
};

inline std::string read_file(const std::filesystem::path& path) {
  // Binary mode keeps the bytes unchanged on every platform. A file that cannot be opened reads as
  // an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Little-endian bytes of samples, as the recording file holds them.
inline std::string le_bytes(std::span<const std::int16_t> samples) {
  std::string out;
  for (std::int16_t s : samples) {
    // Going through unsigned makes the mask and shift work on the plain bit pattern: -2 becomes
    // 0xFFFE and gives the bytes FE FF.
    const auto v = static_cast<std::uint16_t>(s);
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
  }
  return out;
}

// GoogleTest creates a new object for each test, so folder, journal, event channel and service
// health are not shared between tests. The constructor sets no speech services.
class EngineTest : public ::testing::Test {
 protected:
  EngineTest() : runtime_(vesk_runtime::Runtime::start({.worker_threads = 2, .thread_name = "engine-test"}).value()) {
    auto journal = open_journal(dir_.path());
    // The fatal ASSERT macros cannot be used in a constructor, and nothing below works without a
    // journal.
    if (!journal) std::abort();
    journal_ = std::move(*journal);
    auto [tx, rx] = engine_event_channel();
    events_ = std::move(rx);
    engine_.settings = Settings{};
    engine_.journal = journal_;
    engine_.events = tx;
    engine_.label = "label";
    engine_.health = std::make_shared<ServiceHealth>();
    engine_.runtime = runtime_.handle();
  }

  // Speech services of the test's choosing.
  void use_services(std::shared_ptr<RealtimeService> realtime, std::shared_ptr<FileTranscriber> final_text,
                    std::shared_ptr<FileTranscriber> fallback = nullptr) {
    // Replaces all three together, so leaving out the fallback clears one set earlier.
    engine_.services.realtime = std::move(realtime);
    engine_.services.final_text = std::move(final_text);
    engine_.services.fallback = std::move(fallback);
  }
  void set_mode(SegmentMode mode) { engine_.settings.speech.mode = mode; }

  ActiveUtterance begin(UtteranceMode mode = UtteranceMode{UtteranceMode::Dictate{}}, FocusTexts focus = {}) {
    auto utterance = begin_utterance(engine_, std::move(mode), std::move(focus), std::nullopt);
    // There is no utterance to hand back after a failure, so the process stops once the error is
    // reported.
    if (!utterance) {
      ADD_FAILURE() << to_string(utterance.error());
      std::abort();
    }
    return std::move(*utterance);
  }

  UtteranceRow row(std::int64_t id) {
    auto row = journal_load_utterance(*journal_, id);
    // The outer level is a read that failed, the inner one a row that does not exist. Both fail
    // the test and give a default row, so the caller can go on without a crash.
    if (!row || !*row) {
      ADD_FAILURE() << "row " << id << " missing";
      return {};
    }
    return **row;
  }

  std::int64_t count(std::string_view table) {
    return journal_->with_connection([&](JournalConnection& c) {
      auto st = c.raw().prepare(fmt::format("SELECT COUNT(*) FROM {}", table));
      // -1 marks a query that failed, which keeps it apart from the 0 of an empty table.
      if (!st || !st->step()) return std::int64_t{-1};
      return st->column_int64(0);
    });
  }

  struct StoredSegment {
    std::int64_t idx, start, end;
    std::optional<std::string> service, text, error;
    bool operator==(const StoredSegment&) const = default;
  };
  std::vector<StoredSegment> segments(std::int64_t id) {
    return journal_->with_connection([&](JournalConnection& c) {
      std::vector<StoredSegment> out;
      auto st = c.raw().prepare(fmt::format(
          "SELECT idx, start_sample, end_sample, service, text, error FROM segments WHERE utterance_id = {} "
          "ORDER BY idx",
          id));
      if (!st) return out;
      // Keeps a NULL column apart from an empty string. The text is copied because SQLite's own
      // buffer does not outlive the next step.
      auto text = [&](int i) -> std::optional<std::string> {
        auto t = st->column_text(i);
        return t ? std::optional<std::string>(std::string(*t)) : std::nullopt;
      };
      while (true) {
        auto step = st->step();
        // An error ends the loop just as the last row does, so it shows up as missing segments.
        if (!step || *step != SqliteStep::Row) break;
        out.push_back({st->column_int64(0), st->column_int64(1), st->column_int64(2), text(3), text(4), text(5)});
      }
      return out;
    });
  }

  // Every event sent so far.
  std::vector<EngineEvent> drain_events() {
    // Takes the events out without waiting, so a second call returns just those sent since the
    // first.
    std::vector<EngineEvent> out;
    while (auto e = events_.try_recv()) out.push_back(std::move(*e));
    return out;
  }
  // The texts of the PartialChanged events among `events`.
  static std::vector<std::string> partials(const std::vector<EngineEvent>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) {
      if (auto* p = std::get_if<EngineEvent::PartialChanged>(&e.kind)) out.push_back(p->text);
    }
    return out;
  }

  // Waits until `done` holds, at most 60 s (a bound that a loaded machine does not reach).
  template <class F>
  static bool eventually(F done) {
    // The condition is tested before the clock, so one that already holds returns true without
    // sleeping. It runs on the calling thread.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // The order matters: members are destroyed in reverse, so the engine and the journal pointer go
  // before the runtime, and the folder goes last.
  TempDir dir_;
  vesk_runtime::Runtime runtime_;
  std::shared_ptr<Journal> journal_;
  EngineEventReceiver events_;
  Engine engine_;
};

}  // namespace murmel::test
