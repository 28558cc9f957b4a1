/*
 * Checks the packed texture record by writing textures to bytes and reading them back, and by
 * feeding the reader damaged bodies. The helpers build a sample texture, encode it and compare two
 * textures field by field. The record is read without judging whether the texture makes sense;
 * only indices outside an enumeration and input that ends too early are refused here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/assets/packed/packed_texture.h"

namespace {
namespace packed_texture_test_cases {

using vesk_assets::packed::PackedDecodeError;
using vesk_assets::packed::read_texture_body;
using vesk_assets::packed::write_texture_body;
using vesk_assets::texture::AstcBlock;
using vesk_assets::texture::AstcChannel;
using vesk_assets::texture::Texture;
using vesk_assets::texture::TextureDimension;
using vesk_assets::texture::TextureFormat;
using Bytes = std::vector<std::uint8_t>;

Bytes texture_body_of(const Texture& texture) {
  Bytes out;
  write_texture_body(texture, out);
  return out;
}

// The values are picked to reach different encodings: width 300 and the 200-byte level need
// two-byte varints, and the empty middle level must survive as a level of its own and not vanish.
Texture three_level_packed_texture(TextureFormat format) {
  Texture texture;
  texture.format = format;
  texture.dimension = TextureDimension::D2Array;
  texture.width = 300;
  texture.height = 2;
  texture.depth_or_layers = 3;
  texture.levels = {Bytes{1, 2, 3, 4, 5}, Bytes{}, Bytes(200, 0xAB)};
  return texture;
}

// Uses EXPECT throughout, so one call reports every field that differs, each tagged with the
// caller's text.
void expect_same_packed_texture(const Texture& a, const Texture& b, const char* what) {
  EXPECT_TRUE(a.format == b.format) << what;
  EXPECT_EQ(a.dimension, b.dimension) << what;
  EXPECT_EQ(a.width, b.width) << what;
  EXPECT_EQ(a.height, b.height) << what;
  EXPECT_EQ(a.depth_or_layers, b.depth_or_layers) << what;
  EXPECT_EQ(a.levels, b.levels) << what;
}

TEST(PackedTexture, WritesTheRecordLayout) {
  Texture plain;
  plain.format = TextureFormat{TextureFormat::Kind::Rgba8UnormSrgb};
  plain.width = 300;
  plain.height = 1;
  plain.depth_or_layers = 1;
  // format 3, dimension 0, width AC 02, height 1, depth 1, no levels: the single count byte 0.
  EXPECT_EQ(texture_body_of(plain), (Bytes{3, 0, 0xAC, 0x02, 1, 1, 0}));

  Texture astc = plain;
  astc.format = TextureFormat::astc(AstcBlock::B6x6, AstcChannel::UnormSrgb);
  astc.dimension = TextureDimension::Cube;
  astc.levels = {Bytes{7, 8}};
  // In order: format 21, its block 4 and channel 1, dimension 2, width 300 as AC 02, height 1,
  // depth 1, one level, its length 2 and its bytes. Block and channel are present only for ASTC;
  // the plain record above goes straight from format to dimension.
  EXPECT_EQ(texture_body_of(astc), (Bytes{21, 4, 1, 2, 0xAC, 0x02, 1, 1, 1, 2, 7, 8}));
}

TEST(PackedTexture, EveryFormatRoundTripsByteForByte) {
  std::vector<TextureFormat> formats;
  // Relies on Astc coming after every other kind; a kind added behind it would not be tested. Astc
  // is left out here because it also needs a block and a channel.
  for (int kind = 0; kind < static_cast<int>(TextureFormat::Kind::Astc); ++kind) {
    formats.push_back(TextureFormat{static_cast<TextureFormat::Kind>(kind)});
  }
  // B12x12 and Hdr must likewise stay the last enumerators for these loops to reach every pair.
  for (int block = 0; block <= static_cast<int>(AstcBlock::B12x12); ++block) {
    for (int channel = 0; channel <= static_cast<int>(AstcChannel::Hdr); ++channel) {
      formats.push_back(TextureFormat::astc(static_cast<AstcBlock>(block), static_cast<AstcChannel>(channel)));
    }
  }
  for (const TextureFormat& format : formats) {
    const Texture texture = three_level_packed_texture(format);
    const Bytes body = texture_body_of(texture);
    const auto read = read_texture_body(body);
    ASSERT_TRUE(read.has_value()) << name_of(format);
    expect_same_packed_texture(*read, texture, name_of(format).c_str());
    EXPECT_EQ(read->format.block, texture.format.block) << name_of(format);
    EXPECT_EQ(read->format.channel, texture.format.channel) << name_of(format);
    // Encoding the decoded texture again must give the same bytes, which also catches a difference
    // that the field comparison does not look at.
    EXPECT_EQ(texture_body_of(*read), body) << name_of(format);
  }
}

TEST(PackedTexture, ReadsNoValidation) {
  // Zero sizes and a level of the wrong length read back as written.
  Texture odd;
  odd.format = TextureFormat{TextureFormat::Kind::Bc7RgbaUnorm};
  odd.width = 0;
  odd.height = 0;
  odd.depth_or_layers = 0;
  odd.dimension = TextureDimension::D3;
  odd.levels = {Bytes{1}};
  const auto read = read_texture_body(texture_body_of(odd));
  ASSERT_TRUE(read.has_value());
  expect_same_packed_texture(*read, odd, "unvalidated");
}

TEST(PackedTexture, RefusesIndicesOutsideTheEnumerations) {
  struct Case {
    const char* name;
    Bytes body;
  };
  // Apart from the index under test, each body is well formed, so the refusal can come only from
  // that index. Format 22 is one past the 21 that stands for ASTC.
  const Case cases[] = {
      {"format 22", {22, 0, 1, 1, 1, 0}},
      {"dimension 5", {3, 5, 1, 1, 1, 0}},
      {"astc block 14", {21, 14, 0, 0, 1, 1, 1, 0}},
      {"astc channel 3", {21, 0, 3, 0, 1, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    const auto read = read_texture_body(c.body);
    ASSERT_FALSE(read.has_value()) << c.name;
    EXPECT_EQ(read.error(), PackedDecodeError::Custom) << c.name;
  }
}

TEST(PackedTexture, EveryShortBodyEndsInUnexpectedEndAndTrailingBytesAreIgnored) {
  const Texture texture = three_level_packed_texture(TextureFormat::astc(AstcBlock::B10x8, AstcChannel::Hdr));
  const Bytes body = texture_body_of(texture);
  // The body is 218 bytes long, so the cuts run from 0 to 217 and fall between fields, inside the
  // two-byte width and in the middle of level data. Each must be reported as missing input, never
  // as a shorter but valid texture.
  for (std::size_t length = 0; length < body.size(); ++length) {
    const auto read = read_texture_body(std::span(body).first(length));
    ASSERT_FALSE(read.has_value()) << length;
    EXPECT_EQ(read.error(), PackedDecodeError::UnexpectedEnd) << length;
  }
  Bytes longer = body;
  // Three bytes after the record must neither cause an error nor change a field.
  longer.insert(longer.end(), {0xFF, 0xFF, 0x02});
  const auto read = read_texture_body(longer);
  ASSERT_TRUE(read.has_value());
  expect_same_packed_texture(*read, texture, "trailing bytes");
}

}  // namespace packed_texture_test_cases
}  // namespace
