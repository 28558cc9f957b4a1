/*
 * Checks decode_texture_container on small PNG and JPEG images and on the opening bytes of formats
 * it refuses. The images are encoded in memory by png_fixture and jpeg_fixture, while png_chunk
 * builds by hand a PNG whose header claims far more than its data holds. Results are compared as
 * texels and format on success, or as error kind, fields and text on failure. The tests share
 * helpers and constants but no mutable state, so their order does not matter. The oversized image
 * is decoded in a child process, which keeps the memory bound out of the test runner.
 */
#include "framework/assets/texture/container.h"

#include <gtest/gtest.h>
#include <png.h>
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "framework/assets/texture/mips.h"
#include "framework/testing/bounded_child.h"

namespace vesk_assets::texture {
namespace {

using FK = TextureFormat::Kind;

// The view's length decides how much is copied. A plain literal ends at its first NUL, so input
// with zero bytes inside must be written with the sv suffix.
std::vector<std::uint8_t> container_test_bytes(std::string_view text) { return {text.begin(), text.end()}; }

const TextureSettings kContainerNoMips{.mipmaps = false};

// Pixels are tightly packed rows, since the stride passed to libpng is 0. The colour map matters
// only for the COLORMAP formats, where pixels holds indices into it. The 0 for convert_to_8bit
// keeps linear input as a 16-bit PNG, which the deep colour case depends on.
std::vector<std::uint8_t> png_fixture(std::uint32_t width, std::uint32_t height, png_uint_32 format,
                                      const void* pixels, const void* colour_map = nullptr,
                                      std::uint32_t colour_map_entries = 0) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = format;
  image.colormap_entries = colour_map_entries;
  png_alloc_size_t size = 0;
  // With a null buffer libpng only computes the size needed, so the same arguments must be passed
  // to both calls.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, colour_map));
  std::vector<std::uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, colour_map));
  // The second call stores the number of bytes really written in size, so the vector is trimmed to
  // that.
  out.resize(size);
  return out;
}

