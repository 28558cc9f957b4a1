#include "core/flac/encode_flac.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/flac/bit_writer.h"
#include "core/flac/crc.h"
#include "core/flac/tests/stream_reader.h"

namespace murmel {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Each;
using testing::parse_stream;

using Bytes = std::vector<std::uint8_t>;

// "fLaC", the STREAMINFO header and body for block sizes 16 and `total` samples.
Bytes stream_head(std::uint8_t total) {
  return {0x66, 0x4C, 0x61, 0x43, 0x80, 0x00, 0x00, 0x22, 0x00, 0x10, 0x00, 0x10, 0x00, 0x00,
          0x00, 0x00, 0x00, 0x00, 0x03, 0xE8, 0x00, 0xF0, 0x00, 0x00, 0x00, total, 0,    0,
          0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0};
}

Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(EncodeFlac, NoSamplesIsTheHeaderAlone) {
  EXPECT_EQ(encode_flac({}), stream_head(0));
  const auto parsed = parse_stream(encode_flac({}));
  EXPECT_EQ(parsed.min_block, 16u);
  EXPECT_EQ(parsed.max_block, 16u);
  EXPECT_EQ(parsed.sample_rate, 16000u);
  EXPECT_EQ(parsed.channels, 1u);
  EXPECT_EQ(parsed.bits, 16u);
  EXPECT_EQ(parsed.total, 0u);
  EXPECT_TRUE(parsed.md5_zero);
  EXPECT_TRUE(parsed.frames.empty());
}

TEST(EncodeFlac, GoldenStreams) {
  struct Case {
    std::string name;
    std::vector<std::int16_t> samples;
    Bytes frames;
  };
  const std::vector<Case> cases = {
      // One sample: block sizes clamped to 16, a frame of one sample with a constant subframe.
      {"one sample", {0x1234}, {0xFF, 0xF8, 0x75, 0x08, 0x00, 0x00, 0x00, 0xF7, 0x00, 0x12, 0x34, 0x2D, 0x0B}},
      {"one negative sample", {-3}, {0xFF, 0xF8, 0x75, 0x08, 0x00, 0x00, 0x00, 0xF7, 0x00, 0xFF, 0xFD, 0xC1, 0xB2}},
      // A short smooth block: fixed order 2, partition order 0, Rice parameter 1.
      {"short fixed block",
       {0, 1, 3, 6, 10, 15, 21, 28, 30, 31, 31, 30, 28, 25, 21, 16},
       {0xFF, 0xF8, 0x75, 0x08, 0x00, 0x00, 0x0F, 0xDA, 0x14, 0x00, 0x00, 0x00, 0x01, 0x00, 0x52, 0x49, 0x20, 0xFF,
        0xFF, 0x49, 0x5B}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(encode_flac(c.samples), concat(stream_head(static_cast<std::uint8_t>(c.samples.size())), c.frames));
  }
}

TEST(EncodeFlac, RampUsesSecondOrderWithParameterZero) {
  std::vector<std::int16_t> ramp;
  for (int i = 0; i < 4096; ++i) ramp.push_back(static_cast<std::int16_t>(-20000 + 7 * i));
  const auto parsed = parse_stream(encode_flac(ramp));
  ASSERT_EQ(parsed.frames.size(), 1u);
  const auto& f = parsed.frames[0];
  EXPECT_EQ(f.subframe_byte, 0x14);
  EXPECT_EQ(f.partition_order, 0u);
  EXPECT_THAT(f.params, ElementsAre(0u));
  // Header (4 + 1 + 2 + 1), then 8 + 32 warm-up + 2 + 4 + 4 bits and one bit per residual, then the CRC.
  EXPECT_EQ(f.size, 8 + (50 + 4094 + 7) / 8 + 2);
  EXPECT_EQ(parsed.samples, ramp);
}

TEST(EncodeFlac, FullScaleNoiseIsVerbatim) {
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> full(-32768, 32767);
  std::vector<std::int16_t> noise(4096);
  for (auto& v : noise) v = static_cast<std::int16_t>(full(rng));
  const auto parsed = parse_stream(encode_flac(noise));
  ASSERT_EQ(parsed.frames.size(), 1u);
  EXPECT_EQ(parsed.frames[0].subframe_byte, 0x02);
  EXPECT_EQ(parsed.frames[0].size, 8 + 1 + 2 * 4096 + 2);
  EXPECT_EQ(parsed.samples, noise);
}

TEST(EncodeFlac, BlocksAndFrameSizes) {
  struct Case {
    std::size_t samples;
    std::vector<std::size_t> blocks;
  };
  const std::vector<Case> cases = {
      {4096, {4096}},
      {4097, {4096, 1}},
      {8192 + 15, {4096, 4096, 15}},
  };
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> speechlike(-3000, 3000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.samples);
    std::vector<std::int16_t> s(c.samples);
    for (auto& v : s) v = static_cast<std::int16_t>(speechlike(rng));
    const auto parsed = parse_stream(encode_flac(s));
    std::vector<std::size_t> blocks;
    for (const auto& f : parsed.frames) blocks.push_back(f.block);
    EXPECT_EQ(blocks, c.blocks);
    EXPECT_EQ(parsed.min_block, 4096u);
    EXPECT_EQ(parsed.max_block, 4096u);
    EXPECT_EQ(parsed.total, c.samples);
    EXPECT_EQ(parsed.samples, s);
  }
  // The single last sample of 4097 is a constant frame of 13 bytes.
  std::vector<std::int16_t> s(4097, 100);
  s[0] = -100;
  const auto parsed = parse_stream(encode_flac(s));
  ASSERT_EQ(parsed.frames.size(), 2u);
  EXPECT_EQ(parsed.frames[1].subframe_byte, 0x00);
  EXPECT_EQ(parsed.frames[1].size, 13u);
}

TEST(EncodeFlac, ConstantFramesAndTwoByteFrameNumbers) {
  // 129 full blocks of one value and one sample more: frames 0 to 127 take 13 bytes each, frame 128
  // carries its number as 0xC2 0x80 and so takes 14.
  const std::vector<std::int16_t> silence(129 * 4096 + 1, -7);
  const Bytes out = encode_flac(silence);
  const auto parsed = parse_stream(out);
  ASSERT_EQ(parsed.frames.size(), 130u);
  for (std::size_t i = 0; i < 128; ++i) {
    ASSERT_EQ(parsed.frames[i].size, 13u) << i;
    ASSERT_EQ(parsed.frames[i].number, i);
  }
  const std::size_t at = 42 + 128 * 13;
  EXPECT_EQ(parsed.frames[128].offset, at);
  EXPECT_EQ(parsed.frames[128].size, 14u);
  EXPECT_THAT(Bytes(out.begin() + at, out.begin() + at + 8), ElementsAre(0xFF, 0xF8, 0x75, 0x08, 0xC2, 0x80, 0x0F, 0xFF));
  EXPECT_EQ(parsed.frames[129].number, 129u);
  EXPECT_EQ(out.size(), 42 + 128 * 13 + 2 * 14);
  EXPECT_EQ(parsed.samples, silence);
}

TEST(EncodeFlac, TieRules) {
  struct Case {
    std::string rule;
    std::vector<std::int16_t> samples;
    std::uint8_t subframe_byte;
    unsigned partition_order;
    std::vector<unsigned> params;
  };
  const std::vector<Case> cases = {
      // Order 0 costs 2.5 bits per residual with parameter 0 and with 1: the smaller parameter.
      {"rice parameter", {-1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1}, 0x10, 0, {0}},
      // Order 0 totals 48, 40 and 40 bits at partition orders 2, 1 and 0: the higher order, 1.
      {"partition order", {204, 68, -16, 31}, 0x10, 1, {8, 5}},
      // Orders 0 and 1 both take 96 bits: the lower order.
      {"fixed order", {-193, -139, -50, -41, -85, 149, 258, 135}, 0x10, 0, {7}},
      // The best fixed order (1) takes 136 bits, as many as verbatim: verbatim.
      {"fixed against verbatim", {-11624, 3906, 5878, 4719, 9565, 12166, 14157, 10530}, 0x02, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    const auto parsed = parse_stream(encode_flac(c.samples));
    ASSERT_EQ(parsed.frames.size(), 1u);
    EXPECT_EQ(parsed.frames[0].subframe_byte, c.subframe_byte);
    EXPECT_EQ(parsed.frames[0].partition_order, c.partition_order);
    EXPECT_EQ(parsed.frames[0].params, c.params);
    EXPECT_EQ(parsed.samples, c.samples);
  }
}

TEST(EncodeFlac, ExtremeSamplesSurvive) {
  // Alternating full-scale values give the largest residuals of every order.
  std::vector<std::int16_t> s;
  for (int i = 0; i < 5000; ++i) s.push_back(i % 2 ? -32768 : 32767);
  for (int i = 0; i < 3000; ++i) s.push_back(i % 3 ? -32768 : 32767);
  EXPECT_EQ(parse_stream(encode_flac(s)).samples, s);
}

TEST(FlacCrc, CheckValuesAndEveryLength) {
  const std::string check = "123456789";
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(check.data()), check.size());
  EXPECT_EQ(flac_crc8(bytes), 0xF4);
  EXPECT_EQ(flac_crc16(bytes), 0xFEE8);
  // Bit by bit, for every length around the eight-byte steps.
  std::vector<std::uint8_t> data(40);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 37 + 11);
  for (std::size_t n = 0; n <= data.size(); ++n) {
    std::uint16_t want = 0;
    for (std::size_t i = 0; i < n; ++i) {
      want ^= static_cast<std::uint16_t>(data[i] << 8);
      for (int b = 0; b < 8; ++b) want = static_cast<std::uint16_t>(want & 0x8000 ? (want << 1) ^ 0x8005 : want << 1);
    }
    EXPECT_EQ(flac_crc16({data.data(), n}), want) << n;
  }
}

