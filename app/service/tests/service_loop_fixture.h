#pragma once
// A dictation service built by open_service over stand-ins a loop test scripts: a capture backend
// that hands out the chunks the test queues, a ducker that can fail, a sound player, one call log
// they all write to (with the service's own log lines) so that a test sees the order of things,
// and a manual clock that the drains' short waits move.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/service/dictation_service.h"
#include "core/engine/begin.h"
#include "framework/platform/in_process_clipboard.h"
#include "framework/platform/in_process_inserter.h"
#include "framework/testing/scratch_dir.h"

namespace murmel_app::loop_test {

// What every stand-in and the service's log wrote, in order.
class CallLog {
 public:
  // The lock is needed because one test runs the service loop on its own thread, which logs
  // through this same object.
  void add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  // Returns a copy, so a caller walks the lines without holding the lock; lines added later do not
  // show up in it.
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // Matches the whole line, not a part: "ducker: attenuate" is not found in a log that holds only
  // "ducker: attenuate (mute)".
  bool has(std::string_view line) const {
    const auto all = lines();
    return std::find(all.begin(), all.end(), line) != all.end();
  }
  // Where `line` first appears; the line count when it never does.
  std::size_t index(std::string_view line) const {
    // Lines are only ever appended, so a position found by one call still holds in a later call,
    // though each copies the log anew.
    const auto all = lines();
    return static_cast<std::size_t>(std::find(all.begin(), all.end(), line) - all.begin());
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// A microphone whose chunks, level and failures the test sets. Every operation is logged as
// "capture: <operation>".
class ScriptedCapture final : public vesk_audio::CaptureBackend {
 public:
  explicit ScriptedCapture(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}

  // Chunks leave in the order they were queued. Neither a stop nor a release empties the queue,
  // and queueing does not need a started capture.
  void queue(vesk_audio::CaptureChunk chunk) { chunks_.push_back(std::move(chunk)); }
  void queue_samples(std::vector<float> samples) {
    vesk_audio::Block block;
    block.samples = std::move(samples);
    block.sample_rate = 16000;
    queue(std::move(block));
  }
  void set_level(float rms) { level_.rms = rms; }
  // The failure stays set: each later prepare returns it too.
  void fail_prepare(vesk_audio::CaptureError error) { prepare_failure_ = std::move(error); }

  std::expected<std::vector<vesk_audio::CaptureDeviceInfo>, vesk_audio::CaptureError> capture_list_devices()
      const override {
    return std::vector<vesk_audio::CaptureDeviceInfo>{};
  }
  std::uint8_t capture_access_state() const override { return vesk_audio::kAccessUnknown; }
  void capture_set_access_state(std::uint8_t) override {}
  std::expected<vesk_audio::PreparedCapture, vesk_audio::CaptureError> capture_prepare(
      const vesk_audio::CaptureConfig&) override {
    // Logged before the failure is looked at, so a refused prepare leaves its line as well.
    log_->add("capture: prepare");
    if (prepare_failure_) return std::unexpected(*prepare_failure_);
    prepared_ = true;
    return vesk_audio::PreparedCapture{{}, 16000, 16000, 1};
  }
  std::expected<std::uint32_t, vesk_audio::CaptureError> capture_start() override {
    log_->add("capture: start");
    // A start without a prepare fails and uses up no session number; the first start that succeeds
    // returns 1, the next 2.
    if (!prepared_) return std::unexpected(vesk_audio::CaptureError{vesk_audio::CaptureError::NotPrepared{}});
    capturing_ = true;
    return ++session_;
  }
  void capture_stop() override {
    log_->add("capture: stop");
    // The device stays prepared, so the status falls back to ready and another start works without
    // a new prepare.
    capturing_ = false;
  }
  void capture_release() override {
    log_->add("capture: release");
    // Clears both flags: after a release, a start is refused until the next prepare.
    prepared_ = false;
    capturing_ = false;
  }
  std::uint8_t capture_status() const override {
    // Capturing is tested first because a running capture is prepared as well and would otherwise
    // read as ready.
    if (capturing_) return vesk_audio::kStatusCapturing;
    return prepared_ ? vesk_audio::kStatusReady : vesk_audio::kStatusClosed;
  }
  std::optional<vesk_audio::CaptureChunk> capture_next_chunk() override {
    if (chunks_.empty()) return std::nullopt;
    vesk_audio::CaptureChunk next = std::move(chunks_.front());
    chunks_.pop_front();
    return next;
  }
  vesk_audio::InputLevel capture_level() const override { return level_; }
  vesk_audio::CaptureCounters capture_counters() const override { return {}; }
  // The waker is dropped, so queueing a chunk wakes nobody; a test has to run the pass that drains
  // it.
  void capture_set_waker(std::optional<vesk::Waker>) override {}

 private:
  std::shared_ptr<CallLog> log_;
  std::deque<vesk_audio::CaptureChunk> chunks_;
  vesk_audio::InputLevel level_;
  std::optional<vesk_audio::CaptureError> prepare_failure_;
  bool prepared_ = false;
  bool capturing_ = false;
  std::uint32_t session_ = 0;
};

// Logs "ducker: attenuate" and "ducker: restore"; fails either when told.
class ScriptedDucker final : public vesk_platform::AudioDucker {
 public:
  explicit ScriptedDucker(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
  // Public so that a test can set or clear a failure between two calls; while one is set, each
  // matching call returns it.
  std::optional<vesk_platform::SystemAudioError> attenuate_failure;
  std::optional<vesk_platform::SystemAudioError> restore_failure;

  std::expected<std::vector<vesk_platform::AudioTarget>, vesk_platform::SystemAudioError> attenuate(
      vesk_platform::DuckLevel level) override {
    log_->add(std::holds_alternative<vesk_platform::DuckLevel::Mute>(level.value) ? "ducker: attenuate (mute)"
                                                                                  : "ducker: attenuate");
    // Returns before the flag changes, so a failed attenuate does not make is_attenuating true.
    if (attenuate_failure) return std::unexpected(*attenuate_failure);
    attenuating_ = true;
    return std::vector<vesk_platform::AudioTarget>{};
  }
  std::expected<vesk_platform::RestoreReport, vesk_platform::SystemAudioError> restore() override {
    log_->add("ducker: restore");
    // A failed restore leaves is_attenuating as it was, so audio that was ducked still counts as
    // ducked.
    if (restore_failure) return std::unexpected(*restore_failure);
    attenuating_ = false;
    return vesk_platform::RestoreReport{};
  }
  bool is_attenuating() const override { return attenuating_; }

 private:
  std::shared_ptr<CallLog> log_;
  bool attenuating_ = false;
};

// Plays nothing. The number is logged in digits, since std::to_string takes the byte as an
// integer: play_sound(2) gives "sounds: play 2".
class LoggedSounds final : public SoundPlayer {
 public:
  explicit LoggedSounds(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
  void play_sound(std::uint8_t sound) override { log_->add("sounds: play " + std::to_string(sound)); }
  void release_idle_sounds() override { log_->add("sounds: release"); }

 private:
  std::shared_ptr<CallLog> log_;
};

// Answers every segment at once; the loop tests never cut one.
class QuietTranscriber final : public murmel::FileTranscriber {
 public:
  std::string name() const override { return "quiet"; }
  void warm() override {}
  boost::asio::awaitable<std::expected<std::string, murmel::SpeechError>> transcribe(std::span<const std::int16_t>,
                                                                                     murmel::UtteranceContext,
                                                                                     std::chrono::nanoseconds) override {
    co_return std::string();
  }
};

// Members are destroyed in reverse order: the service, declared last, goes first, while the
// scratch directory, log, clock and host it was given still exist.
struct LoopHarness {
  vesk_testing::ScratchDir data{"murmel-loop"};
  std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
  std::shared_ptr<vesk::ManualClock> clock = std::make_shared<vesk::ManualClock>();
  std::shared_ptr<InProcessHostControl> host = std::make_shared<InProcessHostControl>(true);
  std::shared_ptr<state::SharedUiState> shared = std::make_shared<state::SharedUiState>();
  // The service gets the sending half; the receiving half stays here, for a test to hand to a real
  // loop.
  std::pair<ServiceSender, ServiceInbox> inbox = service_inbox();
  std::pair<ShortcutSender, vesk::Receiver<murmel::Shortcuts>> shortcuts =
      vesk::unbounded_channel<murmel::Shortcuts>();
  std::shared_ptr<ActivityCounter> activity = ActivityCounter::create();
  // This pointer and the next one dangle once the service is destroyed, so they must not be used
  // after service.reset().
  ScriptedCapture* capture = nullptr;  // owned by the service
  ScriptedDucker* ducker = nullptr;    // owned by the service
  std::unique_ptr<DictationService> service;

  explicit LoopHarness(murmel::Settings settings = {}) {
    // Overrides whatever speech mode the caller passed; the other settings reach the service
    // unchanged.
    settings.speech.mode = murmel::SegmentMode::Segmented;
    ServiceStart start;
    start.ports.auth_base_url = "http://127.0.0.1:9/";
    start.ports.auth_client_id = "identity_oauth_client_test";
    start.ports.api_base_url = "http://127.0.0.1:9/";
    auto backend = std::make_unique<ScriptedCapture>(log);
    // The pointer is taken before the move, which leaves `backend` null.
    capture = backend.get();
    start.ports.capture = std::move(backend);
    start.ports.inserter = std::make_shared<vesk_platform::InProcessTextInserter>();
    start.ports.clipboard = std::make_shared<vesk_platform::InProcessClipboard>();
    start.ports.login_item = std::make_unique<UnavailableLoginItem>();
    start.ports.keys.emplace(nullptr, SecretMap{});
    start.ports.permissions = std::make_unique<FixedPermissionProbes>(vesk_platform::PermissionState::Granted,
                                                                      vesk_platform::PermissionState::Granted);
    start.ports.speech_services = [](const murmel::Settings&, const std::optional<ServiceAccess>&,
                                     const vesk_runtime::Handle&) {
      murmel::SpeechServices services;
      services.final_text = std::make_shared<QuietTranscriber>();
      return std::optional<murmel::SpeechServices>(std::move(services));
    };
    start.ports.activity = activity;
    auto scripted_ducker = std::make_unique<ScriptedDucker>(log);
    ducker = scripted_ducker.get();
    start.ports.ducker = std::move(scripted_ducker);
    start.ports.sounds = std::make_unique<LoggedSounds>(log);
    start.paths = {data.path() / "settings.json", data.path() / "journal"};
    start.settings = std::move(settings);
    start.host = host;
    start.shared = shared;
    start.inbox = inbox.first;
    start.shortcuts = shortcuts.first;
    // Holds its own share of the log, so the callback does not depend on the harness member. The
    // view is copied into a string because it may not outlast the call.
    start.log = [log = log](std::string_view line) { log->add(std::string(line)); };
    start.clock = clock;
    // A sleep of 50 ms returns at once with the clock 50 ms further on, so a test reads the clock
    // again after a pass that may have slept.
    start.sleep = [clock = clock](std::chrono::milliseconds d) { clock->advance(d); };
    auto opened = open_service(std::move(start));
    if (!opened) {
      // A constructor cannot use the ASSERT macros, which return from the function; aborting keeps
      // a test from going on with a null service.
      ADD_FAILURE() << opened.error();
      std::abort();
    }
    service = std::move(*opened);
  }

  DictationService& s() { return *service; }
  state::UiState ui() const { return shared->snapshot(); }

  // A live recording of the engine's (or, with `engine_audio` false, of nobody's).
  LiveRecording& begin_recording(bool engine_audio = true) {
    // Sets the recording straight on the service: the microphone is not started and the overlay
    // phase is not touched, so a test that needs either does it itself.
    LiveRecording recording;
    // The meter's interval counts from here, so the level does not move in the first pass.
    recording.level_at = clock->now();
    if (engine_audio) {
      auto begun = murmel::begin_utterance(*service->engine, murmel::UtteranceMode{murmel::UtteranceMode::Dictate{}},
                                           {}, std::nullopt);
      if (!begun) {
        ADD_FAILURE() << murmel::to_string(begun.error());
        std::abort();
      }
      recording.utterance.emplace(std::move(*begun));
    }
    // Replaces a recording already there. The returned reference is good only until the recording
    // is reset or replaced.
    service->recording.emplace(std::move(recording));
    return *service->recording;
  }

  // One pass after a wait that timed out, at the clock's instant.
  PassEnd pass() { return run_pass(*service, std::unexpected(vesk::RecvError::Timeout)); }
};

}  // namespace murmel_app::loop_test
