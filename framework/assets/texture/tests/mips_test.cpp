/*
 * Exercises generate_mipmaps and box_filter_taps with images whose results can be worked out
 * independently. The helpers build a texture from raw RGBA bytes; a test then generates the chain
 * in place and compares level counts, byte sizes and texels. Expected texels are exact bytes, so
 * the filter's rounding is pinned along with its weights. Refusals are checked for both the error
 * returned and what is left in the texture.
 */
#include "framework/assets/texture/mips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace vesk_assets::texture {
namespace {

using FK = TextureFormat::Kind;

// Goes through Texture::new_rgba8, so pixels must hold width * height * 4 bytes; linear picks
// Rgba8Unorm over Rgba8UnormSrgb.
Texture mips_test_texture(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels, bool linear) {
  auto made = Texture::new_rgba8(width, height, std::move(pixels), linear);
  EXPECT_TRUE(made);
  return *made;
}

std::vector<std::uint8_t> mips_test_two_texels(std::array<std::uint8_t, 4> a, std::array<std::uint8_t, 4> b) {
  return {a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3]};
}

TEST(Mipmaps, ChainsEndAtOneByOne) {
  struct Case {
    std::uint32_t width, height;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> levels;
  };
  // Each side halves rounding down and stops at 1, so 5x3 goes to 2x1 (5 / 2 = 2, 3 / 2 = 1), and
  // 1x8 keeps its width while the height shrinks.
  const Case cases[] = {
      {1, 1, {{1, 1}}},
      {4, 1, {{4, 1}, {2, 1}, {1, 1}}},
      {5, 3, {{5, 3}, {2, 1}, {1, 1}}},
      {1, 8, {{1, 8}, {1, 4}, {1, 2}, {1, 1}}},
  };
  for (const Case& c : cases) {
    Texture texture = mips_test_texture(c.width, c.height, std::vector<std::uint8_t>(std::size_t{c.width} * c.height * 4, 9), true);
    ASSERT_TRUE(generate_mipmaps(texture, TextureUsage::Color));
    ASSERT_EQ(texture.levels.size(), c.levels.size()) << c.width << "x" << c.height;
    for (std::size_t i = 0; i < c.levels.size(); ++i) {
      EXPECT_EQ(texture.levels[i].size(), std::size_t{c.levels[i].first} * c.levels[i].second * 4);
    }
    EXPECT_TRUE(texture.validate());
    // A constant image stays constant at every level.
    EXPECT_EQ(texture.levels.back(), (std::vector<std::uint8_t>{9, 9, 9, 9}));
  }
}

TEST(Mipmaps, AveragesInLinearLightAndRenormalisesNormals) {
  struct Case {
    const char* name;
    bool linear;
    TextureUsage usage;
    std::array<std::uint8_t, 4> a, b, mean;
  };
  // Black and white average to 0.5 in linear light, which encodes as 1.055 * 0.5^(1/2.4) - 0.055 =
  // 0.735, or byte 188; without the sRGB curve, and for alpha, 127.5 rounds to 128. The two
  // normals are close to +z and +x, so their mean scaled to unit length has about 0.707 on both
  // axes, and (0.707 + 1) / 2 * 255 gives 218. Opposite normals cancel to zero length, which
  // leaves no direction to scale.
  const Case cases[] = {
      {"srgb black and white", false, TextureUsage::Color, {0, 0, 0, 0}, {255, 255, 255, 255}, {188, 188, 188, 128}},
      {"linear black and white", true, TextureUsage::Data, {0, 0, 0, 0}, {255, 255, 255, 255}, {128, 128, 128, 128}},
      {"data filters as colour", true, TextureUsage::Color, {0, 0, 0, 0}, {255, 255, 255, 255}, {128, 128, 128, 128}},
      {"normals renormalised", true, TextureUsage::Normal, {128, 128, 255, 255}, {255, 128, 128, 255}, {218, 128, 218, 255}},
      {"opposite normals fall back to +z", true, TextureUsage::Normal, {0, 0, 0, 255}, {255, 255, 255, 255},
       {128, 128, 255, 255}},
      // Colour is not weighted by alpha.
      {"transparent texel still counts", true, TextureUsage::Data, {200, 0, 0, 0}, {0, 0, 0, 255}, {100, 0, 0, 128}},
  };
  for (const Case& c : cases) {
    Texture texture = mips_test_texture(2, 1, mips_test_two_texels(c.a, c.b), c.linear);
    ASSERT_TRUE(generate_mipmaps(texture, c.usage)) << c.name;
    ASSERT_EQ(texture.levels.size(), 2u) << c.name;
    EXPECT_EQ(texture.levels[1], std::vector<std::uint8_t>(c.mean.begin(), c.mean.end())) << c.name;
  }
}

