/*
 * Wraps the base file helpers and a few POSIX calls so that failures come back as values. The
 * plain steps return the system error, and write_record_file turns it into an Install error that
 * names the path. write_file_bytes does not flush, so a caller that needs the content on disk
 * follows it with sync_to_disk.
 */
#include "framework/update/update_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include <fmt/format.h>

#include "framework/base/file_descriptor.h"
#include "framework/base/file_io.h"

namespace vesk_update {
namespace {

// Takes the number as an argument because the vesk helpers return theirs, while the direct system
// calls leave it in errno.
std::error_code last_error(int error_number) { return {error_number, std::generic_category()}; }

UpdateError install_error_at(const std::filesystem::path& path, const std::error_code& error) {
  return UpdateError{UpdateError::Install{fmt::format("{}: {}", path.string(), error.message())}};
}

}  // namespace

std::expected<std::string, std::error_code> read_file_bytes(const std::filesystem::path& path) {
  auto bytes = vesk::read_regular_file(path);
  if (!bytes) return std::unexpected(last_error(bytes.error()));
  return std::move(*bytes);
}

std::expected<void, std::error_code> write_file_bytes(const std::filesystem::path& path, std::string_view bytes) {
  vesk::FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!file) return std::unexpected(last_error(errno));
  if (const int written = vesk::write_all(file.get(), bytes); written != 0) return std::unexpected(last_error(written));
  // Closed by hand because some file systems report a failed write only at close, and a destructor
  // could not return that error.
  if (const int closed = file.close(); closed != 0) return std::unexpected(last_error(closed));
  return {};
}

std::expected<void, std::error_code> sync_to_disk(const std::filesystem::path& path) {
  // Read-only, since a folder cannot be opened for writing.
  vesk::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return std::unexpected(last_error(errno));
  if (::fsync(file.get()) != 0) return std::unexpected(last_error(errno));
  return {};
}

std::expected<void, UpdateError> write_record_file(const std::filesystem::path& folder, std::string_view name,
                                                   std::string_view bytes) {
  std::error_code error;
  // A folder that already exists is not an error here.
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected(install_error_at(folder, error));
  const std::filesystem::path file_path = folder / name;
  if (const int failed = vesk::write_file_atomically(file_path, bytes, 0666); failed != 0) {
    return std::unexpected(install_error_at(file_path, std::error_code(failed, std::generic_category())));
  }
  return {};
}

}  // namespace vesk_update