TEST(TextureContainer, RecognitionRefusesWhatItDoesNotDecode) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view name;
    std::vector<std::uint8_t> bytes;
    std::optional<ImageFormat> refused;  // none: unrecognised
  };
  const auto brand = [](std::string_view major, std::string_view compatible) {
    return container_test_bytes(std::string("\0\0\0\x20"sv) + std::string(major) + "\0\0\0\0" + std::string(compatible));
  };
  // Several rows differ by one detail. The 15-byte BMP is accepted as BMP, but not with its last
  // byte gone or with byte 6, a reserved one, set to 1. The mif1 brand is settled by the
  // compatible list: with avif in it the answer is Avif, without it Heif.
  const Case cases[] = {
      {"webp", container_test_bytes("RIFF\x10\0\0\0WEBPVP8 "sv), ImageFormat::Webp},
      {"gif87a", container_test_bytes("GIF87a"), ImageFormat::Gif},
      {"gif89a", container_test_bytes("GIF89a\x01\0"sv), ImageFormat::Gif},
      {"bmp", container_test_bytes("BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28"sv), ImageFormat::Bmp},
      {"bmp with reserved bytes set is not bmp", container_test_bytes("BM\x46\0\0\0\1\0\0\0\x36\0\0\0\x28"sv), std::nullopt},
      {"bmp needs 15 bytes", container_test_bytes("BM\x46\0\0\0\0\0\0\0\x36\0\0\0"sv), std::nullopt},
      {"tiff little endian", container_test_bytes("II*\0\x08\0\0\0"sv), ImageFormat::Tiff},
      {"tiff big endian", container_test_bytes("MM\0*\0\0\0\x08"sv), ImageFormat::Tiff},
      {"avif brand", brand("ftypavif", ""), ImageFormat::Avif},
      {"avis brand", brand("ftypavis", ""), ImageFormat::Avif},
      {"mif1 with avif compatible", brand("ftypmif1", "miafavifMA1B"), ImageFormat::Avif},
      {"mif1 alone", brand("ftypmif1", "miafheic"), ImageFormat::Heif},
      {"heic", brand("ftypheic", "mif1heic"), ImageFormat::Heif},
      {"dds", container_test_bytes("DDS \x7c\0\0\0"sv), ImageFormat::Dds},
      {"exr", container_test_bytes("\x76\x2f\x31\x01\x02\0\0\0"sv), ImageFormat::Exr},
      {"radiance", container_test_bytes("#?RADIANCE\n"), ImageFormat::Hdr},
      {"rgbe", container_test_bytes("#?RGBE\n"), ImageFormat::Hdr},
      {"jpeg xl codestream", container_test_bytes("\xff\x0a\xfa"sv), ImageFormat::Jxl},
      {"jpeg xl container", container_test_bytes("\0\0\0\x0cJXL \r\n\x87\n"sv), ImageFormat::Jxl},
      {"qoi", container_test_bytes("qoif\0\0\0\x01"sv), ImageFormat::Qoi},
      {"psd", container_test_bytes("8BPS\0\x01"sv), ImageFormat::Psd},
      {"random bytes", {0x01, 0x0a, 0xff, 0x33, 0x00, 0x7e, 0x80, 0x19, 0x42}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto result = decode_texture_container(c.bytes, {});
    ASSERT_FALSE(result) << c.name;
    if (c.refused) {
      EXPECT_EQ(result.error().kind, TextureError::Kind::UnsupportedImageFormat) << c.name;
      EXPECT_EQ(result.error().image_format, *c.refused) << c.name;
    } else {
      EXPECT_EQ(result.error().kind, TextureError::Kind::UnrecognizedContainer) << c.name;
      // The error carries at most the first 8 bytes. The random row has 9, so its last byte, 0x42,
      // must not appear in magic.
      const std::size_t kept = std::min<std::size_t>(c.bytes.size(), 8);
      EXPECT_EQ(result.error().magic, std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.begin() + kept)) << c.name;
    }
  }
  // Takes the last row by position, so the random bytes must stay at the end of the table.
  const auto random = decode_texture_container(cases[std::size(cases) - 1].bytes, {});
  EXPECT_TRUE(random.error().text().starts_with("texture bytes start with [01, 0a, ff, 33, 00, 7e, 80, 19], which"));
  const auto empty = decode_texture_container({}, {});
  EXPECT_EQ(empty.error().kind, TextureError::Kind::UnrecognizedContainer);
  EXPECT_TRUE(empty.error().text().starts_with("texture bytes start with [], which"));
  EXPECT_TRUE(decode_texture_container(container_test_bytes("GIF89a"), {})
                  .error()
                  .text()
                  .starts_with("texture is GIF, which the runtime does not decode"));
  // The JPEG prefix alone goes to the image decoder, which fails.
  const std::vector<std::uint8_t> jpeg_prefix{0xff, 0xd8, 0xff};
  EXPECT_EQ(decode_texture_container(jpeg_prefix, {}).error().kind, TextureError::Kind::Image);
  // Four bytes of the PNG signature are already enough to reach the image decoder, so the error is
  // Image and not UnrecognizedContainer.
  EXPECT_EQ(decode_texture_container(container_test_bytes("\x89PNG"sv), {}).error().kind, TextureError::Kind::Image);
}

TEST(TextureContainer, PngColourTypesBecomeRgba8) {
  const std::uint8_t grey[] = {0, 128, 255};
  const std::uint8_t grey_alpha[] = {10, 20, 200, 0};
  const std::uint8_t rgb[] = {1, 2, 3, 250, 251, 252};
  const std::uint8_t rgba[] = {1, 2, 3, 4};
  const std::uint8_t palette_indices[] = {1, 0, 1};
  const std::uint8_t palette[] = {9, 8, 7, 255, 50, 60, 70, 0};  // RGBA entries: opaque, transparent
  // Full 16-bit samples shrink to 8 bits without gamma correction: 0x8080 is 32896, and 32896 /
  // 257 = 128. Treating it as linear light and encoding it as sRGB would give about 188.
  const std::uint16_t deep[] = {0xffff, 0x0000, 0x8080};
  struct Case {
    const char* name;
    std::vector<std::uint8_t> png;
    std::uint32_t width;
    std::vector<std::uint8_t> pixels;
  };
  // Alpha is kept apart from colour. The texel with grey 200 and alpha 0 stays 200, 200, 200, 0,
  // and the transparent palette entry keeps 50, 60, 70, so neither clearing nor premultiplying is
  // acceptable.
  const Case cases[] = {
      {"grey", png_fixture(3, 1, PNG_FORMAT_GRAY, grey), 3, {0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 255, 255}},
      {"grey and alpha", png_fixture(2, 1, PNG_FORMAT_GA, grey_alpha), 2, {10, 10, 10, 20, 200, 200, 200, 0}},
      {"rgb", png_fixture(2, 1, PNG_FORMAT_RGB, rgb), 2, {1, 2, 3, 255, 250, 251, 252, 255}},
      {"rgba", png_fixture(1, 1, PNG_FORMAT_RGBA, rgba), 1, {1, 2, 3, 4}},
      {"palette with transparency", png_fixture(3, 1, PNG_FORMAT_RGBA_COLORMAP, palette_indices, palette, 2), 3,
       {50, 60, 70, 0, 9, 8, 7, 255, 50, 60, 70, 0}},
      {"16-bit rgb", png_fixture(1, 1, PNG_FORMAT_LINEAR_RGB, deep), 1, {255, 0, 128, 255}},
  };
  for (const Case& c : cases) {
    const auto texture = decode_texture_container(c.png, kContainerNoMips);
    // The streamed text is evaluated only when the assertion fails, so error() is not called on a
    // result that holds a texture.
    ASSERT_TRUE(texture) << c.name << ": " << texture.error().text();
    EXPECT_EQ(texture->width, c.width) << c.name;
    EXPECT_EQ(texture->height, 1u) << c.name;
    ASSERT_EQ(texture->levels.size(), 1u) << c.name;
    EXPECT_EQ(texture->levels[0], c.pixels) << c.name;
  }
}

