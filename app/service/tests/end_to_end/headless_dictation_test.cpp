// One dictation through the whole service with real parts and no screen: the microphone is a
// PulseAudio test server whose 16 kHz FIFO source plays a speech recording in real time, the
// shortcut is a real X11 listener under Xvfb typed at through XTest, speech and cleanup are
// loopback servers spoken to by the real clients, and the text lands in the in-process inserter.
// Google Test first: Xlib's macros (None, Bool) would break its headers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "app/service/dictation_service.h"
#include "app/service/service_loop.h"
#include "app/state/ui_changes.h"
#include "core/cleanup/cleanup_client.h"
#include "core/history/journal.h"
#include "framework/audio/capture/pipeline/device_capture_backend.h"
#include "framework/audio/pulse/pulse_host.h"
#include "framework/base/file_descriptor.h"
#include "framework/loopback/http_server.h"
#include "framework/loopback/ws_server.h"
#include "framework/platform/in_process_clipboard.h"
#include "framework/platform/in_process_inserter.h"
#include "framework/platform/linux/x11_errors.h"
#include "framework/platform/linux/x11_shortcut_listener.h"
#include "framework/testing/fifo_player.h"
#include "framework/testing/line_recorder.h"
#include "framework/testing/pulse_server.h"
#include "framework/testing/scratch_dir.h"
#include "framework/testing/source_dir.h"
#include "framework/testing/xvfb_server.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace murmel_app {
namespace {

using namespace std::chrono_literals;

constexpr unsigned int CTRL = 37, SPACE = 65;
constexpr std::size_t RATE = 16000;

// What the stand-in services answer: the words heard, then the model's tidied text.
// Longer than the settings' short utterance, which rules alone would tidy.
constexpr std::string_view kHeard =
    "schedule a meeting for next tuesday at three and send the agenda to the whole team before monday and "
    "remind everyone that the quarterly numbers are due at the end of the week";
constexpr std::string_view kTidied =
    "Schedule a meeting for next Tuesday at 3 and send the agenda to the whole team before Monday. Remind "
    "everyone that the quarterly numbers are due at the end of the week.";

using vesk_testing::FifoPlayer;
using vesk_testing::read_bytes;
using vesk_testing::samples_of_s16le;

// The shortcut thread's part: the listener's reports into the service's inbox, as they come.
class ShortcutForwarder {
 public:
  ShortcutForwarder(vesk_platform::GlobalShortcuts& listener, ServiceSender inbox)
      : listener_(listener), inbox_(std::move(inbox)), thread_([this] { run(); }) {}
  ~ShortcutForwarder() {
    done_ = true;
    listener_.waker().wake();
    thread_.join();
  }

 private:
  void run() {
    while (!done_) {
      for (vesk_platform::ListenerEvent& event : listener_.wait_events(1s)) {
        send_service_event(inbox_, ServiceEvent{ServiceEvent::Shortcut{std::move(event)}});
      }
    }
  }

  vesk_platform::GlobalShortcuts& listener_;
  ServiceSender inbox_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// The service thread: the loop until the quit event, which leaving the scope sends.
class RunningService {
 public:
  RunningService(std::unique_ptr<DictationService> service, ServiceInbox inbox, ServiceSender sender)
      : sender_(std::move(sender)), thread_([service = std::move(service), inbox = std::move(inbox)]() mutable {
          service_loop(std::move(service), std::move(inbox));
        }) {}
  ~RunningService() { stop(); }
  void stop() {
    if (!thread_.joinable()) return;
    send_service_event(sender_, ServiceEvent{ServiceEvent::Quit{}});
    thread_.join();
  }

