/*
 * Takes an utterance past recording: push() feeds audio, and finish() or deliver() runs the
 * engine's closing coroutine on the runtime and blocks until it ends. ServiceSide answers a
 * session from another thread, so the service can still reply while the test thread is blocked.
 * Afterwards the static helpers sort the drained events into notices, phases, the final result or
 * a plain list of names for checking order.
 */
#pragma once
// The engine fixture with the desktop ports (an in-process text field and clipboard), a stand-in
// for the service side of a realtime session, and helpers that take an utterance from its start
// to the key release.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "core/engine/deliver.h"
#include "core/engine/delivery.h"
#include "core/engine/finish.h"
#include "core/engine/tests/engine_fixture.h"
#include "framework/platform/in_process_clipboard.h"
#include "framework/platform/in_process_inserter.h"

namespace murmel::test {

using namespace std::chrono_literals;

inline vesk_platform::SimulatedField text_field(std::string app_id = "com.example.notes") {
  vesk_platform::SimulatedField field;
  field.target.app_id = std::move(app_id);
  return field;
}

// A tone loud enough for the segmenter and the silence gate: `ms` milliseconds at 16 kHz.
inline std::vector<float> tone(std::uint64_t ms, float amplitude = 0.3f) {
  // 16 samples per millisecond: tone(20) gives 320 samples, exactly one default block of push().
  std::vector<float> out(ms * 16);
  for (std::size_t i = 0; i < out.size(); ++i) {
    // A 220 Hz sine, so one period spans about 73 samples and even a single block holds several.
    out[i] = amplitude * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 220.0 * static_cast<double>(i) / 16000.0));
  }
  return out;
}

// Plays the service side of one session on a thread of its own: every command is kept, and the
// reply to a Finalize (if any) is sent back. Ends when the engine lets the session go.
class ServiceSide {
 public:
  using OnFinalize = std::function<void(vesk::Sender<SessionEvent>&)>;

  // The thread starts here and uses the peer at once, so the pointer must not be null. Wait until
  // the opening has ended before fetching it with InProcessRealtime::peer().
  ServiceSide(std::shared_ptr<SessionPeer> peer, OnFinalize on_finalize)
      : peer_(std::move(peer)), thread_([this, on_finalize = std::move(on_finalize)] {
          while (auto command = peer_->commands.recv()) {
            {
              std::lock_guard lock(mutex_);
              commands_.push_back(*command);
            }
            // Runs on this thread with the mutex released, so commands() stays usable during the
            // reply. An empty function means that Finalize gets no answer.
            if (std::holds_alternative<SessionCommand::Finalize>(command->kind) && on_finalize) on_finalize(peer_->events);
          }
          // The command channel has closed: the engine has let the session go.
          { auto gone = std::move(peer_->events); }
          // Set last: once ended() is true, the list of commands no longer changes.
          ended_ = true;
        }) {}
  // Blocks until the command channel closes, so the engine must let the session go before this
  // object is destroyed. The check allows for an earlier join().
  ~ServiceSide() {
    if (thread_.joinable()) thread_.join();
  }

  std::vector<SessionCommand> commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
  }
  bool ended() const { return ended_; }
  void join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::shared_ptr<SessionPeer> peer_;
  mutable std::mutex mutex_;
  std::vector<SessionCommand> commands_;
  std::atomic<bool> ended_{false};
  // Declared last so that the peer, mutex, list and flag are built before the thread that uses
  // them starts.
  std::thread thread_;
};

inline SessionEvent partial_event(std::string text) { return TranscriptEvent{TranscriptEvent::Partial{std::move(text)}}; }
inline SessionEvent final_event(std::string text) { return TranscriptEvent{TranscriptEvent::Final{std::move(text)}}; }

class FinishTest : public EngineTest {
 protected:
  FinishTest()
      : inserter_(std::make_shared<vesk_platform::InProcessTextInserter>()),
        clipboard_(std::make_shared<vesk_platform::InProcessClipboard>()),
        insertion_port_(std::make_shared<PlatformInsertionPort>(inserter_)) {
    engine_.inserter = insertion_port_;
    engine_.clipboard = std::make_shared<PlatformClipboardPort>(clipboard_);
    engine_.settings.deadlines.final_ms = 300;
    // Gives insertions a target from the start; a test that needs another kind of field sets the
    // focus again.
    inserter_->set_focus(text_field());
  }

  // Pushes `samples` in capture blocks of 320.
  void push(ActiveUtterance& utterance, std::span<const float> samples, std::size_t block = 320) {
    // The last block may be shorter: 700 samples go out as 320, 320 and 60. A failed ASSERT leaves
    // push() only, and the calling test runs on.
    for (std::size_t at = 0; at < samples.size(); at += block) {
      const auto piece = samples.subspan(at, std::min(block, samples.size() - at));
      ASSERT_TRUE(push_audio(engine_, utterance, piece)) << "push failed";
    }
  }

