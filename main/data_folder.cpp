/*
 * Chooses the folder for the program's data, falling back to the temporary folder when the usual
 * one cannot be had. The fallback tries a fixed name per user, then a random one, and at last a
 * name it has not created. Startup gets a path in each case; a failure shows only in the log and
 * the notices.
 */
#include "main/data_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "framework/base/data_home.h"

namespace murmel_main {
namespace {

namespace fs = std::filesystem;

std::string system_error_text(int error_number) { return std::generic_category().message(error_number); }

fs::path temporary_folder(const Environment& env) {
  // A relative TMPDIR is ignored, since it would depend on the working directory.
  if (env.tmpdir && !env.tmpdir->empty() && fs::path(*env.tmpdir).is_absolute()) return fs::path(*env.tmpdir);
  return fs::path("/tmp");
}

// A folder only we can enter: a real directory, ours, mode 0700.
bool is_private_folder(const fs::path& folder) {
  struct stat info {};
  // lstat does not follow links, so a symbolic link under the expected name is rejected even if it
  // leads to a folder of ours.
  if (::lstat(folder.c_str(), &info) != 0) return false;
  // The mask includes the set-id and sticky bits, so a mode of 01700 fails too.
  return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0700;
}

}  // namespace

std::expected<fs::path, std::string> data_folder_path(const Environment& env) {
  auto data_home = vesk::data_home_folder(env.xdg_data_home, env.home);
  if (!data_home) return std::unexpected(std::string("no home directory"));
  return *data_home / kBundleId;
}

std::expected<void, std::string> create_private_folder(const fs::path& folder) {
  fs::path prefix;
  for (const fs::path& part : folder) {
    // Parents come first: /home/a/data tries /home, then /home/a, then /home/a/data.
    prefix /= part;
    if (part == prefix.root_path() || part == prefix.root_name() || part == ".") continue;
    if (::mkdir(prefix.c_str(), 0700) == 0) continue;
    // Saved at once, because the stat call below may overwrite errno.
    const int error = errno;
    struct stat info {};
    // stat follows links, so a linked directory is accepted here. Directories that already exist
    // keep their mode; 0700 applies only to those made by this loop.
    if (error == EEXIST && ::stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    return std::unexpected(folder.string() + ": " + system_error_text(error));
  }
  return {};
}

FallbackFolder fallback_data_folder(const Environment& env) {
  const fs::path temp = temporary_folder(env);
  const fs::path stable = temp / (std::string(kBundleId) + "-" + std::to_string(::geteuid()));
  if (::mkdir(stable.c_str(), 0700) == 0 || errno == EEXIST) {
    // mkdir obeys the umask, which never widens 0700; an existing entry must prove it is ours.
    if (is_private_folder(stable)) return FallbackFolder{stable, false};
  }
  // mkdtemp replaces the six X characters in place, so pattern holds the created folder's name
  // afterwards.
  std::string pattern = stable.string() + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    // Nothing usable in the temporary folder: name a folder that does not exist, so that later
    // writes fail instead of landing somewhere another user controls.
    return FallbackFolder{fs::path(stable.string() + "-unavailable"), true};
  }
  return FallbackFolder{fs::path(pattern), true};
}

fs::path prepare_data_folder(const Environment& env, const LogLine& log, std::vector<std::string>& notices) {
  std::string failure;
  fs::path folder;
  if (auto path = data_folder_path(env)) {
    if (auto created = create_private_folder(*path)) {
      folder = *path;
    } else {
      failure = created.error();
    }
  } else {
    failure = path.error();
  }
  // Either failure above leaves folder empty and its text in failure.
  if (folder.empty()) {
    const FallbackFolder fallback = fallback_data_folder(env);
    folder = fallback.path;
    std::string message = "data folder unavailable (" + failure + "); using " + folder.string() + " for now";
    if (fallback.replaced) {
      message += " (the shared temporary folder held no private folder of ours under the usual name)";
    }
    // Logged before the push below, which moves the text out of message.
    log("startup: " + message);
    notices.push_back(std::move(message));
  }
  log("startup: data folder " + folder.string());
  return folder;
}

}  // namespace murmel_main
