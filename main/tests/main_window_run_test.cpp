// The real program's main window under a private X server, used as a user would: opened from the
// tray's Settings item, pressed with XTest, its effects read back from the settings file and the
// log. Where to press comes from the window's own accessibility export (AT-SPI, read on the run's
// bus through the desktop's registry daemon): the live tree gives each control's place and text as
// the program laid it out, whatever the notices, permission rows or fonts of this machine did to
// the layout, and it is there only once the window has laid out a frame that takes input.
// Google Test first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shortcut_keys/key_texts.h"
#include "app/ui/settings/shortcuts_page.h"
#include "core/history/journal.h"
#include "core/settings/settings_file.h"
#include "framework/base/clock.h"
#include "framework/platform/shortcut_error.h"
#include "main/tests/desktop_run.h"
#include "main/tests/program_accessibility.h"
#include "main/tests/program_runner.h"
#include "main/tests/x11_windows.h"

namespace murmel_main {
namespace {

namespace fs = std::filesystem;
using testing::count_of;
using testing::ProgramRun;
using testing::run_program;
using testing::seen_all;
using testing::ShownNode;

constexpr std::chrono::seconds kSaveLimit{60};

// The part of `box` (in the window's coordinates) inside the window; none when nothing of it is.
std::optional<testing::NodeBox> visible_part(Display* display, Window window, const testing::NodeBox& box) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) return std::nullopt;
  const int x0 = std::max(box.x, 0);
  const int y0 = std::max(box.y, 0);
  const int x1 = std::min(box.x + box.width, attributes.width);
  const int y1 = std::min(box.y + box.height, attributes.height);
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  return testing::NodeBox{x0, y0, x1 - x0, y1 - y0};
}

// A run with a tray (so the main window opens only when asked), an accessibility bus and a saved
// settings file (so it is no first run, whose welcome face would show instead of the settings).
class MainWindowRun : public testing::DesktopRun {
 protected:
  MainWindowRun() : DesktopRun({.accessibility = true, .tray = true}) {}

  // Waits for a save that turns launch at login on.
  bool launch_at_login_saved() {
    return saves_->wait_until(
        [&] {
          const auto settings = saved();
          return settings && settings->launch_at_login;
        },
        kSaveLimit);
  }

  // Waits for the control and presses the middle of it; the node, or none (with the failure added).
  std::optional<ShownNode> press(const std::string& role, const std::string& name) {
    std::optional<ShownNode> node = reader_->wait_for(role, name);
    if (!node) {
      std::string shown;
      for (const ShownNode& each : reader_->nodes()) shown += " [" + each.role + " \"" + each.name + "\"]";
      ADD_FAILURE() << "no " << role << " \"" << name << "\" is showing; the tree holds" << shown;
      return std::nullopt;
    }
    // A control the page's scroll view shows only in part is pressed in the part that shows, as a
    // user would press it.
    const std::optional<testing::NodeBox> box = reader_->extents(*node);
    const std::optional<testing::NodeBox> shown = box ? visible_part(display_.get(), *window_, *box) : std::nullopt;
    if (!shown || !testing::click_in_window(display_.get(), *window_, shown->x + shown->width / 2,
                                            shown->y + shown->height / 2)) {
      ADD_FAILURE() << "could not press " << role << " \"" << name << "\"";
      return std::nullopt;
    }
    return node;
  }
};

TEST_F(MainWindowRun, TheLaunchAtLoginSwitchPressedFromTheTraysSettingsIsTheOneSave) {
  murmel::Settings start = murmel::Settings::for_locale("en-US");
  start.launch_at_login = false;
  ASSERT_TRUE(start_from(start));
  const auto started = seen_all({"startup: dictation service running"});
  bool pressed = false;
  bool saved_on = false;
  const ProgramRun run = run_program(environment(), [&](const std::vector<std::string>& lines) {
    if (pressed || !started(lines)) return false;
    pressed = true;
    if (!open_settings() || !press("toggle button", "Launch at login")) return true;
    saved_on = launch_at_login_saved();
    return true;
  });
  EXPECT_EQ(run.status, 0) << ::testing::PrintToString(run.lines);
  ASSERT_TRUE(saved_on) << ::testing::PrintToString(run.lines);
  murmel::Settings expected = start;
  expected.launch_at_login = true;
  EXPECT_EQ(saved(), expected);
  // Opening the window saved nothing, and quitting nothing more.
  EXPECT_EQ(saves_->arrivals("settings.json"), 1u);
}

