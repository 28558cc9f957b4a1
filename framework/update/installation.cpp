#include "framework/update/installation.h"

#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>

#include "framework/base/utf8.h"
#include "framework/update/semantic_version.h"
#include "framework/update/update_download.h"
#include "framework/update/update_files.h"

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
// The version becomes a path component, so only a semantic version (which has no slash and no
// dot-only identifier) is joined: "../../x" names no staged release.
std::optional<fs::path> expected_staged_path(const UpdateConfig& config, const Staged& staged) {
  if (!parse_semantic_version(staged.version)) return std::nullopt;
  const fs::path staging = config.updates_dir / staging_folder_name;
  if (staged.kind == ArtifactKind::msi) return staging / fmt::format("{}-{}.msi", config.app_id, staged.version);
  return staging / staged.version;
}

bool is_expected_staged_path(const UpdateConfig& config, const Staged& staged) {
  const auto expected = expected_staged_path(config, staged);
  return expected && fs::path(staged.path).lexically_normal() == expected->lexically_normal();
}

bool names_own_folders(const UpdateConfig& config, const PendingInstall& pending) {
  return fs::path(pending.bundle).lexically_normal() == config.bundle_path.lexically_normal() &&
         fs::path(pending.previous).lexically_normal() == previous_bundle_path(config.bundle_path).lexically_normal();
}

// pending.json when it is this bundle's; a foreign one is reported where it would be acted on.
std::optional<PendingInstall> own_pending_install(const UpdateConfig& config) {
  auto pending = read_pending_install(config.updates_dir);
  if (pending && names_own_folders(config, *pending)) return pending;
  return std::nullopt;
}

void tell_step(const InstallPorts& ports, std::string_view step) {
  if (ports.step_done) ports.step_done(step);
}

std::expected<void, UpdateError> sync_folder(const fs::path& folder) {
  if (auto synced = sync_to_disk(folder); !synced) return std::unexpected(path_error(folder, synced.error()));
  return {};
}

void remove_pending_file(const UpdateConfig& config) {
  std::error_code ignored;
  fs::remove(config.updates_dir / pending_file_name, ignored);
}

