// Signing in from the settings window of the real program, as a user does it: the prompt's
// "Sign in", pressed where the screenshot shows it, starts the device sign-in against the test's
// account service, and the window then shows what the service answered, read back from the
// screen: the code to confirm and the address to confirm it at, or the service's error.
// Google Test first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/settings/settings_file.h"
#include "framework/loopback/http_server.h"
#include "main/tests/desktop_run.h"
#include "main/tests/program_rest.h"
#include "main/tests/program_runner.h"
#include "main/tests/screen_text.h"
#include "main/tests/x11_windows.h"

namespace murmel_main {
namespace {

namespace fs = std::filesystem;
using testing::ScreenLine;
using testing::ScreenText;

vesk_loopback::HttpReply json(unsigned status, std::string body) {
  return vesk_loopback::HttpReply{.status = status, .headers = {{"Content-Type", "application/json"}}, .body = std::move(body)};
}

// The rightmost "Sign in" on the screen: the prompt's button, right of its text, which says "Sign
// in to start dictating" too.
std::optional<ScreenLine> sign_in_button(const ScreenText& screen) {
  std::optional<ScreenLine> found;
  for (std::size_t i = 0; i + 1 < screen.words.size(); ++i) {
    const testing::ScreenWord& sign = screen.words[i];
    const testing::ScreenWord& in = screen.words[i + 1];
    const bool on_one_line = sign.block == in.block && sign.paragraph == in.paragraph && sign.line == in.line;
    const bool last_of_line = i + 2 >= screen.words.size() || screen.words[i + 2].line != in.line ||
                              screen.words[i + 2].block != in.block || screen.words[i + 2].paragraph != in.paragraph;
    if (sign.text != "Sign" || in.text != "in" || !on_one_line || !last_of_line) continue;
    ScreenLine box = testing::box_around(screen.words, i, i + 2);
    if (!found || box.x > found->x) found = box;
  }
  return found;
}

std::string without_spaces(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ') out += c;
  }
  return out;
}

// Whether a drawn line holds `text`, wherever tesseract cut it into words ("WDJB- MJHT" for the
// code, "Signin" for "Sign in").
bool shows_as_drawn(const ScreenText& screen, std::string_view text) {
  const std::string wanted = without_spaces(text);
  return std::any_of(screen.lines.begin(), screen.lines.end(),
                     [&](const ScreenLine& line) { return without_spaces(line.text).find(wanted) != std::string::npos; });
}

struct Answer {
  const char* name;
  vesk_loopback::HttpReply device_authorization;
  std::vector<std::string> shown;  // what the window shows once the service answered
  std::string logged;              // "" when the run logs nothing of its own
  std::string opened;              // the address given to the desktop's opener, "" for none
  // The service answers only once the program has come to rest after the press: then only the
  // service's change of the state can wake the window to draw the answer.
  bool answered_at_rest = false;
};

void PrintTo(const Answer& answer, std::ostream* out) { *out << answer.name; }

// A run with a settings file (no first run) and no tray, so the main window opens by itself on its
// General page, with no stored sign-in.
class SignInScreen : public testing::DesktopRun, public ::testing::WithParamInterface<Answer> {
 protected:
  SignInScreen() : DesktopRun({.settings = murmel::Settings::for_locale("en-US")}) {}

  void SetUp() override {
    DesktopRun::SetUp();
    if (ended()) return;
    vesk_loopback::HttpReply device_reply = GetParam().device_authorization;
    if (GetParam().answered_at_rest) device_reply.released_by = released_;
    auth_.emplace(vesk_loopback::HttpServerOptions{
        .handler =
            [device = std::move(device_reply)](const vesk_loopback::HttpRequestRecord& request) {
              if (request.target == "/v1/oauth/device_authorization") return device;
              // The user never confirms: the program keeps polling.
              if (request.target == "/v1/oauth/token") return json(400, R"({"error":"authorization_pending"})");
              return json(404, R"({"error":"not_found"})");
            },
        .lifetime = std::chrono::seconds(240)});
    // The desktop's opener is the test's: it notes the address instead of starting a browser.
    const fs::path bin = home_.home.path() / "bin";
    fs::create_directories(bin);
    std::ofstream opener(bin / "xdg-open");
    opener << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (home_.home.path() / "opened").string() << "'\n";
    opener.close();
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  }

