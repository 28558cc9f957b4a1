/*
 * Checks how KTX2 containers are decoded: header validation, format mapping, texture shape,
 * capability checks, mip building and Zstandard levels. Most tests describe a file as a
 * Ktx2TestFile, turn it into bytes with write_ktx2 and pass those to decode_texture_container,
 * sometimes after damaging them. zstd_frame supplies compressed level data, and ktx2_decode_error
 * shortens the cases that must fail. The format mapping test calls texture_format_of_vk_format
 * directly. The test with huge declared sizes decodes in a child process with limited address
 * space, where allocating by the declared size would fail.
 */
#include "framework/assets/texture/ktx2.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <limits>
#include <vector>

#include "framework/assets/texture/container.h"
#include "framework/assets/texture/tests/ktx2_test_writer.h"
#include "framework/testing/bounded_child.h"

namespace vesk_assets::texture {
namespace {

using FK = TextureFormat::Kind;
using testing::Ktx2TestFile;
using testing::Ktx2TestLevel;
using testing::write_ktx2;

// Grants all four compression families and builds no mips, so a refusal under these settings comes
// from the file and not from a missing capability.
const TextureSettings kEveryCapability{.mipmaps = false,
                                       .capabilities = {.bc = true, .astc_ldr = true, .astc_hdr = true, .etc2 = true}};

// Compresses content into one complete frame. With declare_size false the frame header omits the
// content size, so a reader learns the length only by decompressing.
std::vector<std::uint8_t> zstd_frame(const std::vector<std::uint8_t>& content, bool declare_size = true) {
  ZSTD_CCtx* context = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, declare_size ? 1 : 0);
  // ZSTD_compressBound is the worst case for this input size, so one call is enough to write the
  // frame; the vector is then cut to the real length.
  std::vector<std::uint8_t> frame(ZSTD_compressBound(content.size()));
  const std::size_t size = ZSTD_compress2(context, frame.data(), frame.size(), content.data(), content.size());
  ZSTD_freeCCtx(context);
  EXPECT_FALSE(ZSTD_isError(size));
  frame.resize(size);
  return frame;
}

// Returns a default TextureError if decoding unexpectedly succeeds. The failure is already
// recorded by then, and the caller can go on comparing without calling error() on a texture.
TextureError ktx2_decode_error(const Ktx2TestFile& file, const TextureSettings& settings = kEveryCapability) {
  const auto result = decode_texture_container(write_ktx2(file), settings);
  EXPECT_FALSE(result);
  return result ? TextureError{} : result.error();
}

TEST(Ktx2, MalformedContainersAndRefusedFormats) {
  // The well-formed base file. The cases below copy it and break one property or a few, so the
  // error can be traced to that change.
  const Ktx2TestFile rgba{.levels = {{std::vector<std::uint8_t>(4)}}};

  auto short_header = write_ktx2(rgba);
  // The fixed part of a KTX2 file, identifier, header and index, is 80 bytes long, so 79 is the
  // longest input that still cuts it.
  short_header.resize(79);
  const auto cut = decode_texture_container(short_header, kEveryCapability);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().kind, TextureError::Kind::Ktx2);
  EXPECT_EQ(cut.error().text(), "KTX2 container is malformed: unexpected end of buffer");

  auto level_outside = write_ktx2(rgba);
  // The header is whole here, but the file is one byte too short for what it describes. It must
  // give the same message as a cut header.
  level_outside.pop_back();
  EXPECT_EQ(decode_texture_container(level_outside, kEveryCapability).error().message, "unexpected end of buffer");

  Ktx2TestFile zero_width = rgba;
  zero_width.width = 0;
  EXPECT_EQ(ktx2_decode_error(zero_width).message, "zero pixel width");
  Ktx2TestFile zero_faces = rgba;
  zero_faces.faces = 0;
  EXPECT_EQ(ktx2_decode_error(zero_faces).message, "zero face count");

