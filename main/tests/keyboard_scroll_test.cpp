// The real program's settings window under a private X server, driven as a user drives it with
// the wheel and the keyboard alone (XTest), and checked on its screenshots: the last rows of the
// long pages come on screen, Tab and the arrows reach the sidebar's tabs and the pages' controls,
// and Enter and Space press them.
// Google Test first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/settings_file.h"
#include "main/tests/desktop_run.h"
#include "main/tests/program_runner.h"
#include "main/tests/screen_text.h"
#include "main/tests/x11_windows.h"

#include <X11/keysym.h>

namespace murmel_main {
namespace {

namespace fs = std::filesystem;
using testing::ScreenLine;
using testing::ScreenText;

// The settings window's sidebar, left of the page and its divider.
constexpr int kSidebarWidth = 182;

std::string lowered(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// The words of `phrase`, consecutive on one drawn line, in any case and without their punctuation:
// the text may be drawn in a capitals-only face.
std::optional<ScreenLine> find_any_case(const ScreenText& screen, std::string_view phrase) {
  const std::string wanted = lowered(phrase);
  for (const ScreenLine& line : screen.lines) {
    const std::string drawn = lowered(line.text);
    if (drawn == wanted || drawn.starts_with(wanted + " ") || drawn.ends_with(" " + wanted) ||
        drawn.find(" " + wanted + " ") != std::string::npos) {
      return line;
    }
  }
  return std::nullopt;
}

// The settings window of a run with a tray, an accessibility bus and a saved settings file (so it
// is no first run), pressed and typed into with XTest.
class KeyboardAndWheel : public testing::DesktopRun {
 protected:
  KeyboardAndWheel()
      : DesktopRun({.accessibility = true, .tray = true, .settings = murmel::Settings::for_locale("en-US")}) {}

  // Opens the main window from the tray and waits until the sign-in prompt settled the layout;
  // the pointer then rests over the page, where the keys and the wheel go.
  bool open_settings() {
    if (!DesktopRun::open_settings()) return false;
    point_at(450, 300);
    return true;
  }

  void point_at(int x, int y) {
    int root_x = 0;
    int root_y = 0;
    Window child = 0;
    XTranslateCoordinates(display_.get(), *window_, DefaultRootWindow(display_.get()), x, y, &root_x, &root_y, &child);
    XTestFakeMotionEvent(display_.get(), DefaultScreen(display_.get()), root_x, root_y, CurrentTime);
    XSync(display_.get(), False);
  }

  void turn_wheel(unsigned button, int clicks) {
    for (int click = 0; click < clicks; ++click) {
      XTestFakeButtonEvent(display_.get(), button, True, CurrentTime);
      XTestFakeButtonEvent(display_.get(), button, False, CurrentTime);
    }
    XSync(display_.get(), False);
  }

  void press_key(KeySym symbol, bool shift = false, int times = 1) {
    Display* display = display_.get();
    const KeyCode shift_code = XKeysymToKeycode(display, XK_Shift_L);
    const KeyCode code = XKeysymToKeycode(display, symbol);
    for (int time = 0; time < times; ++time) {
      if (shift) XTestFakeKeyEvent(display, shift_code, True, CurrentTime);
      XTestFakeKeyEvent(display, code, True, CurrentTime);
      XTestFakeKeyEvent(display, code, False, CurrentTime);
      if (shift) XTestFakeKeyEvent(display, shift_code, False, CurrentTime);
    }
    XSync(display, False);
  }

  void type_text(std::string_view text) {
    for (const char c : text) press_key(XStringToKeysym(std::string(1, c).c_str()), std::isupper(static_cast<unsigned char>(c)) != 0);
  }

  // The part of a twice-enlarged screenshot right of the sidebar: tesseract reads the light page
  // far better without the dark column beside it, and every check here is of the page.
  static bool crop_to_page_side(const fs::path& from, const fs::path& to) {
    std::ifstream in(from, std::ios::binary);
    std::string magic;
    int width = 0;
    int height = 0;
    int depth = 0;
    in >> magic >> width >> height >> depth;
    in.get();
    const int left = 2 * kSidebarWidth;
    if (magic != "P6" || width <= left) return false;
    std::string pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, '\0');
    in.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
    if (!in) return false;
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << "P6\n" << width - left << " " << height << "\n255\n";
    for (int y = 0; y < height; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3;
      out.write(pixels.data() + row + static_cast<std::size_t>(left) * 3, static_cast<std::streamsize>(width - left) * 3);
    }
    return static_cast<bool>(out);
  }

  // The window's screenshot read back until `holds` is true of it (the window draws what a key
  // asked for on a later frame); the last reading either way.
  template <typename Holds>
  std::pair<bool, ScreenText> wait_for_screen(const Holds& holds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    ScreenText last;
    for (int shot = 0; std::chrono::steady_clock::now() < until; ++shot) {
      const fs::path file = home_.home.path() / ("screen-" + std::to_string(shots_++) + ".ppm");
      const fs::path page_side = home_.home.path() / ("page-" + std::to_string(shots_) + ".ppm");
      if (!testing::save_window_image(display_.get(), *window_, file) || !crop_to_page_side(file, page_side)) {
        ADD_FAILURE() << "could not read the window's pixels";
        return {false, last};
      }
      auto read = testing::read_image_text(page_side);
      if (!read) {
        ADD_FAILURE() << read.error();
        return {false, last};
      }
      last = std::move(*read);
      if (holds(last)) return {true, last};
    }
    return {false, last};
  }

  bool wait_for_text(std::string_view phrase) {
    const auto [shown, screen] = wait_for_screen([&](const ScreenText& s) { return find_any_case(s, phrase).has_value(); });
    if (!shown) ADD_FAILURE() << "\"" << phrase << "\" never showed; the window reads:\n" << screen.all();
    return shown;
  }

  // The page title: a line of the page side that reads the title alone.
  bool wait_for_title(std::string_view title) {
    const auto [shown, screen] = wait_for_screen([&](const ScreenText& s) {
      const std::optional<ScreenLine> line = find_any_case(s, title);
      return line && lowered(line->text) == lowered(title);
    });
    if (!shown) ADD_FAILURE() << "the page titled \"" << title << "\" never showed; the window reads:\n" << screen.all();
    return shown;
  }

  // The General page's last row, and the Shortcuts page's: its last section's heading with the
  // section's "Add another" row below it.
  static bool general_end_shows(const ScreenText& screen) { return find_any_case(screen, "Quit Murmel").has_value(); }
  static bool shortcuts_end_shows(const ScreenText& screen) {
    const std::optional<ScreenLine> heading = find_any_case(screen, "Command");
    if (!heading) return false;
    return std::any_of(screen.lines.begin(), screen.lines.end(), [&](const ScreenLine& line) {
      return line.y > heading->y && lowered(line.text).find("add another") != std::string::npos;
    });
  }

  bool wait_until(bool (*holds)(const ScreenText&), std::string_view what) {
    const auto [shown, screen] = wait_for_screen(holds);
    if (!shown) ADD_FAILURE() << what << " never showed; the window reads:\n" << screen.all();
    return shown;
  }

  int shots_ = 0;
};

TEST_F(KeyboardAndWheel, TheLastRowsOfTheLongPagesComeOnScreenByTheWheelAndByTheKeys) {
  bool done = false;
  const testing::ProgramRun run = testing::run_program(environment(), [&](const std::vector<std::string>& lines) {
    if (done || !testing::has_started_up(lines)) return false;
    done = true;
    if (!open_settings()) return true;
    // The General page opens at its top: its last row is below the fold.
    const auto [opened, first] = wait_for_screen([](const ScreenText& s) { return find_any_case(s, "General").has_value(); });
    EXPECT_TRUE(opened) << first.all();
    EXPECT_FALSE(general_end_shows(first)) << "the page fits: nothing to scroll\n" << first.all();

    turn_wheel(5, 60);
    if (!wait_until(general_end_shows, "General's last row, by the wheel")) return true;
    press_key(XK_Home);
    if (!wait_for_title("General")) return true;
    press_key(XK_End);
    if (!wait_until(general_end_shows, "General's last row, by End")) return true;
    turn_wheel(4, 60);
    if (!wait_for_title("General")) return true;
    press_key(XK_Next, false, 8);
    if (!wait_until(general_end_shows, "General's last row, by Page Down")) return true;

    // The sidebar's second tab, from the keyboard: Tab reaches the sidebar, Down the next tab.
    press_key(XK_Tab);
    press_key(XK_Down);
    press_key(XK_Return);
    if (!wait_for_title("Shortcuts")) return true;
    const auto [top, shortcuts] = wait_for_screen([](const ScreenText& s) { return find_any_case(s, "Dictate").has_value(); });
    EXPECT_TRUE(top) << shortcuts.all();
    EXPECT_FALSE(shortcuts_end_shows(shortcuts)) << "a new page starts at its top\n" << shortcuts.all();
    turn_wheel(5, 120);
    if (!wait_until(shortcuts_end_shows, "Shortcuts' last row, by the wheel")) return true;
    // The focus is on the sidebar's tabs, where Home and End choose a tab: the pages go by Page Up
    // and Page Down.
    press_key(XK_Prior, false, 12);
    if (!wait_for_title("Shortcuts")) return true;
    press_key(XK_Next, false, 12);
    wait_until(shortcuts_end_shows, "Shortcuts' last row, by Page Down");
    return true;
  });
  EXPECT_EQ(run.status, 0) << ::testing::PrintToString(run.lines);
  EXPECT_TRUE(done);
}

TEST_F(KeyboardAndWheel, TabAndTheArrowsReachEveryTabAndControlAndEnterAndSpacePressThem) {
  bool done = false;
  bool quit_pressed = false;
  const testing::ProgramRun run = testing::run_program(environment(), [&](const std::vector<std::string>& lines) {
    if (quit_pressed) return std::find(lines.begin(), lines.end(), "murmel: quit: requested") != lines.end();
    if (done || !testing::has_started_up(lines)) return false;
    done = true;
    if (!open_settings()) return true;
    // The first Tab lands on the sidebar's tab of the page shown; the arrows walk the tabs, and
    // Enter or Space opens each one's page.
    press_key(XK_Tab);
    const char* const pages[] = {"Shortcuts", "Languages", "Dictionary", "History", "Insights", "Account"};
    bool space = false;
    for (const char* page : pages) {
      press_key(XK_Down);
      press_key(space ? XK_space : XK_Return);
      space = !space;
      if (!wait_for_title(page)) return true;
    }
    // The tabs wrap: down from the last is the first.
    press_key(XK_Down);
    press_key(XK_Return);
    if (!wait_for_title("General")) return true;

    // The Dictionary page's add action: back from the sidebar, Shift+Tab goes round to the page's
    // last control (the Add button), then the heard-as field, then the word field; Enter in it
    // adds the typed word.
    press_key(XK_Up, false, 4);
    press_key(XK_Return);
    if (!wait_for_title("Dictionary")) return true;
    press_key(XK_Tab, true, 3);
    type_text("Zebrafish");
    press_key(XK_Return);
    const auto [added, screen] = wait_for_screen([](const ScreenText& s) {
      return find_any_case(s, "Zebrafish").has_value() && !find_any_case(s, "No words yet").has_value();
    });
    EXPECT_TRUE(added) << "the word was not added; the window reads:\n" << screen.all();

    // On General, Shift+Tab from the sidebar goes round to the page's last control, Quit, far
    // below the fold: focusing it brings it on screen, and Space presses it. From the word field
    // Tab goes on to the heard-as field, Add, the new word's Remove, and round to the tab last
    // focused.
    press_key(XK_Tab, false, 4);
    press_key(XK_Up, false, 3);
    press_key(XK_space);
    if (!wait_for_title("General")) return true;
    press_key(XK_Tab, true);
    if (!wait_until(general_end_shows, "General's Quit row, focused from the keyboard")) return true;
    press_key(XK_space);
    quit_pressed = true;
    return std::find(lines.begin(), lines.end(), "murmel: quit: requested") != lines.end();
  });
  EXPECT_EQ(run.status, 0) << ::testing::PrintToString(run.lines);
  EXPECT_TRUE(quit_pressed);
  EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), "murmel: quit: requested"), run.lines.end())
      << ::testing::PrintToString(run.lines);
}

}  // namespace
}  // namespace murmel_main