TEST(TextureContainer, UsageChoosesTheColourSpaceAndMipsAreBuiltWhenAsked) {
  const std::uint8_t rgba[16] = {};
  const auto png = png_fixture(2, 2, PNG_FORMAT_RGBA, rgba);
  struct Case {
    TextureUsage usage;
    FK format;
  };
  // Only Color gets the sRGB format; Data and Normal hold numbers that sampling must not convert.
  // A 2 x 2 image has two levels, 2 x 2 and 1 x 1.
  for (const Case& c : {Case{TextureUsage::Color, FK::Rgba8UnormSrgb}, Case{TextureUsage::Data, FK::Rgba8Unorm},
                        Case{TextureUsage::Normal, FK::Rgba8Unorm}}) {
    const auto texture = decode_texture_container(png, {.mipmaps = true, .usage = c.usage});
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->format.kind, c.format);
    EXPECT_EQ(texture->levels.size(), 2u);
  }

  // A normal map's mips hold renormalised normals, not shortened ones.
  const std::uint8_t normals[8] = {128, 128, 255, 255, 255, 128, 128, 255};
  const auto normal_map =
      decode_texture_container(png_fixture(2, 1, PNG_FORMAT_RGBA, normals), {.mipmaps = true, .usage = TextureUsage::Normal});
  ASSERT_TRUE(normal_map);
  EXPECT_EQ(normal_map->format.kind, FK::Rgba8Unorm);
  ASSERT_EQ(normal_map->levels.size(), 2u);
  // The two normals point along +z and +x. Their average is about (0.502, 0.004, 0.502), with
  // length 0.71; scaled back to length 1 it is about (0.707, 0.006, 0.707), which encodes as 218,
  // 128, 218. Averaging alone would leave x and z near 192.
  EXPECT_EQ(normal_map->levels[1], (std::vector<std::uint8_t>{218, 128, 218, 255}));
}

