/*
 * Checks the triangle and sequence index decoders against streams built byte by byte, so that each
 * expected index can be worked out by hand. Helpers put the header before and the fixed end part
 * behind the bytes under test, and turn decoded bytes back into numbers. The cases go from framing
 * and header faults through the meaning of single codes to data that ends too early or too late,
 * and close with the varint reader and index writer on their own.
 */
#include "framework/assets/meshopt/index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vesk_assets::meshopt {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A triangle stream: header, code bytes, data bytes, then the 16-byte table.
Bytes triangle_stream(std::uint8_t header, const Bytes& codes, const Bytes& data, const Bytes& table = {}) {
  Bytes out{header};
  out.insert(out.end(), codes.begin(), codes.end());
  out.insert(out.end(), data.begin(), data.end());
  Bytes full_table = table;
  // A short table is filled up with zeros, so a case lists only the entries it uses.
  full_table.resize(16, 0);
  out.insert(out.end(), full_table.begin(), full_table.end());
  return out;
}

// The four zero bytes are the fixed tail of a sequence stream.
Bytes sequence_stream(std::uint8_t header, const Bytes& data) {
  Bytes out{header};
  out.insert(out.end(), data.begin(), data.end());
  out.insert(out.end(), 4, 0);
  return out;
}

// Joins little-endian bytes: at width 2, 0x78 0x56 gives 0x5678. Bytes short of a full index at
// the end are dropped.
std::vector<std::uint32_t> read_indices(const Bytes& bytes, std::size_t width) {
  std::vector<std::uint32_t> out;
  for (std::size_t at = 0; at + width <= bytes.size(); at += width) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < width; ++k) v |= static_cast<std::uint32_t>(bytes[at + k]) << (8 * k);
    out.push_back(v);
  }
  return out;
}

// Seven bits a byte, lowest first, with the top bit set while more follow: 280000 becomes 0xC0
// 0x8B 0x11. The loop tests at its end so that 0 still gives one byte.
Bytes index_varint(std::uint32_t v) {
  Bytes out;
  do {
    out.push_back(static_cast<std::uint8_t>((v & 0x7F) | (v > 0x7F ? 0x80 : 0)));
    v >>= 7;
  } while (v != 0);
  return out;
}

MeshoptError index_error(MeshoptError::Kind kind) { return MeshoptError{kind}; }

TEST(IndexCodecs, EmptyStreamsNeedTheirExactFrame) {
  struct Case {
    bool triangles;
    std::size_t frame;
    std::uint8_t header;
  };
  // With a count of 0 the frame is all there is: header and 16-byte table make 17, header and
  // 4-byte tail make 5. One byte more or less must fail, each with its own error.
  for (const Case c : {Case{true, 17, 0xE0}, Case{true, 17, 0xE1}, Case{false, 5, 0xD0}, Case{false, 5, 0xD1}}) {
    const auto decode = [&](const Bytes& s) {
      return c.triangles ? decode_index_buffer(0, 4, s) : decode_index_sequence(0, 4, s);
    };
    const StreamKind kind = c.triangles ? StreamKind::IndexBuffer : StreamKind::IndexSequence;
    Bytes stream(c.frame, 0);
    stream[0] = c.header;
    auto decoded = decode(stream);
    ASSERT_TRUE(decoded.has_value()) << to_string(decoded.error());
    EXPECT_TRUE(decoded->empty());
    Bytes longer = stream;
    longer.push_back(0);
    EXPECT_EQ(decode(longer).error(), index_error(MeshoptError::LengthMismatch{kind}));
    Bytes shorter(stream.begin(), stream.end() - 1);
    EXPECT_EQ(decode(shorter).error(), index_error(MeshoptError::Truncated{kind}));
  }
}

