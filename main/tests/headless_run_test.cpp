// The real program with and without a display: the start-up lines of its threads, the shortcut
// listener on a private X server (where the run has its windows and a menu-bar item in the test's
// tray), a whole dictation into a GTK field, and the end of the run when the system asks it to quit.
// Google Test first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <poll.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "framework/loopback/http_server.h"
#include "framework/loopback/ws_server.h"
#include "framework/platform/linux/tests/gtk_fields_window.h"
#include "framework/testing/dbus_session.h"
#include "framework/testing/fifo_player.h"
#include "framework/testing/pulse_server.h"
#include "framework/testing/source_dir.h"
#include "framework/testing/xvfb_server.h"
#include "main/run_end.h"
#include "main/tests/gpu_presenter_lines.h"
#include "main/tests/program_home.h"
#include "main/tests/program_runner.h"
#include "main/tests/readme.h"
#include "main/tests/screen_text.h"
#include "main/tests/temp_folder.h"
#include "main/tests/tray_watcher.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "framework/app/shell_x11/tests/compositor_stand_in.h"

namespace murmel_main {
namespace {

namespace fs = std::filesystem;
using testing::count_of;
using testing::echoed;
using testing::expect_logged;
using testing::Home;
using testing::in_order;
using testing::seen_all;
using testing::ProgramRun;
using testing::readme_command;
using testing::run_program;
using testing::TempFolder;

constexpr const char* kQuitBySystem = "quit: requested by the system";
constexpr const char* kServiceStopped = "quit: service stopped";
constexpr const char* kHostLoopEnded = "exit: host loop ended";

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

TEST(HeadlessRun, DefaultChordsAreRefusedOnX11AndTheRunEndsWhenTheSystemAsks) {
  auto xvfb = vesk_testing::XvfbServer::start();
  VESK_END_TEST_WITHOUT(xvfb);
  auto bus = vesk_testing::DbusSession::start({.secret_service = true});
  VESK_END_TEST_WITHOUT(bus);
  auto tray = testing::start_tray_host((*bus)->address());
  VESK_END_TEST_WITHOUT(tray);
  VESK_START_PULSE_SERVER(pulse);
  Home home;
  std::vector<std::string> environment = home.environment();
  environment.push_back("DISPLAY=" + (*xvfb)->display());
  environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + (*bus)->address());
  environment.push_back("PULSE_SERVER=" + pulse.address());

