/*
 * Builds a dictation service on substitute ports and keeps a handle on those a test wants to
 * inspect. open() puts the ports into a ServiceStart, opens the service and returns a reference to
 * it, so whatever shapes the start has to be set before that call. Events the service posts land
 * in inbox.second and nothing here dispatches them: a test receives them itself, or through
 * next_report() and next_finished(), and passes on what it wants handled. What the user would see
 * is read back through ui().
 */
#pragma once
// A dictation service over in-process ports for the recording and dispatch tests: a scripted
// microphone, an in-memory field, a transcriber that answers at once, a manual clock whose drains'
// pauses move it, and sounds and host calls the test can read back.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/service/dictation_service.h"
#include "app/service/tests/scripted_capture.h"
#include "app/state/ui_changes.h"
#include "core/speech/file_transcriber.h"
#include "framework/platform/in_process_clipboard.h"
#include "framework/platform/in_process_inserter.h"
#include "framework/testing/line_recorder.h"
#include "framework/testing/scratch_dir.h"

namespace murmel_app::test {

// Answers every transcription with `text` and keeps how many samples each call carried.
class AnsweringTranscriber final : public murmel::FileTranscriber {
 public:
  explicit AnsweringTranscriber(std::string text) : text_(std::move(text)) {}
  std::string name() const override { return "answering"; }
  void warm() override {}
  boost::asio::awaitable<std::expected<std::string, murmel::SpeechError>> transcribe(
      std::span<const std::int16_t> samples, murmel::UtteranceContext, std::chrono::nanoseconds) override {
    {
      // The lock ends with this block, ahead of co_return. sample_counts() takes the same lock and
      // returns a copy, so a test may read the counts while a transcription runs on another
      // thread.
      std::lock_guard lock(mutex_);
      sample_counts_.push_back(samples.size());
    }
    co_return text_;
  }
  std::vector<std::size_t> sample_counts() const {
    std::lock_guard lock(mutex_);
    return sample_counts_;
  }

 private:
  std::string text_;
  mutable std::mutex mutex_;
  std::vector<std::size_t> sample_counts_;
};

class RecordedSounds final : public SoundPlayer {
 public:
  // The service owns the player outright, so the list is shared with the harness, which can then
  // read what was played.
  explicit RecordedSounds(std::shared_ptr<std::vector<std::uint8_t>> played) : played_(std::move(played)) {}
  void play_sound(std::uint8_t sound) override { played_->push_back(sound); }
  void release_idle_sounds() override {}

 private:
  std::shared_ptr<std::vector<std::uint8_t>> played_;
};

struct ServiceHarness {
  vesk_testing::ScratchDir data{"murmel-dispatch"};
  std::shared_ptr<vesk::ManualClock> clock = std::make_shared<vesk::ManualClock>();
  // Read once, when open() builds the host, so a change after that has no effect on the host.
  bool attached = true;
  std::shared_ptr<InProcessHostControl> host;
  std::shared_ptr<state::SharedUiState> shared = std::make_shared<state::SharedUiState>();
  std::pair<ServiceSender, ServiceInbox> inbox = service_inbox();
  std::pair<ShortcutSender, vesk::Receiver<murmel::Shortcuts>> shortcuts =
      vesk::unbounded_channel<murmel::Shortcuts>();
  std::shared_ptr<vesk_platform::InProcessTextInserter> inserter =
      std::make_shared<vesk_platform::InProcessTextInserter>();
  std::shared_ptr<vesk_platform::InProcessClipboard> clipboard = std::make_shared<vesk_platform::InProcessClipboard>();
  std::shared_ptr<AnsweringTranscriber> transcriber = std::make_shared<AnsweringTranscriber>("hello world");
  // Checked at each call of the speech_services port; false makes that port answer with no
  // services at all.
  bool with_speech = true;
  std::shared_ptr<std::vector<std::uint8_t>> sounds = std::make_shared<std::vector<std::uint8_t>>();
  // Both raw pointers are null until open() sets them, and neither may be used once the service is
  // gone.
  ScriptedCapture* capture = nullptr;  // owned by the service
  RecordingOpener* opener = nullptr;    // owned by the service
  // Counts the pauses asked for through the sleep port. Each returns at once after moving the
  // clock by its full length, so a deadline measured on that clock still comes due.
  int sleeps = 0;
  vesk_testing::LineRecorder log;
  // Declared last so that it is destroyed first: the callbacks given to it capture this harness
  // and use its clock, flags and transcriber. For the same reason the harness must stay at its
  // address once open() has run.
  std::unique_ptr<DictationService> service;

