/*
 * Encodes small RGBA images to PNG and checks the result by decoding it with libpng and by looking
 * at the chunk layout, then checks the errors for input that cannot be encoded.
 */
#include "framework/assets/texture/png_encode.h"

#include <gtest/gtest.h>
#include <png.h>

namespace vesk_assets::texture {
namespace {

using FK = TextureFormat::Kind;

std::vector<std::uint8_t> read_back(const std::vector<std::uint8_t>& png, std::uint32_t& width, std::uint32_t& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // The header read fills in width and height, which PNG_IMAGE_SIZE needs, so the buffer can be
  // sized only after it.
  EXPECT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
  width = image.width;
  height = image.height;
  return pixels;
}

TEST(PngEncode, SrgbAndLinearGiveTheSameBytesAndReadBack) {
  const std::vector<std::uint8_t> pixels{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40, 1, 2, 3, 4, 5, 6, 7, 8};
  const auto srgb = encode_png(*Texture::new_rgba8(3, 2, pixels, false));
  const auto linear = encode_png(*Texture::new_rgba8(3, 2, pixels, true));
  ASSERT_TRUE(srgb);
  ASSERT_TRUE(linear);
  EXPECT_EQ(*srgb, *linear);
  std::uint32_t width = 0, height = 0;
  EXPECT_EQ(read_back(*srgb, width, height), pixels);
  EXPECT_EQ(width, 3u);
  EXPECT_EQ(height, 2u);
  // IHDR only as the first chunk, then IDAT; nothing ancillary.
  EXPECT_EQ(std::string(srgb->begin() + 12, srgb->begin() + 16), "IHDR");
  // The signature takes 8 bytes and the IHDR chunk 4 + 4 + 13 + 4 = 25, so the next chunk starts
  // at 33 and its type at 37.
  EXPECT_EQ(std::string(srgb->begin() + 37, srgb->begin() + 41), "IDAT");
}

TEST(PngEncode, Refusals) {
  Texture array{.format = {FK::Rgba8Unorm}, .dimension = TextureDimension::D2Array, .width = 1, .height = 1,
                .depth_or_layers = 1, .levels = {std::vector<std::uint8_t>(4)}};
  EXPECT_EQ(encode_png(array).error(),
            TextureError::with_format(TextureError::Kind::PngNeedsRgba8, {FK::Rgba8Unorm}, TextureDimension::D2Array));
  const std::vector<std::uint8_t> twelve(12);
  // 2 by 2 pixels need 2 * 2 * 4 = 16 bytes, and 12 are given.
  EXPECT_EQ(encode_rgba8_png(2, 2, twelve).error(), TextureError::level_size(0, {FK::Rgba8Unorm}, 16, 12));
  EXPECT_EQ(encode_rgba8_png(0, 2, {}).error(), TextureError::zero_size(0, 2));
}

}  // namespace
}  // namespace vesk_assets::texture
