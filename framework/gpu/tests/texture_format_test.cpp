/*
 * These tests pin down the format helpers without a device: equality, the sRGB test, the copy size
 * per block and the translation to C API codes. Tables of plain kinds cover the switch statements,
 * while separate ASTC cases cover the results that depend on block and channel.
 */
#include "framework/gpu/texture_format.h"

#include <gtest/gtest.h>

namespace {

using namespace vesk_gpu;

// Three ASTC comparisons change nothing, then the block, then the channel, so that each field is
// shown to count by itself.
TEST(TextureFormat, AstcComparesByBlockAndChannelOthersByKind) {
  const TextureFormat astc_4x4 = TextureFormat::astc_format(AstcBlock::b4x4, AstcChannel::unorm);
  EXPECT_EQ(astc_4x4, TextureFormat::astc_format(AstcBlock::b4x4, AstcChannel::unorm));
  EXPECT_NE(astc_4x4, TextureFormat::astc_format(AstcBlock::b5x4, AstcChannel::unorm));
  EXPECT_NE(astc_4x4, TextureFormat::astc_format(AstcBlock::b4x4, AstcChannel::unorm_srgb));
  // Outside ASTC the block fields carry nothing.
  EXPECT_EQ((TextureFormat{FormatKind::rgba8_unorm, AstcBlock::b4x4, AstcChannel::unorm}),
            (TextureFormat{FormatKind::rgba8_unorm, AstcBlock::b12x12, AstcChannel::hdr}));
  // The sRGB variant is a kind of its own, so the two differ even though block and channel have
  // their defaults in both.
  EXPECT_NE(TextureFormat{FormatKind::rgba8_unorm}, TextureFormat{FormatKind::rgba8_unorm_srgb});
}

// The one sRGB list the renderers share.
TEST(TextureFormat, SrgbFormats) {
  const FormatKind srgb[] = {FormatKind::rgba8_unorm_srgb,       FormatKind::bgra8_unorm_srgb,
                             FormatKind::bc1_rgba_unorm_srgb,    FormatKind::bc2_rgba_unorm_srgb,
                             FormatKind::bc3_rgba_unorm_srgb,    FormatKind::bc7_rgba_unorm_srgb,
                             FormatKind::etc2_rgb8_unorm_srgb,   FormatKind::etc2_rgb8a1_unorm_srgb,
                             FormatKind::etc2_rgba8_unorm_srgb};
  // The braces build a TextureFormat from the kind alone. The cast prints the enumerator's number
  // on failure, as a scoped enumeration has no stream output.
  for (FormatKind kind : srgb) EXPECT_TRUE(is_srgb({kind})) << static_cast<int>(kind);
  for (FormatKind kind : {FormatKind::rgba8_unorm, FormatKind::bgra8_unorm, FormatKind::rgba16_float,
                          FormatKind::bc7_rgba_unorm, FormatKind::etc2_rgba8_unorm, FormatKind::depth24_plus}) {
    EXPECT_FALSE(is_srgb({kind})) << static_cast<int>(kind);
  }
  EXPECT_TRUE(is_srgb(TextureFormat::astc_format(AstcBlock::b8x8, AstcChannel::unorm_srgb)));
  EXPECT_FALSE(is_srgb(TextureFormat::astc_format(AstcBlock::b8x8, AstcChannel::unorm)));
  // HDR is checked beside unorm so that a test for "not unorm" could not pass as a test for sRGB.
  EXPECT_FALSE(is_srgb(TextureFormat::astc_format(AstcBlock::b8x8, AstcChannel::hdr)));
}

TEST(TextureFormat, BlockCopySizes) {
  struct Case {
    TextureFormat format;
    std::optional<std::uint32_t> size;
  };
  // The cases take in each distinct result: 1, 4, 8 and 16 bytes, and no size for the two depth24
  // formats. The 12x12 ASTC row shows that a larger footprint still takes 16 bytes.
  const Case cases[] = {
      {{FormatKind::r8_unorm}, 1},
      {{FormatKind::rgba8_unorm_srgb}, 4},
      {{FormatKind::rgba16_float}, 8},
      {{FormatKind::rgba32_float}, 16},
      {{FormatKind::depth32_float}, 4},
      {{FormatKind::depth24_plus}, std::nullopt},
      {{FormatKind::depth24_plus_stencil8}, std::nullopt},
      {{FormatKind::bc1_rgba_unorm}, 8},
      {{FormatKind::bc7_rgba_unorm_srgb}, 16},
      {{FormatKind::etc2_rgb8a1_unorm}, 8},
      {TextureFormat::astc_format(AstcBlock::b12x12, AstcChannel::unorm), 16},
  };
  for (const Case& c : cases) EXPECT_EQ(format_block_copy_size(c.format), c.size) << static_cast<int>(c.format.kind);
}

TEST(TextureFormat, CodesOfTheCApi) {
  EXPECT_EQ(to_c({FormatKind::rgba8_unorm}), c::WGPUTextureFormat::RGBA8Unorm);
  EXPECT_EQ(to_c({FormatKind::rgba8_unorm_srgb}), c::WGPUTextureFormat::RGBA8UnormSrgb);
  EXPECT_EQ(to_c(TextureFormat::astc_format(AstcBlock::b4x4, AstcChannel::unorm)),
            c::WGPUTextureFormat::ASTC4x4Unorm);
  // The last block with the sRGB channel is the far end of the computed range: 68 + 2 * 13 + 1 =
  // 95. A block missing from the order or out of place would shift it.
  EXPECT_EQ(to_c(TextureFormat::astc_format(AstcBlock::b12x12, AstcChannel::unorm_srgb)),
            c::WGPUTextureFormat::ASTC12x12UnormSrgb);
  EXPECT_EQ(to_c(TextureFormat::astc_format(AstcBlock::b4x4, AstcChannel::hdr)), std::nullopt);
}

}  // namespace