  const ProgramRun run = run_program(
      environment, seen_all({"startup: dictation service running", "shortcuts: 0 registered, 4 refused"}));
  EXPECT_EQ(run.status, 0);
  // The main thread's and the service thread's lines, then the shortcut thread's: the threads run
  // side by side, so only each one's own order is fixed.
  EXPECT_TRUE(in_order(run.lines, echoed({"startup: murmel 0.1.1 (linux x86_64)",
                                          "startup: data folder " + home.data_folder().string(),
                                          "startup: settings loaded (first run: true)",
                                          "startup: dictation service starting", "startup: dictation service running",
                                          kQuitBySystem, "exit: quit requested", kServiceStopped, kHostLoopEnded})));
  EXPECT_TRUE(in_order(run.lines, echoed({"startup: settings loaded (first run: true)", "shortcuts: listener started",
                                          "shortcuts: 0 registered, 4 refused"})));
  EXPECT_EQ(run.lines.back(), echoed({kHostLoopEnded})[0]);
  // The keyring answered: no line says secrets last only for this session.
  for (const auto& line : run.lines) EXPECT_FALSE(line.starts_with("murmel: secrets: no OS credential store")) << line;
  // It holds no sign-in, and the line names the item looked for.
  EXPECT_EQ(count_of(run.lines, R"(murmel: secrets: no stored sign-in (service "ai.murmel.app", account "MURMEL_REFRESH_TOKEN"))"),
            1u);
  expect_logged(home, run.lines);
}

// The chords the README shows a Linux user reach X11.
TEST(HeadlessRun, TheReadmesChordsRegisterOnX11) {
  auto xvfb = vesk_testing::XvfbServer::start();
  VESK_END_TEST_WITHOUT(xvfb);
  Home home;
  fs::create_directories(home.data_folder());
  testing::write_file(home.data_folder() / "settings.json", R"({
  "version": 7,
  "shortcuts": {
    "dictate": [{"keys": ["right_control"], "trigger": "hold"}],
    "translate": [{"keys": ["right_control", "right_shift"], "trigger": "hold"}],
    "ask": [],
    "command": []
  }
})");
  // A bus of its own, so that nothing launches one for the display, with the tray but no keyring:
  // there is no stored sign-in, so a press of the chord finds no speech service.
  auto bus = vesk_testing::DbusSession::start();
  VESK_END_TEST_WITHOUT(bus);
  auto tray = testing::start_tray_host((*bus)->address());
  VESK_END_TEST_WITHOUT(tray);
  std::vector<std::string> environment = home.environment();
  environment.push_back("DISPLAY=" + (*xvfb)->display());
  environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + (*bus)->address());
  std::unique_ptr<Display, DisplayCloser> typist(XOpenDisplay((*xvfb)->display().c_str()));
  ASSERT_NE(typist, nullptr);
  const unsigned int right_control = XKeysymToKeycode(typist.get(), XK_Control_R);
  const auto registered = seen_all({"startup: dictation service running", "shortcuts: 2 registered, 0 refused"});
  const std::string not_set_up = "murmel: dictation: not started: speech service not set up";
  bool pressed = false;
  const ProgramRun run = run_program(environment, [&](const std::vector<std::string>& lines) {
    if (!pressed && registered(lines)) {
      pressed = true;
      XTestFakeKeyEvent(typist.get(), right_control, True, CurrentTime);
      XTestFakeKeyEvent(typist.get(), right_control, False, CurrentTime);
      XSync(typist.get(), False);
    }
    return count_of(lines, not_set_up) > 0;
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(in_order(run.lines, echoed({"startup: settings loaded (first run: false)", "shortcuts: listener started",
                                          "shortcuts: 2 registered, 0 refused", kHostLoopEnded})));
  EXPECT_EQ(count_of(run.lines, not_set_up), 1u);
}

TEST(HeadlessRun, WithoutADisplayOrSessionBusTheRunGoesOnAndEndsOnSigint) {
  Home home;
  const std::string unavailable =
      "shortcuts: listener unavailable: system-wide shortcuts are unavailable in this session (NoDisplay)";
  std::vector<std::string> environment = home.environment();
  // No sound server either.
  environment.push_back("PULSE_SERVER=unix:" + (home.home.path() / "no-pulse").string());
  const ProgramRun run =
      run_program(environment, seen_all({"startup: dictation service running", unavailable}), SIGINT);
  EXPECT_EQ(run.status, 0);
  // Retried every second, said once.
  EXPECT_EQ(count_of(run.lines, echoed({unavailable})[0]), 1u);
  EXPECT_EQ(count_of(run.lines, "murmel: secrets: no OS credential store (NoSecretService); keys last for this session"),
            1u);
  EXPECT_EQ(count_of(run.lines, "murmel: microphone: the audio system is not running; start it (for example PipeWire) "
                                "and retry"),
            1u);
  EXPECT_EQ(count_of(run.lines, echoed({std::string(kHowToQuitLine)})[0]), 1u);
  EXPECT_TRUE(in_order(run.lines, echoed({"startup: settings loaded (first run: true)",
                                          "startup: no display (DISPLAY is not set); running without windows",
                                          std::string(kHowToQuitLine)})));
  EXPECT_TRUE(in_order(run.lines, echoed({"startup: dictation service running", kQuitBySystem, "exit: quit requested",
                                          kServiceStopped, kHostLoopEnded})));
}

TEST(HeadlessRun, AServiceThatCannotOpenLeavesTheRunGoingAndTheQuitFindsItStopped) {
  Home home;
  fs::create_directories(home.data_folder());
  const fs::path journal = home.data_folder() / "journal";
  testing::write_file(journal, "a file where the journal folder belongs");

  const ProgramRun run = run_program(home.environment());
  EXPECT_EQ(run.status, 0);
  const std::string failed = "murmel: startup: dictation service failed: cannot create " + journal.string() + ": ";
  ASSERT_EQ(std::count_if(run.lines.begin(), run.lines.end(), [&](const auto& l) { return l.starts_with(failed); }), 1)
      << ::testing::PrintToString(run.lines);
  EXPECT_TRUE(in_order(run.lines, echoed({"startup: dictation service starting", kQuitBySystem, kServiceStopped,
                                          kHostLoopEnded})));
  EXPECT_EQ(count_of(run.lines, "murmel: exit: quit requested"), 0u);
  EXPECT_EQ(testing::read_file(journal), "a file where the journal folder belongs");
}

// What the stand-in speech service hears.
constexpr std::string_view kHeard = "schedule a meeting for next tuesday at three and send the agenda to the team";

// A settings file whose one chord, right Control held, reaches X11; no cleanup, so that the speech
// service's text is what lands.
constexpr const char* kDictateOnRightControl = R"({
  "version": 7,
  "shortcuts": {
    "dictate": [{"keys": ["right_control"], "trigger": "hold"}],
    "translate": [],
    "ask": [],
    "command": []
  },
  "cleanup": {"enabled": false}
})";