TEST(Mipmaps, SrgbBytesFollowTheEncodingFormulaForEveryPair) {
  // Every pair of sRGB bytes side by side in one row: level 1 holds each pair's mean.
  std::vector<std::uint8_t> pixels;
  for (unsigned a = 0; a < 256; ++a) {
    for (unsigned b = 0; b < 256; ++b) {
      // Red and green carry the pair in opposite orders, while blue always pairs 0 with 255 and so
      // must give the same mean in every output texel.
      pixels.insert(pixels.end(), {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b), 0, 255});
      pixels.insert(pixels.end(), {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(a), 255, 255});
    }
  }
  Texture texture = mips_test_texture(2 * 256 * 256, 1, std::move(pixels), false);
  ASSERT_TRUE(generate_mipmaps(texture, TextureUsage::Color));
  const auto decode = [](unsigned i) {
    const float c = static_cast<float>(i) / 255.0f;
    // Byte 255 is pinned to exactly 1.0f, whatever pow would round to; bytes 0 to 10 fall on the
    // straight segment, as 10 / 255 = 0.039.
    return i == 255 ? 1.0f : c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
  };
  const auto encode = [](float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    v = std::clamp(v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f, 0.0f, 1.0f);
    return static_cast<int>(std::round(v * 255.0f));
  };
  const std::vector<std::uint8_t>& level = texture.levels[1];
  for (unsigned a = 0; a < 256; ++a) {
    for (unsigned b = 0; b < 256; ++b) {
      // Each pair of input texels folds into output texel a * 256 + b, so a = 1, b = 2 is read at
      // byte 258 * 4 = 1032.
      const std::size_t at = (std::size_t{a} * 256 + b) * 4;
      // Summed from zero in float, with weight 1.0 for the single row and 0.5 per texel: the
      // comparison is exact, and another order of operations could round a borderline byte
      // differently.
      const int expected = encode(0.0f + decode(a) * 1.0f * 0.5f + decode(b) * 1.0f * 0.5f);
      ASSERT_EQ(level[at], expected) << a << " " << b;
      ASSERT_EQ(level[at + 2], 188);
    }
  }
}

TEST(Mipmaps, ArrayLayersFilterOnTheirOwn) {
  std::vector<std::uint8_t> pixels;
  for (std::uint8_t layer : {10, 20, 30}) pixels.insert(pixels.end(), 8 * 8 * 4, layer);
  // The second level is a 7-byte leftover of the wrong size; generation has to replace it and
  // produce sides 8, 4, 2 and 1.
  Texture texture{.format = {FK::Rgba8Unorm}, .dimension = TextureDimension::D2Array, .width = 8, .height = 8,
                  .depth_or_layers = 3, .levels = {std::move(pixels), std::vector<std::uint8_t>(7)}};
  ASSERT_TRUE(generate_mipmaps(texture, TextureUsage::Data));
  ASSERT_EQ(texture.levels.size(), 4u);
  for (std::size_t level = 1; level < 4; ++level) {
    const std::size_t side = 8u >> level;
    ASSERT_EQ(texture.levels[level].size(), side * side * 4 * 3);
    for (std::size_t layer = 0; layer < 3; ++layer) {
      // Layers lie one after another within a level, so this reads the first byte of each;
      // filtering across layers would give mixtures such as 15.
      EXPECT_EQ(texture.levels[level][layer * side * side * 4], 10 * (layer + 1)) << level << " " << layer;
    }
  }
}