TEST(BitWriter, FieldsMostSignificantFirst) {
  BitWriter w;
  w.write(0b101, 3);
  w.write(0x1FFFFFFFFull, 33);  // wider than 32 bits: the high part first
  w.write_rice(5, 1);           // 0, 0, 1, then the low bit 1
  w.write_rice(70, 0);          // 70 zeros (more than 32 at a time), then 1
  EXPECT_EQ(w.bit_count(), 3u + 33 + 4 + 71);
  const Bytes out = w.finish();
  // 101 + 33 ones + 0011 + 70 zeros + 1, padded with zeros to 112 bits.
  EXPECT_THAT(out, ElementsAre(0xBF, 0xFF, 0xFF, 0xFF, 0xF3, 0, 0, 0, 0, 0, 0, 0, 0, 0x02));
}

// A run of Rice codes writes exactly the bits of one write_rice per value, from any bit offset,
// across word boundaries, with codes longer than 32 bits among short ones, and through the
// buffer's growth.
TEST(BitWriter, RiceRunsMatchSingleCodes) {
  std::vector<std::uint32_t> values;
  std::uint32_t x = 12345;
  for (int i = 0; i < 3000; ++i) {
    x = x * 1103515245u + 12345u;
    values.push_back((x >> 8) & ((1u << (x % 12)) - 1u));
  }
  for (std::uint32_t v : {0u, 1u, (1u << 20) + 3u, 100u, 31u, 32u, 33u}) values.push_back(v);
  for (unsigned m = 0; m < 15; ++m) {
    for (unsigned offset : {0u, 3u, 31u}) {
      BitWriter one_by_one;
      BitWriter run;
      one_by_one.write(0x55, offset);
      run.write(0x55, offset);
      for (std::uint32_t v : values) one_by_one.write_rice(v, m);
      run.write_rice_run(values.data(), values.size(), m);
      EXPECT_EQ(run.bit_count(), one_by_one.bit_count()) << "m " << m << ", offset " << offset;
      EXPECT_EQ(run.finish(), one_by_one.finish()) << "m " << m << ", offset " << offset;
    }
  }
}

}  // namespace
}  // namespace murmel
