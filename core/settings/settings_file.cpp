#include "core/settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "core/settings/settings_json.h"
#include "core/settings/settings_migration.h"
#include "framework/json/parse.h"
#include "framework/base/file_io.h"

namespace murmel {
namespace {

constexpr std::size_t kMaxTranslateTargets = 3;

SettingsError io_error(int error_number) {
  return SettingsError::io(std::generic_category().message(error_number));
}

// Closes the descriptor on every path out of the save.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports the close's own failure (a deferred write error shows up here).
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

std::expected<std::string, SettingsError> read_whole_file(const std::filesystem::path& path, bool& missing) {
  missing = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      missing = true;
      return std::string();
    }
    return std::unexpected(io_error(errno));
  }
  FileDescriptor file(fd);
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(io_error(errno));
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace

std::expected<Settings, SettingsError> settings_from_text(std::string_view text) {
  auto tree = vesk_json::parse_tree(text);
  if (!tree) return std::unexpected(SettingsError::invalid(vesk_json::to_string(tree.error())));
  const std::uint32_t version = settings_file_version(*tree);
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
