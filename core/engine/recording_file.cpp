#include "core/engine/recording_file.h"
#include "framework/base/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace murmel {

JournalError recording_errno_error(int err) { return JournalError::audio_file(std::system_category().message(err)); }

namespace {

// Moves an existing file aside without replacing anything; false when nothing was there. A
// recording set aside becomes owner-only like every file kept here, whatever mode it was left with
// (an older build, a copy); anything else in the way keeps its mode, and a link is not followed.
std::expected<bool, JournalError> move_aside(const std::filesystem::path& path) {
  for (int n = 1; n < 1000; ++n) {
    std::filesystem::path aside = path;
    aside += n == 1 ? std::string(".stale") : ".stale-" + std::to_string(n);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
      // The folder is the owner's alone: nothing swaps the file between the look and the change.
      struct stat info {};
      if (::lstat(aside.c_str(), &info) != 0) return std::unexpected(recording_errno_error(errno));
      if (S_ISREG(info.st_mode) && ::chmod(aside.c_str(), 0600) != 0) {
        return std::unexpected(recording_errno_error(errno));
      }
      return true;
    }
    if (errno == ENOENT) return false;
    if (errno != EEXIST) return std::unexpected(recording_errno_error(errno));
  }
  return std::unexpected(JournalError::audio_file("too many stale recordings beside " + path.filename().string()));
}

}  // namespace

std::expected<RecordingFile, JournalError> RecordingFile::create_new(const std::filesystem::path& path) {
  // O_EXCL makes creation and the check for an earlier file one step; a file that appears between
  // the move and the creation is moved aside in turn.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return RecordingFile(fd, path);
    if (errno != EEXIST) return std::unexpected(recording_errno_error(errno));
    auto moved = move_aside(path);
    if (!moved) return std::unexpected(moved.error());
  }
  return std::unexpected(recording_errno_error(EEXIST));
}

RecordingFile::RecordingFile(RecordingFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

RecordingFile& RecordingFile::operator=(RecordingFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

RecordingFile::~RecordingFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<void, JournalError> RecordingFile::append(std::span<const std::int16_t> samples) {
  if (fd_ < 0) return std::unexpected(recording_errno_error(EBADF));
  std::string bytes(samples.size() * 2, '\0');
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto v = static_cast<std::uint16_t>(samples[i]);
    bytes[2 * i] = static_cast<char>(v & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(v >> 8);
  }
  if (int e = vesk::write_all(fd_, bytes); e != 0) return std::unexpected(recording_errno_error(e));
  return {};
}

std::expected<void, JournalError> RecordingFile::sync() {
  if (fd_ < 0) return std::unexpected(recording_errno_error(EBADF));
  if (int e = vesk::full_sync(fd_); e != 0) return std::unexpected(recording_errno_error(e));
  return {};
}

}  // namespace murmel
