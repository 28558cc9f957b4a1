#pragma once
// Plain POSIX file steps with the retries every caller needs. Results are 0 or an errno value.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace vesk {

// Full sync of an open file or folder: fsync, repeated while it is interrupted.
int full_sync(int fd);

// Writes all of `bytes`, continuing after short writes and interruptions.
int write_all(int fd, std::string_view bytes);

// Replaces the file at `path` whole or not at all: writes `bytes` to the sibling `<path>.tmp`
// (created afresh with `mode`, never through a symbolic link), syncs it, renames it over `path`
// and syncs the folder. A failure leaves the former file as it was.
int write_file_atomically(const std::filesystem::path& path, std::string_view bytes, unsigned mode);

// The whole content of the regular file at `path`, or the errno of the failure. Anything but a
// regular file is refused without reading, so that it cannot block or never end: a folder with
// EISDIR, a FIFO or a device with EINVAL.
std::expected<std::string, int> read_regular_file(const std::filesystem::path& path);

}  // namespace vesk