// The outcome columns of the newest history row, read from the journal opened read-only.
std::string newest_row_outcome(const fs::path& journal) {
  sqlite3* db = nullptr;
  std::string found = "<no row>";
  if (sqlite3_open_v2(journal.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* row = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT stage, outcome, transcript FROM utterances ORDER BY id DESC LIMIT 1", -1, &row,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(row) == SQLITE_ROW) {
      auto text = [&](int column) {
        const unsigned char* value = sqlite3_column_text(row, column);
        return value ? std::string(reinterpret_cast<const char*>(value)) : std::string("<null>");
      };
      found = text(0) + "/" + text(1) + "/" + text(2);
    }
    sqlite3_finalize(row);
  }
  sqlite3_close(db);
  return found;
}

bool any_starts_with(const std::vector<std::string>& lines, std::string_view prefix) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(prefix); });
}

// The CLIPBOARD selection's text on `display`, as another program reads it.
std::string clipboard_text(const std::string& display) {
  const std::string command = "DISPLAY=" + display + " timeout 20 xclip -selection clipboard -o";
  std::string text;
  if (FILE* out = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
    ::pclose(out);
  }
  return text;
}

// A real desktop for the program: a private X server with the GTK field focused, a session bus
// with a keyring, a sound server whose microphone plays the speech fixture, the account service
// and a speech service; the README's chord (right Control held) in the settings.
class DesktopDictation : public ::testing::Test {
 protected:
  static constexpr const char* kSignedIn = "account: signed in";

  void SetUp() override {
    auto xvfb = vesk_testing::XvfbServer::start();
    VESK_END_TEST_WITHOUT(xvfb);
    xvfb_ = std::move(*xvfb);
    auto bus = vesk_testing::DbusSession::start({.secret_service = true});
    VESK_END_TEST_WITHOUT(bus);
    bus_ = std::move(*bus);
    // A tray takes the menu-bar item, so no window opens to take the focus from the field.
    auto tray = testing::start_tray_host(bus_->address());
    VESK_END_TEST_WITHOUT(tray);
    tray_ = std::move(*tray);
    auto pulse = vesk_testing::PulseServer::start();
    VESK_END_TEST_WITHOUT(pulse);
    pulse_ = std::move(*pulse);
    ASSERT_TRUE(load_microphone());
    fixture_ = vesk_testing::samples_of_s16le(
        vesk_testing::read_bytes(fs::path(vesk_testing::source_dir()) / "testdata/speech/meeting-en-us.s16le"));
    ASSERT_FALSE(fixture_.empty());
    fs::create_directories(home_.data_folder());
    testing::write_file(home_.data_folder() / "settings.json", kDictateOnRightControl);
    typist_.reset(XOpenDisplay(xvfb_->display().c_str()));
    ASSERT_NE(typist_, nullptr);
    right_control_ = XKeysymToKeycode(typist_.get(), XK_Control_R);
  }

