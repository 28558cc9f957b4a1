// The real program run without windows: the start-up lines of its threads, the shortcut listener
// on a private X server, a whole dictation into a GTK field, and the end of the run when the
// system asks it to quit.
// Google Test first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/secrets/keychain_item.h"
#include "framework/loopback/http_server.h"
#include "framework/loopback/ws_server.h"
#include "framework/platform/linux/secret_service_store.h"
#include "framework/platform/linux/tests/gtk_fields_window.h"
#include "framework/testing/dbus_session.h"
#include "framework/testing/fifo_player.h"
#include "framework/testing/pulse_server.h"
#include "framework/testing/xvfb_server.h"
#include "main/tests/program_runner.h"
#include "main/tests/temp_folder.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace murmel_main {
namespace {

namespace fs = std::filesystem;
using testing::count_of;
using testing::echoed;
using testing::ProgramRun;
using testing::run_program;
using testing::TempFolder;

constexpr const char* kQuitBySystem = "quit: requested by the system";
constexpr const char* kServiceStopped = "quit: service stopped";
constexpr const char* kHostLoopEnded = "exit: host loop ended";

// A home of its own with its XDG folders, and nothing else from this process's environment.
struct Home {
  TempFolder home;
  fs::path data() const { return home.path() / "data"; }
  fs::path state() const { return home.path() / "state"; }
  fs::path data_folder() const { return data() / "ai.murmel.app"; }
  fs::path log_file() const { return state() / "Murmel" / "murmel.log"; }
  std::vector<std::string> environment() const {
    return {"HOME=" + home.path().string(), "XDG_DATA_HOME=" + data().string(),
            "XDG_STATE_HOME=" + state().string(), "XDG_CONFIG_HOME=" + (home.path() / "config").string(),
            "LANG=en_US.UTF-8", "PATH=/usr/bin:/bin"};
  }
};

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

// Where each of `wanted` stands in `lines`, in order; the first one missing or out of order fails.
::testing::AssertionResult in_order(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
  auto at = lines.begin();
  for (const std::string& line : wanted) {
    at = std::find(at, lines.end(), line);
    if (at == lines.end()) return ::testing::AssertionFailure() << "missing or out of order: " << line;
    ++at;
  }
  return ::testing::AssertionSuccess();
}

std::function<bool(const std::vector<std::string>&)> seen_all(std::vector<std::string> wanted) {
  return [wanted = echoed(wanted)](const std::vector<std::string>& lines) {
    return std::all_of(wanted.begin(), wanted.end(), [&](const std::string& w) { return count_of(lines, w) > 0; });
  };
}

// The log file holds the lines standard error carried, each after a time stamp. Lines of two
// threads written at the same moment may stand in either order in the two outputs.
void expect_logged(const Home& home, std::vector<std::string> lines) {
  std::istringstream log(testing::read_file(home.log_file()));
  std::vector<std::string> logged;
  const std::regex stamped("[0-9]+\\.[0-9]{3} (.*)");
  for (std::string line; std::getline(log, line);) {
    std::smatch match;
    if (!std::regex_match(line, match, stamped)) {
      ADD_FAILURE() << "unstamped log line: " << line;
      continue;
    }
    logged.push_back("murmel: " + match[1].str());
  }
  std::sort(logged.begin(), logged.end());
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(logged, lines);
}

TEST(HeadlessRun, DefaultChordsAreRefusedOnX11AndTheRunEndsWhenTheSystemAsks) {
  auto xvfb = vesk_testing::XvfbServer::start();
  VESK_END_TEST_WITHOUT(xvfb);
  auto bus = vesk_testing::DbusSession::start({.secret_service = true});
  VESK_END_TEST_WITHOUT(bus);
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
  std::vector<std::string> environment = home.environment();
  environment.push_back("DISPLAY=" + (*xvfb)->display());
  // A bus that is not there, so that nothing launches one for the display.
  environment.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home.home.path() / "no-bus").string());
  // Without a session bus there is no stored sign-in, so a press of the chord finds no speech
  // service.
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
  const ProgramRun run =
      run_program(home.environment(), seen_all({"startup: dictation service running", unavailable}), SIGINT);
  EXPECT_EQ(run.status, 0);
  // Retried every second, said once.
  EXPECT_EQ(count_of(run.lines, echoed({unavailable})[0]), 1u);
  EXPECT_EQ(count_of(run.lines, "murmel: secrets: no OS credential store (NoSecretService); keys last for this session"),
            1u);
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