TEST(Mipmaps, BoxTapsCoverExactFootprints) {
  const auto five_to_two = box_filter_taps(5, 2);
  ASSERT_EQ(five_to_two.size(), 2u);
  // Each output covers 5 / 2 = 2.5 inputs, so a whole texel weighs 1 / 2.5 = 0.4, and texel 2,
  // split between both outputs, gives 0.2 to each.
  EXPECT_EQ(five_to_two[0], (std::vector<FilterTap>{{0, 0.4f}, {1, 0.4f}, {2, 0.2f}}));
  EXPECT_EQ(five_to_two[1], (std::vector<FilterTap>{{2, 0.2f}, {3, 0.4f}, {4, 0.4f}}));
  EXPECT_EQ(box_filter_taps(4, 2)[1], (std::vector<FilterTap>{{2, 0.5f}, {3, 0.5f}}));
  EXPECT_EQ(box_filter_taps(1, 1)[0], (std::vector<FilterTap>{{0, 1.0f}}));
}

TEST(Mipmaps, RefusesWhatIsNotAnRgba8Flat2dTexture) {
  // The cube (2 * 2 * 4 * 6 = 96 bytes) and the BC1 image (one 8-byte block) have correct sizes,
  // so their refusal comes from format and shape alone.
  const Texture cube{.format = {FK::Rgba8Unorm}, .dimension = TextureDimension::Cube, .width = 2, .height = 2,
                     .depth_or_layers = 6, .levels = {std::vector<std::uint8_t>(96)}};
  const Texture bc1{.format = {FK::Bc1RgbaUnorm}, .dimension = TextureDimension::D2, .width = 4, .height = 4,
                    .depth_or_layers = 1, .levels = {std::vector<std::uint8_t>(8)}};
  const Texture no_levels{.format = {FK::Rgba8Unorm}, .dimension = TextureDimension::D2, .width = 4, .height = 4,
                          .depth_or_layers = 1, .levels = {}};
  for (const Texture& source : {cube, bc1, no_levels}) {
    Texture texture = source;
    const auto result = generate_mipmaps(texture, TextureUsage::Color);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              TextureError::with_format(TextureError::Kind::MipmapsUnsupported, source.format, source.dimension));
    // The call works on a copy, so source still shows what the levels were and a refusal must
    // leave them unchanged.
    EXPECT_EQ(texture.levels, source.levels);
  }
  Texture cube_copy = cube;
  EXPECT_EQ(generate_mipmaps(cube_copy, TextureUsage::Color).error().text(),
            "mipmap generation needs an RGBA8 2D texture, got Rgba8Unorm Cube");

  // A level 0 that fails validation is reported, and only level 0 is left.
  Texture short_level{.format = {FK::Rgba8Unorm}, .dimension = TextureDimension::D2, .width = 2, .height = 2,
                      .depth_or_layers = 1, .levels = {std::vector<std::uint8_t>(15), std::vector<std::uint8_t>(4)}};
  // A 2x2 RGBA8 level needs 2 * 2 * 4 = 16 bytes and this one has 15. The second level has the
  // right size for 1x1 but is dropped all the same.
  EXPECT_EQ(generate_mipmaps(short_level, TextureUsage::Color).error(),
            TextureError::level_size(0, {FK::Rgba8Unorm}, 16, 15));
  EXPECT_EQ(short_level.levels.size(), 1u);
}

}  // namespace
}  // namespace vesk_assets::texture
