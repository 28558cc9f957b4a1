// The welcome's permission buttons of the real program, pressed as a user presses them, on a
// desktop without a sound server: the microphone's Allow tests first, and pressed again it starts
// the desktop's sound settings program found on PATH, or says on the row which program to install.
// Google Test first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/testing/eventually.h"
#include "main/tests/desktop_run.h"
#include "main/tests/program_runner.h"
#include "main/tests/screen_text.h"
#include "main/tests/x11_windows.h"

namespace murmel_main {
namespace {

using testing::ProgramRun;
using testing::run_program;
using testing::ScreenText;

constexpr std::chrono::seconds kScreenLimit{90};
constexpr std::string_view kInstall = "Install pavucontrol (PulseAudio Volume Control) to allow the microphone";

// No tray and no settings file: a first run, whose welcome opens on the permission rows.
class PermissionButtonsRun : public testing::DesktopRun {
 protected:
  PermissionButtonsRun() : DesktopRun({}) {}

  // The environment with `path` as PATH.
  std::vector<std::string> environment_with_path(const std::string& path) const {
    std::vector<std::string> environment = this->environment();
    std::erase_if(environment, [](const std::string& entry) { return entry.starts_with("PATH="); });
    environment.push_back("PATH=" + path);
    return environment;
  }

  // Screenshots read back until `done` holds for one, within the bound; that one, or the failure
  // with the last screen.
  std::expected<ScreenText, std::string> wait_for_screen(Window window, const std::function<bool(const ScreenText&)>& done) {
    const auto until = std::chrono::steady_clock::now() + kScreenLimit;
    const std::filesystem::path image = home_.home.path() / "welcome.ppm";
    std::string last;
    do {
      auto text = testing::read_window_text(display_.get(), window, image);
      // A button's label on its accent colour reads back only in the reading of one block.
      auto block = text ? testing::read_image_text(image, 2, "6") : text;
      if (!block) return std::unexpected(block.error());
      if (done(*block)) return *std::move(block);
      if (done(*text)) return *std::move(text);
      last = text->all() + "\n" + block->all();
    } while (std::chrono::steady_clock::now() < until);
    return std::unexpected("the screen reads:\n" + last);
  }

  // Presses the microphone row's Allow twice, each time where the screen shows it; the screen
  // after the second press, once `after` holds for it. The service takes the presses in order, so
  // the second finds the first one's test ended (at once, without a sound server).
  std::expected<ScreenText, std::string> press_allow_twice(const std::function<bool(const ScreenText&)>& after) {
    const std::optional<Window> window = testing::wait_for_mapped_window(display_.get(), "Murmel");
    if (!window) return std::unexpected(std::string("no window named Murmel was shown"));
    for (int press = 0; press < 2; ++press) {
      auto shown = wait_for_screen(*window, [](const ScreenText& text) { return text.shows("Allow"); });
      if (!shown) return shown;
      const testing::ScreenLine allow = *shown->find("Allow");
      if (!testing::click_in_window(display_.get(), *window, allow.centre_x(), allow.centre_y())) {
        return std::unexpected(std::string("could not press Allow"));
      }
    }
    return wait_for_screen(*window, after);
  }
};

bool has_line(const std::vector<std::string>& lines, std::string_view wanted) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.ends_with(wanted); });
}

TEST_F(PermissionButtonsRun, TestingAgainStartsTheSoundSettingsProgramOnPath) {
  const std::filesystem::path programs = home_.home.path() / "programs";
  std::filesystem::create_directories(programs);
  const std::filesystem::path record = programs / "pavucontrol.args";
  std::ofstream(programs / "pavucontrol") << "#!/bin/sh\n"
                                          << "printf '%s\\n' \"$#\" \"$@\" > '" << record.string() << ".tmp'\n"
                                          << "mv '" << record.string() << ".tmp' '" << record.string() << "'\n";
  ::chmod((programs / "pavucontrol").c_str(), 0755);

  std::string failure;
  bool pressed = false;
  const ProgramRun run = run_program(environment_with_path(programs.string() + ":/usr/bin:/bin"),
                                     [&](const std::vector<std::string>& lines) {
    if (pressed || !testing::has_started_up(lines)) return pressed;
    pressed = true;
    auto shown = press_allow_twice([](const ScreenText&) { return true; });
    if (!shown) failure = shown.error();
    if (!failure.empty()) return true;
    if (!vesk_testing::eventually([&] { return std::filesystem::exists(record); }, kScreenLimit)) {
      failure = "pavucontrol did not run";
    }
    return true;
  });
  ASSERT_TRUE(failure.empty()) << failure << "\n" << ::testing::PrintToString(run.lines);
  EXPECT_EQ(run.status, 0);
  std::ifstream in(record);
  std::stringstream arguments;
  arguments << in.rdbuf();
  EXPECT_EQ(arguments.str(), "0\n");
  EXPECT_TRUE(has_line(run.lines, "permissions: started pavucontrol")) << ::testing::PrintToString(run.lines);
  EXPECT_FALSE(has_line(run.lines, "only http, https and mailto links are opened"));
}

TEST_F(PermissionButtonsRun, WithoutASoundSettingsProgramTheRowSaysWhichToInstall) {
  if (std::filesystem::exists("/usr/bin/pavucontrol") || std::filesystem::exists("/usr/bin/gnome-control-center")) {
    GTEST_SKIP() << "a sound settings program is installed here";
  }
  std::string failure;
  std::optional<ScreenText> screen;
  bool pressed = false;
  const ProgramRun run = run_program(environment_with_path("/usr/bin:/bin"), [&](const std::vector<std::string>& lines) {
    if (pressed || !testing::has_started_up(lines)) return false;
    pressed = true;
    // The row's subtitle wraps where it is narrow: its first words are enough to know it.
    auto shown = press_allow_twice([](const ScreenText& text) { return text.shows("Install pavucontrol"); });
    if (shown) {
      screen = *shown;
    } else {
      failure = shown.error();
    }
    return true;
  });
  ASSERT_TRUE(failure.empty()) << failure << "\n" << ::testing::PrintToString(run.lines);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(has_line(run.lines, std::string("permissions: the Microphone settings could not be opened: ") +
                                      std::string(kInstall)))
      << ::testing::PrintToString(run.lines);
  EXPECT_FALSE(has_line(run.lines, "only http, https and mailto links are opened"));
}

}  // namespace
}  // namespace murmel_main