void log_line(const UpdateShared& shared, const std::string& line) {
  if (shared.log) shared.log(line);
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

// The staged release becomes B. It is first put whole beside B (renamed there, or copied and
// flushed when the staging folder is on another volume), then pending.json is written and
// flushed, and only then is B renamed to its kept name and the new release renamed to B: a kill
// at any moment leaves a state that the next start settles (settle_interrupted_install).
std::expected<void, UpdateError> install_bundle(const UpdateConfig& config, const Staged& staged,
                                                const InstallPorts& ports) {
  const fs::path& bundle = config.bundle_path;
  const fs::path staged_folder(staged.path);
  if (!entry_exists(staged_folder)) {
    return std::unexpected(install_error(fmt::format("the staged release at {} is missing", staged.path)));
  }
  const fs::path previous = previous_bundle_path(bundle);
  const fs::path incoming = incoming_bundle_path(bundle);
  // The kept release is the only way back from a release on trial: it is never replaced by the
  // next one before the trial has been confirmed.
  if (const auto earlier = own_pending_install(config); earlier && entry_exists(previous)) {
    return std::unexpected(install_error(fmt::format(
        "the installed release {} is not confirmed yet; {} is kept until it is", earlier->version, previous.string())));
  }
  for (const fs::path& leftover : {previous, incoming}) {
    if (!entry_exists(leftover)) continue;
    std::error_code error;
    fs::remove_all(leftover, error);
    if (error) return std::unexpected(path_error(leftover, error));
  }
  const bool renamed_from_staging = !ports.rename(staged_folder, incoming);
  const auto undo_incoming = [&] {
    if (!renamed_from_staging || ports.rename(incoming, staged_folder)) remove_tree(incoming);
  };
  if (!renamed_from_staging) {
    if (auto copied = copy_bundle_tree(staged_folder, incoming, ports.step_done); !copied) {
      remove_tree(incoming);
      return copied;
    }
  }
  const fs::path parent = bundle.parent_path().empty() ? fs::path(".") : bundle.parent_path();
  if (auto synced = sync_folder(parent); !synced) {
    undo_incoming();
    return synced;
  }
  tell_step(ports, "incoming");
  const PendingInstall pending{staged.version, config.version, bundle.string(), previous.string(), 0};
  if (auto written = write_pending_install(config.updates_dir, pending); !written) {
    undo_incoming();
    remove_pending_file(config);
    return written;
  }
  tell_step(ports, "pending");
  if (const auto error = ports.rename(bundle, previous)) {
    undo_incoming();
    remove_pending_file(config);
    return std::unexpected(path_error(bundle, error));
  }
  tell_step(ports, "kept");
  if (const auto error = ports.rename(incoming, bundle)) {
    if (const auto back = ports.rename(previous, bundle)) return std::unexpected(path_error(previous, back));
    undo_incoming();
    remove_pending_file(config);
    return std::unexpected(path_error(incoming, error));
  }
  (void)sync_folder(parent);  // both names are in place; a lost flush is settled at the next start
  tell_step(ports, "placed");
  // A copied release leaves its source behind; it is not needed any more. A failure leaves only
  // a folder in the staging folder, which the next download of that version replaces.
  if (!renamed_from_staging) remove_tree(staged_folder);
  return {};
}

// A staged release that is not newer than the running one cannot be installed (its folder is
// gone or it would go backwards), and would otherwise fail every exit's installation.
void drop_stale_staged_release(UpdateShared& shared) {
  const auto running = parse_semantic_version(shared.config.version);
  if (!running) return;
  std::optional<Staged> stale;
  {
    std::lock_guard lock(shared.state_mutex);
    Saved& saved = shared.state.saved;
    if (!saved.staged) return;
    const auto version = parse_semantic_version(saved.staged->version);
    if (!version || compare_versions(*version, *running) > 0) return;
    stale = std::exchange(saved.staged, std::nullopt);
    saved.install.reset();
    if (shared.state.phase == UpdatePhase::Ready) shared.state.phase = UpdatePhase::Initial;
  }
  save_state_copy(shared);
  if (is_expected_staged_path(shared.config, *stale)) remove_tree(fs::path(stale->path));
  log_line(shared, fmt::format("updates: the staged release {} is not newer than the running {}; it was dropped",
                               stale->version, shared.config.version));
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
      {},
  };
}

fs::path incoming_bundle_path(const fs::path& bundle) { return sibling_with_suffix(bundle, ".vesk-incoming"); }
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

std::expected<void, UpdateError> copy_bundle_tree(const fs::path& from, const fs::path& to,
                                                  const std::function<void(std::string_view)>& copied) {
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
      if (auto done = copy_bundle_tree(source, target, copied); !done) return done;
      continue;
    }
    // The file the entry names, with its permissions: a link to a file arrives as a regular file,
    // and a link to a folder is refused.
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
    if (error) return std::unexpected(path_error(source, error));
    if (auto synced = sync_to_disk(target); !synced) return std::unexpected(path_error(target, synced.error()));
    if (copied) copied(source.native());
  }
  if (error) return std::unexpected(path_error(from, error));
  return sync_folder(to);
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
  if (!parse_semantic_version(staged.version)) {
    return std::unexpected(install_error(fmt::format("the staged version \"{}\" is not a version", staged.version)));
  }
  // state.json is read leniently and written in place: only a release in this app's staging
  // folder is moved into the bundle's place.
  if (!is_expected_staged_path(config, staged)) {
    return std::unexpected(
        install_error(fmt::format("the staged release at {} is not in this app's staging folder", staged.path)));
  }
  if (staged.kind == ArtifactKind::msi) {
    if (auto started = ports.launch("cmd", {"/C", msi_command_line(config, staged, relaunch)}); !started) {
      return std::unexpected(install_error("msiexec: " + started.error()));
    }
  } else if (auto installed = install_bundle(config, staged, ports); !installed) {
    return installed;
  } else if (relaunch) {
    if (auto started = relaunch_app(config, config.bundle_path, ports); !started) return started;
  }
  {
    std::lock_guard lock(shared.state_mutex);
    shared.state.saved.staged.reset();
    shared.state.saved.install.reset();
  }
  save_state_copy(shared);
  tell_step(ports, "saved");
  return {};
}