  struct Case {
    const char* name;
    std::uint32_t vk_format, scheme;
    std::uint8_t colour_model;
    TextureError::Kind kind;
    std::string text_start;
  };
  // The rows also fix which error wins. Format 0 with scheme 1, or with colour model 163 or 166,
  // is reported as Basis. Format 0 with scheme 3 is reported as a bad format, not as ZLIB. Only
  // with a usable format such as 37 does the scheme itself get the blame, even for BasisLZ.
  const Case cases[] = {
      {"bc2", 135, 0, 1, TextureError::Kind::UnsupportedVkFormat, "KTX2 VkFormat 135 is not a format Vesk samples"},
      {"bc1 without alpha", 131, 0, 1, TextureError::Kind::UnsupportedVkFormat, "KTX2 VkFormat 131 "},
      {"basislz", 0, 1, 1, TextureError::Kind::BasisTranscoderDisabled, "texture is Basis Universal"},
      {"uastc", 0, 0, 166, TextureError::Kind::BasisTranscoderDisabled, "texture is Basis Universal"},
      {"etc1s", 0, 2, 163, TextureError::Kind::BasisTranscoderDisabled, "texture is Basis Universal"},
      {"undefined format", 0, 3, 1, TextureError::Kind::UnsupportedVkFormat, "KTX2 VkFormat 0 "},
      {"zlib", 37, 3, 1, TextureError::Kind::UnsupportedSupercompression, "KTX2 supercompression ZLIB is not"},
      {"basislz over rgba8", 37, 1, 1, TextureError::Kind::UnsupportedSupercompression, "KTX2 supercompression BasisLZ "},
      {"unknown scheme", 37, 7, 1, TextureError::Kind::UnsupportedSupercompression,
       "KTX2 supercompression SupercompressionScheme(7) "},
  };
  for (const Case& c : cases) {
    Ktx2TestFile file = rgba;
    file.vk_format = c.vk_format;
    file.scheme = c.scheme;
    file.colour_model = c.colour_model;
    const TextureError error = ktx2_decode_error(file);
    EXPECT_EQ(error.kind, c.kind) << c.name;
    EXPECT_TRUE(error.text().starts_with(c.text_start)) << c.name << ": " << error.text();
    if (c.kind == TextureError::Kind::UnsupportedVkFormat) {
      EXPECT_EQ(error.vk_format, c.vk_format) << c.name;
    }
  }
}

TEST(Ktx2, CompressedFormatsNeedTheirCapability) {
  struct Case {
    std::uint32_t vk_format;
    CompressionFamily family;
    TextureCapabilities lacking;
  };
  const TextureCapabilities all{.bc = true, .astc_ldr = true, .astc_hdr = true, .etc2 = true};
  // Each row grants every family except its own, so no other capability may stand in for it. In
  // particular astc_hdr does not cover LDR ASTC, nor astc_ldr the HDR format.
  const Case cases[] = {
      {145, CompressionFamily::Bc, {.astc_ldr = true, .astc_hdr = true, .etc2 = true}},
      {147, CompressionFamily::Etc2, {.bc = true, .astc_ldr = true, .astc_hdr = true}},
      {157, CompressionFamily::AstcLdr, {.bc = true, .astc_hdr = true, .etc2 = true}},
      {1000066000, CompressionFamily::AstcHdr, {.bc = true, .astc_ldr = true, .etc2 = true}},
  };
  for (const Case& c : cases) {
    const Ktx2TestFile file{.vk_format = c.vk_format, .width = 4, .height = 4,
                            .levels = {{std::vector<std::uint8_t>(c.family == CompressionFamily::Etc2 ? 8 : 16)}}};
    const TextureError error = ktx2_decode_error(file, {.mipmaps = false, .capabilities = c.lacking});
    EXPECT_EQ(error.kind, TextureError::Kind::MissingCapability) << c.vk_format;
    EXPECT_EQ(error.family, c.family) << c.vk_format;
    // The same bytes must decode once the capability is there, which shows that nothing else in
    // the file caused the refusal.
    EXPECT_TRUE(decode_texture_container(write_ktx2(file), {.mipmaps = false, .capabilities = all})) << c.vk_format;
  }
  const Ktx2TestFile bc7{.vk_format = 145, .width = 4, .height = 4, .levels = {{std::vector<std::uint8_t>(16)}}};
  // Default settings do not grant BC, so the plain {} is enough to get the refusal.
  const TextureError error = ktx2_decode_error(bc7, {});
  EXPECT_EQ(error.format, TextureFormat{FK::Bc7RgbaUnorm});
  EXPECT_TRUE(error.text().starts_with("Bc7RgbaUnorm needs the BC (bc) capability")) << error.text();
}

