// The real program's main window under a private X server, pressed where its words are drawn: the
// words and their boxes come from screenshots of the window read back by tesseract (never from the
// element tree), the pointer and the keys are XTest's, and what a press did shows on the screen or
// in the settings file. On a first run the window opens at the welcome's size and grows when the
// welcome ends; a second start opens at the settings' size. Both must take a press where the
// screen shows its target. Texts are compared without regard to case, so that the checks hold
// whichever face the window draws its text in.
// Google Test first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/settings_file.h"
#include "main/tests/desktop_run.h"
#include "main/tests/program_runner.h"
#include "main/tests/screen_text.h"
#include "main/tests/x11_windows.h"

namespace murmel_main {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;
using testing::run_program;
using testing::ScreenLine;
using testing::ScreenText;
using testing::ScreenWord;
using testing::seen_all;

constexpr std::chrono::seconds kScreenLimit{60};
constexpr std::chrono::seconds kSaveLimit{60};
// The settings window's sidebar is this wide; the page stands to its right.
constexpr int kSidebarWidth = 180;

// A word as compared: lower case, without the punctuation tesseract may read around it.
std::string geometry_folded(std::string_view word) {
  std::size_t begin = 0;
  std::size_t end = word.size();
  while (begin < end && std::ispunct(static_cast<unsigned char>(word[begin])) != 0) ++begin;
  while (end > begin && std::ispunct(static_cast<unsigned char>(word[end - 1])) != 0) --end;
  std::string folded;
  for (std::size_t i = begin; i < end; ++i) folded += static_cast<char>(std::tolower(static_cast<unsigned char>(word[i])));
  return folded;
}

enum class Side { Sidebar, Page, Anywhere };

// Whether a box from `x`, `width` wide, stands on `side`.
bool geometry_on_side(int x, int width, Side side) {
  switch (side) {
    case Side::Sidebar: return x + width <= kSidebarWidth;
    case Side::Page: return x >= kSidebarWidth;
    case Side::Anywhere: return true;
  }
  return false;
}

// The words of `phrase`, consecutive on one drawn line on `side`, whatever their case.
std::optional<ScreenLine> geometry_find(const ScreenText& text, std::string_view phrase, Side side) {
  std::vector<std::string> wanted;
  for (std::size_t at = 0; at < phrase.size();) {
    const std::size_t space = std::min(phrase.find(' ', at), phrase.size());
    if (space > at) wanted.push_back(geometry_folded(phrase.substr(at, space - at)));
    at = space + 1;
  }
  const std::vector<ScreenWord>& words = text.words;
  for (std::size_t i = 0; !wanted.empty() && i + wanted.size() <= words.size(); ++i) {
    bool match = true;
    for (std::size_t k = 0; k < wanted.size() && match; ++k) {
      const ScreenWord& w = words[i + k];
      match = geometry_folded(w.text) == wanted[k] && geometry_on_side(w.x, w.width, side) && w.block == words[i].block &&
              w.paragraph == words[i].paragraph && w.line == words[i].line;
    }
    if (!match) continue;
    ScreenLine box = testing::box_around(words, i, i + wanted.size());
    box.text = std::string(phrase);
    return box;
  }
  return std::nullopt;
}

// Whether a drawn line reads as `wanted`. Tesseract reads the same still screen the same way every
// time, and now and then splits a large bold title or drops one of its letters ("Histo ry",
// "Langu ges"): so spaces do not count, and a text of six letters or more may differ in one, far
// less than any two of the window's titles and placeholders differ.
bool geometry_reads_as(std::string_view read, std::string_view wanted) {
  std::string a = geometry_folded(read);
  std::string b = geometry_folded(wanted);
  std::erase(a, ' ');
  std::erase(b, ' ');
  if (b.size() < 6) return a == b;
  // Edit distance, one row at a time.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()] <= 1;
}

// A drawn line on `side` that holds `phrase` alone, as a page's title or a field's placeholder
// shows; its box, or none.
// Tesseract may also cut a title into two lines of its own ("Langu", "ges"), read one after the
// other: those two count as the one line they are on the screen.
std::optional<ScreenLine> geometry_find_line(const ScreenText& text, std::string_view phrase, Side side) {
  const std::vector<ScreenLine>& lines = text.lines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const ScreenLine& line = lines[i];
    if (!geometry_on_side(line.x, line.width, side)) continue;
    if (geometry_reads_as(line.text, phrase)) return line;
    if (i + 1 == lines.size()) continue;
    const ScreenLine& next = lines[i + 1];
    const bool level = std::abs(next.centre_y() - line.centre_y()) <= std::max(line.height, next.height) / 2;
    if (!level || !geometry_on_side(next.x, next.width, side) || !geometry_reads_as(line.text + next.text, phrase)) continue;
    ScreenLine joined = line;
    joined.text = line.text + next.text;
    joined.width = std::max(line.x + line.width, next.x + next.width) - std::min(line.x, next.x);
    joined.x = std::min(line.x, next.x);
    return joined;
  }
  return std::nullopt;
}