 private:
  ServiceSender sender_;
  std::thread thread_;
};

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

std::string service_text(std::string_view type, std::string_view text) {
  return fmt::format(R"({{"type":"{}","text":"{}"}})", type, text);
}

std::string sse_delta(std::string_view text) {
  return fmt::format("data: {{\"type\":\"response.output_text.delta\",\"delta\":\"{}\"}}\n\n", text);
}

// What sign-in leaves behind: the account's token in the cell, the service signed in and its
// engine rebuilt for the account.
void enter_signed_in_state(DictationService& service, const std::string& token) {
  service.token->set(token);
  service.signed_in = true;
  state::show_signed_in(*service.shared);
  rebuild_engine(service);
}

TEST(HeadlessDictation, AHeldShortcutRecordsStreamsCleansAndInsertsTheSpokenText) {
  VESK_START_PULSE_SERVER(pulse);
  auto xvfb = vesk_testing::XvfbServer::start();
  VESK_END_TEST_WITHOUT(xvfb);

  // A 16 kHz float source, so that the capture passes the samples through unchanged.
  const std::filesystem::path fifo = pulse.fifo("speech16");
  ASSERT_TRUE(pulse.pactl({"load-module", "module-pipe-source", "source_name=speech16", "file=" + fifo.string(),
                           "format=float32le", "rate=16000", "channels=1"}))
      << pulse.log();
  ASSERT_TRUE(pulse.pactl({"set-default-source", "speech16"}));
  // A listener that never stops keeps the source reading its FIFO, as a microphone runs whether
  // anyone records or not.
  ASSERT_TRUE(pulse.pactl({"load-module", "module-loopback", "source=speech16", "sink=null_sink"})) << pulse.log();
  const std::string fixture = read_bytes(std::filesystem::path(vesk_testing::source_dir()) / "testdata/speech/meeting-en-us.s16le");
  ASSERT_FALSE(fixture.empty());

  // The desktop: a focused window and a typist.
  vesk_platform::x11::install_error_handlers();
  DisplayHandle typist_display(XOpenDisplay((*xvfb)->display().c_str()));
  DisplayHandle target_display(XOpenDisplay((*xvfb)->display().c_str()));
  ASSERT_NE(typist_display, nullptr);
  ASSERT_NE(target_display, nullptr);
  Display* typist = typist_display.get();
  Display* target = target_display.get();
  // A key held by XTest would otherwise repeat, and a repeat ends the hold.
  XAutoRepeatOff(typist);
  const Window window = XCreateSimpleWindow(target, DefaultRootWindow(target), 0, 0, 100, 100, 0, 0, 0);
  XSelectInput(target, window, StructureNotifyMask);
  XMapWindow(target, window);
  for (XEvent event; XNextEvent(target, &event), event.type != MapNotify;) {
  }
  XSetInputFocus(target, window, RevertToParent, CurrentTime);
  XSync(target, False);
  vesk_platform::X11ListenerOptions listener_options;
  listener_options.session = vesk_platform::X11Session{(*xvfb)->display(), false};
  auto listener = vesk_platform::start_x11_listener(listener_options);
  ASSERT_TRUE(listener) << to_string(listener.error());
  auto shortcut = vesk_input::parse_shortcut("ctrl+space");
  ASSERT_TRUE(shortcut);
  auto id = (*listener)->register_shortcut(*shortcut);
  ASSERT_TRUE(id) << to_string(id.error());

  // The cloud: the realtime service answers the final text once it is asked for it; the model
  // streams its tidied text.
  vesk_loopback::WsServer speech({.script = {
                                      vesk_loopback::WsAwaitMessages{1 + 25},
                                      vesk_loopback::WsSendText{service_text("transcript.partial", "I would like")},
                                      vesk_loopback::WsAwaitMessages{0, R"("type":"finalize")"},
                                      vesk_loopback::WsSendText{service_text("transcript.final", kHeard)},
                                      vesk_loopback::WsAwaitMessages{0, R"("type":"session.close")"},
                                  }});
  vesk_loopback::HttpServer model({.replies = {vesk_loopback::sse_reply(
                                       {sse_delta(kTidied.substr(0, 40)), sse_delta(kTidied.substr(40)),
                                        "data: {\"type\":\"response.completed\",\"response\":{}}\n\n"},
                                       5ms)}});

  vesk_testing::ScratchDir data{"murmel-headless"};
  auto inserter = std::make_shared<vesk_platform::InProcessTextInserter>();
  vesk_platform::SimulatedField field;
  field.target.app_id = "com.example.mail";
  inserter->set_focus(field);
  auto shared = std::make_shared<state::SharedUiState>();
  auto [inbox_tx, inbox_rx] = service_inbox();
  auto [shortcuts_tx, shortcuts_rx] = vesk::unbounded_channel<murmel::Shortcuts>();
  auto log = std::make_shared<vesk_testing::LineRecorder>();

  ServiceStart start;
  start.ports.auth_base_url = "http://127.0.0.1:9/";
  start.ports.auth_client_id = "identity_oauth_client_test";
  start.ports.api_base_url = fmt::format("http://127.0.0.1:{}", speech.port());
  start.ports.capture = std::make_unique<vesk_audio::DeviceCaptureBackend>(vesk_audio::pulse::make_pulse_host());
  start.ports.inserter = inserter;
  start.ports.clipboard = std::make_shared<vesk_platform::InProcessClipboard>();
  start.ports.login_item = std::make_unique<UnavailableLoginItem>();
  start.ports.keys.emplace(nullptr, SecretMap{});
  start.ports.permissions = std::make_unique<FixedPermissionProbes>(vesk_platform::PermissionState::Granted,
                                                                    vesk_platform::PermissionState::Granted);
  // The product's own clients; the cleanup model has an address of its own here.
  const std::string model_url = model.url("/");
  start.ports.speech_services = [model_url](const murmel::Settings& settings, const std::optional<ServiceAccess>& access,
                                            const vesk_runtime::Handle& runtime) -> std::optional<murmel::SpeechServices> {
    if (!access) return std::nullopt;
    murmel::Settings speech_only = settings;
    speech_only.cleanup.enabled = false;
    std::optional<murmel::SpeechServices> services = make_speech_services(speech_only, access, runtime);
    if (!services) return services;
    auto cleanup = murmel::CleanupClient::build(runtime, model_url, "tidy-model", access->token_cell);
    if (cleanup) services->cleanup = std::move(*cleanup);
    return services;
  };
  start.ports.activity = ActivityCounter::create();
  start.paths = {data.path() / "settings.json", data.path() / "journal"};
  start.settings.deadlines.cleanup_ms = 10'000;  // the model's speed is not what is tested here
  start.settings.mic_warm_secs = 0;
  start.host = std::make_shared<InProcessHostControl>(true);
  start.shared = shared;
  start.inbox = inbox_tx;
  start.shortcuts = shortcuts_tx;
  start.log = log->sink();
  auto opened = open_service(std::move(start));
  ASSERT_TRUE(opened) << opened.error();
  std::unique_ptr<DictationService> service = std::move(*opened);
  enter_signed_in_state(*service, "token-1");
  ASSERT_TRUE(service->engine);
  const std::shared_ptr<murmel::Journal> journal = service->journal;

  RunningService running(std::move(service), std::move(inbox_rx), inbox_tx);
  ChordTable chords;
  chords[*id] = ShortcutBinding{{DictationAction::Dictate}, murmel::Trigger::Hold};
  send_service_event(inbox_tx, ServiceEvent{ServiceEvent::ShortcutsRegistered{chords, {}, {}}});
  auto forwarder = std::make_unique<ShortcutForwarder>(**listener, inbox_tx);

  // Speech from well before the press until after the release.
  FifoPlayer player(fifo, samples_of_s16le(fixture));
  player.wait_played(RATE);
  XTestFakeKeyEvent(typist, CTRL, True, CurrentTime);
  XTestFakeKeyEvent(typist, SPACE, True, CurrentTime);
  XSync(typist, False);
  const std::size_t pressed_at = player.played();
  player.wait_played(pressed_at + 4 * RATE);
  const std::size_t released_at = player.played();
  XTestFakeKeyEvent(typist, SPACE, False, CurrentTime);
  XTestFakeKeyEvent(typist, CTRL, False, CurrentTime);
  XSync(typist, False);
  player.wait_played(released_at + RATE);

  // The dictation ends with its row written and the text inserted.
  const auto finished = [&](const state::UiState& ui) {
    return !ui.history.empty() && ui.history.front().status == "inserted" && !inserter->inserted().empty();
  };
  const auto limit = std::chrono::steady_clock::now() + 60s;
  std::uint64_t seen = shared->revision();
  while (!finished(shared->snapshot()) && std::chrono::steady_clock::now() < limit) {
    if (auto next = shared->wait_for_change_for(seen, 1s)) seen = *next;
  }
  player.stop();
  const state::UiState ui = shared->snapshot();
  ASSERT_TRUE(finished(ui)) << fmt::format("{}", fmt::join(log->lines(), "\n"));
  EXPECT_THAT(inserter->inserted(), ::testing::ElementsAre(kTidied));

  const std::int64_t row_id = ui.history.front().id;
  auto loaded = murmel::journal_load_utterance(*journal, row_id);
  ASSERT_TRUE(loaded && *loaded);
  const murmel::UtteranceRow& row = **loaded;
  EXPECT_EQ(row.stage, murmel::UtteranceStage::Done);
  EXPECT_EQ(row.outcome, murmel::Outcome::Inserted);
  EXPECT_EQ(row.transcript, kHeard);
  EXPECT_EQ(row.cleaned, kTidied) << "cleanup requests: " << model.requests().size() << " cleaned by "
                                  << static_cast<int>(row.cleaned_by.value_or(murmel::CleanedBy{}));
  EXPECT_EQ(row.app_id, "com.example.mail");
  EXPECT_TRUE(ui.notices.empty()) << fmt::format("{}", fmt::join(ui.notices, " | "));

  // The recording is one unbroken stretch of what was played, from at most the pre-roll before
  // the press to no earlier than the release.
  const std::string recording = read_bytes(journal->recording_path(row_id));
  ASSERT_GE(recording.size(), 2 * RATE);
  std::size_t at = fixture.find(recording);
  while (at != std::string::npos && at % 2 != 0) at = fixture.find(recording, at + 1);
  ASSERT_NE(at, std::string::npos) << "the recording is not one stretch of the fixture";
  const std::size_t first = at / 2;
  const std::size_t last = first + recording.size() / 2;
  EXPECT_GE(first + 300 * RATE / 1000, pressed_at) << "begins at most 300 ms before the press";
  // "The release" is what the microphone had delivered when the key went up: what was written to
  // the FIFO just before may still be inside the sound server, up to its own latency.
  constexpr std::size_t SERVER_LATENCY = 100 * RATE / 1000;
  EXPECT_GE(last + SERVER_LATENCY, released_at) << "ends no earlier than the release";

  forwarder.reset();
  running.stop();
  EXPECT_TRUE(log->has("quit: shutting down the dictation service"));
  EXPECT_TRUE(log->has("quit: microphone released"));
}

}  // namespace
}  // namespace murmel_app
