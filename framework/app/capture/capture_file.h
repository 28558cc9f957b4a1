#pragma once
// Writing a captured image as a PNG file the application is handed the path of.
//
// The files are named "vesk-capture-<pid>-<n>.png" with one process-wide counter, so names never
// repeat within a process. They go to the user's private runtime folder when it is one, and are
// created exclusively, never through a link, readable by the user alone: the shared temporary
// folder lets any other user plant a file or a link under the next predictable name.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "framework/host_services/host_fed_services.h"

namespace vesk_app {

// The record the application is handed back through its host services.
using CaptureResult = vesk_host_services::CaptureResult;

inline constexpr std::string_view kCaptureMediaType = "image/png";

// The PNG bytes of a single-level RGBA8 image (linear, not sRGB); the texture error's text on failure.
std::expected<std::vector<std::uint8_t>, std::string> encode_rgba8_png(std::vector<std::uint8_t> pixels,
                                                                       std::uint32_t width, std::uint32_t height);

// $XDG_RUNTIME_DIR when it is an absolute path to a directory (not a link) owned by this user with
// mode 0700, else the system's temporary folder.
std::filesystem::path capture_folder();

// The number the next capture file will be given; the counter is not moved.
std::uint64_t next_capture_number();

// The bytes written to a new file in `folder` under the next free capture number; an existing
// entry of that name (a file or a link) is left alone and the number after it taken.
// "cannot write <path>: <error>" on failure.
std::expected<std::filesystem::path, std::string> write_capture_file(const std::filesystem::path& folder,
                                                                     std::span<const std::uint8_t> bytes);

// The bytes written to `path`, created or replaced whole (a failure leaves the former file); the
// system's error number on failure.
std::expected<void, int> write_file_replacing(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// The pixels encoded and written to the capture folder.
std::expected<CaptureResult, std::string> write_capture_png(std::vector<std::uint8_t> pixels, std::uint32_t width,
                                                            std::uint32_t height);

}  // namespace vesk_app