  // The microphone: a 16 kHz float source read all the time, as a microphone runs whether anyone
  // records or not.
  ::testing::AssertionResult load_microphone() {
    const fs::path fifo = pulse_->fifo("speech16");
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"load-module", "module-pipe-source", "source_name=speech16", "file=" + fifo.string(),
                                   "format=float32le", "rate=16000", "channels=1"},
          {"set-default-source", "speech16"},
          {"load-module", "module-loopback", "source=speech16", "sink=null_sink"}}) {
      if (auto done = pulse_->pactl(command); !done) return ::testing::AssertionFailure() << done.error() << pulse_->log();
    }
    return ::testing::AssertionSuccess();
  }

  // The sign-in stored exactly as the README tells a user to, through secret-tool.
  void store_sign_in_as_the_readme_says(std::string_view token) {
    const std::vector<std::string> store = readme_command("secret-tool store ");
    ASSERT_FALSE(store.empty()) << "the README gives no secret-tool command";
    ASSERT_EQ(bus_->run(store, token), 0) << ::testing::PrintToString(store);
  }

  // Accessibility on, with the README's command.
  void turn_accessibility_on() {
    const std::vector<std::string> enable = readme_command("gdbus call --session --dest org.a11y.Bus ");
    ASSERT_FALSE(enable.empty()) << "the README gives no command for the AT-SPI bus";
    ASSERT_EQ(bus_->run(enable), 0) << ::testing::PrintToString(enable);
  }

  // The account service answers the refresh grant; the speech service follows `script`.
  void serve(std::vector<vesk_loopback::WsStep> script) {
    using namespace std::chrono_literals;
    auth_ = std::make_unique<vesk_loopback::HttpServer>(vesk_loopback::HttpServerOptions{
        .handler =
            [](const vesk_loopback::HttpRequestRecord& request) {
              if (request.target != "/v1/oauth/token") return vesk_loopback::HttpReply{.status = 404};
              return vesk_loopback::HttpReply{
                  .headers = {{"Content-Type", "application/json"}},
                  .body = R"({"id_token":"id-1","refresh_token":"rt-next","expires_in":3600})"};
            },
        .lifetime = 180s});
    speech_ = std::make_unique<vesk_loopback::WsServer>(
        vesk_loopback::WsServerOptions{.script = std::move(script), .lifetime = 180s});
  }

  // What the speech service says once it is asked for the final text.
  static std::vector<vesk_loopback::WsStep> final_text_script() {
    return {vesk_loopback::WsAwaitMessages{0, R"("type":"finalize")"},
            vesk_loopback::WsSendText{fmt::format(R"({{"type":"transcript.final","text":"{}"}})", kHeard)},
            vesk_loopback::WsAwaitMessages{0, R"("type":"session.close")"}};
  }

  // Starts the focused field, holding "Hello ".
  void open_field() {
    fields_ = std::make_unique<vesk_platform::Fields>(xvfb_->display(), bus_->address(), "text", "now");
    ASSERT_TRUE(fields_->wait_for("ready")) << fields_->last();
  }

  std::vector<std::string> environment() const {
    std::vector<std::string> environment = home_.environment();
    environment.push_back("DISPLAY=" + xvfb_->display());
    environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus_->address());
    environment.push_back("PULSE_SERVER=" + pulse_->address());
    environment.push_back("MURMEL_AUTH_URL=" + auth_->url(""));
    environment.push_back(fmt::format("MURMEL_API_URL=http://127.0.0.1:{}", speech_->port()));
    return environment;
  }

  void key(bool down) {
    XTestFakeKeyEvent(typist_.get(), right_control_, down ? True : False, CurrentTime);
    XSync(typist_.get(), False);
  }

  // Presses the chord after a second of the fixture and holds it over `seconds` more; with
  // `release`, lets go and plays one more second. The player stops at the end.
  void speak(std::size_t seconds, bool release) {
    using vesk_testing::FifoPlayer;
    FifoPlayer player(pulse_->fifo("speech16"), fixture_);
    player.wait_played(FifoPlayer::RATE);
    key(true);
    player.wait_played(player.played() + seconds * FifoPlayer::RATE);
    if (release) {
      key(false);
      player.wait_played(player.played() + FifoPlayer::RATE);
    }
    player.stop();
    player.wait_played(fixture_.size());
  }

  // The program's start is done: its service and listener run, and the stored sign-in is taken up.
  static bool ready_to_dictate(const std::vector<std::string>& lines) {
    return seen_all({"startup: dictation service running", "shortcuts: 1 registered, 0 refused", kSignedIn})(lines);
  }

  Home home_;
  std::unique_ptr<vesk_testing::XvfbServer> xvfb_;
  std::unique_ptr<vesk_testing::DbusSession> bus_;
  std::unique_ptr<vesk_app::FakeTrayHost> tray_;
  std::unique_ptr<vesk_testing::PulseServer> pulse_;
  std::vector<float> fixture_;
  std::unique_ptr<vesk_loopback::HttpServer> auth_;
  std::unique_ptr<vesk_loopback::WsServer> speech_;
  std::unique_ptr<Display, DisplayCloser> typist_;
  unsigned int right_control_ = 0;
  std::unique_ptr<vesk_platform::Fields> fields_;
};

