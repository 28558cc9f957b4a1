#include "framework/update/installation.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "framework/testing/file_bytes.h"
#include "framework/testing/scratch_dir.h"
#include "framework/update/tests/update_test_support.h"
#include "framework/update/update_hooks.h"

namespace vesk_update {
namespace {

namespace fs = std::filesystem;
using vesk_testing::read_file;
using vesk_testing::write_file;

struct Launch {
  std::string program;
  std::vector<std::string> args;
  bool operator==(const Launch&) const = default;
};

// Records what the installation asks of the system, and fails on request.
struct RecordingPorts {
  std::vector<Launch> launches;
  std::optional<std::string> launch_failure;
  bool cross_volume = false;  // every rename fails with EXDEV
  int ends = 0;

  InstallPorts ports() {
    return InstallPorts{
        [this](const std::string& program, const std::vector<std::string>& args) -> std::expected<void, std::string> {
          launches.push_back({program, args});
          if (launch_failure) return std::unexpected(*launch_failure);
          return {};
        },
        [this](const fs::path& from, const fs::path& to) {
          if (cross_volume) return std::make_error_code(std::errc::cross_device_link);
          std::error_code error;
          fs::rename(from, to, error);
          return error;
        },
        [this] { ++ends; },
    };
  }
};

void write_release(const fs::path& root, std::string_view version) {
  write_file(root / "bin/murmel", version);
  fs::permissions(root / "bin/murmel", fs::perms(0755));
  write_file(root / "share/notes.txt", std::string("notes of ") + std::string(version));
}

// An installed 1.2.0 in <scratch>/apps/Murmel with a staged 1.3.0 beside the client's state.
struct Installed {
  vesk_testing::ScratchDir dir{"murmel-install"};
  fs::path bundle = dir.path() / "apps/Murmel";
  fs::path updates = dir.path() / "data/updates";
  fs::path staged = updates / "staged/1.3.0";
  fs::path previous = dir.path() / "apps/Murmel.vesk-previous";
  RecordingPorts recorder;
  std::shared_ptr<UpdateShared> shared;

