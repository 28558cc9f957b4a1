/*
 * Checks decode_png, encode_png and tiff_to_png against images whose pixels are known byte by
 * byte. Valid PNG and TIFF input is built in memory by the testing_images helpers, while put_chunk
 * assembles by hand a PNG that claims a huge size without carrying its pixels. Expected pixels are
 * RGBA, four bytes each, row after row. Failures are compared by text or by whole error value, so
 * the wording of the errors is part of what is tested.
 */
#include <gtest/gtest.h>

#include "framework/platform/linux/png_codec.h"
#include "framework/platform/linux/tests/image_fixtures.h"
#include "framework/platform/linux/tiff_codec.h"

namespace vesk_platform {
namespace {

using testing_images::PngLayout;

// Bitwise CRC-32 as PNG chunks carry it: the register starts as all ones and is inverted at the
// end.
std::uint32_t crc32_of(const std::vector<std::uint8_t>& bytes, std::size_t from) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = from; i < bytes.size(); ++i) {
    crc ^= bytes[i];
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // mixed in only for a set bit, without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Appends one chunk: length, type, data, CRC, with both numbers big-endian. `type` must have at
// least four characters, as exactly four are copied.
void put_chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  const auto size = static_cast<std::uint32_t>(data.size());
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(size >> s));
  // Taken after the length is written, because the CRC covers the type and the data but not the
  // length.
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const std::uint32_t crc = crc32_of(std::vector<std::uint8_t>(out.begin() + start, out.end()), 0);
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(crc >> s));
}

TEST(PngCodec, EveryColourTypeAndDepthReadsAsRgba8) {
  using Bytes = std::vector<std::uint8_t>;
  struct Case {
    const char* name;
    PngLayout layout;
    // Worked out by hand: the 1-bit row 0b0100'0000 starts with bits 0 and 1, so black then white;
    // the 2-bit row 0b0001'0000 holds indices 0 and 1, whose alphas are 255 and 40; 16-bit samples
    // come out as one byte, 0x1234 as 0x12.
    Bytes rgba;
  } cases[] = {
      {"grey", {2, 1, PNG_COLOR_TYPE_GRAY, 8, {{10, 200}}}, {10, 10, 10, 255, 200, 200, 200, 255}},
      {"grey with alpha", {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{10, 20}}}, {10, 10, 10, 20}},
      {"rgb", {1, 1, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3}}}, {1, 2, 3, 255}},
      {"rgba", {1, 2, PNG_COLOR_TYPE_RGBA, 8, {{1, 2, 3, 4}, {5, 6, 7, 8}}}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"1-bit grey", {2, 1, PNG_COLOR_TYPE_GRAY, 1, {{0b0100'0000}}}, {0, 0, 0, 255, 255, 255, 255, 255}},
      {"16-bit rgb", {1, 1, PNG_COLOR_TYPE_RGB, 16, {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}}}, {0x12, 0x56, 0x9A, 255}},
      {"2-bit palette with transparency",
       {2, 1, PNG_COLOR_TYPE_PALETTE, 2, {{0b0001'0000}}, {{9, 8, 7}, {1, 2, 3}}, {255, 40}},
       {9, 8, 7, 255, 1, 2, 3, 40}},
      {"interlaced rgb",
       {3, 3, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18},
                                      {19, 20, 21, 22, 23, 24, 25, 26, 27}}, {}, {}, {}, PNG_INTERLACE_ADAM7},
       {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 255,
        19, 20, 21, 255, 22, 23, 24, 255, 25, 26, 27, 255}},
      {"grey with a transparent value",
       {2, 1, PNG_COLOR_TYPE_GRAY, 8, {{0, 7}}, {}, {}, png_color_16{0, 0, 0, 0, 0}},
       {0, 0, 0, 0, 7, 7, 7, 255}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto png = testing_images::png_of(c.layout);
    // An empty file means libpng refused the layout, which would be a mistake in the table and not
    // in the decoder.
    ASSERT_FALSE(png.empty());
    auto image = decode_png(png);
    ASSERT_TRUE(image.has_value()) << to_string(image.error());
    EXPECT_EQ(image->width(), c.layout.width);
    EXPECT_EQ(image->height(), c.layout.height);
    EXPECT_EQ(image->rgba(), c.rgba);
  }
}

TEST(PngCodec, TheWriterRoundTripsRgbaAndBadDataGivesImageErrors) {
  std::vector<std::uint8_t> pixels(3 * 2 * 4);
  // The last value is 23 * 11 = 253, so nothing wraps and all 24 bytes differ. The alphas run from
  // 33 to 253, so colours altered by alpha on the way would show.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 11);
  auto image = ClipboardImage::make(pixels, 3, 2).value();
  auto png = encode_png(image);
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(decode_png(*png).value(), image);

  const std::vector<std::uint8_t> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // 30000 × 30000 RGBA would need 3.6 GB: refused before any row is decoded.
  std::vector<std::uint8_t> huge = signature;
  put_chunk(huge, "IHDR", {0, 0, 0x75, 0x30, 0, 0, 0x75, 0x30, 8, 6, 0, 0, 0});
  // Empty on purpose: the expected message has to come from the size in the header, as there are
  // no pixels to decode.
  put_chunk(huge, "IDAT", {});

  const struct {
    const char* name;
    std::vector<std::uint8_t> data;
    // Only the start of the message. The file cut at 40 bytes ends inside the header of its second
    // chunk (8 bytes of signature and 25 of IHDR make 33), and the rest of that message is left
    // open.
    std::string text;
  } bad[] = {
      {"not a PNG", {1, 2, 3, 4, 5, 6, 7, 8, 9}, "clipboard: clipboard image: Not a PNG file"},
      {"cut short", std::vector<std::uint8_t>(png->begin(), png->begin() + 40), "clipboard: clipboard image: "},
      {"over the memory limit", huge, "clipboard: clipboard image: the decoded image needs more than 67108864 bytes"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    auto decoded = decode_png(c.data);
    ASSERT_FALSE(decoded.has_value());
    ASSERT_TRUE(decoded.error().is<ClipboardError::Platform>());
    EXPECT_EQ(std::get<ClipboardError::Platform>(decoded.error().kind).code, "image_error");
    EXPECT_TRUE(to_string(decoded.error()).starts_with(c.text)) << to_string(decoded.error());
  }
}

TEST(TiffCodec, ATiffBecomesAPngOfTheSamePixelsAndGarbageIsNotDecoded) {
  const auto tiff = testing_images::tiff_of(2, 1, {255, 0, 0, 0, 0, 255});
  ASSERT_FALSE(tiff.empty());
  auto png = tiff_to_png(tiff);
  ASSERT_TRUE(png.has_value()) << to_string(png.error());
  // The TIFF has no alpha, so each pixel gains 255.
  EXPECT_EQ(decode_png(*png).value().rgba(), (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 255}));

  // Begins like a little-endian TIFF but stops within the 8-byte header.
  auto garbage = tiff_to_png(std::vector<std::uint8_t>{'I', 'I', 42, 0, 1, 2});
  ASSERT_FALSE(garbage.has_value());
  EXPECT_EQ(garbage.error(), ClipboardError::platform("failed", "the pasteboard image could not be decoded"));
}

}  // namespace
}  // namespace vesk_platform
