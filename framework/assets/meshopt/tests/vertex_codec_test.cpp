#include "framework/assets/meshopt/vertex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <variant>
#include <vector>

#include "framework/assets/meshopt/tests/vertex_stream_writer.h"

namespace vesk_assets::meshopt {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test_streams::VertexWriterOptions;
using test_streams::write_vertex_stream;

MeshoptError vertex_error(MeshoptError::Kind kind) { return MeshoptError{kind}; }
const MeshoptError kVertexTruncated = vertex_error(MeshoptError::Truncated{StreamKind::Vertex});
const MeshoptError kVertexMismatch = vertex_error(MeshoptError::LengthMismatch{StreamKind::Vertex});

Bytes random_vertex_elements(std::size_t count, std::size_t stride, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(count * stride);
  // Slowly varying values, as real attributes are, with some noise so every width is used.
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::size_t element = i / stride;
    out[i] = static_cast<std::uint8_t>(element * (i % stride + 1) / 7 + (rng() % 5 == 0 ? rng() : 0));
  }
  return out;
}

// A stream of `count` elements whose every block is empty of data: version 1 with each column
// "all zero", so the stream is its control bytes and the tail.
Bytes zero_columns_v1_stream(std::size_t count, std::size_t stride) {
  const std::size_t block = test_streams::writer_block_size(stride);
  const std::size_t blocks = (count + block - 1) / block;
  Bytes out{0xA1};
  out.insert(out.end(), blocks * (stride / 4), 0xAA);
  const std::size_t tail = stride + stride / 4;
  out.insert(out.end(), std::max<std::size_t>(tail, 24), 0);
  return out;
}

TEST(VertexStream, EmptyCountNeedsExactlyTheTail) {
  struct Case {
    std::uint8_t header;
    std::size_t stride;
    std::size_t tail_pad;
  };
  for (const Case c : {Case{0xA0, 4, 32}, Case{0xA0, 48, 48}, Case{0xA1, 4, 24}, Case{0xA1, 32, 40},
                       Case{0xA1, 256, 320}}) {
    Bytes stream(1 + c.tail_pad, 0);
    stream[0] = c.header;
    auto decoded = decode_vertex_stream(0, c.stride, stream);
    ASSERT_TRUE(decoded.has_value()) << to_string(decoded.error()) << " stride " << c.stride;
    EXPECT_TRUE(decoded->empty());
    Bytes longer = stream;
    longer.push_back(0);
    EXPECT_EQ(decode_vertex_stream(0, c.stride, longer).error(), kVertexMismatch) << c.stride;
    Bytes shorter(stream.begin(), stream.end() - 1);
    EXPECT_EQ(decode_vertex_stream(0, c.stride, shorter).error(), kVertexTruncated) << c.stride;
  }
}

TEST(VertexStream, HeaderFaults) {
  Bytes tail(40, 0);
  const auto with_header = [&](std::uint8_t header) {
    Bytes s{header};
    s.insert(s.end(), tail.begin(), tail.end());
    return s;
  };
  EXPECT_EQ(to_string(decode_vertex_stream(0, 4, with_header(0xA2)).error()),
            "meshopt vertex stream version 2 is newer than this decoder supports (max 1)");
  EXPECT_EQ(to_string(decode_vertex_stream(0, 4, with_header(0xB0)).error()),
            "meshopt stream header byte 0xb0 is not a vertex stream; re-encode the buffer view with meshoptimizer");
  EXPECT_EQ(to_string(decode_vertex_stream(0, 4, Bytes{}).error()), "meshopt vertex stream is truncated");
  EXPECT_EQ(decode_vertex_stream(1, 6, with_header(0xA0)).error(),
            vertex_error(MeshoptError::BadStride{MeshoptMode::Attributes, 6}));
}

// Block boundaries show in a version-1 stream: each block costs one control byte per column
// group, so the stream length for `count` elements of all-zero columns gives the block size.
TEST(VertexStream, BlockSizeFollowsStride) {
  struct Case {
    std::size_t stride;
    std::size_t block;
  };
  for (const Case c : {Case{4, 256}, Case{16, 256}, Case{48, 160}, Case{256, 32}, Case{36, 224}}) {
    for (const std::size_t count : {c.block, c.block + 1, 3 * c.block}) {
      ASSERT_EQ(test_streams::writer_block_size(c.stride), c.block);
      Bytes stream = zero_columns_v1_stream(count, c.stride);
      auto decoded = decode_vertex_stream(count, c.stride, stream);
      ASSERT_TRUE(decoded.has_value()) << to_string(decoded.error()) << " stride " << c.stride << " count " << count;
      EXPECT_EQ(*decoded, Bytes(count * c.stride, 0));
    }
    // One block fewer than the count needs is a stream too short by its control bytes.
    Bytes one_block = zero_columns_v1_stream(c.block, c.stride);
    EXPECT_FALSE(decode_vertex_stream(c.block + 1, c.stride, one_block).has_value()) << c.stride;
  }
}

TEST(VertexStream, ChannelByteWithUnknownEncoding) {
  // One element, stride 4, version 1: control 0xAA (every column zero), channel byte 0x13.
  Bytes stream{0xA1, 0xAA};
  stream.insert(stream.end(), 19, 0);
  stream.insert(stream.end(), {9, 9, 9, 9, 0x13});
  EXPECT_EQ(to_string(decode_vertex_stream(1, 4, stream).error()),
            "meshopt vertex stream declares an unknown channel encoding 19");
  // With no elements the channel bytes are never looked at.
  Bytes empty{0xA1};
  empty.insert(empty.end(), 19, 0);
  empty.insert(empty.end(), {9, 9, 9, 9, 0x13});
  EXPECT_TRUE(decode_vertex_stream(0, 4, empty).has_value());
}