// Types `text` (lower-case letters and spaces) with XTest, as a keyboard would.
void geometry_type(Display* display, std::string_view text) {
  for (const char c : text) {
    // Keysyms go by name: a letter's is the letter, the space's is "space".
    const KeySym symbol = XStringToKeysym(c == ' ' ? "space" : std::string(1, c).c_str());
    const KeyCode code = XKeysymToKeycode(display, symbol);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
  }
  XSync(display, False);
}

// Where the switch of the row whose title is drawn at `title` shows: the first thing drawn right
// of the title on its middle line, in a colour other than the row's, up to the first stretch of
// the row's colour wider than a switch's thumb. None when nothing is drawn there.
std::optional<ScreenLine> geometry_switch_right_of(Display* display, Window window, const ScreenLine& title) {
  const std::optional<testing::WindowImage> image = testing::take_window_image(display, window, 1);
  if (!image) return std::nullopt;
  const int y = title.centre_y();
  const auto colour = [&](int x) {
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image->width) + static_cast<std::size_t>(x)) * 3;
    return std::array<int, 3>{static_cast<unsigned char>(image->rgb[at]), static_cast<unsigned char>(image->rgb[at + 1]),
                              static_cast<unsigned char>(image->rgb[at + 2])};
  };
  const int from = title.x + title.width + 4;
  if (y < 0 || y >= image->height || from >= image->width) return std::nullopt;
  const std::array<int, 3> row = colour(from);
  const auto differs = [&](int x) {
    const std::array<int, 3> c = colour(x);
    return std::abs(c[0] - row[0]) + std::abs(c[1] - row[1]) + std::abs(c[2] - row[2]) > 40;
  };
  constexpr int kThumbWidth = 20;
  std::optional<int> start;
  int end = 0;
  for (int x = from; x < image->width; ++x) {
    if (!differs(x)) continue;
    if (start && x - end > kThumbWidth) break;
    if (!start) start = x;
    end = x;
  }
  if (!start) return std::nullopt;
  return ScreenLine{"switch of " + title.text, *start, title.y, end + 1 - *start, title.height};
}

// The run's environment: a private X server larger than the window, a session bus with a tray, a
// home of its own; no sound server, so the run does not dictate.
class PointerGeometryRun : public testing::DesktopRun {
 protected:
  PointerGeometryRun() : DesktopRun({.tray = true}) {}

  void SetUp() override {
    DesktopRun::SetUp();
    if (ended()) return;
    watch_saves();
    // The process's id in the name: runs of this test in other builds on the machine share the
    // temporary folder, and each empties its own folder before every screenshot.
    shots_ = fs::path(::testing::TempDir()) /
             ("pointer-geometry-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
              std::to_string(::getpid()));
    fs::remove_all(shots_);
    fs::create_directories(shots_);
  }