TEST(Ktx2, VkFormatsMapOntoTheFormatTable) {
  // The 28 values are 14 block sizes in pairs, odd for Unorm and even for sRGB. 157 and 158 both
  // give block 0, and 184 gives (184 - 157) / 2 = 13 with sRGB. The cast relies on AstcBlock
  // listing its sizes in the same order as Vulkan.
  for (std::uint32_t vk = 157; vk <= 184; ++vk) {
    const auto format = texture_format_of_vk_format(vk);
    ASSERT_TRUE(format) << vk;
    EXPECT_EQ(*format, TextureFormat::astc(static_cast<AstcBlock>((vk - 157) / 2),
                                           vk % 2 == 1 ? AstcChannel::Unorm : AstcChannel::UnormSrgb))
        << vk;
  }
  // The HDR formats have one value per block size, counted from 1000066000: offset 4 is 6x6 and
  // offset 13 is 12x12. Offset 14 is past the end and must be refused, as must the neighbours of
  // the LDR range, 156 and 185.
  EXPECT_EQ(texture_format_of_vk_format(1000066004), TextureFormat::astc(AstcBlock::B6x6, AstcChannel::Hdr));
  EXPECT_EQ(texture_format_of_vk_format(1000066013), TextureFormat::astc(AstcBlock::B12x12, AstcChannel::Hdr));
  EXPECT_FALSE(texture_format_of_vk_format(1000066014));
  EXPECT_FALSE(texture_format_of_vk_format(156));
  EXPECT_FALSE(texture_format_of_vk_format(185));
  const std::pair<std::uint32_t, FK> table[] = {
      {9, FK::R8Unorm},           {16, FK::Rg8Unorm},           {37, FK::Rgba8Unorm},         {43, FK::Rgba8UnormSrgb},
      {97, FK::Rgba16Float},      {109, FK::Rgba32Float},       {133, FK::Bc1RgbaUnorm},      {134, FK::Bc1RgbaUnormSrgb},
      {137, FK::Bc3RgbaUnorm},    {138, FK::Bc3RgbaUnormSrgb},  {139, FK::Bc4RUnorm},         {141, FK::Bc5RgUnorm},
      {143, FK::Bc6hRgbUfloat},   {145, FK::Bc7RgbaUnorm},      {146, FK::Bc7RgbaUnormSrgb},  {147, FK::Etc2Rgb8Unorm},
      {148, FK::Etc2Rgb8UnormSrgb}, {151, FK::Etc2Rgba8Unorm},  {152, FK::Etc2Rgba8UnormSrgb}, {153, FK::EacR11Unorm},
      {155, FK::EacRg11Unorm},
  };
  for (const auto& [vk, kind] : table) EXPECT_EQ(texture_format_of_vk_format(vk), TextureFormat{kind}) << vk;
}