// Computes the CRC-32 that PNG puts after each chunk, starting from all ones and inverting at the
// end. The chunk type is covered as well as the data, but the length field is not.
std::uint32_t png_crc(std::string_view type_and_data) {
  std::uint32_t crc = 0xffffffffu;
  // The unsigned type stops bytes from 0x80 up being sign-extended, which would disturb the upper
  // bits of crc.
  for (unsigned char byte : type_and_data) {
    crc ^= byte;
    // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the polynomial
    // is applied only when the bit shifted out is 1.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Lays out a chunk as length, type, data and CRC. The length counts the data alone: the 13-byte
// IHDR gets 00 00 00 0d, and an empty IDAT gets four zero bytes.
std::string png_chunk(std::string_view type, std::string_view data) {
  const auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  const std::string body = std::string(type) + std::string(data);
  return be32(static_cast<std::uint32_t>(data.size())) + body + be32(png_crc(body));
}

TEST(TextureContainer, AnImageOverTheLimitIsRefusedFromItsHeader) {
  using namespace std::string_literals;
  vesk_testing::use_threadsafe_children();
  // 20000 x 20000 RGBA, a header and an empty data chunk: nothing is there to decode.
  const std::string header = "\0\0\x4e\x20\0\0\x4e\x20\x08\x06\0\0\0"s;
  const std::string file = "\x89PNG\r\n\x1a\n"s + png_chunk("IHDR", header) + png_chunk("IDAT", "");
  EXPECT_EXIT(
      {
        // Far less address space than the 1.6 GB such an image would take.
        vesk_testing::bound_this_process({.seconds = 60, .address_space_bytes = std::uint64_t{256} << 20});
        const auto result = decode_texture_container(container_test_bytes(file), {});
        EXPECT_FALSE(result);
        if (!result) {
          EXPECT_EQ(result.error().kind, TextureError::Kind::Image);
          EXPECT_NE(result.error().message.find("512 MiB"), std::string::npos) << result.error().message;
        }
        vesk_testing::end_child(true);
      },
      ::testing::ExitedWithCode(0), "");

  const std::uint8_t rgba[64] = {};
  auto truncated = png_fixture(4, 4, PNG_FORMAT_RGBA, rgba);
  // The closing IEND chunk takes 12 of the 20 bytes. The other 8 are the CRC and the last 4 data
  // bytes of the chunk before it, so the image data itself is cut.
  truncated.resize(truncated.size() - 20);
  const auto cut = decode_texture_container(truncated, {});
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().kind, TextureError::Kind::Image);
  EXPECT_TRUE(cut.error().text().starts_with("image decode failed: "));
}

// Takes the colour space of the pixels separately from the one stored in the file, and libjpeg
// converts between them. That is how the same CMYK texels produce both a CMYK and a YCCK file.
std::vector<std::uint8_t> jpeg_fixture(std::uint32_t width, std::uint32_t height, int components, J_COLOR_SPACE input,
                                       J_COLOR_SPACE stored, const std::vector<std::uint8_t>& pixels) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // The error handler must be in place before jpeg_create_compress, which can already report
  // errors. The standard handler exits the process on a fatal one.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* memory = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &memory, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = components;
  info.in_color_space = input;
  jpeg_set_defaults(&info);
  // Must follow jpeg_set_defaults, which picks a stored colour space from in_color_space and would
  // overwrite this choice.
  jpeg_set_colorspace(&info, stored);
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  for (std::uint32_t y = 0; y < height; ++y) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + std::size_t{y} * width * components);
    jpeg_write_scanlines(&info, &row, 1);
  }
  // Flushes the last output and sets memory and size to their final values, so the copy below has
  // to come after it. The buffer is malloc'ed by libjpeg and belongs to the caller, hence the
  // free.
  jpeg_finish_compress(&info);
  std::vector<std::uint8_t> out(memory, memory + size);
  jpeg_destroy_compress(&info);
  std::free(memory);
  return out;
}

TEST(TextureContainer, JpegColourSpacesBecomeRgb) {
  // One 8 x 8 block of a single colour carries no detail for compression or chroma subsampling to
  // lose, which leaves only rounding error for the tolerance of 3.
  const std::size_t texels = 8 * 8;
  std::vector<std::uint8_t> grey(texels, 90), rgb, cmyk;
  for (std::size_t i = 0; i < texels; ++i) {
    rgb.insert(rgb.end(), {200, 40, 120});
    // Stored inverted, as Adobe writes it: C = 255 keeps full red, K = 255 is no black.
    cmyk.insert(cmyk.end(), {255, 128, 0, 255});
  }
  struct Case {
    const char* name;
    std::vector<std::uint8_t> jpeg;
    std::array<int, 3> colour;
  };
  const Case cases[] = {
      {"grey", jpeg_fixture(8, 8, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, grey), {90, 90, 90}},
      {"ycbcr", jpeg_fixture(8, 8, 3, JCS_RGB, JCS_YCbCr, rgb), {200, 40, 120}},
      {"cmyk", jpeg_fixture(8, 8, 4, JCS_CMYK, JCS_CMYK, cmyk), {255, 128, 0}},
      {"ycck", jpeg_fixture(8, 8, 4, JCS_CMYK, JCS_YCCK, cmyk), {255, 128, 0}},
  };
  for (const Case& c : cases) {
    const auto texture = decode_texture_container(c.jpeg, kContainerNoMips);
    ASSERT_TRUE(texture) << c.name << ": " << texture.error().text();
    EXPECT_EQ(texture->format.kind, FK::Rgba8UnormSrgb);
    ASSERT_EQ(texture->levels[0].size(), texels * 4) << c.name;
    for (std::size_t i = 0; i < texels; ++i) {
      for (std::size_t channel = 0; channel < 3; ++channel) {
        EXPECT_NEAR(texture->levels[0][i * 4 + channel], c.colour[channel], 3) << c.name << " texel " << i;
      }
      EXPECT_EQ(texture->levels[0][i * 4 + 3], 255) << c.name;
    }
  }
  // A file that ends early is corrupt, not padded out with grey.
  auto truncated = cases[1].jpeg;
  truncated.resize(truncated.size() * 2 / 3);
  EXPECT_EQ(decode_texture_container(truncated, {}).error().kind, TextureError::Kind::Image);
}

}  // namespace
}  // namespace vesk_assets::texture