  DictationService& open() {
    host = std::make_shared<InProcessHostControl>(attached);
    ServiceStart start;
    // Both base addresses are the same text, and the share-week test expects its link to begin
    // with it.
    start.ports.auth_base_url = "http://127.0.0.1:9";
    start.ports.auth_client_id = "client";
    start.ports.api_base_url = "http://127.0.0.1:9";
    auto backend = std::make_unique<ScriptedCapture>();
    capture = backend.get();
    start.ports.capture = std::move(backend);
    start.ports.inserter = inserter;
    start.ports.clipboard = clipboard;
    start.ports.login_item = std::make_unique<UnavailableLoginItem>();
    start.ports.keys.emplace(nullptr, SecretMap{});
    start.ports.permissions = std::make_unique<FixedPermissionProbes>(vesk_platform::PermissionState::Granted,
                                                                      vesk_platform::PermissionState::Granted);
    start.ports.speech_services = [this](const murmel::Settings&, const std::optional<ServiceAccess>&,
                                         const vesk_runtime::Handle&) -> std::optional<murmel::SpeechServices> {
      if (!with_speech) return std::nullopt;
      murmel::SpeechServices services;
      services.final_text = transcriber;
      return services;
    };
    start.ports.activity = ActivityCounter::create();
    auto links = std::make_unique<RecordingOpener>();
    opener = links.get();
    start.ports.opener = std::move(links);
    start.ports.sounds = std::make_unique<RecordedSounds>(sounds);
    start.paths = {data.path() / "settings.json", data.path() / "journal"};
    // The 250 ms hold test expects its whole recording in a single transcriber call, so run it
    // after changing this mode.
    start.settings.speech.mode = murmel::SegmentMode::Single;
    start.host = host;
    start.shared = shared;
    start.inbox = inbox.first;
    start.shortcuts = shortcuts.first;
    start.log = log.sink();
    start.clock = clock;
    start.sleep = [this](std::chrono::milliseconds pause) {
      ++sleeps;
      clock->advance(pause);
    };
    auto opened = open_service(std::move(start));
    EXPECT_TRUE(opened.has_value()) << (opened ? "" : opened.error());
    service = std::move(*opened);
    return *service;
  }

  state::UiState ui() const { return shared->snapshot(); }

  // The next engine report the relay delivered, waiting for it as long as it takes.
  EngineUpdate next_report() {
    // Events of other kinds are taken off the inbox and dropped, so a test that needs one of those
    // reads inbox.second itself. A closed inbox fails the test and yields a default State update.
    for (;;) {
      auto event = inbox.second.recv();
      EXPECT_TRUE(event.has_value());
      if (!event) return EngineUpdate{EngineUpdate::State{}};
      if (auto* report = std::get_if<ServiceEvent::EngineReport>(&event->kind)) return std::move(report->update);
    }
  }
  // Waits for the report that finishes an utterance; the others go by.
  EngineUpdate::Finished next_finished() {
    for (;;) {
      EngineUpdate update = next_report();
      if (auto* finished = std::get_if<EngineUpdate::Finished>(&update.kind)) return std::move(*finished);
    }
  }
  long host_calls(const HostCall& call) const {
    const auto calls = host->calls();
    return std::count(calls.begin(), calls.end(), call);
  }
};

}  // namespace murmel_app::test
