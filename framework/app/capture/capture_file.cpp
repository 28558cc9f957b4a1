#include "framework/app/capture/capture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fmt/format.h>

#include "framework/assets/texture/png_encode.h"
#include "framework/base/file_io.h"
#include "framework/assets/texture/texture.h"

namespace vesk_app {

namespace {

std::atomic<std::uint64_t> capture_counter{0};

// Enough to step over any handful of planted names; a folder full of them is reported, not looped on.
constexpr int kMostTakenNames = 1000;

std::string cannot_write(const std::filesystem::path& path, int error) {
  return fmt::format("cannot write {}: {}", path.string(), std::strerror(error));
}

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> encode_rgba8_png(std::vector<std::uint8_t> pixels,
                                                                       std::uint32_t width, std::uint32_t height) {
  namespace texture = vesk_assets::texture;
  auto image = texture::Texture::new_rgba8(width, height, std::move(pixels), true);
  if (!image) return std::unexpected(image.error().text());
  auto png = texture::encode_png(*image);
  if (!png) return std::unexpected(png.error().text());
  return *std::move(png);
}

std::filesystem::path capture_folder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
    struct stat info {};
    if (::lstat(runtime, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 07777) == 0700) {
      return runtime;
    }
  }
  std::error_code ignored;
  return std::filesystem::temp_directory_path(ignored);
}

std::expected<void, int> write_file_replacing(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  // Whole or not at all: a failed write leaves the former capture, never half an image.
  if (const int error = vesk::write_file_atomically(path, as_text(bytes), 0644); error != 0) return std::unexpected(error);
  return {};
}

std::uint64_t next_capture_number() { return capture_counter.load(); }

std::expected<std::filesystem::path, std::string> write_capture_file(const std::filesystem::path& folder,
                                                                     std::span<const std::uint8_t> bytes) {
  std::filesystem::path path;
  for (int attempt = 0; attempt < kMostTakenNames; ++attempt) {
    const std::uint64_t number = capture_counter.fetch_add(1);
    path = folder / fmt::format("vesk-capture-{}-{}.png", ::getpid(), number);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      // A planted link under the name fails with EEXIST as well, O_EXCL never follows it.
      if (errno == EEXIST) continue;
      return std::unexpected(cannot_write(path, errno));
    }
    const int write_error = vesk::write_all(fd, as_text(bytes));
    if (::close(fd) != 0 && write_error == 0) return std::unexpected(cannot_write(path, errno));
    if (write_error != 0) return std::unexpected(cannot_write(path, write_error));
    return path;
  }
  return std::unexpected(cannot_write(path, EEXIST));
}

std::expected<CaptureResult, std::string> write_capture_png(std::vector<std::uint8_t> pixels, std::uint32_t width,
                                                            std::uint32_t height) {
  auto png = encode_rgba8_png(std::move(pixels), width, height);
  if (!png) return std::unexpected(png.error());
  auto path = write_capture_file(capture_folder(), *png);
  if (!path) return std::unexpected(path.error());
  return CaptureResult{path->string(), std::string(kCaptureMediaType), width, height};
}

}  // namespace vesk_app
