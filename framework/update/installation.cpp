#include "framework/update/installation.h"

#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>

#include "framework/base/utf8.h"
#include "framework/update/update_download.h"

extern char** environ;

namespace vesk_update {
namespace {

namespace fs = std::filesystem;

UpdateError install_error(std::string message) { return UpdateError{UpdateError::Install{std::move(message)}}; }

UpdateError path_error(const fs::path& path, const std::error_code& error) {
  return install_error(fmt::format("{}: {}", path.string(), error.message()));
}

std::expected<void, std::string> spawn_detached(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) return std::unexpected(std::string(std::strerror(failed)));
  return {};
}

std::error_code system_rename(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::rename(from, to, error);
  return error;
}

fs::path sibling_with_suffix(const fs::path& bundle, std::string_view suffix) {
  return bundle.parent_path() / (vesk::utf8_lossy(bundle.filename().native()) + std::string(suffix));
}

void remove_tree(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

// Present under its own name, a dangling link included.
bool entry_exists(const fs::path& path) {
  std::error_code ignored;
  const auto type = fs::symlink_status(path, ignored).type();
  return type != fs::file_type::not_found && type != fs::file_type::none;
}

// Where the download stages a release of `version`: the only place an installation takes one from.
fs::path expected_staged_path(const UpdateConfig& config, const Staged& staged) {
  const fs::path staging = config.updates_dir / staging_folder_name;
  if (staged.kind == ArtifactKind::msi) return staging / fmt::format("{}-{}.msi", config.app_id, staged.version);
  return staging / staged.version;
}

// The bundle back in its place after a failed step: the new tree goes, the kept one returns.
std::expected<void, UpdateError> restore_previous(const fs::path& bundle, const fs::path& previous,
                                                  const InstallPorts& ports, UpdateError first) {
  remove_tree(bundle);
  if (auto back = move_bundle_tree(previous, bundle, ports); !back) return std::unexpected(back.error());
  return std::unexpected(std::move(first));
}

std::string msi_command_line(const UpdateConfig& config, const Staged& staged, bool relaunch) {
  std::string line = fmt::format("timeout /t 2 /nobreak >NUL & msiexec /i \"{}\" /qn /norestart", staged.path);
  if (relaunch) {
    line += fmt::format(" && start \"\" \"{}\"", (config.bundle_path / config.exe_relative_path).string());
  }
  return line;
}

void save_state_copy(UpdateShared& shared) {
  Saved copy;
  {
    std::lock_guard lock(shared.state_mutex);
    copy = shared.state.saved;
  }
  save_update_state(shared.config, copy);
}

}  // namespace

InstallPorts system_install_ports() {
  return InstallPorts{
      spawn_detached,
      system_rename,
      [] {
        std::fflush(nullptr);
        _exit(0);
      },
  };
}

fs::path previous_bundle_path(const fs::path& bundle) { return sibling_with_suffix(bundle, ".vesk-previous"); }
fs::path failed_bundle_path(const fs::path& bundle) { return sibling_with_suffix(bundle, ".vesk-failed"); }

std::expected<void, UpdateError> move_bundle_tree(const fs::path& from, const fs::path& to, const InstallPorts& ports) {
  if (!ports.rename(from, to)) return {};
  // Across volumes a rename cannot work: copy, then delete the source.
  if (auto copied = copy_bundle_tree(from, to); !copied) return copied;
  std::error_code error;
  fs::remove_all(from, error);
  if (error) return std::unexpected(path_error(from, error));
  return {};
}

std::expected<void, UpdateError> copy_bundle_tree(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::create_directories(to, error);
  if (error) return std::unexpected(path_error(to, error));
  fs::directory_iterator entries(from, error);
  if (error) return std::unexpected(path_error(from, error));
  for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
    if (error) return std::unexpected(path_error(from, error));
    const fs::path source = entries->path();
    const fs::file_status status = entries->symlink_status(error);
    if (error) return std::unexpected(path_error(source, error));
    const fs::path target = to / source.filename();
    if (status.type() == fs::file_type::directory) {
      if (auto copied = copy_bundle_tree(source, target); !copied) return copied;
      continue;
    }
    // The file the entry names, with its permissions: a link to a file arrives as a regular file,
    // and a link to a folder is refused.
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
    if (error) return std::unexpected(path_error(source, error));
  }
  if (error) return std::unexpected(path_error(from, error));
  return {};
}

std::expected<void, UpdateError> relaunch_app(const UpdateConfig& config, const fs::path& bundle,
                                              const InstallPorts& ports) {
  const fs::path exe = bundle / config.exe_relative_path;
  if (auto started = ports.launch(exe.string(), {}); !started) {
    return std::unexpected(install_error("relaunch: " + started.error()));
  }
  return {};
}