TEST(HeadlessRun, AHeldChordWithAStoredSignInPutsTheSpokenTextIntoTheFocusedField) {
  using namespace std::chrono_literals;
  using vesk_testing::FifoPlayer;
  auto xvfb = vesk_testing::XvfbServer::start();
  VESK_END_TEST_WITHOUT(xvfb);
  auto bus = vesk_testing::DbusSession::start({.secret_service = true});
  VESK_END_TEST_WITHOUT(bus);
  VESK_START_PULSE_SERVER(pulse);
  const std::string display = (*xvfb)->display();
  const std::string bus_address = (*bus)->address();
  // Toolkits expose their fields to the text inserter only once the accessibility bus is on.
  ASSERT_EQ((*bus)->run({"gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                         "--method", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled", "<true>"}),
            0);

  // The sign-in an earlier run left in the keyring.
  vesk_testing::ScopedSessionBus scoped_bus(bus_address);
  {
    vesk_platform::SecretServiceStore keyring;
    ASSERT_TRUE(keyring.store_secret(murmel_app::keychain_item("MURMEL_REFRESH_TOKEN"), "rt-stored").take().has_value());
  }

  // The microphone: a 16 kHz float source read all the time, as a microphone runs whether anyone
  // records or not.
  const fs::path fifo = pulse.fifo("speech16");
  ASSERT_TRUE(pulse.pactl({"load-module", "module-pipe-source", "source_name=speech16", "file=" + fifo.string(),
                           "format=float32le", "rate=16000", "channels=1"}))
      << pulse.log();
  ASSERT_TRUE(pulse.pactl({"set-default-source", "speech16"}));
  ASSERT_TRUE(pulse.pactl({"load-module", "module-loopback", "source=speech16", "sink=null_sink"})) << pulse.log();
  const std::string fixture = vesk_testing::read_bytes(fs::path(MURMEL_SOURCE_DIR) / "testdata/speech/meeting-en-us.s16le");
  ASSERT_FALSE(fixture.empty());

  // The account service answers the refresh grant; the speech service answers the final text
  // once it is asked for it.
  vesk_loopback::HttpServer auth({.handler =
                                      [](const vesk_loopback::HttpRequestRecord& request) {
                                        if (request.target != "/v1/oauth/token") return vesk_loopback::HttpReply{.status = 404};
                                        return vesk_loopback::HttpReply{
                                            .headers = {{"Content-Type", "application/json"}},
                                            .body = R"({"id_token":"id-1","refresh_token":"rt-next","expires_in":3600})"};
                                      },
                                  .lifetime = 180s});
  vesk_loopback::WsServer speech(
      {.script = {vesk_loopback::WsAwaitMessages{1 + 25},
                  vesk_loopback::WsSendText{R"({"type":"transcript.partial","text":"I would like"})"},
                  vesk_loopback::WsAwaitMessages{0, R"("type":"finalize")"},
                  vesk_loopback::WsSendText{fmt::format(R"({{"type":"transcript.final","text":"{}"}})", kHeard)},
                  vesk_loopback::WsAwaitMessages{0, R"("type":"session.close")"}},
       .lifetime = 180s});

  Home home;
  fs::create_directories(home.data_folder());
  testing::write_file(home.data_folder() / "settings.json", kDictateOnRightControl);
  std::vector<std::string> environment = home.environment();
  environment.push_back("DISPLAY=" + display);
  environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus_address);
  environment.push_back("PULSE_SERVER=" + pulse.address());
  environment.push_back("MURMEL_AUTH_URL=" + auth.url(""));
  environment.push_back(fmt::format("MURMEL_API_URL=http://127.0.0.1:{}", speech.port()));

  // The focused field, holding "Hello ".
  vesk_platform::Fields fields(display, bus_address, "text", "now");
  ASSERT_TRUE(fields.wait_for("ready")) << fields.last();
  std::unique_ptr<Display, DisplayCloser> typist(XOpenDisplay(display.c_str()));
  ASSERT_NE(typist, nullptr);
  const unsigned int right_control = XKeysymToKeycode(typist.get(), XK_Control_R);

  const std::string expected_field = "text:Hello " + std::string(kHeard);
  // Holds the chord over four seconds of speech and waits for the text in the field; false when
  // something on the way failed, so that the run is ended at once.
  auto dictate = [&]() -> bool {
    // The refresh has been accepted once the service asks the API who the user is.
    const bool signed_in = speech.wait_until(
        [](const std::vector<vesk_loopback::WsConnectionRecord>& connections) {
          return std::any_of(connections.begin(), connections.end(),
                             [](const auto& c) { return c.upgrade && c.upgrade->target == "/v1/me"; });
        },
        60s);
    if (!signed_in) {
      ADD_FAILURE() << "the stored sign-in was never refreshed";
      return false;
    }
    FifoPlayer player(fifo, vesk_testing::samples_of_s16le(fixture));
    player.wait_played(FifoPlayer::RATE);
    XTestFakeKeyEvent(typist.get(), right_control, True, CurrentTime);
    XSync(typist.get(), False);
    player.wait_played(player.played() + 4 * FifoPlayer::RATE);
    XTestFakeKeyEvent(typist.get(), right_control, False, CurrentTime);
    XSync(typist.get(), False);
    player.wait_played(player.played() + FifoPlayer::RATE);
    const bool arrived = fields.wait_for(expected_field, 60s);
    if (!arrived) ADD_FAILURE() << "the field holds: " << fields.last();
    return arrived;
  };

  const auto started = seen_all({"startup: dictation service running", "shortcuts: 1 registered, 0 refused"});
  bool dictated = false;
  const ProgramRun run = run_program(environment, [&](const std::vector<std::string>& lines) {
    if (!dictated && started(lines)) {
      dictated = true;
      if (!dictate()) return true;
    }
    return dictated && any_starts_with(lines, "murmel: dictation: finished ");
  });

  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(in_order(run.lines, echoed({"startup: murmel 0.1.1 (linux x86_64)",
                                          "startup: data folder " + home.data_folder().string(),
                                          "startup: settings loaded (first run: false)",
                                          "startup: dictation service starting", "startup: dictation service running",
                                          kQuitBySystem, "quit: shutting down the dictation service",
                                          "quit: microphone released", "exit: quit requested", kServiceStopped,
                                          kHostLoopEnded})))
      << ::testing::PrintToString(run.lines);
  EXPECT_TRUE(in_order(run.lines, echoed({"startup: settings loaded (first run: false)", "shortcuts: listener started",
                                          "shortcuts: 1 registered, 0 refused"})));
  EXPECT_TRUE(any_starts_with(run.lines, "murmel: dictation: finished Done Some(Inserted)"))
      << ::testing::PrintToString(run.lines);
  EXPECT_EQ(run.lines.back(), echoed({kHostLoopEnded})[0]);

  const auto grants = auth.requests();
  EXPECT_EQ(std::count_if(grants.begin(), grants.end(),
                          [](const auto& r) { return r.body.find("grant_type=refresh_token") != std::string::npos; }),
            1);
  EXPECT_EQ(newest_row_outcome(home.data_folder() / "journal" / "journal.sqlite3"),
            "done/inserted/" + std::string(kHeard));
  expect_logged(home, run.lines);
}

}  // namespace
}  // namespace murmel_main