  std::expected<void, EngineError> finish(ActiveUtterance utterance) {
    // Two results are nested: the outer one tells whether the task produced a value, the inner one
    // is the engine's answer. Without a value the returned {} reads as success, so it is
    // ADD_FAILURE that fails the test.
    auto done = runtime_.block_on(finish_utterance(engine_, std::move(utterance)));
    if (!done) {
      ADD_FAILURE() << "the finishing task ended without a value: " << vesk_runtime::to_string(done.error());
      return {};
    }
    return *done;
  }

  std::expected<void, EngineError> deliver(ActiveUtterance utterance, std::string transcript,
                                           std::optional<ReadyCleanup> ready = std::nullopt, bool insert = true) {
    // Enters at clean_and_insert() with a transcript from the test, so no final text from a speech
    // service is needed.
    auto done = runtime_.block_on(clean_and_insert(engine_, std::move(utterance), std::move(transcript),
                                                   std::move(ready), insert));
    if (!done) {
      ADD_FAILURE() << "the delivery task ended without a value";
      return {};
    }
    return *done;
  }

  // The notices among `events`, in order.
  static std::vector<EngineNotice> notices(const std::vector<EngineEvent>& events) {
    std::vector<EngineNotice> out;
    for (const auto& e : events) {
      if (auto* n = std::get_if<EngineNotice>(&e.kind)) out.push_back(*n);
    }
    return out;
  }
  // The phases of the StageChanged events among `events`.
  static std::vector<UtterancePhase> stages(const std::vector<EngineEvent>& events) {
    std::vector<UtterancePhase> out;
    for (const auto& e : events) {
      if (auto* s = std::get_if<EngineEvent::StageChanged>(&e.kind)) out.push_back(s->phase);
    }
    return out;
  }
  static std::optional<EngineEvent::Finished> finished(const std::vector<EngineEvent>& events) {
    // Gives the first Finished event; a second one would show only in kinds().
    for (const auto& e : events) {
      if (auto* f = std::get_if<EngineEvent::Finished>(&e.kind)) return *f;
    }
    return std::nullopt;
  }
  // A short name for each event, for checking their order.
  static std::vector<std::string> kinds(const std::vector<EngineEvent>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) {
      std::visit(
          [&](const auto& k) {
            using K = std::decay_t<decltype(k)>;
            // With if constexpr each branch is compiled only for its own type, which is why
            // k.phase can be named below.
            if constexpr (std::is_same_v<K, EngineEvent::Finished>) {
              out.push_back("Finished");
            } else if constexpr (std::is_same_v<K, EngineEvent::StageChanged>) {
              out.push_back(fmt::format("Stage {}", to_string(k.phase)));
            } else if constexpr (std::is_same_v<K, EngineEvent::PartialChanged>) {
              out.push_back("Partial");
            } else {
              // Whatever is left is treated as a notice, whose own variant is visited in turn. A
              // new event type without a kind member would not compile here.
              std::visit(
                  [&](const auto& n) {
                    using N = std::decay_t<decltype(n)>;
                    // At most one of these checks matches. A notice type without a check adds no
                    // entry, so it needs one here before a test can see it in the order.
                    if constexpr (std::is_same_v<N, EngineNotice::Problem>) out.push_back("Problem");
                    if constexpr (std::is_same_v<N, EngineNotice::FallbackUsed>) out.push_back("FallbackUsed");
                    if constexpr (std::is_same_v<N, EngineNotice::PreviewUsed>) out.push_back("PreviewUsed");
                    if constexpr (std::is_same_v<N, EngineNotice::InsertedViaClipboard>) {
                      out.push_back("InsertedViaClipboard");
                    }
                    if constexpr (std::is_same_v<N, EngineNotice::CleanupFellBack>) out.push_back("CleanupFellBack");
                    if constexpr (std::is_same_v<N, EngineNotice::ServiceCoolingDown>) {
                      out.push_back("ServiceCoolingDown");
                    }
                    if constexpr (std::is_same_v<N, EngineNotice::InterruptedFound>) out.push_back("InterruptedFound");
                  },
                  k.kind);
            }
          },
          e.kind);
    }
    return out;
  }

  // Shared with the ports inside engine_, so a test can change the desktop's state and read the
  // results behind the engine's back. The engine sits in the base class and is destroyed after
  // these pointers, and shared ownership keeps the objects alive until then.
  std::shared_ptr<vesk_platform::InProcessTextInserter> inserter_;
  std::shared_ptr<vesk_platform::InProcessClipboard> clipboard_;
  std::shared_ptr<PlatformInsertionPort> insertion_port_;
};

}  // namespace murmel::test
