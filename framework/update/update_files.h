#pragma once
// The plain file steps of the update client: reading a small file whole, and writing one of its
// JSON files in place.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "framework/update/update_error.h"

namespace vesk_update {

// The whole content of the regular file at `path`, or the system error. Anything but a regular
// file (a FIFO, a device) is refused without reading, so that it cannot block or never end.
std::expected<std::string, std::error_code> read_file_bytes(const std::filesystem::path& path);

// Creates or truncates the file at `path` (mode 0666 before the umask) and writes `bytes` to it.
std::expected<void, std::error_code> write_file_bytes(const std::filesystem::path& path, std::string_view bytes);

// Flushes the file or folder at `path` to its disk (a folder: its entries' names), so that what
// was written survives a power cut. The system error on failure.
std::expected<void, std::error_code> sync_to_disk(const std::filesystem::path& path);

// Creates `folder` with every missing ancestor (mode 0777 before the umask), then replaces
// `folder`/`name` with `bytes` whole or not at all (through a synced sibling renamed over it), so
// that a kill or a power cut mid-write leaves the former record rather than a cut one. Failures
// are `Install` errors naming the folder or the file: "<path>: <system error>".
std::expected<void, UpdateError> write_record_file(const std::filesystem::path& folder, std::string_view name,
                                                   std::string_view bytes);

}  // namespace vesk_update