TEST(Ktx2, ShapesAndLevelOrder) {
  // A 64 x 64 cube map with its seven levels, each face of level i filled with i.
  Ktx2TestFile cube{.vk_format = 43, .width = 64, .height = 64, .faces = 6};
  for (std::uint32_t i = 0; i < 7; ++i) {
    const std::size_t side = 64u >> i;
    // All six faces share one buffer per level, so level 0 holds 64 * 64 * 4 * 6 = 98304 bytes.
    // The fill value is the level number, which makes a swapped or reversed order show up in the
    // check of front().
    cube.levels.push_back({std::vector<std::uint8_t>(side * side * 4 * 6, static_cast<std::uint8_t>(i))});
  }
  const auto texture = decode_texture_container(write_ktx2(cube), {.mipmaps = true});
  ASSERT_TRUE(texture) << texture.error().text();
  EXPECT_EQ(texture->dimension, TextureDimension::Cube);
  EXPECT_EQ(texture->depth_or_layers, 6u);
  EXPECT_EQ(texture->format.kind, FK::Rgba8UnormSrgb);
  ASSERT_EQ(texture->levels.size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(texture->levels[i].size(), Texture::level_size(texture->format, 64u >> i, 64u >> i) * 6);
    EXPECT_EQ(texture->levels[i].front(), i);
  }

  struct Case {
    std::uint32_t depth, layers, faces;
    TextureDimension dimension;
    std::uint32_t depth_or_layers;
  };
  // A layer count of 0 means no array, while 1 gives an array of one layer. Cube arrays count
  // faces, so 2 layers of 6 give 12. In the last row a non-zero depth wins: the result is 3D with
  // depth 2, and the layers and faces add nothing to its size.
  const Case cases[] = {
      {0, 0, 1, TextureDimension::D2, 1},      {0, 1, 1, TextureDimension::D2Array, 1},
      {0, 3, 1, TextureDimension::D2Array, 3}, {0, 2, 6, TextureDimension::CubeArray, 12},
      {2, 5, 6, TextureDimension::D3, 2},
  };
  for (const Case& c : cases) {
    const Ktx2TestFile file{.vk_format = 37, .width = 1, .height = 1, .depth = c.depth, .layers = c.layers,
                            .faces = c.faces, .levels = {{std::vector<std::uint8_t>(4 * c.depth_or_layers)}}};
    const auto shaped = decode_texture_container(write_ktx2(file), kEveryCapability);
    ASSERT_TRUE(shaped) << shaped.error().text();
    EXPECT_EQ(shaped->dimension, c.dimension);
    EXPECT_EQ(shaped->depth_or_layers, c.depth_or_layers);
  }

  // A header whose size passes 64 bits matches no level.
  const Ktx2TestFile huge{.vk_format = 109, .width = 0xffffffff, .height = 0xffffffff,
                          .levels = {{std::vector<std::uint8_t>(16)}}};
  const TextureError overflow = ktx2_decode_error(huge);
  EXPECT_EQ(overflow.kind, TextureError::Kind::LevelSize);
  EXPECT_EQ(overflow.expected, std::numeric_limits<std::uint64_t>::max());
}

TEST(Ktx2, MipsAreBuiltOnlyForSingleLevelRgba8) {
  const Ktx2TestFile single{.vk_format = 37, .width = 4, .height = 4, .levels = {{std::vector<std::uint8_t>(64, 7)}}};
  const auto mipped = decode_texture_container(write_ktx2(single), {.mipmaps = true, .usage = TextureUsage::Color});
  ASSERT_TRUE(mipped);
  // 4 x 4, 2 x 2 and 1 x 1.
  EXPECT_EQ(mipped->levels.size(), 3u);
  EXPECT_EQ(mipped->format.kind, FK::Rgba8Unorm);  // usage does not change a KTX2 format

  // The BC1 file asks for mips too, yet must keep its single level and still succeed, so the
  // request is skipped for block data and is not an error.
  const Ktx2TestFile bc1{.vk_format = 133, .width = 4, .height = 4, .levels = {{std::vector<std::uint8_t>(8)}}};
  const auto blocks = decode_texture_container(write_ktx2(bc1), {.mipmaps = true, .capabilities = {.bc = true}});
  ASSERT_TRUE(blocks);
  EXPECT_EQ(blocks->levels.size(), 1u);
}