  // The last screenshot stays only for a failure to name.
  void TearDown() override {
    if (!HasFailure() && !shots_.empty()) fs::remove_all(shots_);
  }

  // Screenshots of the window read back until `done` holds for one (bounded); that one, or none
  // with the failure added, naming `what` and showing the last screen. The sidebar and the page
  // are read apart unless `column` is 0 (the welcome, which has no sidebar).
  std::optional<ScreenText> wait_for_screen(const std::string& what, const std::function<bool(const ScreenText&)>& done,
                                            int column = kSidebarWidth, std::optional<ScreenLine> area = std::nullopt) {
    const auto until = std::chrono::steady_clock::now() + kScreenLimit;
    std::string last;
    fs::path file;
    do {
      // One screenshot at a time is kept: the last, which a failure names.
      remove_shots();
      file = shots_ / ("shot-" + std::to_string(++shot_count_) + ".ppm");
      auto text = area ? testing::read_window_area(display_.get(), *window_, file, *area)
                       : testing::read_window_text(display_.get(), *window_, file, column);
      if (!text) {
        ADD_FAILURE() << text.error();
        return std::nullopt;
      }
      if (done(*text)) return *std::move(text);
      last = text->all();
    } while (std::chrono::steady_clock::now() < until);
    // Kept under a name of its own, as the test goes on and takes more screenshots.
    const fs::path kept = shots_ / ("failed-" + std::to_string(shot_count_) + ".ppm");
    std::error_code ignored;
    fs::rename(file, kept, ignored);
    ADD_FAILURE() << "the window never showed " << what << "; it showed " << kept.string() << ":\n" << last;
    return std::nullopt;
  }

  // The screenshots taken so far and tesseract's readings of them, but not those a failure kept.
  void remove_shots() {
    for (const fs::directory_entry& entry : fs::directory_iterator(shots_)) {
      if (entry.path().filename().string().starts_with("shot-")) fs::remove(entry.path());
    }
  }

  bool click(const ScreenLine& where) {
    if (testing::click_in_window(display_.get(), *window_, where.centre_x(), where.centre_y())) return true;
    ADD_FAILURE() << "could not press \"" << where.text << "\"";
    return false;
  }

  // Presses the phrase where the screen shows it on `side`.
  bool press_text(std::string_view phrase, Side side) {
    const auto shown = wait_for_screen(
        "\"" + std::string(phrase) + "\"", [&](const ScreenText& text) { return geometry_find(text, phrase, side).has_value(); },
        side == Side::Anywhere ? 0 : kSidebarWidth);
    return shown && click(*geometry_find(*shown, phrase, side));
  }

  // Each sidebar label pressed at the middle of its drawn text opens its own page: its title shows
  // on the page side. General comes last, so the pages after it start where a user starts.
  void every_label_opens_its_page() {
    for (const std::string_view label : {"Shortcuts", "Languages", "Dictionary", "History", "Insights", "Account", "General"}) {
      SCOPED_TRACE(label);
      if (!press_text(label, Side::Sidebar)) return;
      (void)wait_for_screen("the page titled \"" + std::string(label) + "\"",
                            [&](const ScreenText& text) { return geometry_find_line(text, label, Side::Page).has_value(); });
    }
  }

