#include "core/settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "core/settings/settings_json.h"
#include "core/settings/settings_migration.h"
#include <fmt/format.h>
#include "framework/json/parse.h"
#include "framework/base/file_descriptor.h"
#include "framework/base/file_io.h"

namespace murmel {
namespace {

constexpr std::size_t kMaxTranslateTargets = 3;

SettingsError io_error(int error_number) {
  return SettingsError::io(std::generic_category().message(error_number));
}

// Far above any real settings file (a long vocabulary is a few hundred KiB), low enough that a
// file which never ends cannot take the memory.
constexpr std::size_t kMaxSettingsBytes = 16u << 20;

// Only a regular file is read: a FIFO would block start-up for ever and a device such as
// /dev/zero never ends. Every refusal is an I/O error, so start-up sets the entry aside.
std::expected<std::string, SettingsError> read_whole_file(const std::filesystem::path& path, bool& missing) {
  missing = false;
  // Non-blocking, so that opening a FIFO with no writer returns at once.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) {
      missing = true;
      return std::string();
    }
    return std::unexpected(io_error(errno));
  }
  vesk::FileDescriptor file(fd);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return std::unexpected(io_error(errno));
  if (S_ISDIR(info.st_mode)) return std::unexpected(io_error(EISDIR));
  if (!S_ISREG(info.st_mode)) return std::unexpected(SettingsError::io("not a regular file"));
  const std::string too_large = fmt::format("larger than {} MiB", kMaxSettingsBytes >> 20);
  if (static_cast<std::uintmax_t>(info.st_size) > kMaxSettingsBytes) {
    return std::unexpected(SettingsError::io(too_large));
  }
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(io_error(errno));
    }
    if (n == 0) break;
    // The file may grow while it is read.
    if (text.size() + static_cast<std::size_t>(n) > kMaxSettingsBytes) {
      return std::unexpected(SettingsError::io(too_large));
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace

std::expected<Settings, SettingsError> settings_from_text(std::string_view text) {
  auto tree = vesk_json::parse_tree(text);
  if (!tree) return std::unexpected(SettingsError::invalid(vesk_json::to_string(tree.error())));
  const std::uint64_t version = settings_file_version(*tree);
  if (version > SETTINGS_VERSION) return std::unexpected(SettingsError::too_new(version));
  migrate_settings_tree(*tree, version);
  auto settings = settings_from_tree(*tree);
  if (!settings) return std::unexpected(SettingsError::invalid(settings.error().message));
  if (settings->translate_targets.size() > kMaxTranslateTargets) {
    settings->translate_targets.resize(kMaxTranslateTargets);
  }
  settings->version = SETTINGS_VERSION;
  return std::move(*settings);
}

std::expected<Settings, SettingsError> load_settings(const std::filesystem::path& path) {
  bool missing = false;
  auto text = read_whole_file(path, missing);
  if (!text) return std::unexpected(text.error());
  if (missing) return Settings::for_locale("en-US");
  return settings_from_text(*text);
}

std::expected<void, SettingsError> save_settings(const std::filesystem::path& path, const Settings& settings) {
  const std::string text = settings_to_json(settings);
  // Created 0600: the settings name the user's vocabulary and services.
  if (int e = vesk::write_file_atomically(path, text, 0600); e != 0) return std::unexpected(io_error(e));
  return {};
}

}  // namespace murmel
