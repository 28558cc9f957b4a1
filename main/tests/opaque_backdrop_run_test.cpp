// The settings window of the real program on an X server without a compositor, where the
// sidebar's material is refused: the colour behind its translucent sunken fill is the palette's,
// so the sidebar shows the palette's sunken colour in either appearance, and its labels read back.
// Google Test first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/settings/settings.h"
#include "main/tests/desktop_run.h"
#include "main/tests/program_runner.h"
#include "main/tests/screen_text.h"
#include "main/tests/x11_windows.h"

namespace murmel_main {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;
using testing::run_program;
using testing::WindowImage;

constexpr std::chrono::seconds kScreenLimit{60};
constexpr int kTolerance = 2;
const std::vector<std::string> kSidebarLabels = {"General", "Shortcuts", "Dictionary", "History"};

struct SidebarCase {
  const char* name;
  murmel::Appearance appearance;
  std::array<int, 3> sunken;  // the palette's `surface_sunken`
};

const std::array<SidebarCase, 2> kCases = {{
    {"Light", murmel::Appearance::Light, {0xee, 0xed, 0xe8}},
    {"Dark", murmel::Appearance::Dark, {0x1b, 0x1d, 0x22}},
}};

murmel::Settings settings_with(murmel::Appearance appearance) {
  murmel::Settings settings = murmel::Settings::for_locale("en-US");
  settings.appearance = appearance;
  return settings;
}

std::array<int, 3> pixel_at(const WindowImage& image, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 3;
  return {static_cast<unsigned char>(image.rgb[at]), static_cast<unsigned char>(image.rgb[at + 1]),
          static_cast<unsigned char>(image.rgb[at + 2])};
}

bool near(const std::array<int, 3>& seen, const std::array<int, 3>& wanted) {
  for (std::size_t i = 0; i < 3; ++i) {
    if (std::abs(seen[i] - wanted[i]) > kTolerance) return false;
  }
  return true;
}

std::string rgb_text(const std::array<int, 3>& rgb) {
  return "(" + std::to_string(rgb[0]) + ", " + std::to_string(rgb[1]) + ", " + std::to_string(rgb[2]) + ")";
}

class RefusedSidebarMaterial : public testing::DesktopRun, public ::testing::WithParamInterface<SidebarCase> {
 protected:
  RefusedSidebarMaterial()
      : DesktopRun({.accessibility = true, .tray = true, .settings = settings_with(GetParam().appearance)}) {}
};

TEST_P(RefusedSidebarMaterial, TheSidebarShowsThePalettesSunkenColourAndItsLabels) {
  const SidebarCase& wanted = GetParam();
  // Points of the sidebar away from its labels: its foot, left and right.
  std::vector<std::array<int, 3>> seen;
  std::optional<testing::ScreenText> screen;
  std::string failure;
  bool looked = false;
  const fs::path image_file = home_.home.path() / (std::string("sidebar-") + wanted.name + ".ppm");
  const ProgramRun run = run_program(environment(), [&](const std::vector<std::string>& lines) {
    if (looked || !testing::has_started_up(lines)) return false;
    looked = true;
    if (!open_settings()) return true;
    // The window maps before its frame is drawn: read until the sidebar shows its colour.
    const auto until = std::chrono::steady_clock::now() + kScreenLimit;
    bool matched = false;
    while (!matched && std::chrono::steady_clock::now() < until) {
      const std::optional<WindowImage> image = testing::take_window_image(display_.get(), *window_, 1);
      if (!image) {
        failure = "the window could not be read";
        return true;
      }
      seen = {pixel_at(*image, 4, image->height - 4), pixel_at(*image, 170, image->height - 4),
              pixel_at(*image, 90, image->height / 2 + 120)};
      matched = std::all_of(seen.begin(), seen.end(), [&](const auto& rgb) { return near(rgb, wanted.sunken); });
    }
    auto text = testing::read_window_text(display_.get(), *window_, image_file);
    if (!text) {
      failure = text.error();
      return true;
    }
    screen = *text;
    if (const char* keep = std::getenv("MURMEL_KEEP_SCREENSHOTS")) {
      fs::copy_file(image_file, fs::path(keep) / image_file.filename(), fs::copy_options::overwrite_existing);
    }
    return true;
  });
  ASSERT_TRUE(failure.empty()) << failure;
  ASSERT_TRUE(screen.has_value()) << ::testing::PrintToString(run.lines);
  for (const auto& rgb : seen) {
    EXPECT_TRUE(near(rgb, wanted.sunken)) << "the sidebar shows " << rgb_text(rgb) << ", the palette "
                                          << rgb_text(wanted.sunken);
  }
  for (const std::string& label : kSidebarLabels) {
    EXPECT_TRUE(screen->shows(label)) << label << " is not read back; the screen reads:\n" << screen->all();
  }
}

INSTANTIATE_TEST_SUITE_P(Appearances, RefusedSidebarMaterial, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SidebarCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace murmel_main