// Version 1, one element of stride 4, columns 1..3 zero, column 0 bit-packed by control value 0
// (widths 0, 1, 2, 4) with selector 1: width 1, packed byte 0x01 marks the first value as escaped.
TEST(VertexStream, WidthOneEscapeTakesTheFirstExtraByte) {
  // Control 0xA8: column 0 bit-packed, columns 1..3 zero; selector 0x01; packed 0x01 0x00; extra 6.
  Bytes stream{0xA1, 0xA8, 0x01, 0x01, 0x00, 0x06};
  // The 24-byte tail: padding, then `last` = 10,0,0,0 and channel 0.
  stream.resize(stream.size() + 24, 0);
  stream[stream.size() - 5] = 10;
  auto decoded = decode_vertex_stream(1, 4, stream);
  ASSERT_TRUE(decoded.has_value()) << to_string(decoded.error());
  // Value 6 unzigzags to +3 on top of `last` 10; columns 1..3 stay at their zero `last`.
  EXPECT_EQ(*decoded, (Bytes{13, 0, 0, 0}));
  // The same group in a 17-element block: values 1..7 of the first byte are 0, so elements 1..7
  // repeat element 0, and the second byte's values are deltas of 0 too.
  Bytes block{0xA1, 0xA8, 0x01, 0x01, 0x00, 0x06};
  block[2] = 0x01;  // two groups of 16: the second has selector 0 (width 0)
  block.resize(block.size() + 24, 0);
  block[block.size() - 5] = 10;
  auto longer = decode_vertex_stream(17, 4, block);
  ASSERT_TRUE(longer.has_value()) << to_string(longer.error());
  for (std::size_t i = 0; i < 17; ++i) EXPECT_EQ((*longer)[4 * i], 13) << i;
}

// Version 0 packs with widths 0, 2, 4, 8; version 1 adds width 1 and literal and zero columns and
// the word and exclusive-or channels. Streams of every mixture decode to their elements.
TEST(VertexStream, WrittenStreamsRoundTrip) {
  struct Case {
    unsigned version;
    std::size_t stride;
    std::size_t count;
    std::vector<std::uint8_t> channels;
  };
  const std::vector<Case> cases{
      {0, 4, 1, {}},
      {0, 12, 300, {}},
      {0, 256, 70, {}},
      {1, 4, 1, {0}},
      {1, 8, 513, {1, 2}},
      {1, 16, 257, {0x02, 0x12, 0xF2, 0x01}},
      {1, 48, 161, {0, 1, 2, 0x52, 1, 0}},
      {1, 256, 33, std::vector<std::uint8_t>(64, 0x21)},
  };
  for (const Case& c : cases) {
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
      const Bytes elements = random_vertex_elements(c.count, c.stride, seed);
      VertexWriterOptions options{c.version, seed, c.channels, random_vertex_elements(1, c.stride, seed + 100)};
      const Bytes stream = write_vertex_stream(elements, c.stride, options);
      auto decoded = decode_vertex_stream(c.count, c.stride, stream);
      ASSERT_TRUE(decoded.has_value()) << to_string(decoded.error()) << " v" << c.version << " stride " << c.stride;
      EXPECT_EQ(*decoded, elements) << "v" << c.version << " stride " << c.stride << " seed " << seed;
      Bytes into(elements.size(), 0);
      ASSERT_TRUE(decode_vertex_stream_into(into, c.stride, stream).has_value());
      EXPECT_EQ(into, elements);
    }
  }
}

// Every prefix of a valid stream is refused, and (under the address sanitizer, with each prefix
// in a block of exactly its size) no read strays past it. A version-1 prefix ends in other bytes
// than the real channel bytes, so it may also fail on a channel byte that names no encoding.
TEST(VertexStream, EveryPrefixFailsInsideTheStream) {
  struct Case {
    unsigned version;
    std::size_t stride;
    std::size_t count;
  };
  for (const Case c : {Case{0, 8, 40}, Case{1, 12, 300}, Case{1, 4, 17}}) {
    const Bytes elements = random_vertex_elements(c.count, c.stride, 7);
    const Bytes stream = write_vertex_stream(elements, c.stride, {c.version, 7, {0, 1, 2}, {}});
    ASSERT_TRUE(decode_vertex_stream(c.count, c.stride, stream).has_value());
    for (std::size_t size = 0; size < stream.size(); ++size) {
      const auto prefix = std::make_unique<std::uint8_t[]>(size);
      std::copy_n(stream.begin(), size, prefix.get());
      auto decoded = decode_vertex_stream(c.count, c.stride, std::span<const std::uint8_t>(prefix.get(), size));
      ASSERT_FALSE(decoded.has_value()) << "prefix " << size;
      const bool channel_fault = std::holds_alternative<MeshoptError::BadChannel>(decoded.error().kind);
      EXPECT_TRUE(decoded.error() == kVertexTruncated || decoded.error() == kVertexMismatch ||
                  (c.version == 1 && channel_fault))
          << "prefix " << size << ": " << to_string(decoded.error());
    }
  }
}

}  // namespace
}  // namespace vesk_assets::meshopt
