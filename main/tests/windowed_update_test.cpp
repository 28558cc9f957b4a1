// A release on trial in the windowed run: the real program installed in a folder of the test's
// with its previous release (the probe) kept beside it, started under a private X server. A run
// that shows the main window presents a frame and confirms the release; runs that show nothing
// (a tray takes the menu-bar item, so no window opens by itself) leave it on trial, and the third
// such start rolls back to the previous release.
// Google Test first: Xlib's macros would break its headers.
#include <gtest/gtest.h>


#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/settings/settings_file.h"
#include "framework/json/record.h"
#include "framework/loopback/http_server.h"
#include "framework/testing/dbus_session.h"
#include "framework/testing/file_bytes.h"
#include "framework/testing/scratch_dir.h"
#include "framework/testing/xvfb_server.h"
#include "framework/update/installation.h"
#include "framework/update/tests/package_writer.h"
#include "framework/update/tests/update_test_support.h"
#include "framework/update/update_state_files.h"
#include "main/tests/folder_watch.h"
#include "main/tests/probe_lines.h"
#include "main/tests/program_home.h"
#include "main/tests/program_runner.h"
#include "main/tests/tray_watcher.h"
#include "main/update_setup.h"

namespace murmel_main {
namespace {

namespace fs = std::filesystem;
using testing::count_of;
using testing::Home;
using testing::ProgramRun;
using testing::run_program;
using vesk_testing::read_file;
using vesk_testing::write_file;

constexpr int kNoSignal = 0;

class WindowedUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    auto xvfb = vesk_testing::XvfbServer::start();
    VESK_END_TEST_WITHOUT(xvfb);
    xvfb_ = std::move(*xvfb);
    auto bus = vesk_testing::DbusSession::start();
    VESK_END_TEST_WITHOUT(bus);
    bus_ = std::move(*bus);
  }

  // 1.3.0, the real program, was installed over 1.2.0 (the probe) and has not started yet.
  void install_trial() {
    install_release(bundle_, MURMEL_BINARY, "1.3.0");
    install_release(previous_, MURMEL_UPDATE_PROBE, "1.2.0");
    const vesk_update::PendingInstall pending{"1.3.0", "1.2.0", bundle_.string(), previous_.string(), 0};
    ASSERT_TRUE(vesk_update::write_pending_install(updates_dir(), pending));
  }

  // The trial runs end before a check is due, so their feed is never asked.
  // The program is copied, not read into memory: the sanitizer build's is over a gigabyte.
  static void install_release(const fs::path& root, const fs::path& program, std::string_view version,
                              const std::string& feed_url = "http://127.0.0.1:9/u") {
    fs::create_directories(root / "bin");
    fs::copy_file(program, root / "bin/murmel", fs::copy_options::overwrite_existing);
    fs::permissions(root / "bin/murmel", fs::perms(0755));
    write_file(root / "version", std::string(version));
    write_file(root / "vesk-update.json", config_json(feed_url, version));
  }
  static std::string config_json(const std::string& feed_url, std::string_view version) {
    return fmt::format(R"({{"feed_url": "{}", "public_key": "{}", "app_id": "ai.murmel.app", "version": "{}", )"
                       R"("layout": "linux_dir"}})",
                       feed_url, vesk_update_testing::public_key_text(), version);
  }

  std::vector<std::string> environment() const {
    std::vector<std::string> environment = home_.environment();
    environment.push_back("DISPLAY=" + xvfb_->display());
    environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus_->address());
    environment.push_back("PULSE_SERVER=unix:" + (home_.home.path() / "no-pulse").string());
    environment.push_back("MURMEL_UPDATE_PROBE_FIFO=" + probe_.path().string());
    return environment;
  }

  fs::path updates_dir() const { return home_.data_folder() / "updates"; }
  fs::path pending_file() const { return updates_dir() / vesk_update::pending_file_name; }
  std::string program() const { return (bundle_ / "bin/murmel").string(); }

  Home home_;
  vesk_testing::ScratchDir dir_{"murmel-windowed-update"};
  fs::path bundle_ = dir_.path() / "apps/murmel";
  fs::path previous_ = vesk_update::previous_bundle_path(bundle_);
  testing::ProbeLines probe_{dir_.path() / "probe.fifo"};
  std::unique_ptr<vesk_testing::XvfbServer> xvfb_;
  std::unique_ptr<vesk_testing::DbusSession> bus_;
};