// A screen reader's click, through the program's accessibility export, presses the switch as the
// pointer does.
TEST_F(MainWindowRun, AScreenReadersClickOnTheSwitchSavesItToo) {
  murmel::Settings start = murmel::Settings::for_locale("en-US");
  start.launch_at_login = false;
  ASSERT_TRUE(start_from(start));
  const auto started = seen_all({"startup: dictation service running"});
  bool asked = false;
  bool done = false;
  bool saved_on = false;
  const ProgramRun run = run_program(environment(), [&](const std::vector<std::string>& lines) {
    if (asked || !started(lines)) return false;
    asked = true;
    if (!open_settings()) return true;
    const std::optional<ShownNode> node = reader_->wait_for("toggle button", "Launch at login");
    if (!node) {
      ADD_FAILURE() << "no switch \"Launch at login\" is showing";
      return true;
    }
    done = reader_->do_action(*node, "click");
    saved_on = launch_at_login_saved();
    return true;
  });
  EXPECT_EQ(run.status, 0) << ::testing::PrintToString(run.lines);
  EXPECT_TRUE(done) << "the program did not take the click";
  EXPECT_TRUE(saved_on) << ::testing::PrintToString(run.lines);
  EXPECT_EQ(saves_->arrivals("settings.json"), 1u);
}

// The problems the shortcut thread reports for the default chords, which all hold Fn: the banner's
// text, as the shortcuts page shows it.
std::string default_chords_banner() {
  const murmel::Shortcuts defaults;
  const std::string refusal =
      vesk_platform::to_string(vesk_platform::ShortcutError{vesk_platform::ShortcutError::Unsupported{}});
  std::string text = "These shortcuts cannot be used yet:";
  std::string separator = " ";
  for (const auto* list : {&defaults.dictate, &defaults.translate, &defaults.ask, &defaults.command}) {
    for (const murmel::Shortcut& shortcut : *list) {
      text += separator + murmel_app::shortcut_display_text(shortcut.keys) + ": " + refusal;
      separator = "; ";
    }
  }
  return text;
}

// The first "shortcuts: {n} registered, {m} refused" line at or after `from`.
std::optional<std::string> registration_line(const std::vector<std::string>& lines, std::size_t from) {
  for (std::size_t index = from; index < lines.size(); ++index) {
    if (lines[index].starts_with("murmel: shortcuts: ") && lines[index].find(" registered, ") != std::string::npos) {
      return lines[index];
    }
  }
  return std::nullopt;
}