TEST(Ktx2, ZstandardLevels) {
  const std::vector<std::uint8_t> content(4 * 4 * 4, 0x5a);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> frame;
    std::uint64_t declared;
    std::optional<TextureError::Kind> failure;
  };
  // Damages the middle and the last byte but leaves the magic number at the start intact, so this
  // case gets further than the one that is not a frame at all.
  std::vector<std::uint8_t> corrupt = zstd_frame(std::vector<std::uint8_t>(64, 1));
  corrupt[corrupt.size() / 2] ^= 0xff;
  corrupt.back() ^= 0x55;
  const Case cases[] = {
      {"fits", zstd_frame(content), 64, std::nullopt},
      {"two frames", [&] {
         auto first = zstd_frame(std::vector<std::uint8_t>(32, 0x5a));
         const auto second = zstd_frame(std::vector<std::uint8_t>(32, 0x5a), false);
         first.insert(first.end(), second.begin(), second.end());
         return first;
       }(), 64, std::nullopt},
      {"one byte short", zstd_frame(std::vector<std::uint8_t>(63, 0x5a)), 63, TextureError::Kind::LevelSize},
      {"frame larger than declared", zstd_frame(content), 60, TextureError::Kind::Zstd},
      {"corrupt frame", corrupt, 64, TextureError::Kind::Zstd},
      {"not a frame", std::vector<std::uint8_t>(16, 0x11), 64, TextureError::Kind::Zstd},
  };
  for (const Case& c : cases) {
    const Ktx2TestFile file{.vk_format = 37, .width = 4, .height = 4, .scheme = 2,
                            .levels = {{c.frame, c.declared}}};
    const auto result = decode_texture_container(write_ktx2(file), kEveryCapability);
    if (!c.failure) {
      ASSERT_TRUE(result) << c.name << ": " << result.error().text();
      EXPECT_EQ(result->levels[0], content) << c.name;
      continue;
    }
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().kind, *c.failure) << c.name;
    EXPECT_EQ(result.error().level, 0u) << c.name;
    if (*c.failure == TextureError::Kind::Zstd) {
      EXPECT_TRUE(result.error().text().starts_with("Zstandard level 0 failed to decompress: ")) << c.name;
    }
  }
}

TEST(Ktx2, AnOversizedDeclaredLengthAllocatesOnlyTheExpectedSize) {
  vesk_testing::use_threadsafe_children();
  // 1 TiB, far above both the 64 bytes a level of the small files needs and the 1 GiB the child
  // may use.
  constexpr std::uint64_t declared = std::uint64_t{1} << 40;
  const std::vector<std::uint8_t> content(4 * 4 * 4, 3);
  // Frames that do not declare their content size, so only the level's expected size bounds them.
  const Ktx2TestFile fits{.vk_format = 37, .width = 4, .height = 4, .scheme = 2,
                          .levels = {{zstd_frame(content, false), declared}}};
  // Holds 65 bytes, one more than the level can take.
  const Ktx2TestFile overflows{.vk_format = 37, .width = 4, .height = 4, .scheme = 2,
                               .levels = {{zstd_frame(std::vector<std::uint8_t>(65, 3), false), declared}}};
  const Ktx2TestFile huge{.vk_format = 37, .width = 32768, .height = 32768, .scheme = 2,
                          .levels = {{zstd_frame(content, false), declared}}};
  EXPECT_EXIT(
      {
        vesk_testing::bound_this_process({.seconds = 60, .address_space_bytes = std::uint64_t{1} << 30});
        const auto decoded = decode_texture_container(write_ktx2(fits), kEveryCapability);
        EXPECT_TRUE(decoded);
        if (decoded) {
          EXPECT_EQ(decoded->levels[0], content);
        }
        const auto refused = decode_texture_container(write_ktx2(overflows), kEveryCapability);
        EXPECT_FALSE(refused);
        if (refused) vesk_testing::end_child(false);
        EXPECT_EQ(refused.error(), TextureError::level_size(0, {FK::Rgba8Unorm}, 64, declared));
        // A header claiming a 4 GiB level behind a few bytes of frames: refused, with the buffer
        // grown only as far as the frames went.
        const auto claimed = decode_texture_container(write_ktx2(huge), kEveryCapability);
        EXPECT_FALSE(claimed);
        vesk_testing::end_child(true);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vesk_assets::texture