TEST_F(WindowedUpdate, TheMainWindowsFirstFrameConfirmsTheRelease) {
  install_trial();
  const std::string unavailable =
      "murmel: tray: unavailable: the session bus has no org.kde.StatusNotifierWatcher, so no tray shows the "
      "menu-bar item";
  bool confirmed = false;
  const ProgramRun run = run_program(
      environment(),
      [&](const std::vector<std::string>& lines) {
        if (count_of(lines, unavailable) == 0) return false;
        confirmed = testing::FolderWatch(updates_dir()).wait_until(
            [&] { return !fs::exists(pending_file()); }, std::chrono::seconds(30));
        return true;
      },
      SIGTERM, program());
  EXPECT_EQ(run.status, 0) << ::testing::PrintToString(run.lines);
  EXPECT_TRUE(confirmed) << "the trial record is still there";
  EXPECT_FALSE(fs::exists(previous_)) << "a confirmed release keeps no previous one";
  EXPECT_EQ(read_file(bundle_ / "version"), "1.3.0");
  EXPECT_EQ(count_of(run.lines, "murmel: updates: version 1.3.0 checks http://127.0.0.1:9/u"), 1u)
      << ::testing::PrintToString(run.lines);
}

TEST_F(WindowedUpdate, AReleaseThatNeverShowsAFrameIsRolledBackOnItsThirdStart) {
  auto tray = testing::start_tray_host(bus_->address());
  VESK_END_TEST_WITHOUT(tray);
  install_trial();
  // Not a first run: a first run shows the main window for its welcome.
  ASSERT_TRUE(murmel::save_settings(home_.data_folder() / "settings.json", murmel::Settings{}));
  for (std::uint32_t start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    const ProgramRun run = run_program(
        environment(),
        [&](const std::vector<std::string>& lines) {
          // Quit once the host loop runs: the item has registered with the tray.
          if (!testing::has_started_up(lines)) return false;
          return !(*tray)->wait_for_registrations(start).empty();
        },
        SIGTERM, program());
    EXPECT_EQ(run.status, 0) << ::testing::PrintToString(run.lines);
    const auto pending = vesk_update::read_pending_install(updates_dir());
    ASSERT_TRUE(pending) << ::testing::PrintToString(run.lines);
    EXPECT_EQ(pending->attempts, start);
  }
  // The third start rolls back before the host runs and starts the previous release.
  const ProgramRun third = run_program(environment(), [](const std::vector<std::string>&) { return false; }, kNoSignal,
                                       program());
  EXPECT_EQ(probe_.next(), "1.2.0") << ::testing::PrintToString(third.lines);
  EXPECT_EQ(read_file(bundle_ / "version"), "1.2.0");
  EXPECT_EQ(vesk_update::load_update_state(updates_dir()).skipped, std::vector<std::string>{"1.3.0"});
}

// The feed on a loopback server offers 1.3.0 (the probe) as a full package; the installed 1.2.0 is
// the real program, and the user's choice of when to install is `policy`.
class WindowedInstall : public WindowedUpdate {
 protected:
  void publish_and_install(vesk_update::InstallPolicy policy) {
    const auto pair = vesk_update_testing::key_pair();
    vesk_update_testing::PackageWriter full;
    full.data("bin/murmel", read_file(MURMEL_UPDATE_PROBE), true);
    full.data("version", "1.3.0");
    full.data("vesk-update.json", config_json(server_.url("/u"), "1.3.0"));
    const std::string package = full.build();
    vesk_update::Feed feed{"ai.murmel.app", "1.3.0", "Faster words", {}};
    feed.platforms["linux-x86_64"] = vesk_update::PlatformRelease{
        vesk_update::Artifact{"full.pkg", vesk_update::ArtifactKind::bundle, package.size(),
                              vesk_update::blake3_hex(package), vesk_update_testing::signature_text(pair, package)},
        {}};
    const std::string text = vesk_json::write_compact(feed);
    {
      std::lock_guard lock(site_mutex_);
      site_["/u/full.pkg"] = package;
      site_["/u/feed.json"] = text;
      site_["/u/feed.json.sig"] = vesk_update_testing::signature_text(pair, text);
    }
    install_release(bundle_, MURMEL_BINARY, "1.2.0", server_.url("/u"));
    fs::create_directories(updates_dir());
    vesk_update::UpdateConfig config;
    config.updates_dir = updates_dir();
    vesk_update::Saved saved;
    saved.install = policy;
    vesk_update::save_update_state(config, saved);
  }