TEST(IndexCodecs, HeaderFaultsComeAfterTheLengthTest) {
  // With count 0 these streams have their full length, so the header byte is reached. Its high
  // nibble names the codec and its low nibble the version: 0xD0 fails as the wrong codec, 0xE2 as
  // version 2.
  EXPECT_EQ(to_string(decode_index_buffer(0, 2, triangle_stream(0xD0, {}, {})).error()),
            "meshopt stream header byte 0xd0 is not a index buffer stream; re-encode the buffer view with meshoptimizer");
  EXPECT_EQ(to_string(decode_index_buffer(0, 2, triangle_stream(0xE2, {}, {})).error()),
            "meshopt index buffer stream version 2 is newer than this decoder supports (max 1)");
  EXPECT_EQ(to_string(decode_index_sequence(0, 2, sequence_stream(0xE0, {})).error()),
            "meshopt stream header byte 0xe0 is not a index sequence stream; re-encode the buffer view with meshoptimizer");
  EXPECT_EQ(to_string(decode_index_sequence(0, 2, sequence_stream(0xDF, {})).error()),
            "meshopt index sequence stream version 15 is newer than this decoder supports (max 1)");
  // Too short for its count: truncated, whatever the header says.
  EXPECT_EQ(decode_index_buffer(3, 2, triangle_stream(0x00, {}, {})).error(),
            index_error(MeshoptError::Truncated{StreamKind::IndexBuffer}));
  EXPECT_EQ(decode_index_sequence(1, 2, sequence_stream(0x00, {})).error(),
            index_error(MeshoptError::Truncated{StreamKind::IndexSequence}));
}