  std::vector<std::string> run_environment() const {
    std::vector<std::string> entries = environment();
    std::erase_if(entries, [](const std::string& entry) { return entry.starts_with("PATH="); });
    entries.push_back("PATH=" + (home_.home.path() / "bin").string() + ":/usr/bin:/bin");
    entries.push_back("MURMEL_AUTH_URL=" + auth_->url(""));
    return entries;
  }

  // The window read back until `holds` is true of a reading, or a minute passed; the last reading.
  template <typename Holds>
  std::optional<ScreenText> read_until(const Holds& holds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::optional<ScreenText> last;
    while (std::chrono::steady_clock::now() < until) {
      const fs::path image = home_.home.path() / ("screen-" + std::to_string(shots_++) + ".ppm");
      auto read = testing::read_window_text(display_.get(), *window_, image);
      if (!read) {
        ADD_FAILURE() << read.error();
        return last;
      }
      last = std::move(*read);
      if (holds(*last)) return last;
    }
    return last;
  }

  std::optional<vesk_loopback::HttpServer> auth_;
  std::shared_ptr<std::atomic<bool>> released_ = std::make_shared<std::atomic<bool>>(false);
  int shots_ = 0;
};

TEST_P(SignInScreen, TheSignInPressedOnTheScreenShowsWhatTheServiceAnswered) {
  const Answer& answer = GetParam();
  bool done = false;
  const testing::ProgramRun run = testing::run_program(run_environment(), [&](const std::vector<std::string>& lines) {
    if (done || !testing::has_started_up(lines)) return false;
    done = true;
    if (!wait_for_main_window()) return true;
    const std::optional<ScreenText> offered = read_until([](const ScreenText& s) { return sign_in_button(s).has_value(); });
    const std::optional<ScreenLine> button = offered ? sign_in_button(*offered) : std::nullopt;
    if (!button) {
      ADD_FAILURE() << "no Sign in button on the screen; it reads:\n" << (offered ? offered->all() : "");
      return true;
    }
    EXPECT_TRUE(testing::click_in_window(display_.get(), *window_, button->centre_x(), button->centre_y()));
    if (answer.answered_at_rest) {
      const std::optional<pid_t> pid = testing::program_pid();
      EXPECT_TRUE(pid && testing::wait_until_at_rest(*pid, std::chrono::seconds(60)))
          << "the program never came to rest after the press";
      released_->store(true);
    }
    const std::optional<ScreenText> shown = read_until([&](const ScreenText& s) {
      return std::all_of(answer.shown.begin(), answer.shown.end(),
                         [&](const std::string& text) { return shows_as_drawn(s, text); });
    });
    // The last screenshot stays beside the run's other files, for a look at what the user saw.
    std::error_code kept;
    fs::copy_file(home_.home.path() / ("screen-" + std::to_string(shots_ - 1) + ".ppm"),
                  fs::temp_directory_path() / ("sign-in-" + std::string(answer.name) + ".ppm"),
                  fs::copy_options::overwrite_existing, kept);
    for (const std::string& text : answer.shown) {
      EXPECT_TRUE(shown && shows_as_drawn(*shown, text)) << "\"" << text << "\" not on the screen; it reads:\n"
                                               << (shown ? shown->all() : "");
    }
    return true;
  });
  ASSERT_TRUE(done);
  EXPECT_EQ(run.status, 0) << ::testing::PrintToString(run.lines);
  std::ifstream opened(home_.home.path() / "opened");
  std::string address;
  std::getline(opened, address);
  EXPECT_EQ(address, answer.opened);
  if (!answer.logged.empty()) {
    EXPECT_EQ(testing::count_of(run.lines, answer.logged), 1) << ::testing::PrintToString(run.lines);
  }
}

INSTANTIATE_TEST_SUITE_P(
    DeviceFlow, SignInScreen,
    ::testing::Values(
        Answer{"Code",
               json(200, R"({"device_code":"dc-1","user_code":"WDJB-MJHT","verification_uri":"https://murmel.test/device",
                     "expires_in":600,"interval":5})"),
               {"Confirm this code in your browser:", "WDJB-MJHT", "https://murmel.test/device"}, "",
               "https://murmel.test/device", true},
        Answer{"Failure", json(404, R"({"error":"not_found"})"),
               // The service's words are drawn in the muted caption colour, which tesseract reads in
               // pieces ("HTTP 404: no", "ne"); its status reads whole, and the log line below holds
               // the exact text.
               {"Sign in to start dictating", "HTTP 404"},
               "murmel: account: sign-in failed: the service answered HTTP 404: not_found", ""}),
    [](const ::testing::TestParamInfo<Answer>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace murmel_main