  // A press on a field's placeholder focuses the field: the letters typed next show in it.
  void every_field_takes_typing() {
    struct Field {
      std::string_view page;
      std::string_view placeholder;
      std::string_view typed;
    };
    const Field fields[] = {{"History", "Search", "kettle"},
                            {"Dictionary", "Word", "violin"},
                            {"Dictionary", "Heard as", "zebra"},
                            {"Dictionary", "Search", "lantern"}};
    for (const Field& field : fields) {
      SCOPED_TRACE(std::string(field.page) + ": " + std::string(field.placeholder));
      if (!press_text(field.page, Side::Sidebar)) return;
      if (!wait_for_screen("the page titled \"" + std::string(field.page) + "\"",
                           [&](const ScreenText& text) { return geometry_find_line(text, field.page, Side::Page).has_value(); })) {
        return;
      }
      const std::optional<ScreenText> shown = wait_for_screen(
          "the placeholder \"" + std::string(field.placeholder) + "\"",
          [&](const ScreenText& text) { return geometry_find_line(text, field.placeholder, Side::Page).has_value(); });
      const std::optional<ScreenLine> placeholder = shown ? geometry_find_line(*shown, field.placeholder, Side::Page) : std::nullopt;
      if (!placeholder || !click(*placeholder)) return;
      // A trailing space keeps the caret off the word's last letter, which tesseract would read
      // as part of it.
      geometry_type(display_.get(), std::string(field.typed) + " ");
      // The typed text starts where the placeholder did; read without the field's focus ring.
      const ScreenLine content{"the field", placeholder->x - 4, placeholder->y - 4, 160, placeholder->height + 8};
      (void)wait_for_screen(
          "\"" + std::string(field.typed) + "\" typed into the field",
          [&](const ScreenText& text) { return geometry_find(text, field.typed, Side::Page).has_value(); }, 0, content);
    }
  }

  // The screen once the row titled `title` shows on the page. A notice at the top of the page
  // (no menu-bar item) can push the lower rows below the fold: the page is wheeled a notch at a
  // time (down, or up with button 4) while the row does not show.
  std::optional<ScreenText> scroll_to_row(std::string_view title, unsigned wheel_button = 5) {
    for (int notch = 0; notch < 8; ++notch) {
      // A notch moves the page over several frames: a press is placed only by a picture that the
      // next one agrees with.
      std::optional<ScreenText> settled;
      std::string previous;
      for (int read = 0; read < 8 && !settled; ++read) {
        remove_shots();
        const fs::path file = shots_ / ("shot-" + std::to_string(++shot_count_) + ".ppm");
        auto text = testing::read_window_text(display_.get(), *window_, file, kSidebarWidth);
        if (!text) {
          ADD_FAILURE() << text.error();
          return std::nullopt;
        }
        std::string all = text->all();
        if (read > 0 && all == previous) settled = *std::move(text);
        previous = std::move(all);
      }
      if (!settled) break;
      if (geometry_find(*settled, title, Side::Page)) return settled;
      XWindowAttributes attributes{};
      int root_x = 0;
      int root_y = 0;
      Window child = 0;
      if (XGetWindowAttributes(display_.get(), *window_, &attributes) == 0 ||
          XTranslateCoordinates(display_.get(), *window_, DefaultRootWindow(display_.get()), attributes.width * 3 / 4,
                                attributes.height / 2, &root_x, &root_y, &child) == 0) {
        break;
      }
      XTestFakeMotionEvent(display_.get(), DefaultScreen(display_.get()), root_x, root_y, CurrentTime);
      XTestFakeButtonEvent(display_.get(), wheel_button, True, CurrentTime);
      XTestFakeButtonEvent(display_.get(), wheel_button, False, CurrentTime);
      XSync(display_.get(), False);
    }
    return wait_for_screen("the row \"" + std::string(title) + "\"",
                           [&](const ScreenText& text) { return geometry_find(text, title, Side::Page).has_value(); });
  }

