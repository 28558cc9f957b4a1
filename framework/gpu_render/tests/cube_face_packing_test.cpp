/*
 * Pins the bytes that cube map faces are packed into: channel conversion to 8 bits or to half
 * floats, the table of byte ranges by face and mip, and the joining of faces in order. Most tests
 * compare with values worked out by hand. The last one compares two half-float conversion paths
 * with each other over a large generated set of bit patterns, and skips when the processor lacks
 * the hardware conversion.
 */
#include "framework/gpu_render/cube_face_packing.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using namespace vesk_render;

// Joins two bytes, low one first. Channels count on across texels, so channel 4 sits at bytes 8
// and 9 and is the first channel of the second texel. The index is not range-checked, hence the
// size assertions before it is used.
std::uint16_t half_at(const std::vector<std::uint8_t>& bytes, std::size_t channel) {
  return static_cast<std::uint16_t>(bytes[2 * channel] | (bytes[2 * channel + 1] << 8));
}

TEST(CubeFacePacking, ChannelsPackByTheirFormatsRule) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> texel = {0.999f, 1.0f, -0.5f, nan};
  // The 8-bit rule cuts off the fraction: 0.999 * 255 = 254.7 gives 254, and 0.5 * 255 = 127.5
  // gives 127. Values outside 0 to 1 clamp, and NaN becomes 0.
  EXPECT_EQ(pack_face_rgba8(texel, 1), (std::vector<std::uint8_t>{254, 255, 0, 0}));
  EXPECT_EQ(pack_face_rgba8(std::vector<float>{2.0f, 0.5f, 1.0f / 255.0f, 0.0f}, 1),
            (std::vector<std::uint8_t>{255, 127, 1, 0}));

  // 65520 lies halfway between 65504, the largest finite half float, and 65536, so rounding to
  // even carries it to infinity, 0x7C00.
  const std::vector<std::uint8_t> halves = pack_face_rgba16f(std::vector<float>{65520.0f, 1.0f, -2.0f, nan}, 1);
  ASSERT_EQ(halves.size(), 8u);
  EXPECT_EQ(half_at(halves, 0), 0x7C00);
  EXPECT_EQ(half_at(halves, 1), 0x3C00);
  EXPECT_EQ(halves[2], 0x00);  // little-endian: low byte first
  EXPECT_EQ(halves[3], 0x3C);
  EXPECT_EQ(half_at(halves, 2), 0xC000);
  // The NaN payload is left open: a full exponent with a nonzero mantissa is what separates NaN
  // from infinity.
  EXPECT_EQ(half_at(halves, 3) & 0x7C00, 0x7C00);
  EXPECT_NE(half_at(halves, 3) & 0x03FF, 0);
}