TEST_F(DesktopDictation, AHeldChordWithTheReadmesSignInPutsTheSpokenTextIntoTheFocusedField) {
  using namespace std::chrono_literals;
  turn_accessibility_on();
  store_sign_in_as_the_readme_says("rt-stored\n");
  serve({vesk_loopback::WsAwaitMessages{1 + 25},
         vesk_loopback::WsSendText{R"({"type":"transcript.partial","text":"I would like"})"},
         vesk_loopback::WsAwaitMessages{0, R"("type":"finalize")"},
         vesk_loopback::WsSendText{fmt::format(R"({{"type":"transcript.final","text":"{}"}})", kHeard)},
         vesk_loopback::WsAwaitMessages{0, R"("type":"session.close")"}});
  open_field();

  const std::string expected_field = "text:Hello " + std::string(kHeard);
  bool dictated = false;
  const ProgramRun run = run_program(environment(), [&](const std::vector<std::string>& lines) {
    if (!dictated && ready_to_dictate(lines)) {
      dictated = true;
      speak(4, true);
      if (!fields_->wait_for(expected_field, 60s)) {
        ADD_FAILURE() << "the field holds: " << fields_->last();
        return true;
      }
    }
    return dictated && any_starts_with(lines, "murmel: dictation: finished ");
  });

  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(in_order(run.lines, echoed({"startup: murmel 0.1.1 (linux x86_64)",
                                          "startup: data folder " + home_.data_folder().string(),
                                          "startup: settings loaded (first run: false)",
                                          "startup: dictation service starting", "startup: dictation service running",
                                          kQuitBySystem,
                                          "quit: shutting down the dictation service", "quit: microphone released",
                                          "exit: quit requested", kServiceStopped, kHostLoopEnded})))
      << ::testing::PrintToString(run.lines);
  EXPECT_TRUE(in_order(run.lines, echoed({"startup: settings loaded (first run: false)", "shortcuts: listener started",
                                          "shortcuts: 1 registered, 0 refused"})));
  // The main thread's own lines: how to end the run, once its threads are started.
  EXPECT_TRUE(in_order(run.lines, echoed({"startup: settings loaded (first run: false)", std::string(kHowToQuitLine),
                                          kQuitBySystem})));
  EXPECT_EQ(count_of(run.lines, echoed({"startup: accessibility granted: true, input monitoring granted: true"})[0]), 1u);
  EXPECT_EQ(count_of(run.lines, echoed({kSignedIn})[0]), 1u);
  EXPECT_FALSE(any_starts_with(run.lines, "murmel: secrets: no stored sign-in")) << ::testing::PrintToString(run.lines);
  EXPECT_TRUE(any_starts_with(run.lines, "murmel: dictation: finished Done Some(Inserted)"))
      << ::testing::PrintToString(run.lines);
  EXPECT_EQ(run.lines.back(), echoed({kHostLoopEnded})[0]);

  const auto grants = auth_->requests();
  EXPECT_EQ(std::count_if(grants.begin(), grants.end(),
                          [](const auto& r) { return r.body.find("grant_type=refresh_token") != std::string::npos &&
                                                     r.body.find("refresh_token=rt-stored") != std::string::npos; }),
            1);
  EXPECT_EQ(newest_row_outcome(home_.data_folder() / "journal" / "journal.sqlite3"),
            "done/inserted/" + std::string(kHeard));
  expect_logged(home_, run.lines);
}