  // A press on each switch of the General page turns its setting over, and the settings file
  // says so.
  void every_switch_toggles() {
    struct Switch {
      std::string_view title;
      bool murmel::Settings::*setting;
    };
    const Switch switches[] = {{"Launch at login", &murmel::Settings::launch_at_login},
                               {"Interaction sounds", &murmel::Settings::interaction_sounds},
                               // tesseract drops "other" from this row's title now and then.
                               {"audio while dictating", &murmel::Settings::mute_other_audio}};
    if (!press_text("General", Side::Sidebar)) return;
    for (const Switch& row : switches) {
      SCOPED_TRACE(row.title);
      const std::optional<ScreenText> shown = scroll_to_row(row.title);
      if (!shown) return;
      const std::optional<ScreenLine> control =
          geometry_switch_right_of(display_.get(), *window_, *geometry_find(*shown, row.title, Side::Page));
      if (!control) {
        ADD_FAILURE() << "no switch shows right of \"" << row.title << "\"";
        return;
      }
      const bool before = saved().value_or(murmel::Settings::for_locale("en-US")).*row.setting;
      if (!click(*control)) return;
      EXPECT_TRUE(saves_->wait_until(
          [&] {
            const std::optional<murmel::Settings> settings = saved();
            return settings && (*settings).*row.setting != before;
          },
          kSaveLimit))
          << "the switch was pressed at (" << control->centre_x() << ", " << control->centre_y() << ")";
    }
  }

  // "How to dictate…" brings the welcome back at its own size, its "Later" inside the window and
  // taking the press that ends it again.
  void the_guide_opens_and_ends() {
    if (!press_text("General", Side::Sidebar)) return;
    // The switches' rows may have wheeled the page down: back up to the guide's button.
    const std::optional<ScreenText> top = scroll_to_row("How to dictate", 4);
    if (!top || !click(*geometry_find(*top, "How to dictate", Side::Page))) return;
    const auto welcome_sized = [&] {
      XWindowAttributes attributes{};
      return XGetWindowAttributes(display_.get(), *window_, &attributes) != 0 && attributes.width == 560 &&
             attributes.height == 440;
    };
    // The size first: a picture taken before the window shrank would place "Later" where it was.
    if (!wait_for_screen("the window at the welcome's 560 x 440", [&](const ScreenText&) { return welcome_sized(); }, 0) ||
        !press_text("Later", Side::Anywhere)) {
      return;
    }
    (void)wait_for_screen("the General page once the welcome ended again", [](const ScreenText& text) {
      return geometry_find_line(text, "General", Side::Page).has_value();
    });
  }

  // What both starts check once the settings show: every label, field and switch and the guide.
  void every_press_lands_where_it_is_drawn() {
    every_label_opens_its_page();
    every_field_takes_typing();
    every_switch_toggles();
    the_guide_opens_and_ends();
  }

  fs::path shots_;
  int shot_count_ = 0;
};

TEST_F(PointerGeometryRun, AFirstRunTakesPressesWhereItDrawsOnceTheWelcomeEnds) {
  const auto started = seen_all({"startup: dictation service running"});
  bool done = false;
  const ProgramRun run = run_program(environment(), [&](const std::vector<std::string>& lines) {
    if (done || !started(lines)) return false;
    done = true;
    if (!wait_for_main_window() || !press_text("Later", Side::Anywhere)) return true;
    if (!wait_for_screen("the General page", [](const ScreenText& text) { return geometry_find_line(text, "General", Side::Page).has_value(); })) {
      return true;
    }
    every_press_lands_where_it_is_drawn();
    return true;
  });
  EXPECT_EQ(run.status, 0) << ::testing::PrintToString(run.lines);
}

TEST_F(PointerGeometryRun, ASecondStartTakesPressesWhereItDraws) {
  murmel::Settings start = murmel::Settings::for_locale("en-US");
  // The switch shows whether the autostart entry is there, and this home has none: the settings
  // file says the same, so that the press turns both on.
  start.launch_at_login = false;
  ASSERT_TRUE(murmel::save_settings(settings_file(), start));
  const auto started = seen_all({"startup: dictation service running"});
  bool done = false;
  const ProgramRun run = run_program(environment(), [&](const std::vector<std::string>& lines) {
    if (done || !started(lines)) return false;
    done = true;
    if (!open_from_tray() || !wait_for_main_window()) return true;
    every_press_lands_where_it_is_drawn();
    return true;
  });
  EXPECT_EQ(run.status, 0) << ::testing::PrintToString(run.lines);
}

}  // namespace
}  // namespace murmel_main
