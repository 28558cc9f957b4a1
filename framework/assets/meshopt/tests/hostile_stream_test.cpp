// Streams of random bytes behind a valid header, and every prefix of valid streams: each decode
// ends in a result of the right size or one of the codec's errors, and (under the address
// sanitizer, each stream in a block of exactly its size) reads nothing outside the stream.
#include <gtest/gtest.h>
#include <meshoptimizer.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <tuple>
#include <vector>

#include "framework/assets/meshopt/index.h"
#include "framework/assets/meshopt/vertex.h"

namespace vesk_assets::meshopt {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A copy of `bytes` in a heap block of exactly its size, so a read past it is a sanitizer fault.
struct ExactBlock {
  explicit ExactBlock(std::span<const std::uint8_t> bytes)
      : data(std::make_unique<std::uint8_t[]>(bytes.size())), size(bytes.size()) {
    std::copy(bytes.begin(), bytes.end(), data.get());
  }
  std::span<const std::uint8_t> span() const { return {data.get(), size}; }
  std::unique_ptr<std::uint8_t[]> data;
  std::size_t size;
};

enum class HostileCodec { Vertex, Triangles, Sequence };

std::expected<std::vector<std::uint8_t>, MeshoptError> decode_hostile(HostileCodec codec, std::size_t count,
                                                                      std::size_t stride,
                                                                      std::span<const std::uint8_t> stream) {
  switch (codec) {
    case HostileCodec::Vertex: return decode_vertex_stream(count, stride, stream);
    case HostileCodec::Triangles: return decode_index_buffer(count, stride, stream);
    case HostileCodec::Sequence: return decode_index_sequence(count, stride, stream);
  }
  return decode_index_sequence(count, stride, stream);
}

TEST(MeshoptHostileStreams, RandomBytesBehindAValidHeader) {
  struct Case {
    HostileCodec codec;
    std::uint8_t header;
    std::size_t stride;
  };
  std::mt19937 rng(23);
  for (const Case c : {Case{HostileCodec::Vertex, 0xA0, 4}, Case{HostileCodec::Vertex, 0xA0, 20},
                       Case{HostileCodec::Vertex, 0xA1, 8}, Case{HostileCodec::Vertex, 0xA1, 256},
                       Case{HostileCodec::Triangles, 0xE0, 4}, Case{HostileCodec::Triangles, 0xE1, 2},
                       Case{HostileCodec::Sequence, 0xD0, 4}, Case{HostileCodec::Sequence, 0xD1, 2}}) {
    for (int round = 0; round < 400; ++round) {
      Bytes stream(1 + rng() % 600);
      // Mostly small values, as real streams are, so decoding gets past the first bytes.
      for (auto& b : stream) b = static_cast<std::uint8_t>(rng() % 4 == 0 ? rng() : rng() % 16);
      stream[0] = c.header;
      std::size_t count = rng() % 400;
      if (c.codec == HostileCodec::Triangles) count -= count % 3;
      const ExactBlock block(stream);
      auto decoded = decode_hostile(c.codec, count, c.stride, block.span());
      if (decoded) {
        EXPECT_EQ(decoded->size(), count * c.stride);
      }
    }
  }
}

TEST(MeshoptHostileStreams, EveryPrefixOfAnIndexStreamFails) {
  std::vector<std::uint32_t> triangles;
  for (std::uint32_t i = 0; i < 60; ++i) triangles.insert(triangles.end(), {i, i + 1, i + 2 + i % 3});
  std::vector<std::uint32_t> sequence;
  for (std::uint32_t i = 0; i < 60; ++i) sequence.push_back(i * i % 97 + (i % 7 == 0 ? 100000 : 0));
  for (const int version : {0, 1}) {
    meshopt_encodeIndexVersion(version);
    Bytes buffer(meshopt_encodeIndexBufferBound(triangles.size(), 200));
    buffer.resize(meshopt_encodeIndexBuffer(buffer.data(), buffer.size(), triangles.data(), triangles.size()));
    Bytes runs(meshopt_encodeIndexSequenceBound(sequence.size(), 200000));
    runs.resize(meshopt_encodeIndexSequence(runs.data(), runs.size(), sequence.data(), sequence.size()));
    for (const auto& [codec, stream, count] :
         {std::tuple{HostileCodec::Triangles, buffer, triangles.size()},
          std::tuple{HostileCodec::Sequence, runs, sequence.size()}}) {
      ASSERT_TRUE(decode_hostile(codec, count, 4, stream).has_value());
      const StreamKind kind = codec == HostileCodec::Triangles ? StreamKind::IndexBuffer : StreamKind::IndexSequence;
      for (std::size_t size = 0; size < stream.size(); ++size) {
        const ExactBlock block{std::span<const std::uint8_t>(stream).first(size)};
        auto decoded = decode_hostile(codec, count, 4, block.span());
        ASSERT_FALSE(decoded.has_value()) << "prefix " << size;
        EXPECT_TRUE(decoded.error() == MeshoptError{MeshoptError::Truncated{kind}} ||
                    decoded.error() == MeshoptError{MeshoptError::LengthMismatch{kind}})
            << "prefix " << size << ": " << to_string(decoded.error());
      }
    }
  }
  meshopt_encodeIndexVersion(1);
}

}  // namespace
}  // namespace vesk_assets::meshopt