// A fresh desktop session has accessibility off: nothing goes into the field, and the log says
// so twice, at start with the way to turn it on, and for the dictation with the clipboard notice.
TEST_F(DesktopDictation, WithAccessibilityOffTheLogSaysHowToTurnItOnAndThatTheTextIsOnTheClipboard) {
  store_sign_in_as_the_readme_says("rt-stored");
  serve(final_text_script());
  open_field();

  bool dictated = false;
  std::string clipboard;
  const ProgramRun run = run_program(environment(), [&](const std::vector<std::string>& lines) {
    if (!dictated && ready_to_dictate(lines)) {
      dictated = true;
      speak(3, true);
    }
    if (!dictated || !any_starts_with(lines, "murmel: dictation: finished ")) return false;
    // Read while the program still runs: X11 keeps no clipboard once its owner is gone.
    clipboard = clipboard_text(xvfb_->display());
    return true;
  });

  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(any_starts_with(run.lines,
                              "murmel: startup: accessibility granted: false, input monitoring granted: true (turn "
                              "accessibility on with `gsettings set org.gnome.desktop.interface toolkit-accessibility "
                              "true`"))
      << ::testing::PrintToString(run.lines);
  EXPECT_TRUE(any_starts_with(run.lines, "murmel: dictation: finished Done Some(Clipboard)"))
      << ::testing::PrintToString(run.lines);
  EXPECT_EQ(std::count_if(run.lines.begin(), run.lines.end(),
                          [](const std::string& line) {
                            return line.starts_with("murmel: notice: ") &&
                                   line.ends_with(": the text is on the clipboard and in History");
                          }),
            1)
      << ::testing::PrintToString(run.lines);
  EXPECT_EQ(clipboard, kHeard);
  expect_logged(home_, run.lines);
}

// The sound server dies while the chord is held: the loss is a notice in the log, what was heard
// is still finished, with its line saying the audio was cut short (left on the clipboard, as the
// chord's key is still down when it is ready), and once the server is back the next press opens
// the microphone again.
TEST_F(DesktopDictation, ASoundServerKilledDuringAHeldDictationIsLoggedAndTheNextPressOpensTheMicrophoneAgain) {
  turn_accessibility_on();
  store_sign_in_as_the_readme_says("rt-stored");
  serve(final_text_script());
  open_field();

  int phase = 0;
  const ProgramRun run = run_program(environment(), [&](const std::vector<std::string>& lines) {
    if (phase == 0 && ready_to_dictate(lines)) {
      phase = 1;
      speak(3, false);
      pulse_->kill_server();
    } else if (phase == 1 && any_starts_with(lines, "murmel: dictation: finished ")) {
      phase = 2;
      key(false);
      auto restarted = pulse_->restart();
      if (!restarted) {
        ADD_FAILURE() << restarted.error();
        return true;
      }
      if (!load_microphone()) return true;
      key(true);
    } else if (phase == 2 && std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
                               return line.starts_with("murmel: dictation: started ");
                             }) == 2) {
      phase = 3;
      key(false);
      return true;
    }
    return false;
  });

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(phase, 3) << ::testing::PrintToString(run.lines);
  EXPECT_EQ(count_of(run.lines, "murmel: notice: the microphone was disconnected"), 1u)
      << ::testing::PrintToString(run.lines);
  EXPECT_TRUE(any_starts_with(run.lines, "murmel: dictation: the microphone was lost; utterance "));
  EXPECT_EQ(std::count_if(run.lines.begin(), run.lines.end(),
                          [](const std::string& line) {
                            return line.starts_with("murmel: dictation: finished Done Some(Clipboard)") &&
                                   line.ends_with("; the audio was cut short: the microphone was lost");
                          }),
            1)
      << ::testing::PrintToString(run.lines);
  expect_logged(home_, run.lines);
}

// The X server ends while the chord is held (a logout, a crash of the server): its release can
// never come. The dictation ends with what was heard instead of recording on, the program quits
// by itself with its history closed, and the utterance's row is not left under way.
TEST_F(DesktopDictation, AnXServerKilledDuringAHeldDictationEndsItAndTheRun) {
  using namespace std::chrono_literals;
  turn_accessibility_on();
  store_sign_in_as_the_readme_says("rt-stored");
  serve(final_text_script());
  open_field();

  const ProgramRun run = testing::run_program_until(
      environment(),
      [&](const std::vector<std::string>& lines) {
        if (!ready_to_dictate(lines)) return false;
        speak(3, false);
        // Only the program meets the loss; this client's default handler would end the test.
        typist_.reset();
        xvfb_->kill_now();
        return true;
      },
      testing::RunEnding{.signal = 0, .limit = 60s});

  ASSERT_FALSE(run.killed_at_limit) << testing::all_lines(run.lines);
  EXPECT_EQ(run.status, 0) << testing::all_lines(run.lines);
  EXPECT_TRUE(any_starts_with(run.lines, "murmel: dictation: started ")) << testing::all_lines(run.lines);
  // Before the row is read: a reader of the test's own would leave a log of its own behind.
  EXPECT_FALSE(fs::exists(home_.data_folder() / "journal" / "journal.sqlite3-wal")) << "the history was not closed";
  const std::string row = newest_row_outcome(home_.data_folder() / "journal" / "journal.sqlite3");
  EXPECT_FALSE(row.starts_with("recording/")) << row << testing::all_lines(run.lines);
}

