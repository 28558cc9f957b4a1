// The General page of the real program on a desktop without a tray host, as a user sees it: the
// notice that there is no menu-bar item stands at the page's top and the Quit row says that
// closing the window quits; "Launch at login" shows whether the desktop's autostart entry is
// there, a first run writes the entry, each click on the switch removes or writes it, and an
// entry that cannot be written leaves the switch off with the reason beside it.
// Google Test first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/tests/desktop_run.h"
#include "main/tests/folder_watch.h"
#include "main/tests/program_runner.h"
#include "main/tests/screen_text.h"
#include "main/tests/x11_windows.h"

namespace murmel_main {
namespace {

namespace fs = std::filesystem;
using testing::ScreenLine;
using testing::ScreenText;

constexpr std::chrono::seconds kScreenLimit{90};
constexpr std::chrono::seconds kEntryLimit{30};
// The switches stand at the right end of their rows: the page's and the card's padding and half a
// switch in from the window's right edge.
constexpr int kSwitchFromRight = 58;

// A first run (no settings file) on a desktop without a tray host: the main window opens by itself.
class GeneralPageRun : public testing::DesktopRun {
 protected:
  GeneralPageRun() : DesktopRun({}) {}

  fs::path config() const { return home_.home.path() / "config"; }
  fs::path entry() const { return config() / "autostart" / "ai.murmel.app.desktop"; }

  // The window's screenshot read back until `holds` is true of it; the last reading either way.
  template <typename Holds>
  std::pair<bool, ScreenText> wait_for_screen(const Holds& holds) {
    const auto until = std::chrono::steady_clock::now() + kScreenLimit;
    ScreenText last;
    while (std::chrono::steady_clock::now() < until) {
      const fs::path file = home_.home.path() / ("screen-" + std::to_string(shots_++) + ".ppm");
      auto read = testing::read_window_text(display_.get(), *window_, file);
      if (!read) {
        ADD_FAILURE() << read.error();
        return {false, last};
      }
      last = std::move(*read);
      if (holds(last)) return {true, last};
    }
    return {false, last};
  }

  std::optional<ScreenLine> wait_for_line(std::string_view phrase) {
    const auto [shown, screen] = wait_for_screen([&](const ScreenText& s) { return s.find(phrase).has_value(); });
    if (!shown) {
      ADD_FAILURE() << "\"" << phrase << "\" never showed; the window reads:\n" << screen.all();
      return std::nullopt;
    }
    return screen.find(phrase);
  }

  int window_width() {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_.get(), *window_, &attributes);
    return attributes.width;
  }

  // Whether the switch of the row whose title is drawn at `title` is on: an on switch's track is
  // the accent, a strong teal, where an off one is grey and white. The box reaches from just above
  // the title to below a row's middle, short of the next row's switch.
  bool switch_on(const ScreenLine& title) {
    const int x = window_width() - kSwitchFromRight - 24;
    XImage* image = testing::read_window_pixels(display_.get(), *window_, x, title.y - 6, 48, 30);
    if (image == nullptr) {
      ADD_FAILURE() << "could not read the switch's pixels";
      return false;
    }
    int teal = 0;
    for (int y = 0; y < image->height; ++y) {
      for (int at = 0; at < image->width; ++at) {
        const unsigned long pixel = XGetPixel(image, at, y);
        const int red = static_cast<int>((pixel >> 16) & 0xff);
        const int green = static_cast<int>((pixel >> 8) & 0xff);
        const int blue = static_cast<int>(pixel & 0xff);
        if (green > red + 60 && blue > red + 40) ++teal;
      }
    }
    XDestroyImage(image);
    return teal > 40;
  }

  // The welcome's first step is left by its "Later"; the General page follows.
  bool leave_welcome() {
    window_ = testing::wait_for_mapped_window(display_.get(), "Murmel");
    if (!window_) {
      ADD_FAILURE() << "the main window was not shown";
      return false;
    }
    const std::optional<ScreenLine> later = wait_for_line("Later");
    if (!later) return false;
    testing::click_in_window(display_.get(), *window_, later->centre_x(), later->centre_y());
    return wait_for_line("Launch at login").has_value();
  }

