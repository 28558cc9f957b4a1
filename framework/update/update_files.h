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

// Creates `folder` with every missing ancestor (mode 0777 before the umask), then replaces the
// content of `folder`/`name` with `bytes`, in place. Failures are `Install` errors naming the
// folder or the file: "<path>: <system error>".
std::expected<void, UpdateError> write_in_place(const std::filesystem::path& folder, std::string_view name,
                                                std::string_view bytes);

}  // namespace vesk_update
