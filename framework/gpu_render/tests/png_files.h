#pragma once
// RGBA8 PNG files through libpng's simplified interface: what the test host writes its captures
// with, and how the tests read them back.
#include <png.h>

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace vesk_render_testing {

struct PngPixels {
  std::vector<std::uint8_t> rgba;  // straight alpha, rows top to bottom
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

inline std::expected<void, std::string> write_png(const std::string& path, const PngPixels& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = pixels.width;
  image.height = pixels.height;
  image.format = PNG_FORMAT_RGBA;
  if (png_image_write_to_file(&image, path.c_str(), 0, pixels.rgba.data(), 0, nullptr) == 0) {
    std::string message = image.message;
    png_image_free(&image);
    return std::unexpected("png: " + message);
  }
  return {};
}

inline std::expected<PngPixels, std::string> read_png(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::unexpected(std::string(image.message));
  image.format = PNG_FORMAT_RGBA;
  PngPixels pixels{std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image)), image.width, image.height};
  if (png_image_finish_read(&image, nullptr, pixels.rgba.data(), 0, nullptr) == 0) {
    std::string message = image.message;
    png_image_free(&image);
    return std::unexpected(message);
  }
  return pixels;
}

}  // namespace vesk_render_testing
