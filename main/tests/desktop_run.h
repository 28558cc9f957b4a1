#pragma once
// The desktop a run of the real program meets in a test: a private X server and session bus and,
// as the test asks, a window manager, the desktop's AT-SPI registry, a tray and a starting settings
// file; the program's environment on them, and the main window found as a user finds it.
// Google Test first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/settings/settings_file.h"
#include "framework/app/accessibility_linux/tests/real_atspi_registry.h"
#include "framework/testing/dbus_session.h"
#include "framework/testing/openbox_session.h"
#include "framework/testing/real_components.h"
#include "framework/testing/xvfb_server.h"
#include "main/tests/folder_watch.h"
#include "main/tests/program_accessibility.h"
#include "main/tests/program_home.h"
#include "main/tests/tray_watcher.h"
#include "main/tests/x11_windows.h"

namespace murmel_main::testing {

// What a test's desktop holds beside its X server and session bus.
struct Desktop {
  // Xvfb's geometry; the default is larger than the 720 × 520 main window, so that every part of
  // it can be pressed.
  std::string_view screen = "1024x768x24";
  // openbox, for what only a window manager does to windows (framing, the taskbar state).
  bool window_manager = false;
  // The registry daemon on the session bus, which is then the accessibility bus too, and a reader
  // of the program's tree there.
  bool accessibility = false;
  // A tray, so that the main window opens only when asked.
  bool tray = false;
  // A client of the test's own that sees every top-level window's map.
  bool window_watch = true;
  // The settings file the run starts from, watched for the program's saves; none for a first run.
  std::optional<murmel::Settings> settings = std::nullopt;
};

// Opens a client on `display` that sees every top-level window's map from here on; none when the
// server takes no client.
inline DisplayPtr watch_windows(const std::string& display) {
  DisplayPtr watcher(XOpenDisplay(display.c_str()));
  if (!watcher) return watcher;
  XSelectInput(watcher.get(), DefaultRootWindow(watcher.get()), SubstructureNotifyMask);
  XSync(watcher.get(), False);
  return watcher;
}

// A test of one or more runs of the program on the desktop `Desktop` describes, set up afresh for
// each test. A fixture that sets up more calls `DesktopRun::SetUp()` first and stops when it ended
// the test.
class DesktopRun : public ::testing::Test {
 protected:
  explicit DesktopRun(Desktop desktop) : desktop_(std::move(desktop)) {}

  void SetUp() override {
    auto xvfb = vesk_testing::XvfbServer::start(std::chrono::seconds(20), desktop_.screen);
    VESK_END_TEST_WITHOUT(xvfb);
    xvfb_ = std::move(*xvfb);
    if (desktop_.window_manager) {
      manager_.emplace(xvfb_->display());
      ASSERT_TRUE(manager_->wait_until_taking_windows()) << "openbox did not start";
    }
    auto bus = vesk_testing::DbusSession::start();
    VESK_END_TEST_WITHOUT(bus);
    bus_ = std::move(*bus);
    if (desktop_.accessibility) {
      auto registry = vesk_app::RealAtspiRegistry::start(registry_, bus_->address());
      VESK_END_TEST_WITHOUT(registry);
    }
    if (desktop_.tray) {
      auto tray = start_tray_host(bus_->address());
      VESK_END_TEST_WITHOUT(tray);
      tray_ = std::move(*tray);
    }
    if (desktop_.window_watch) {
      // From before the program starts, so that its window's map is not missed.
      display_ = watch_windows(xvfb_->display());
      ASSERT_NE(display_, nullptr);
    }
    if (desktop_.accessibility) reader_.emplace(bus_->address());
    if (desktop_.settings) {
      ASSERT_TRUE(start_from(*desktop_.settings));
    }
  }

  // Whether the set-up (the base's or a fixture's own) ended the test.
  static bool ended() { return HasFatalFailure() || IsSkipped(); }

  std::vector<std::string> environment() const {
    std::vector<std::string> environment = home_.environment();
    environment.push_back("DISPLAY=" + xvfb_->display());
    environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus_->address());
    if (desktop_.accessibility) environment.push_back("AT_SPI_BUS_ADDRESS=" + bus_->address());
    // No sound server: the run does not dictate.
    environment.push_back("PULSE_SERVER=unix:" + (home_.home.path() / "no-pulse").string());
    return environment;
  }

  fs::path settings_file() const { return home_.data_folder() / "settings.json"; }

  std::optional<murmel::Settings> saved() const {
    auto loaded = murmel::load_settings(settings_file());
    if (!loaded) return std::nullopt;
    return *loaded;
  }

  // Makes the program's data folder, private as the program makes it, and watches it for saves.
  void watch_saves() {
    fs::create_directories(home_.data_folder());
    fs::permissions(home_.data_folder(), fs::perms::owner_all);
    saves_.emplace(home_.data_folder());
  }

  // Saves `settings` as the run's starting file, so that the run is no first run, and watches the
  // folder for the program's saves from after it; false when it could not be saved.
  [[nodiscard]] bool start_from(const murmel::Settings& settings) {
    fs::create_directories(home_.data_folder());
    fs::permissions(home_.data_folder(), fs::perms::owner_all);
    if (!murmel::save_settings(settings_file(), settings)) return false;
    saves_.emplace(home_.data_folder());
    return true;
  }

  // Clicks the tray's Settings item; false (with the failure added) when the tray took no click.
  bool open_from_tray() {
    auto clicked = click_tray_row(bus_->address(), *tray_, "Settings…");
    if (!clicked) ADD_FAILURE() << clicked.error();
    return clicked.has_value();
  }

  // Waits for the main window's map; false (with the failure added) when it was not shown.
  bool wait_for_main_window() {
    window_ = wait_for_mapped_window(display_.get(), "Murmel");
    if (!window_) ADD_FAILURE() << "the main window was not shown";
    return window_.has_value();
  }

  // Opens the main window from the tray and waits until its layout settled; false (with the
  // failure added) when it did not.
  bool open_settings() {
    if (!open_from_tray() || !wait_for_main_window()) return false;
    // The run has no sign-in, so the service soon asks for one and the prompt opens above the
    // page, moving every control of it down: a press aimed before it shows lands where a control
    // was. A user sees the prompt appear before pressing; the test waits for it too.
    if (!reader_->wait_for("push button", "Sign in")) {
      ADD_FAILURE() << "the sign-in prompt was not shown";
      return false;
    }
    return true;
  }

  Desktop desktop_;
  Home home_;
  std::unique_ptr<vesk_testing::XvfbServer> xvfb_;
  std::optional<vesk_testing::Openbox> manager_;
  std::unique_ptr<vesk_testing::DbusSession> bus_;
  vesk_app::RealAtspiRegistry registry_;
  std::unique_ptr<vesk_app::FakeTrayHost> tray_;
  DisplayPtr display_;
  std::optional<Window> window_;
  std::optional<ProgramAccessibility> reader_;
  std::optional<FolderWatch> saves_;
};

}  // namespace murmel_main::testing
