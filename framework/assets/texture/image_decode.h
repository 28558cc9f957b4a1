#pragma once
// PNG and JPEG decoding to 8-bit RGBA. Any colour type is converted: grey is expanded, a palette
// looked up (with its transparency), missing alpha set to 255, 16-bit samples scaled to 8 bits
// with rounding; CMYK and YCCK JPEGs are read as Adobe writes them, inverted, so R = C x K / 255
// (G from M, B from Y). No gamma or colour-profile conversion happens: the samples are kept as
// stored. An image whose RGBA8 pixels would pass 512 MiB is refused from its header, before any
// pixel buffer exists.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace vesk_assets::texture {

inline constexpr std::uint64_t kImageDecodeLimitBytes = std::uint64_t{512} << 20;

struct DecodedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width x height x 4, rows top to bottom
};

// Failures carry the decoder's own description.
std::expected<DecodedImage, std::string> decode_png_rgba8(std::span<const std::uint8_t> bytes);
std::expected<DecodedImage, std::string> decode_jpeg_rgba8(std::span<const std::uint8_t> bytes);

}  // namespace vesk_assets::texture
