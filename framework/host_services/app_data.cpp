/*
 * Finds the anchor directory from the captured environment and creates the application's directory
 * below it. The anchor is either a given directory that must already exist or the data home, which
 * is created when missing. Both that creation and the final one go through the same step-by-step
 * walk, which resolves symbolic links after each component and compares the result with a
 * canonical anchor. Errors come back as StorageError values, and directories made before a failure
 * stay in place.
 */
#include "framework/host_services/app_data.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <algorithm>
#include <vector>

#include "framework/base/data_home.h"
#include "framework/base/overloaded.h"

namespace vesk_host_services {

namespace fs = std::filesystem;

namespace {

// Copies the value, since later changes to the environment may invalidate getenv's pointer. A
// variable set to nothing gives an empty string, not nullopt.
std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

StorageError io(std::string text) { return StorageError{StorageError::Io{std::move(text)}}; }
StorageError io_errno(int error) { return io(std::generic_category().message(error)); }

bool valid_segment(std::string_view segment) {
  // The explicit length 3 keeps the NUL in the set; without it the view would end before that
  // character.
  return !segment.empty() && segment != ".." && segment.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::expected<fs::path, StorageError> resolve_canonical(const fs::path& path) {
  // With a null buffer realpath allocates the result, which must be released with free. It fails
  // when any part of the path does not exist, so callers create a component before resolving it.
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::unexpected(io_errno(errno));
  return fs::path(resolved.get());
}

bool names_directory(const fs::path& path) {
  // stat follows symbolic links, so a link to a directory counts; any stat error counts as no
  // directory.
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The path's components without the empty one a trailing separator leaves.
std::vector<fs::path> components(const fs::path& path) {
  std::vector<fs::path> out;
  for (const fs::path& part : path.lexically_normal()) {
    if (!part.empty()) out.push_back(part);
  }
  return out;
}

// True when `path` is `anchor` or lies below it, compared component by component.
bool inside(const fs::path& path, const fs::path& anchor) {
  const auto p = components(path);
  const auto a = components(anchor);
  // Comparing whole components keeps /data/app2 from counting as inside /data/app, as a text
  // prefix would. The size test comes first so that equal never reads past the end of p.
  return a.size() <= p.size() && std::equal(a.begin(), a.end(), p.begin());
}

// Creates each of `below`'s components under canonical `anchor`, re-resolving after every step.
std::expected<fs::path, StorageError> establish_below(const fs::path& anchor, const fs::path& below) {
  fs::path current = anchor;
  for (const fs::path& component : below) {
    // Appending "/" would replace the current path with the root, so it is skipped along with the
    // components that add nothing.
    if (component.empty() || component == "/" || component == ".") continue;
    const fs::path next = current / component;
    // EEXIST covers a directory from an earlier run or another process, but also a plain file or a
    // link; the checks after resolving tell these apart.
    if (::mkdir(next.c_str(), 0777) != 0 && errno != EEXIST) return std::unexpected(io_errno(errno));
    auto resolved = resolve_canonical(next);
    if (!resolved) return std::unexpected(resolved.error());
    // A link that leads elsewhere inside the anchor is accepted. The test relies on the anchor
    // being canonical, since the resolved path is.
    if (!inside(*resolved, anchor) || !names_directory(*resolved)) return std::unexpected(io(std::string(kOutsideAnchor)));
    current = std::move(*resolved);
  }
  return current;
}

std::expected<fs::path, StorageError> anchor_of(const AppDataEnvironment& env) {
  if (env.app_files_dir) {
    // The empty test comes first because front() needs at least one character. A relative path is
    // refused, as it would depend on the working directory.
    if (env.app_files_dir->empty() || env.app_files_dir->front() != '/') {
      return std::unexpected(io(std::string(kAnchorNotADirectory)));
    }
    auto resolved = resolve_canonical(*env.app_files_dir);
    if (!resolved) return std::unexpected(resolved.error());
    if (!names_directory(*resolved)) return std::unexpected(io(std::string(kAnchorNotADirectory)));
    return resolved;
  }
  auto data_home = vesk::data_home_folder(env.xdg_data_home, env.home);
  if (!data_home) return std::unexpected(StorageError{StorageError::NoHome{}});
  // Established from the home folder when the data home is below it, else from the root.
  fs::path base = "/";
  // The base is also the boundary for links: below the home folder they must stay within it, while
  // from the root they may lead anywhere.
  if (env.home && !env.home->empty() && inside(*data_home, *env.home)) base = *env.home;
  auto resolved_base = resolve_canonical(base);
  if (!resolved_base) return std::unexpected(resolved_base.error());
  fs::path below;
  const auto all = components(*data_home);
  // Skips the components the base already has. With home /home/u and data home
  // /home/u/.local/share the base has three, counting "/", which leaves .local/share to create.
  for (std::size_t i = components(base).size(); i < all.size(); ++i) below /= all[i];
  return establish_below(*resolved_base, below);
}

}  // namespace

std::string to_string(const StorageError& error) {
  using E = StorageError;
  return std::visit(vesk::Overloaded{
                        [](const E::Io& e) { return fmt::format("storage: IO: {}", e.text); },
                        [](const E::Invalid& e) { return fmt::format("storage: invalid {} `{}`", e.subject, e.value); },
                        [](const E::NoHome&) {
                          return std::string("storage: HOME is not set; configure the host app-data location");
                        },
                    },
                    error.kind);
}

AppDataEnvironment AppDataEnvironment::from_process() {
  return AppDataEnvironment{variable("VESK_APP_FILES_DIR"), variable("XDG_DATA_HOME"), variable("HOME")};
}

std::expected<fs::path, StorageError> locate_app_data_dir(std::string_view application_id,
                                                          const AppDataEnvironment& env) {
  // Both segments are checked before the file system is touched, so a refused id creates no
  // directory.
  for (std::string_view segment : {std::string_view("vesk"), application_id}) {
    if (!valid_segment(segment)) return std::unexpected(StorageError{StorageError::Invalid{"storage id", std::string(segment)}});
  }
  auto anchor = anchor_of(env);
  if (!anchor) return std::unexpected(anchor.error());
  return establish_below(*anchor, fs::path("vesk") / std::string(application_id));
}

}  // namespace vesk_host_services