TEST(IndexCodecs, TriangleCodes) {
  const Bytes five_new{0xF0, 0xF0, 0xF0, 0xF0, 0xF0};
  // Five 0xF0 codes, each three new vertices, use up 0 to 14 and leave these 15 in the ring, the
  // starting state for the nibble cases.
  const std::vector<std::uint32_t> fifteen{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  const auto then = [&](std::vector<std::uint32_t> more) {
    std::vector<std::uint32_t> all = fifteen;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  struct Case {
    const char* name;
    Bytes stream;
    std::vector<std::uint32_t> indices;
  };
  // Codes 0x0E and 0x0D read differently by version. In version 0 the low nibble looks back in the
  // ring, giving vertices 0 and 1. In version 1 nibble 14 adds one to `last` and 13 takes one off;
  // 0xF0 leaves `last` at 0, so that gives 1 and then 0. The high nibble 0 picks the newest edge:
  // (12, 14), then (12, 0) or (12, 1).
  const std::vector<Case> cases{
      {"two new triangles", triangle_stream(0xE1, {0xF0, 0xF0}, {}), {0, 1, 2, 3, 4, 5}},
      {"restart", triangle_stream(0xE1, {0xF0, 0xFE}, {0x00}), {0, 1, 2, 0, 1, 2}},
      {"restart after more", triangle_stream(0xE0, {0xF0, 0xF0, 0xFE}, {0x00}), {0, 1, 2, 3, 4, 5, 0, 1, 2}},
      // Edge (12, 14) of the fifth triangle, then the vertex ring 14 and 13 back.
      {"ring nibbles, version 0", triangle_stream(0xE0, {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0x0E, 0x0D}, {}),
       then({12, 14, 0, 12, 0, 1})},
      {"last nibbles, version 1", triangle_stream(0xE1, {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0x0E, 0x0D}, {}),
       then({12, 14, 1, 12, 1, 0})},
      // fec 15: `last` plus a zigzag varint (+5, then -2).
      {"explicit third", triangle_stream(0xE1, {0xF0, 0x0F, 0x0F}, {0x0A, 0x03}), {0, 1, 2, 0, 2, 5, 0, 5, 3}},
      // 0xFF with aux 0xFF: all three from varints, against a running `last`.
      {"all explicit", triangle_stream(0xE1, {0xFF}, {0xFF, 0x14, 0x02, 0x01}), {10, 11, 10}},
      // A table entry naming ring offsets for b and c: (next, ring 1, ring 2).
      {"table offsets", triangle_stream(0xE1, {0xF0, 0xF1}, {}, {0x00, 0x12}), {0, 1, 2, 3, 2, 1}},
  };
  for (const Case& c : cases) {
    for (const std::size_t width : {2u, 4u}) {
      auto decoded = decode_index_buffer(c.indices.size(), width, c.stream);
      ASSERT_TRUE(decoded.has_value()) << c.name << ": " << to_string(decoded.error());
      std::vector<std::uint32_t> expected = c.indices;
      if (width == 2) {
        for (auto& v : expected) v &= 0xFFFF;
      }
      EXPECT_EQ(read_indices(*decoded, width), expected) << c.name << " width " << width;
    }
  }
}

TEST(IndexCodecs, TriangleDataMustEndAtTheTable) {
  // The first 0xFF's aux and varints are read from the table, so the next triangle starts past the
  // data limit: truncated. Alone, the same triangle ends inside the table: a length mismatch.
  EXPECT_EQ(decode_index_buffer(6, 4, triangle_stream(0xE1, {0xFF, 0xF0}, {}, Bytes(16, 0x70))).error(),
            index_error(MeshoptError::Truncated{StreamKind::IndexBuffer}));
  EXPECT_EQ(decode_index_buffer(3, 4, triangle_stream(0xE1, {0xFF}, {}, Bytes(16, 0x70))).error(),
            index_error(MeshoptError::LengthMismatch{StreamKind::IndexBuffer}));
  // Data left over after the last triangle: a length mismatch.
  EXPECT_EQ(decode_index_buffer(3, 4, triangle_stream(0xE1, {0xF0}, {0x00})).error(),
            index_error(MeshoptError::LengthMismatch{StreamKind::IndexBuffer}));
}

TEST(IndexCodecs, SequenceDeltas) {
  struct Case {
    const char* name;
    Bytes data;
    std::size_t width;
    std::vector<std::uint32_t> indices;
  };
  const std::uint32_t big = 70000;
  // The inner shift is the zigzag form of a positive delta, the outer one leaves bit 0 clear to
  // select base 0: 70000 becomes 280000. Written as 16 bits the index wraps to 70000 - 65536 =
  // 4464.
  Bytes seventy_thousand = index_varint((big << 1) << 1);
  // Bit 0 picks one of two running bases, the rest is a zigzag delta. In the fifth case base 0
  // goes to 1, base 1 to 1, base 0 to 2, base 1 back to 0 and base 0 back to 1. The five-byte
  // varint reads as 0xFFFFFFFF: base 1 and 0x7FFFFFFF, which unzigzags to ~0x3FFFFFFF =
  // 0xC0000000.
  const std::vector<Case> cases{
      {"plus one on base 0", {0x04}, 4, {1}},
      {"minus one on base 0", {0x02}, 4, {0xFFFFFFFFu}},
      {"minus one, 16-bit", {0x02}, 2, {0xFFFF}},
      {"plus one on base 1", {0x05}, 4, {1}},
      {"bases run apart", {0x04, 0x05, 0x04, 0x03, 0x02}, 4, {1, 1, 2, 0, 1}},
      {"70000 as 32 bits", seventy_thousand, 4, {70000}},
      {"70000 as 16 bits", seventy_thousand, 2, {4464}},
      {"five-byte varint drops high bits", {0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 4, {0xC0000000u}},
  };
  for (const Case& c : cases) {
    auto decoded = decode_index_sequence(c.indices.size(), c.width, sequence_stream(0xD1, c.data));
    ASSERT_TRUE(decoded.has_value()) << c.name << ": " << to_string(decoded.error());
    EXPECT_EQ(read_indices(*decoded, c.width), c.indices) << c.name;
  }
  // A varint running into the tail leaves no room for the next index; one left over is a mismatch.
  EXPECT_EQ(decode_index_sequence(2, 4, sequence_stream(0xD0, {0x84, 0x00})).error(),
            index_error(MeshoptError::Truncated{StreamKind::IndexSequence}));
  EXPECT_EQ(decode_index_sequence(1, 4, sequence_stream(0xD0, {0x04, 0x04})).error(),
            index_error(MeshoptError::LengthMismatch{StreamKind::IndexSequence}));
}

TEST(IndexCodecs, VarintAndIndexWrites) {
  const Bytes bytes{0x80, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x05};
  std::size_t position = 0;
  // 0x80 gives 0 with more to come and 0x01 adds 1 << 7. The position moves past what was read, so
  // the next call starts at byte 2.
  EXPECT_EQ(read_index_varint(bytes, position), 128u);
  EXPECT_EQ(position, 2u);
  // Five bytes at most, even when the fifth says another follows.
  EXPECT_EQ(read_index_varint(bytes, position), 0xFFFFFFFFu);
  EXPECT_EQ(position, 7u);
  Bytes out(8, 0);
  // The second argument counts indices of the given width: index 1 at width 2 fills bytes 2 and 3
  // with the low half 0x5678, at width 4 bytes 4 to 7, so the writes don't overlap.
  write_index(out, 1, 2, 0x12345678u);
  write_index(out, 1, 4, 0xA1B2C3D4u);
  EXPECT_EQ(out, (Bytes{0, 0, 0x78, 0x56, 0xD4, 0xC3, 0xB2, 0xA1}));
}

}  // namespace
}  // namespace vesk_assets::meshopt
