// The real program's "Show in taskbar" switch on a desktop with a window manager: the main window
// leaves the taskbar while the setting is off and joins it once the switch turns it on, as the
// manager's _NET_WM_STATE of the window says. The settings file keeps the key it always had.
// Google Test first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/settings/settings_file.h"
#include "main/tests/desktop_run.h"
#include "main/tests/program_accessibility.h"
#include "main/tests/program_runner.h"
#include "main/tests/x11_windows.h"

#include <X11/Xatom.h>

namespace murmel_main {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;
using testing::run_program;
using testing::seen_all;
using testing::ShownNode;

constexpr std::chrono::seconds kLimit{60};

// The first window named `name` below `parent` that the server shows: under a manager the
// program's window sits inside the manager's frame, not on the root.
std::optional<Window> shown_window_named(Display* display, Window parent, const std::string& name) {
  Window root = 0;
  Window up = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) return std::nullopt;
  std::optional<Window> found;
  for (unsigned int k = 0; k < count && !found; ++k) {
    XWindowAttributes attributes{};
    if (testing::window_name(display, children[k]) == name && XGetWindowAttributes(display, children[k], &attributes) != 0 &&
        attributes.map_state == IsViewable) {
      found = children[k];
    } else {
      found = shown_window_named(display, children[k], name);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

class TaskbarHintRun : public testing::DesktopRun {
 protected:
  TaskbarHintRun() : DesktopRun({.window_manager = true, .accessibility = true, .tray = true}) {}

  // Waits, woken by the server's events on the root and on the window found, until `holds`.
  bool wait_for(const std::function<bool()>& holds) {
    Display* display = display_.get();
    const auto until = std::chrono::steady_clock::now() + kLimit;
    while (!holds()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      // Events the last look read into Xlib's queue are no longer on the socket: ask again after
      // them rather than wait on the socket for more.
      if (XPending(display) > 0) {
        while (XPending(display) > 0) {
          XEvent event;
          XNextEvent(display, &event);
        }
        continue;
      }
      pollfd connection{ConnectionNumber(display), POLLIN, 0};
      ::poll(&connection, 1, static_cast<int>(left.count()));
    }
    return true;
  }

  // Opens the main window from the tray and waits for the manager to show it.
  bool open_settings() {
    if (!open_from_tray()) return false;
    Display* display = display_.get();
    const bool shown = wait_for([&] {
      window_ = shown_window_named(display, DefaultRootWindow(display), "Murmel");
      return window_.has_value();
    });
    if (!shown) {
      ADD_FAILURE() << "the main window was not shown";
      return false;
    }
    XSelectInput(display, *window_, PropertyChangeMask);
    XSync(display, False);
    return true;
  }

  // The manager's word on the window: whether it keeps it off the taskbar.
  bool skips_taskbar() {
    Display* display = display_.get();
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool skip = false;
    if (XGetWindowProperty(display, *window_, XInternAtom(display, "_NET_WM_STATE", False), 0, 32, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr) {
      const auto* atoms = reinterpret_cast<const long*>(data);
      const auto wanted = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False));
      skip = std::find(atoms, atoms + count, wanted) != atoms + count;
      XFree(data);
    }
    return skip;
  }
};

TEST_F(TaskbarHintRun, TheShowInTaskbarSwitchPutsTheMainWindowOnTheTaskbar) {
  murmel::Settings start = murmel::Settings::for_locale("en-US");
  start.show_in_dock = false;
  ASSERT_TRUE(start_from(start));

  const auto started = seen_all({"startup: dictation service running"});
  bool asked = false;
  bool off_at_start = false;
  bool clicked = false;
  bool saved_on = false;
  bool on_taskbar = false;
  const ProgramRun run = run_program(environment(), [&](const std::vector<std::string>& lines) {
    if (asked || !started(lines)) return false;
    asked = true;
    if (!open_settings()) return true;
    off_at_start = wait_for([&] { return skips_taskbar(); });
    const std::optional<ShownNode> node = reader_->wait_for("toggle button", "Show in taskbar");
    if (!node) {
      ADD_FAILURE() << "no switch \"Show in taskbar\" is showing";
      return true;
    }
    clicked = reader_->do_action(*node, "click");
    saved_on = saves_->wait_until(
        [&] {
          const auto settings = saved();
          return settings && settings->show_in_dock;
        },
        kLimit);
    on_taskbar = wait_for([&] { return !skips_taskbar(); });
    return true;
  });
  EXPECT_EQ(run.status, 0) << ::testing::PrintToString(run.lines);
  EXPECT_TRUE(off_at_start) << "the window was on the taskbar with the setting off";
  EXPECT_TRUE(clicked) << "the program did not take the click";
  ASSERT_TRUE(saved_on) << ::testing::PrintToString(run.lines);
  EXPECT_TRUE(on_taskbar) << "the window stayed off the taskbar with the setting on";
  // The file keeps the key stored files already have.
  EXPECT_NE(testing::read_file(settings_file()).find("\"show_in_dock\": true"), std::string::npos)
      << testing::read_file(settings_file());
}

}  // namespace
}  // namespace murmel_main
