#pragma once
// An installed application for the installation's tests: a bundle, the client's updates folder
// with a staged release, and ports that record what the installation asks of the system.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "framework/testing/file_bytes.h"
#include "framework/testing/scratch_dir.h"
#include "framework/update/installation.h"
#include "framework/update/tests/update_test_support.h"

namespace vesk_update::install_testing {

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
  // The staging folder is on another volume: every rename out of it fails with EXDEV.
  std::optional<fs::path> staging_volume;
  int ends = 0;
  std::vector<std::string> steps;

  InstallPorts ports() {
    return InstallPorts{
        [this](const std::string& program, const std::vector<std::string>& args) -> std::expected<void, std::string> {
          launches.push_back({program, args});
          if (launch_failure) return std::unexpected(*launch_failure);
          return {};
        },
        [this](const fs::path& from, const fs::path& to) {
          const auto inside = [this](const fs::path& path) {
            return staging_volume && path.lexically_normal().native().starts_with(staging_volume->native());
          };
          if (inside(from) != inside(to)) return std::make_error_code(std::errc::cross_device_link);
          std::error_code error;
          fs::rename(from, to, error);
          return error;
        },
        [this] { ++ends; },
        [this](std::string_view step) { steps.emplace_back(step); },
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
    shared->log = [this](std::string_view line) { log.emplace_back(line); };
  }
  std::expected<void, UpdateError> install() { return install_pending_update(*shared, recorder.ports()); }
  std::string installed_version() const { return read_file(bundle / "bin/murmel"); }
  // The release in `root` by its executable's content; empty when there is none.
  static std::string version_at(const fs::path& root) {
    std::error_code ignored;
    return fs::exists(root / "bin/murmel", ignored) ? read_file(root / "bin/murmel") : std::string();
  }
  std::string shown(const std::expected<void, UpdateError>& r) const { return r ? "" : to_string(r.error()); }
  std::optional<PendingInstall> pending() const { return read_pending_install(updates); }
  std::vector<std::string> log;  // the client's log lines
  Saved saved_file() const { return load_update_state(updates); }
};

}  // namespace vesk_update::install_testing