  // 1.3.0 installed over 1.2.0, which is kept for a rollback, on its trial.
  void expect_installed() {
    EXPECT_EQ(read_file(bundle_ / "version"), "1.3.0");
    EXPECT_EQ(read_file(previous_ / "version"), "1.2.0");
    const auto pending = vesk_update::read_pending_install(updates_dir());
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->attempts, 0u);
  }

  std::mutex site_mutex_;
  std::map<std::string, std::string> site_;  // request target -> body
  vesk_loopback::HttpServer server_{[this] {
    vesk_loopback::HttpServerOptions options;
    options.lifetime = std::chrono::seconds(120);
    options.handler = [this](const vesk_loopback::HttpRequestRecord& request) {
      std::lock_guard lock(site_mutex_);
      vesk_loopback::HttpReply reply;
      const auto found = site_.find(request.target);
      if (found == site_.end()) {
        reply.status = 404;
      } else {
        reply.body = found->second;
      }
      return reply;
    };
    return options;
  }()};
};

// The worker's first check, 30 s after the start, stages 1.3.0 during the run; the user had asked
// for it at once, so the worker raises the update flag, and the run's normal exit installs the
// release and starts it. These are the slow runs: they wait for that first check.
TEST_F(WindowedInstall, AnInstallAskedForDuringTheRunHappensAtItsExitAndStartsTheRelease) {
  publish_and_install(vesk_update::InstallPolicy::Now);
  auto tray = testing::start_tray_host(bus_->address());
  VESK_END_TEST_WITHOUT(tray);
  const std::string ready = "murmel: " + std::string(kUpdateReadyLine);
  const ProgramRun run = run_program(
      environment(), [&](const std::vector<std::string>& lines) { return count_of(lines, ready) != 0; }, SIGTERM,
      program());
  EXPECT_EQ(run.status, 0) << ::testing::PrintToString(run.lines);
  EXPECT_EQ(count_of(run.lines, ready), 1u);
  EXPECT_EQ(probe_.next(), "1.3.0");
  expect_installed();
}

// Installing at quit: the worker never asks, and the exit installs the staged release without
// starting it.
TEST_F(WindowedInstall, UnderQuitTheExitInstallsTheReleaseAndDoesNotStartIt) {
  publish_and_install(vesk_update::InstallPolicy::Quit);
  auto tray = testing::start_tray_host(bus_->address());
  VESK_END_TEST_WITHOUT(tray);
  bool staged = false;
  const ProgramRun run = run_program(
      environment(),
      [&](const std::vector<std::string>& lines) {
        if (!testing::has_started_up(lines)) return false;
        staged = testing::FolderWatch(updates_dir()).wait_until(
            [&] { return vesk_update::load_update_state(updates_dir()).staged.has_value(); },
            std::chrono::seconds(60));
        return true;
      },
      SIGTERM, program());
  EXPECT_EQ(run.status, 0) << ::testing::PrintToString(run.lines);
  ASSERT_TRUE(staged) << ::testing::PrintToString(run.lines);
  EXPECT_EQ(count_of(run.lines, "murmel: " + std::string(kUpdateReadyLine)), 0u);
  expect_installed();
  EXPECT_EQ(probe_.next_within(std::chrono::milliseconds(0)), std::nullopt) << "started";
}

}  // namespace
}  // namespace murmel_main
