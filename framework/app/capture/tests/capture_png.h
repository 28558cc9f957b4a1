/*
 * Decodes a whole PNG file into tightly packed RGBA8 rows with libpng's simplified reader; a
 * failure, a missing file included, gives an empty optional.
 */
#pragma once
// Reading back what a capture wrote: the RGBA8 pixels of a PNG file, decoded with libpng.
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace vesk_app::testing {

struct DecodedPng {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

inline std::optional<DecodedPng> decode_png_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) return std::nullopt;
  // Set before the buffer is sized, because PNG_IMAGE_SIZE depends on the format: a 2 × 1 image
  // needs 8 bytes.
  image.format = PNG_FORMAT_RGBA;
  DecodedPng decoded{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  // A row stride of 0 means rows without padding.
  if (png_image_finish_read(&image, nullptr, decoded.pixels.data(), 0, nullptr) == 0) return std::nullopt;
  return decoded;
}

}  // namespace vesk_app::testing
