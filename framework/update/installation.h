#pragma once
// Turning a staged release into the running application: the staged folder takes the installed
// bundle's place by folder moves, the replaced bundle is kept beside it until the new release has
// shown its first frame, and a release that fails its trial twice is rolled back. These run on
// the application's main thread, from the hooks, never on the worker.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "framework/update/update_error.h"
#include "framework/update/update_shared.h"

namespace vesk_update {

// What the installation asks of the system, so that tests can record instead of acting.
struct InstallPorts {
  // Starts `program` (looked up on PATH when it has no slash) with `args`, in a session of its
  // own, inheriting the environment and the standard streams, and does not wait for it. The
  // system's message on failure.
  std::function<std::expected<void, std::string>(const std::string& program, const std::vector<std::string>& args)>
      launch;
  std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
  // Ends the process at once with status 0, standard output flushed and no static destructors
  // run (other threads are still running). A test's port returns.
  std::function<void()> end_process;
  // Told of each finished step of a bundle installation: every file copied (by its path), then
  // each named step. Empty: nobody listens (a test's probe watches the steps to interrupt them).
  std::function<void(std::string_view step)> step_done;
};

InstallPorts system_install_ports();

// B's siblings: the new release while it is put whole beside B, the release kept until the new
// one is confirmed, and the one that failed its trial.
std::filesystem::path incoming_bundle_path(const std::filesystem::path& bundle);
std::filesystem::path previous_bundle_path(const std::filesystem::path& bundle);
std::filesystem::path failed_bundle_path(const std::filesystem::path& bundle);

// Installs the staged release when the saved state has one and an install policy; relaunches the
// new release when relaunch_after_install is set. Success clears the staged release and the policy.
// The new release is first put whole beside B and pending.json written, so that two renames are
// the only steps that change B; an installation whose predecessor is still on trial is refused,
// because the kept release is the only way back.
std::expected<void, UpdateError> install_pending_update(UpdateShared& shared, const InstallPorts& ports);

// Renames, or across volumes copies and then deletes the source.
std::expected<void, UpdateError> move_bundle_tree(const std::filesystem::path& from, const std::filesystem::path& to,
                                                  const InstallPorts& ports);
// Folders recursively, every other entry as the file it names, with its permission bits; every
// file and folder is flushed to the disk. `copied` hears each file's source path once it is.
std::expected<void, UpdateError> copy_bundle_tree(const std::filesystem::path& from, const std::filesystem::path& to,
                                                  const std::function<void(std::string_view)>& copied = {});

// At every start, before anything else of the client: finishes or undoes an installation that a
// kill or a power cut interrupted (the rules are beside the code), and drops a staged release
// that is not newer than the running one.
void settle_interrupted_install(UpdateShared& shared, const InstallPorts& ports);

// Starts the application's executable inside `bundle` (not waited for); "relaunch: ..." on failure.
std::expected<void, UpdateError> relaunch_app(const UpdateConfig& config, const std::filesystem::path& bundle,
                                              const InstallPorts& ports);

// At launch: counts a trial start of a fresh installation, or, after two trials that never
// showed a frame, puts the kept release back, skips the failed version and starts the old release.
void resume_pending_install(UpdateShared& shared, const InstallPorts& ports);

// At the first presented frame of a trial start: the kept release and pending.json go.
void confirm_pending_install(UpdateShared& shared);

// pending.json when it names this application's bundle and its kept release; a record naming
// other folders is reported and read as absent, because the rollback and the confirmation delete
// the folders it names.
std::optional<PendingInstall> read_own_pending_install(UpdateShared& shared);

}  // namespace vesk_update