std::optional<PendingInstall> read_own_pending_install(UpdateShared& shared) {
  auto pending = read_pending_install(shared.config.updates_dir);
  if (!pending) return std::nullopt;
  const bool bundle_matches = fs::path(pending->bundle).lexically_normal() == shared.config.bundle_path.lexically_normal();
  if (!names_own_folders(shared.config, *pending)) {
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

// What the folders beside B and pending.json show after an installation was cut off, and what
// the start does about it. The installation puts the new release whole beside B ("incoming"),
// then writes pending.json to the disk, then renames B to its kept name ("previous"), then the
// new release to B. So pending.json vouches for a whole incoming release, and B is missing only
// between the two renames.
//
//   B        incoming  previous  pending.json       cut off                      the start
//   -------  --------  --------  -----------------  ---------------------------  ---------------------------
//   missing  there     any       this bundle's      between the two renames      incoming becomes B
//   missing  none      there     none, or no        after B's rename, with no    previous becomes B again;
//                                rollback due       new release to take its      pending.json goes
//                                                   place
//   there    there     any       any                while the new release was    incoming goes back to the
//                                                   put beside B, or before      staging folder when it was
//                                                   B's rename                   renamed from there, else it
//                                                                                is deleted (a copy, maybe
//                                                                                partial); that install's
//                                                                                pending.json (attempts 0,
//                                                                                no previous) goes
//   there    none      there     attempts 0         after both renames           nothing: B is the new
//                                                                                release, and its trial runs
//
// A rollback cut off after B's rename (B missing, a rollback due) is left to the rollback, which
// runs next and finds B missing. Last, a staged release that is not newer than the running one
// (the installation was cut off before state.json was saved) is dropped with its folder.
void settle_interrupted_install(UpdateShared& shared, const InstallPorts& ports) {
  const UpdateConfig& config = shared.config;
  const fs::path& bundle = config.bundle_path;
  const fs::path incoming = incoming_bundle_path(bundle);
  const fs::path previous = previous_bundle_path(bundle);
  const auto pending = own_pending_install(config);
  std::optional<Staged> staged;
  {
    std::lock_guard lock(shared.state_mutex);
    staged = shared.state.saved.staged;
  }
  if (!entry_exists(bundle)) {
    if (pending && entry_exists(incoming)) {
      if (const auto error = ports.rename(incoming, bundle)) {
        return report_update_error(shared, path_error(incoming, error));
      }
      log_line(shared, fmt::format("updates: finished the interrupted install of {}", pending->version));
    } else if (entry_exists(previous) && (!pending || pending->attempts < 2)) {
      if (const auto error = ports.rename(previous, bundle)) {
        return report_update_error(shared, path_error(previous, error));
      }
      remove_pending_file(config);
      log_line(shared, "updates: undid an interrupted install; the release before it is back in place");
    }
  }
  if (entry_exists(bundle) && entry_exists(incoming)) {
    const bool staged_here = staged && staged->kind == ArtifactKind::bundle && is_expected_staged_path(config, *staged);
    if (!staged_here || entry_exists(fs::path(staged->path)) || ports.rename(incoming, fs::path(staged->path))) {
      remove_tree(incoming);
    }
    if (pending && pending->attempts == 0 && !entry_exists(previous)) remove_pending_file(config);
    log_line(shared, "updates: undid an interrupted install; the installed release stays");
  }
  drop_stale_staged_release(shared);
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