  explicit Installed(std::optional<InstallPolicy> policy = InstallPolicy::Quit, bool relaunch = false) {
    write_release(bundle, "1.2.0");
    write_release(staged, "1.3.0");
    UpdateConfig config = vesk_update_testing::test_config(vesk_update_testing::key_pair().public_key);
    config.version = "1.2.0";
    config.bundle_path = bundle;
    config.exe_relative_path = "bin/murmel";
    config.updates_dir = updates;
    Saved saved;
    saved.skipped = {"1.1.0"};
    saved.staged = Staged{"1.3.0", {}, ArtifactKind::bundle, staged.string()};
    saved.install = policy;
    shared = vesk_update_testing::make_shared_state(std::move(config), std::move(saved));
    shared->state.relaunch_after_install = relaunch;
  }
  std::expected<void, UpdateError> install() { return install_pending_update(*shared, recorder.ports()); }
  std::string installed_version() const { return read_file(bundle / "bin/murmel"); }
  std::string shown(const std::expected<void, UpdateError>& r) const { return r ? "" : to_string(r.error()); }
  std::optional<PendingInstall> pending() const { return read_pending_install(updates); }
  Saved saved_file() const { return load_update_state(updates); }
};

TEST(InstallPendingUpdate, MovesTheStagedReleaseIntoPlaceAndKeepsTheOldOne) {
  Installed app(InstallPolicy::Idle, /*relaunch=*/true);
  write_file(app.previous / "leftover", "from an earlier install");
  ASSERT_TRUE(app.install());
  EXPECT_EQ(app.installed_version(), "1.3.0");
  EXPECT_EQ(read_file(app.previous / "bin/murmel"), "1.2.0");
  EXPECT_FALSE(fs::exists(app.previous / "leftover"));
  EXPECT_FALSE(fs::exists(app.staged));
  EXPECT_EQ(app.pending(), (PendingInstall{"1.3.0", "1.2.0", app.bundle.string(), app.previous.string(), 0}));
  EXPECT_EQ(app.recorder.launches, (std::vector<Launch>{{(app.bundle / "bin/murmel").string(), {}}}));
  const Saved saved = app.saved_file();
  EXPECT_FALSE(saved.staged);
  EXPECT_FALSE(saved.install);
  EXPECT_EQ(saved.skipped, std::vector<std::string>{"1.1.0"});
}

TEST(InstallPendingUpdate, AcrossVolumesTheTreeIsCopiedWithItsPermissions) {
  Installed app;
  fs::create_symlink(app.staged / "share/notes.txt", app.staged / "share/linked.txt");
  app.recorder.cross_volume = true;
  ASSERT_TRUE(app.install()) << app.shown(app.install());
  EXPECT_EQ(app.installed_version(), "1.3.0");
  EXPECT_EQ(fs::status(app.bundle / "bin/murmel").permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_EQ(fs::symlink_status(app.bundle / "share/linked.txt").type(), fs::file_type::regular);
  EXPECT_EQ(read_file(app.bundle / "share/linked.txt"), "notes of 1.3.0");
  EXPECT_FALSE(fs::exists(app.staged));
  EXPECT_TRUE(app.recorder.launches.empty());  // Quit installs without starting anything
}

TEST(InstallPendingUpdate, FailuresLeaveTheOldReleaseInPlace) {
  struct Case {
    const char* name;
    std::function<void(Installed&)> arrange;
    std::string expected_prefix;  // of the shown error
  };
  const Case cases[] = {
      {"a link to a folder across volumes",
       [](Installed& app) {
         fs::create_directory_symlink(app.staged / "share", app.staged / "linked-folder");
         app.recorder.cross_volume = true;
       },
       "install: "},
      {"pending.json cannot be written",
       [](Installed& app) { fs::create_directories(app.updates / "pending.json"); }, "install: "},
      {"the staged folder is gone", [](Installed& app) { fs::remove_all(app.staged); }, ""},
      {"a staged path outside the staging folder",
       [](Installed& app) {
         write_release(app.dir.path() / "elsewhere", "9.9.9");
         app.shared->state.saved.staged->path = (app.dir.path() / "elsewhere").string();
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installed app;
    c.arrange(app);
    const auto result = app.install();
    ASSERT_FALSE(result);
    EXPECT_TRUE(app.shown(result).starts_with(c.expected_prefix)) << app.shown(result);
    EXPECT_EQ(app.installed_version(), "1.2.0");
    EXPECT_FALSE(fs::exists(app.bundle / "linked-folder"));
    EXPECT_TRUE(app.shared->state.saved.staged);
  }
  Installed gone;
  fs::remove_all(gone.staged);
  EXPECT_EQ(gone.shown(gone.install()), "install: the staged release at " + gone.staged.string() + " is missing");
  Installed outside;
  outside.shared->state.saved.staged->path = "/home";
  EXPECT_EQ(outside.shown(outside.install()),
            "install: the staged release at /home is not in this app's staging folder");
  Installed linked;
  fs::create_directory_symlink(linked.staged / "share", linked.staged / "linked-folder");
  linked.recorder.cross_volume = true;
  EXPECT_TRUE(linked.shown(linked.install()).starts_with("install: " + (linked.staged / "linked-folder").string() + ": "));
}

TEST(InstallPendingUpdate, NothingHappensWithoutAPolicyAndARelaunchFailureKeepsTheStagedRelease) {
  Installed unset(std::nullopt);
  ASSERT_TRUE(unset.install());
  EXPECT_EQ(unset.installed_version(), "1.2.0");
  EXPECT_TRUE(fs::exists(unset.staged));

  Installed app(InstallPolicy::Now, /*relaunch=*/true);
  app.recorder.launch_failure = "No such file or directory";
  EXPECT_EQ(app.shown(app.install()), "install: relaunch: No such file or directory");
  EXPECT_TRUE(app.shared->state.saved.staged);
}

TEST(InstallPendingUpdate, AnInstallerIsHandedToTheCommandInterpreter) {
  Installed app(InstallPolicy::Now, /*relaunch=*/true);
  const fs::path msi = app.updates / "staged/ai.murmel.app-1.3.0.msi";
  write_file(msi, "installer");
  app.shared->state.saved.staged = Staged{"1.3.0", {}, ArtifactKind::msi, msi.string()};
  ASSERT_TRUE(app.install());
  const std::string line = "timeout /t 2 /nobreak >NUL & msiexec /i \"" + msi.string() + "\" /qn /norestart && start \"\" \"" +
                           (app.bundle / "bin/murmel").string() + "\"";
  EXPECT_EQ(app.recorder.launches, (std::vector<Launch>{{"cmd", {"/C", line}}}));

  // The real launcher on this system: there is no command interpreter to hand it to.
  Installed real(InstallPolicy::Quit);
  const fs::path real_msi = real.updates / "staged/ai.murmel.app-1.3.0.msi";
  write_file(real_msi, "installer");
  real.shared->state.saved.staged = Staged{"1.3.0", {}, ArtifactKind::msi, real_msi.string()};
  const auto result = install_pending_update(*real.shared, system_install_ports());
  EXPECT_EQ(real.shown(result), "install: msiexec: No such file or directory");
}

TEST(ResumePendingInstall, CountsTrialsAndRollsBackAfterTheSecond) {
  for (const std::uint32_t attempts : {0u, 1u}) {
    Installed app;
    ASSERT_TRUE(app.install());
    auto pending = *app.pending();
    pending.attempts = attempts;
    ASSERT_TRUE(write_pending_install(app.updates, pending));
    resume_pending_install(*app.shared, app.recorder.ports());
    EXPECT_EQ(app.pending()->attempts, attempts + 1);
    EXPECT_TRUE(app.shared->state.on_trial);
  }

  Installed app;
  ASSERT_TRUE(app.install());
  auto pending = *app.pending();
  pending.attempts = 2;
  ASSERT_TRUE(write_pending_install(app.updates, pending));
  resume_pending_install(*app.shared, app.recorder.ports());
  EXPECT_EQ(app.installed_version(), "1.2.0");
  EXPECT_FALSE(fs::exists(failed_bundle_path(app.bundle)));
  EXPECT_FALSE(fs::exists(app.previous));
  EXPECT_FALSE(app.pending());
  EXPECT_EQ(app.saved_file().skipped, (std::vector<std::string>{"1.1.0", "1.3.0"}));
  EXPECT_EQ(app.recorder.launches, (std::vector<Launch>{{(app.bundle / "bin/murmel").string(), {}}}));
  EXPECT_EQ(app.recorder.ends, 1);
}

TEST(ResumePendingInstall, RecordsThatCannotBeActedOn) {
  struct Case {
    const char* name;
    std::function<void(Installed&, PendingInstall&)> arrange;
    std::string error;  // the status log's last error; empty: none
  };
  const Case cases[] = {
      {"the kept release is gone", [](Installed& app, PendingInstall&) { fs::remove_all(app.previous); },
       "install: cannot roll back: {previous} is gone"},
      {"a record naming another folder",
       [](Installed& app, PendingInstall& p) { p.bundle = (app.dir.path() / "home").string(); },
       "install: pending.json names {home}, not this app's bundle {bundle}; it was ignored"},
      {"a relaunch that fails", [](Installed& app, PendingInstall&) { app.recorder.launch_failure = "no"; }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installed app;
    ASSERT_TRUE(app.install());
    auto pending = *app.pending();
    pending.attempts = 2;
    c.arrange(app, pending);
    ASSERT_TRUE(write_pending_install(app.updates, pending));
    resume_pending_install(*app.shared, app.recorder.ports());
    std::string expected = c.error;
    for (const auto& [key, value] : {std::pair{std::string("{previous}"), app.previous.string()},
                                     std::pair{std::string("{home}"), (app.dir.path() / "home").string()},
                                     std::pair{std::string("{bundle}"), app.bundle.string()}}) {
      if (const auto at = expected.find(key); at != std::string::npos) expected.replace(at, key.size(), value);
    }
    std::string last_error;
    for (const auto& event : app.shared->state.events) {
      if (const auto* text = std::get_if<ErrorText>(&event)) last_error = text->text;
    }
    EXPECT_EQ(last_error, expected);
    EXPECT_EQ(app.recorder.ends, 0);
    if (!c.error.empty()) {
      EXPECT_TRUE(app.pending());  // nothing moved, the record stays
      EXPECT_EQ(app.installed_version(), "1.3.0");
    } else {
      EXPECT_EQ(app.installed_version(), "1.2.0");  // rolled back; the launch goes on
    }
  }
  Installed invalid;
  write_file(invalid.updates / "pending.json", "{not json");
  resume_pending_install(*invalid.shared, invalid.recorder.ports());
  EXPECT_TRUE(invalid.shared->state.events.empty());
  EXPECT_FALSE(invalid.shared->state.on_trial);
}

TEST(ConfirmPendingInstall, OnlyATrialStartDeletesTheKeptRelease) {
  Installed app;
  ASSERT_TRUE(app.install());
  confirm_pending_install(*app.shared);  // not on trial: nothing is touched
  EXPECT_TRUE(fs::exists(app.previous));
  EXPECT_TRUE(app.pending());
  resume_pending_install(*app.shared, app.recorder.ports());
  confirm_pending_install(*app.shared);
  EXPECT_FALSE(fs::exists(app.previous));
  EXPECT_FALSE(app.pending());
  EXPECT_FALSE(app.shared->state.on_trial);
}

TEST(UpdateHooksLaunchAndExit, StagedReleasesAreInstalledAtLaunchOrAtExit) {
  {
    // Quit: the next launch installs, starts the new release and ends this process.
    Installed app(InstallPolicy::Quit);
    UpdateHooks hooks(app.shared, app.recorder.ports());
    hooks.on_launch(std::make_shared<std::atomic<bool>>(false), std::make_shared<ListenerSlot>());
    EXPECT_EQ(app.installed_version(), "1.3.0");
    EXPECT_EQ(app.recorder.launches.size(), 1u);
    EXPECT_EQ(app.recorder.ends, 1);
    EXPECT_TRUE(app.shared->notifier());
  }
  {
    // No policy: neither launch nor exit installs.
    Installed app(std::nullopt);
    UpdateHooks hooks(app.shared, app.recorder.ports());
    hooks.on_launch(std::make_shared<std::atomic<bool>>(false), std::make_shared<ListenerSlot>());
    hooks.on_exit();
    EXPECT_EQ(app.installed_version(), "1.2.0");
    EXPECT_TRUE(app.shared->state.stop);
  }
  {
    // An exit under Quit installs without starting anything; one the worker asked for relaunches.
    for (const bool asked : {false, true}) {
      Installed app(InstallPolicy::Quit, asked);
      UpdateHooks(app.shared, app.recorder.ports()).on_exit();
      EXPECT_EQ(app.installed_version(), "1.3.0");
      EXPECT_EQ(app.recorder.launches.size(), asked ? 1u : 0u);
    }
  }
  {
    Installed app(InstallPolicy::Quit);
    fs::remove_all(app.staged);
    ::testing::internal::CaptureStderr();
    UpdateHooks(app.shared, app.recorder.ports()).on_exit();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vesk: update not installed: install: the staged release at " + app.staged.string() + " is missing\n");
  }
}

TEST(UpdateProcessEnd, EndsAtOnceWithStatusZeroAndFlushedOutput) {
  // Other tests of this program leave detached worker threads behind, so the child is a fresh
  // run of this test; it finds the parent's output file in its environment.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::optional<vesk_testing::ScratchDir> dir;
  fs::path out;
  if (const char* inherited = std::getenv("MURMEL_PROCESS_END_OUT")) {
    out = inherited;
  } else {
    dir.emplace("murmel-end");
    out = dir->path() / "stdout";
    setenv("MURMEL_PROCESS_END_OUT", out.c_str(), 1);
  }
  EXPECT_EXIT(
      {
        if (!std::freopen(out.c_str(), "w", stdout)) std::abort();
        std::fputs("written without a newline", stdout);
        system_install_ports().end_process();
      },
      ::testing::ExitedWithCode(0), "");
  unsetenv("MURMEL_PROCESS_END_OUT");
  EXPECT_EQ(read_file(out), "written without a newline");
}

}  // namespace
}  // namespace vesk_update