// What a user sees while holding the chord: the overlay, mapped on the screen, says it listens,
// with a compositing manager (its translucent look) and without one (an opaque panel cut to its
// rounded outline). The pill fades in when the dictation starts, so this also needs the tree's
// motion to advance with the frames.
class OverlayDuringDictation : public DesktopDictation, public ::testing::WithParamInterface<bool> {};

TEST_P(OverlayDuringDictation, ReadsListeningWhileTheChordIsHeld) {
  const bool compositor = GetParam();
  std::optional<vesk_app::CompositorStandIn> manager;
  if (compositor) manager.emplace(typist_.get());
  turn_accessibility_on();
  store_sign_in_as_the_readme_says("rt-stored");
  serve(final_text_script());
  open_field();
  // From after the field's window: every window mapped from here on is the program's.
  XSelectInput(typist_.get(), DefaultRootWindow(typist_.get()), SubstructureNotifyMask);
  XSync(typist_.get(), False);

  TempFolder shots;
  std::string read;
  bool found = false;
  const ProgramRun run = run_program(environment(), [&](const std::vector<std::string>& lines) {
    if (!ready_to_dictate(lines)) return false;
    speak(1, false);
    // The overlay is the small window mapped once the chord went down.
    std::optional<Window> overlay;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!overlay && std::chrono::steady_clock::now() < until) {
      if (XPending(typist_.get()) == 0) {
        // Woken by the next event, or after a second to look at the bound again.
        pollfd connection{ConnectionNumber(typist_.get()), POLLIN, 0};
        ::poll(&connection, 1, 1000);
        continue;
      }
      XEvent event;
      XNextEvent(typist_.get(), &event);
      if (event.type != MapNotify) continue;
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(typist_.get(), event.xmap.window, &attributes) != 0 && attributes.height < 80) {
        overlay = event.xmap.window;
      }
    }
    if (!overlay) {
      ADD_FAILURE() << "no overlay was mapped";
    } else {
      // The first frames may still be on their way: read until the words are there, or a bound.
      for (int attempt = 0; attempt < 40 && !found; ++attempt) {
        auto text = testing::read_window_text(typist_.get(), *overlay, shots.path() / "overlay.ppm");
        if (!text) break;
        read = text->all();
        // Tesseract reads the ellipsis as three dots.
        found = read.find("Listening") != std::string::npos;
      }
      // Without a compositor the panel is opaque: most of it is the palette's dark surface
      // (#1e2127), not the black of raw alpha channels.
      if (found && !compositor) {
        const std::optional<testing::WindowImage> image = testing::take_window_image(typist_.get(), *overlay, 1);
        EXPECT_TRUE(image.has_value());
        std::map<std::array<int, 3>, int> counts;
        for (std::size_t at = 0; image && at + 2 < image->rgb.size(); at += 3) {
          ++counts[{static_cast<unsigned char>(image->rgb[at]), static_cast<unsigned char>(image->rgb[at + 1]),
                    static_cast<unsigned char>(image->rgb[at + 2])}];
        }
        const auto most = std::max_element(counts.begin(), counts.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        const std::array<int, 3> surface{0x1e, 0x21, 0x27};
        for (int channel = 0; channel < 3 && most != counts.end(); ++channel) {
          EXPECT_NEAR(most->first[channel], surface[channel], 2) << "channel " << channel;
        }
      }
    }
    key(false);
    return true;
  });

  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(found) << "read: " << read << ::testing::PrintToString(run.lines);
  // An opaque panel presents through the GPU; a translucent one needs alpha the driver may not
  // offer with the opaque mode the GPU library requires, and may be drawn on the CPU.
  if (!compositor) testing::expect_gpu_presenter(run.lines, "overlay");
}

INSTANTIATE_TEST_SUITE_P(Desktops, OverlayDuringDictation, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Composited" : "WithoutCompositor";
                         });

}  // namespace
}  // namespace murmel_main