std::expected<void, UpdateError> install_pending_update(UpdateShared& shared, const InstallPorts& ports) {
  const UpdateConfig& config = shared.config;
  Staged staged;
  bool relaunch = false;
  {
    std::lock_guard lock(shared.state_mutex);
    const Saved& saved = shared.state.saved;
    if (!saved.staged || !saved.install) return {};
    staged = *saved.staged;
    relaunch = shared.state.relaunch_after_install;
  }
  // state.json is read leniently and written in place: only a release in this app's staging
  // folder is moved into the bundle's place.
  if (fs::path(staged.path).lexically_normal() != expected_staged_path(config, staged).lexically_normal()) {
    return std::unexpected(
        install_error(fmt::format("the staged release at {} is not in this app's staging folder", staged.path)));
  }
  const fs::path& bundle = config.bundle_path;
  if (staged.kind == ArtifactKind::msi) {
    if (auto started = ports.launch("cmd", {"/C", msi_command_line(config, staged, relaunch)}); !started) {
      return std::unexpected(install_error("msiexec: " + started.error()));
    }
  } else {
    const fs::path staged_folder(staged.path);
    if (!entry_exists(staged_folder)) {
      return std::unexpected(install_error(fmt::format("the staged release at {} is missing", staged.path)));
    }
    const fs::path previous = previous_bundle_path(bundle);
    if (entry_exists(previous)) {
      std::error_code error;
      fs::remove_all(previous, error);
      if (error) return std::unexpected(path_error(previous, error));
    }
    if (auto moved = move_bundle_tree(bundle, previous, ports); !moved) return moved;
    if (auto moved = move_bundle_tree(staged_folder, bundle, ports); !moved) {
      return restore_previous(bundle, previous, ports, moved.error());
    }
    const PendingInstall pending{staged.version, config.version, bundle.string(), previous.string(), 0};
    if (auto written = write_pending_install(config.updates_dir, pending); !written) {
      return restore_previous(bundle, previous, ports, written.error());
    }
    if (relaunch) {
      if (auto started = relaunch_app(config, bundle, ports); !started) return started;
    }
  }
  {
    std::lock_guard lock(shared.state_mutex);
    shared.state.saved.staged.reset();
    shared.state.saved.install.reset();
  }
  save_state_copy(shared);
  return {};
}

std::optional<PendingInstall> read_own_pending_install(UpdateShared& shared) {
  auto pending = read_pending_install(shared.config.updates_dir);
  if (!pending) return std::nullopt;
  const fs::path bundle = shared.config.bundle_path.lexically_normal();
  const fs::path previous = previous_bundle_path(shared.config.bundle_path).lexically_normal();
  const bool bundle_matches = fs::path(pending->bundle).lexically_normal() == bundle;
  if (!bundle_matches || fs::path(pending->previous).lexically_normal() != previous) {
    const std::string& named = bundle_matches ? pending->previous : pending->bundle;
    report_update_error(shared, install_error(fmt::format("pending.json names {}, not this app's bundle {}; it was ignored",
                                                          named, shared.config.bundle_path.string())));
    return std::nullopt;
  }
  return pending;
}

void resume_pending_install(UpdateShared& shared, const InstallPorts& ports) {
  auto pending = read_own_pending_install(shared);
  if (!pending) return;
  const UpdateConfig& config = shared.config;
  if (pending->attempts < 2) {
    ++pending->attempts;
    if (auto written = write_pending_install(config.updates_dir, *pending); !written) {
      return report_update_error(shared, written.error());
    }
    std::lock_guard lock(shared.state_mutex);
    shared.state.on_trial = true;
    return;
  }
  // The release failed its trial twice: put the kept one back.
  const fs::path bundle(pending->bundle);
  const fs::path previous(pending->previous);
  if (!entry_exists(previous)) {
    return report_update_error(shared, install_error(fmt::format("cannot roll back: {} is gone", pending->previous)));
  }
  const fs::path failed = failed_bundle_path(bundle);
  remove_tree(failed);
  if (entry_exists(bundle)) {
    if (auto moved = move_bundle_tree(bundle, failed, ports); !moved) return report_update_error(shared, moved.error());
  }
  if (auto moved = move_bundle_tree(previous, bundle, ports); !moved) return report_update_error(shared, moved.error());
  remove_tree(failed);
  const fs::path record = config.updates_dir / pending_file_name;
  std::error_code error;
  fs::remove(record, error);
  if (error) return report_update_error(shared, path_error(record, error));
  {
    std::lock_guard lock(shared.state_mutex);
    shared.state.saved.skipped.push_back(pending->version);
  }
  save_state_copy(shared);
  if (relaunch_app(config, config.bundle_path, ports)) ports.end_process();
}

void confirm_pending_install(UpdateShared& shared) {
  {
    std::lock_guard lock(shared.state_mutex);
    if (!std::exchange(shared.state.on_trial, false)) return;
  }
  const auto pending = read_own_pending_install(shared);
  if (!pending) return;
  const fs::path previous(pending->previous);
  std::error_code error;
  if (entry_exists(previous)) {
    fs::remove_all(previous, error);
    if (error) return report_update_error(shared, path_error(previous, error));
  }
  const fs::path record = shared.config.updates_dir / pending_file_name;
  fs::remove(record, error);
  if (error) report_update_error(shared, path_error(record, error));
}

}  // namespace vesk_update
