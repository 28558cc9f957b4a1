/*
 * Checks the rules a texture must meet before its bytes are used: size, level lengths, format
 * properties and the wording of errors. Textures come either from new_rgba8, which refuses bad
 * input with an error, or from plain fields that validate checks afterwards. The expected byte
 * counts follow from format blocks, mip level and layers.
 */
#include "framework/assets/texture/texture.h"

#include <gtest/gtest.h>

namespace vesk_assets::texture {
namespace {

using FK = TextureFormat::Kind;

TEST(Texture, NewRgba8RefusesZeroSizeAndShortLevels) {
  // A 0x4 image needs 0 bytes, so the empty data would pass a length check; the size has to be
  // refused in its own right.
  const auto zero = Texture::new_rgba8(0, 4, {}, false);
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error(), TextureError::zero_size(0, 4));
  EXPECT_TRUE(zero.error().text().starts_with("texture is 0x4;"));

  // Four pixels of 4 bytes need 16, and 15 are given.
  const auto short_level = Texture::new_rgba8(2, 2, std::vector<std::uint8_t>(15), true);
  ASSERT_FALSE(short_level);
  EXPECT_EQ(short_level.error(), TextureError::level_size(0, {FK::Rgba8Unorm}, 16, 15));
  EXPECT_EQ(short_level.error().text(), "mip level 0 holds 15 bytes but a Rgba8Unorm level needs 16");

  // The last argument chooses the colour space: false gives the sRGB format, while true above gave
  // plain Rgba8Unorm.
  const auto good = Texture::new_rgba8(1, 1, {1, 2, 3, 4}, false);
  ASSERT_TRUE(good);
  EXPECT_EQ(good->format.kind, FK::Rgba8UnormSrgb);
  ASSERT_TRUE(good->rgba8_pixels());
  EXPECT_EQ(good->rgba8_pixels()->size(), 4u);
}

TEST(Texture, LevelSizesFollowBlocksDimensionsAndLayers) {
  // Partly covered blocks count whole: 17x9 in 10x6 blocks is 2 by 2, and 4 blocks of 16 bytes
  // make 64.
  EXPECT_EQ(Texture::level_size(TextureFormat::astc(AstcBlock::B10x6, AstcChannel::Unorm), 17, 9), 64u);
  EXPECT_EQ(Texture::level_size({FK::Bc1RgbaUnorm}, 1, 1), 8u);

  // Depth halves with each level as width and height do: 8x8x4, 4x4x2 and 2x2x1 pixels of 4 bytes
  // give 1024, 128 and 16.
  Texture volume{.format = {FK::Rgba8Unorm}, .dimension = TextureDimension::D3, .width = 8, .height = 8,
                 .depth_or_layers = 4, .levels = {std::vector<std::uint8_t>(1024), std::vector<std::uint8_t>(128),
                                                  std::vector<std::uint8_t>(16)}};
  EXPECT_TRUE(volume.validate());
  // The six faces do not shrink with the level: 4x4x6 pixels take 384 bytes and 2x2x6 take 96, so
  // 95 is one short.
  Texture cube{.format = {FK::Rgba8Unorm}, .dimension = TextureDimension::Cube, .width = 4, .height = 4,
               .depth_or_layers = 6, .levels = {std::vector<std::uint8_t>(384), std::vector<std::uint8_t>(95)}};
  EXPECT_EQ(cube.validate().error(), TextureError::level_size(1, {FK::Rgba8Unorm}, 96, 95));

  Texture no_layers{.format = {FK::Rgba8Unorm}, .dimension = TextureDimension::D2, .width = 4, .height = 4, .depth_or_layers = 0, .levels = {}};
  EXPECT_EQ(no_layers.validate().error().text(), "texture is 4x4; both dimensions must be at least 1");
}

TEST(Texture, Rgba8PixelsOnlyForSingleLayer2d) {
  // The dimension decides, not the layer count: an array of one layer is refused although its
  // bytes would fit.
  Texture array{.format = {FK::Rgba8Unorm}, .dimension = TextureDimension::D2Array, .width = 1, .height = 1,
                .depth_or_layers = 1, .levels = {std::vector<std::uint8_t>(4)}};
  EXPECT_FALSE(array.rgba8_pixels());
  // Here the format and dimension are right, but there is no level to take pixels from.
  Texture empty{.format = {FK::Rgba8Unorm}, .dimension = TextureDimension::D2, .width = 1, .height = 1, .depth_or_layers = 1, .levels = {}};
  EXPECT_FALSE(empty.rgba8_pixels());
}

TEST(Texture, FormatTableAndNames) {
  const TextureFormat astc = TextureFormat::astc(AstcBlock::B6x6, AstcChannel::UnormSrgb);
  EXPECT_EQ(name_of(astc), "Astc { block: B6x6, channel: UnormSrgb }");
  EXPECT_TRUE(astc.is_srgb());
  EXPECT_EQ(astc.family(), CompressionFamily::AstcLdr);
  EXPECT_EQ(TextureFormat::astc(AstcBlock::B4x4, AstcChannel::Hdr).family(), CompressionFamily::AstcHdr);
  EXPECT_EQ(TextureFormat{FK::Bc7RgbaUnormSrgb}.family(), CompressionFamily::Bc);
  EXPECT_EQ(TextureFormat{FK::EacRg11Unorm}.family(), CompressionFamily::Etc2);
  // An uncompressed format belongs to no compression family, so the result is empty.
  EXPECT_FALSE(TextureFormat{FK::Rgba32Float}.family());
  // An uncompressed pixel counts as a block of its own: four channels of 2 bytes make 8.
  EXPECT_EQ(TextureFormat{FK::Rgba16Float}.block_bytes(), 8u);
  TextureError magic;
  magic.kind = TextureError::Kind::UnrecognizedContainer;
  magic.magic = {0x00, 0x0a, 0xff};
  EXPECT_EQ(magic.text(), "texture bytes start with [00, 0a, ff], which is not PNG, JPEG or KTX2; re-export the image "
                          "as one of those");
  EXPECT_EQ(TextureError::with_format(TextureError::Kind::PngNeedsRgba8, {FK::Rgba8Unorm}, TextureDimension::D2Array)
                .text(),
            "PNG encoding needs a single-layer RGBA8 2D texture, got Rgba8Unorm D2Array");
}

}  // namespace
}  // namespace vesk_assets::texture