TEST_F(MainWindowRun, AChordAddedThroughTheShortcutsPickerIsSavedAndRegistered) {
  const murmel::Settings start = murmel::Settings::for_locale("en-US");
  ASSERT_TRUE(start_from(start));
  // The picker offers the chord under the label the page gives it.
  const std::vector<murmel_app::ui::settings::SelectOption> options =
      murmel_app::ui::settings::chord_options(start.shortcuts.dictate);
  const auto right_control = std::find_if(options.begin(), options.end(), [](const auto& o) { return o.value == "rctrl"; });
  ASSERT_NE(right_control, options.end());

  const auto registered = seen_all({"startup: dictation service running", "shortcuts: 0 registered, 4 refused"});
  std::optional<std::size_t> added_at;
  bool saved_chord = false;
  std::optional<ShownNode> banner;
  std::optional<std::string> next_registration;
  murmel::Settings expected = start;
  expected.shortcuts.dictate.push_back(murmel::Shortcut{{murmel::NamedKey::RightControl}, murmel::Trigger::Hold});
  // The run's home holds no autostart entry, and the record takes the entry's state.
  expected.launch_at_login = false;
  const ProgramRun run = run_program(environment(), [&](const std::vector<std::string>& lines) {
    if (added_at) {
      next_registration = registration_line(lines, *added_at);
      return next_registration.has_value();
    }
    if (!registered(lines)) return false;
    added_at = lines.size();
    if (!open_settings() || !press("page tab", "Shortcuts")) return true;
    // The default chords are refused: the page leads with the listener's reasons.
    banner = reader_->wait_for("", default_chords_banner());
    // The first section is Dictate's.
    if (!press("push button", "Add another") || !press("menu item", right_control->label)) return true;
    saved_chord = saves_->wait_until([&] { return saved() == expected; }, kSaveLimit);
    if (!saved_chord) return true;
    next_registration = registration_line(lines, *added_at);
    return next_registration.has_value();
  });
  EXPECT_EQ(run.status, 0) << ::testing::PrintToString(run.lines);
  EXPECT_TRUE(banner.has_value()) << "no banner reads: " << default_chords_banner();
  ASSERT_TRUE(saved_chord) << ::testing::PrintToString(run.lines);
  EXPECT_EQ(saves_->arrivals("settings.json"), 1u);
  // One more chord registered than the run's first registration, the four Fn chords still refused.
  EXPECT_EQ(next_registration, "murmel: shortcuts: 1 registered, 4 refused") << ::testing::PrintToString(run.lines);
  EXPECT_EQ(count_of(run.lines, "murmel: shortcuts: 0 registered, 4 refused"), 1u);
}

// A run that ended during a dictation (its X server killed) left the row recording, with its audio
// on disk. The next start, signed in or not, shows it in History as interrupted and offers Retry.
TEST_F(MainWindowRun, ADictationLeftRecordingByAnEndedRunShowsInHistoryAsInterruptedWithRetry) {
  ASSERT_TRUE(start_from(murmel::Settings::for_locale("en-US")));
  const fs::path journal_folder = home_.data_folder() / "journal";
  {
    fs::create_directories(journal_folder);
    fs::permissions(journal_folder, fs::perms::owner_all);
    auto journal = murmel::open_journal(journal_folder, vesk::system_clock());
    ASSERT_TRUE(journal.has_value()) << murmel::to_string(journal.error());
    auto id = murmel::insert_utterance(**journal, murmel::UtteranceMode{murmel::UtteranceMode::Dictate{}}, std::nullopt);
    ASSERT_TRUE(id.has_value());
    std::ofstream((*journal)->recording_path(*id), std::ios::binary) << std::string(3200, '\0');
  }
  const auto started = seen_all({"startup: dictation service running"});
  bool asked = false;
  std::optional<ShownNode> retry;
  std::vector<std::string> statuses;
  const ProgramRun run = run_program(environment(), [&](const std::vector<std::string>& lines) {
    if (asked || !started(lines)) return false;
    asked = true;
    if (!open_settings() || !press("page tab", "History")) return true;
    retry = reader_->wait_for("push button", "Retry");
    for (const ShownNode& node : reader_->nodes()) {
      for (const char* word : {"interrupted", "active"}) {
        if (node.name.ends_with(word)) statuses.push_back(node.name);
      }
    }
    return true;
  });
  EXPECT_EQ(run.status, 0) << ::testing::PrintToString(run.lines);
  EXPECT_TRUE(retry.has_value()) << "History offers no Retry";
  ASSERT_EQ(statuses.size(), 1u) << ::testing::PrintToString(statuses);
  EXPECT_TRUE(statuses[0].ends_with(" \u00B7 interrupted")) << statuses[0];
  EXPECT_EQ(count_of(run.lines, "murmel: notice: 1 unfinished dictation(s) from last time are in History"), 1u)
      << ::testing::PrintToString(run.lines);
}

}  // namespace
}  // namespace murmel_main