TEST(CubeFacePacking, AShortFacePacksItsMissingTexelsAsZero) {
  const std::vector<float> one_texel = {1.0f, 1.0f, 1.0f, 1.0f};
  const std::vector<std::uint8_t> bytes = pack_face_rgba8(one_texel, 2);
  ASSERT_EQ(bytes.size(), 16u);
  EXPECT_EQ(bytes[3], 255);
  for (std::size_t i = 4; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(pack_face_rgba16f(one_texel, 2).size(), 32u);
}

TEST(CubeFacePacking, TheLayoutIsFaceMajorWithLevelsDownToOneTexel) {
  const CubeMipLayout layout = cube_mip_layout(4, 3, cube_format_rgba8);
  ASSERT_EQ(layout.entries.size(), 18u);
  // An entry holds offset, mip, face and byte count. One face takes 64 + 16 + 4 = 84 bytes, so
  // face 1 starts at 84 and six faces end at 504.
  EXPECT_EQ(layout.entries[0], (FaceMipEntry{0, 0, 0, 64}));
  EXPECT_EQ(layout.entries[1], (FaceMipEntry{64, 1, 0, 16}));
  EXPECT_EQ(layout.entries[2], (FaceMipEntry{80, 2, 0, 4}));
  EXPECT_EQ(layout.entries[3], (FaceMipEntry{84, 0, 1, 64}));
  EXPECT_EQ(layout.entries[17].face, 5);
  EXPECT_EQ(layout.total_bytes, 504u);
  EXPECT_EQ(layout.size, 4u);
  EXPECT_EQ(layout.mip_count, 3u);

  // 2 × 2 has two real levels; the further ones stay 1 × 1, here 8 bytes in half floats.
  const CubeMipLayout deep = cube_mip_layout(2, 5, 2);
  ASSERT_EQ(deep.entries.size(), 30u);
  const std::uint64_t expected[] = {32, 8, 8, 8, 8};
  for (std::uint32_t mip = 0; mip < 5; ++mip) EXPECT_EQ(deep.entries[mip].bytes, expected[mip]) << mip;
  EXPECT_EQ(deep.total_bytes, 6u * 64u);
}

TEST(CubeFacePacking, FacesConcatenateInOrderByFormat) {
  const std::vector<std::vector<float>> faces = {{0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
  EXPECT_EQ(cube_face_bytes(faces, cube_format_rgba8, 1),
            (std::vector<std::uint8_t>{0, 0, 0, 0, 255, 255, 255, 255}));
  const std::vector<std::uint8_t> halves = cube_face_bytes(faces, 2, 1);
  ASSERT_EQ(halves.size(), 16u);
  EXPECT_EQ(half_at(halves, 0), 0);
  EXPECT_EQ(half_at(halves, 4), 0x3C00);
}

// Every f32 bit pattern of a sampled set: all exponents with several mantissas, the edges of the
// binary16 range, subnormals of both formats, ties, infinities and NaNs of every kind.
std::vector<float> sampled_patterns() {
  std::vector<std::uint32_t> bits;
  for (std::uint32_t exponent = 0; exponent < 256; ++exponent) {
    // Going from 23 mantissa bits to 10 drops 13, so for normal results 0x1000 is an exact tie,
    // 0x0FFF falls just below it and 0x1001 just above. 0x3000 is the tie whose kept part is odd
    // and must round up to even.
    for (const std::uint32_t mantissa : {0x000000u, 0x000001u, 0x000FFFu, 0x001000u, 0x001001u, 0x002000u,
                                         0x003000u, 0x1FF000u, 0x400000u, 0x7FE000u, 0x7FF000u, 0x7FFFFFu}) {
      bits.push_back((exponent << 23) | mantissa);
    }
  }
  // A stride through every pattern, so that bits between the listed mantissas are seen too.
  for (std::uint64_t b = 0; b <= 0x7FFFFFFFu; b += 7919u * 131u) bits.push_back(static_cast<std::uint32_t>(b));
  // The count is taken before appending, otherwise the loop would chase its own growing end.
  // Setting the top bit adds the negative twin of each pattern.
  const std::size_t positive = bits.size();
  for (std::size_t i = 0; i < positive; ++i) bits.push_back(bits[i] | 0x80000000u);
  while (bits.size() % 4 != 0) bits.push_back(0);
  std::vector<float> values;
  values.reserve(bits.size());
  for (const std::uint32_t b : bits) values.push_back(std::bit_cast<float>(b));
  return values;
}

TEST(CubeFacePacking, TheF16cAndScalarPathsGiveIdenticalBytes) {
  if (!f16c_available()) GTEST_SKIP() << "this processor has no F16C conversion";
  const std::vector<float> values = sampled_patterns();
  // One row of texels: a face of side 1 per texel would be slow; pack as a square face that holds
  // every value (the tail texels zero).
  std::uint32_t side = 1;
  while (static_cast<std::size_t>(side) * side * 4 < values.size()) ++side;
  const std::vector<std::uint8_t> scalar = pack_face_rgba16f(values, side, HalfConversion::scalar);
  const std::vector<std::uint8_t> f16c = pack_face_rgba16f(values, side, HalfConversion::f16c);
  ASSERT_EQ(scalar.size(), f16c.size());
  std::size_t different = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Comparing bits rather than floats makes NaN payloads and the sign of zero count too.
    if (half_at(scalar, i) != half_at(f16c, i)) {
      // Only the first five mismatches are printed, while the total keeps counting.
      if (++different <= 5) {
        ADD_FAILURE() << std::hex << "f32 0x" << std::bit_cast<std::uint32_t>(values[i]) << ": scalar 0x"
                      << half_at(scalar, i) << ", F16C 0x" << half_at(f16c, i);
      }
    }
  }
  EXPECT_EQ(different, 0u);
}

}  // namespace
