// The first-run window of the real program as a user sees it: a start with no settings file shows
// the welcome, and its screenshot, read back by OCR, holds the welcome's texts as they are written,
// in mixed case, punctuation and all. Text drawn in the built-in cell font (capitals only, a box
// for every character it lacks) or cut at its box reads back as other words.
// Google Test first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "main/tests/desktop_run.h"
#include "main/tests/program_runner.h"
#include "main/tests/screen_text.h"
#include "main/tests/x11_windows.h"

namespace murmel_main {
namespace {

using testing::ProgramRun;
using testing::run_program;
using testing::ScreenText;

constexpr std::chrono::seconds kFirstRunScreenLimit{90};

// What the welcome's first step shows, each as one drawn line or part of one.
const std::vector<std::string> kWelcomeTexts = {
    "Welcome to Murmel", "Murmel needs three permissions to type for you.", "Microphone", "Accessibility",
    "Input Monitoring",
};

// The texts neither reading shows: the sparse one finds labels that stand apart, the automatic
// one the full stop at the end of a sentence.
std::vector<std::string> texts_not_shown(const std::vector<ScreenText>& readings, const std::vector<std::string>& texts) {
  std::vector<std::string> missing;
  std::copy_if(texts.begin(), texts.end(), std::back_inserter(missing), [&](const std::string& text) {
    return std::none_of(readings.begin(), readings.end(), [&](const ScreenText& screen) { return screen.shows(text); });
  });
  return missing;
}

bool says_cell_font_fallback(const std::string& line) { return line.starts_with("vesk: text: no face for "); }

// No tray, so the main window opens by itself, and no settings file: the run is a first run.
class FirstRunScreen : public testing::DesktopRun {
 protected:
  FirstRunScreen() : DesktopRun({}) {}
};

TEST_F(FirstRunScreen, TheWelcomeShowsItsTextsAsWrittenInARealFace) {
  std::optional<ScreenText> screen;
  std::vector<std::string> missing = kWelcomeTexts;
  std::string failure;
  bool looked = false;
  const ProgramRun run = run_program(environment(), [&](const std::vector<std::string>& lines) {
    if (looked || !testing::has_started_up(lines)) return false;
    looked = true;
    const std::optional<Window> window = testing::wait_for_mapped_window(display_.get(), "Murmel");
    if (!window) {
      failure = "no window named Murmel was shown";
      return true;
    }
    // The window maps before its first frame is drawn: the screen is read again until it shows
    // every text, or the bound passes. Each reading takes OCR's time, which paces the tries.
    const auto until = std::chrono::steady_clock::now() + kFirstRunScreenLimit;
    const std::filesystem::path image = home_.home.path() / "welcome.ppm";
    while (!missing.empty() && std::chrono::steady_clock::now() < until) {
      auto sparse = testing::read_window_text(display_.get(), *window, image);
      auto automatic = sparse ? testing::read_image_text(image, 2, testing::kAutomaticPage) : sparse;
      if (!automatic) {
        failure = automatic.error();
        return true;
      }
      screen = *sparse;
      missing = texts_not_shown({*sparse, *automatic}, kWelcomeTexts);
    }
    return true;
  });
  ASSERT_TRUE(failure.empty()) << failure;
  EXPECT_EQ(run.status, 0) << ::testing::PrintToString(run.lines);
  ASSERT_TRUE(screen.has_value());
  EXPECT_TRUE(missing.empty()) << "not on the screen: " << ::testing::PrintToString(missing)
                               << "\nthe screen reads:\n" << screen->all();
  // The run found its faces: nothing fell back to the cell font.
  EXPECT_EQ(std::count_if(run.lines.begin(), run.lines.end(), says_cell_font_fallback), 0)
      << ::testing::PrintToString(run.lines);
}

}  // namespace
}  // namespace murmel_main