  int shots_ = 0;
};

TEST_F(GeneralPageRun, TheTopSaysThereIsNoMenuBarItemAndTheSwitchWritesAndRemovesTheAutostartEntry) {
  bool done = false;
  bool entry_at_start = false;
  const testing::ProgramRun run = testing::run_program(environment(), [&](const std::vector<std::string>& lines) {
    if (done || !testing::has_started_up(lines)) return false;
    done = true;
    // The first run registered the entry while the service started.
    entry_at_start = fs::exists(entry());
    if (!entry_at_start || !leave_welcome()) return true;

    // Above the page's first control, where the page opens.
    const auto [top, screen] = wait_for_screen([](const ScreenText& s) {
      const auto notice = s.find("no menu-bar item:");
      const auto guide = s.find("How to");
      return notice && guide && notice->y < guide->y;
    });
    EXPECT_TRUE(top) << "the notice is not at the top; the window reads:\n" << screen.all();

    const std::optional<ScreenLine> row = screen.find("Launch at login");
    const std::optional<ScreenLine> taskbar = screen.find("Show in taskbar");
    if (!row || !taskbar) {
      ADD_FAILURE() << "no switch rows; the window reads:\n" << screen.all();
      return true;
    }
    const int switch_x = window_width() - kSwitchFromRight;
    EXPECT_TRUE(switch_on(*row)) << "the first run's entry is there, and the switch is off";
    EXPECT_FALSE(switch_on(*taskbar));
    testing::FolderWatch autostart(entry().parent_path());
    testing::click_in_window(display_.get(), *window_, switch_x, row->centre_y());
    EXPECT_TRUE(autostart.wait_until([&] { return !fs::exists(entry()); }, kEntryLimit)) << "the entry stayed";
    // Each screenshot's reading paces the next look at the switch.
    EXPECT_TRUE(wait_for_screen([&](const ScreenText&) { return !switch_on(*row); }).first) << "the switch stayed on";
    testing::click_in_window(display_.get(), *window_, switch_x, row->centre_y());
    EXPECT_TRUE(autostart.wait_until([&] { return fs::exists(entry()); }, kEntryLimit)) << "the entry did not come back";
    EXPECT_TRUE(wait_for_screen([&](const ScreenText&) { return switch_on(*row); }).first) << "the switch stayed off";
    std::ifstream written(entry());
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Exec=\"" + fs::canonical(MURMEL_BINARY).string() + "\""), std::string::npos) << text;

    // The Quit row, far below, says what closing does without a menu-bar item.
    XWarpPointer(display_.get(), 0, *window_, 0, 0, 0, 0, 450, 300);
    for (int click = 0; click < 60; ++click) {
      XTestFakeButtonEvent(display_.get(), 5, True, CurrentTime);
      XTestFakeButtonEvent(display_.get(), 5, False, CurrentTime);
    }
    XSync(display_.get(), False);
    wait_for_line("quits Murmel.");
    return true;
  });
  EXPECT_TRUE(done);
  EXPECT_TRUE(entry_at_start) << "a first run left " << entry() << " unwritten";
  EXPECT_EQ(run.status, 0) << ::testing::PrintToString(run.lines);
  EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), "murmel: launch at login: first run: Enabled"), run.lines.end())
      << ::testing::PrintToString(run.lines);
}

TEST_F(GeneralPageRun, AnEntryThatCannotBeWrittenLeavesTheSwitchOffAndSaysWhy) {
  // A file where the autostart folder belongs: the folder cannot be made, whoever runs the test.
  fs::create_directories(config());
  std::ofstream(config() / "autostart") << "in the way\n";
  bool done = false;
  const testing::ProgramRun run = testing::run_program(environment(), [&](const std::vector<std::string>& lines) {
    if (done || !testing::has_started_up(lines)) return false;
    done = true;
    if (!leave_welcome()) return true;
    const auto [said, screen] = wait_for_screen([](const ScreenText& s) {
      const auto row = s.find("Launch at login");
      const auto next = s.find("Show in taskbar");
      const auto after = s.find("Interaction sounds");
      if (!row || !next || !after) return false;
      // The reason is small muted text that tesseract reads in pieces and not the same way twice:
      // what shows is that it stands between the row and the next, which it pushes down.
      const bool pushed_down = next->y - row->y > after->y - next->y + 16;
      const bool words_between = std::any_of(s.words.begin(), s.words.end(), [&](const testing::ScreenWord& word) {
        return word.y > row->y + row->height && word.y + word.height < next->y;
      });
      return pushed_down && words_between;
    });
    EXPECT_TRUE(said) << "the row does not say why; the window reads:\n" << screen.all();
    const std::optional<ScreenLine> row = screen.find("Launch at login");
    if (row) {
      EXPECT_FALSE(switch_on(*row)) << "the entry is not there, and the switch is on";
    }
    return true;
  });
  EXPECT_TRUE(done);
  EXPECT_EQ(run.status, 0) << ::testing::PrintToString(run.lines);
  EXPECT_TRUE(fs::is_regular_file(config() / "autostart")) << "nothing of the user's is lost";
  // What the row says, as the notice log has it.
  EXPECT_TRUE(std::any_of(run.lines.begin(), run.lines.end(), [](const std::string& line) {
    return line.find("launch at login: launch_at_login: OS call failed: ") != std::string::npos &&
           line.find("must be writable") != std::string::npos;
  })) << ::testing::PrintToString(run.lines);
}

}  // namespace
}  // namespace murmel_main
