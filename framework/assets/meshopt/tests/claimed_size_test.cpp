// A stream's length bounds what decoding it may allocate: a few dozen bytes that claim the
// largest view (2^31 bytes) fail with the codec's own message having allocated next to nothing,
// and a valid stream's output is allocated once, at its final size.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/assets/meshopt/decode.h"
#include "framework/assets/meshopt/tests/vertex_stream_writer.h"
#include "framework/testing/alloc/count_allocations.h"

namespace vesk_assets::meshopt {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kLargestView = std::size_t{1} << 31;

TEST(MeshoptClaimedSize, ShortStreamsClaimingTheLargestViewAllocateLittle) {
  struct Case {
    const char* name;
    MeshoptMode mode;
    std::size_t stride;
    Bytes stream;
    MeshoptError error;
  };
  // Each stream opens with a valid header byte for its codec, so the failure comes from the length
  // and not from the header. The two 0xAA control bytes mark all four byte columns as zero and
  // need no data.
  Bytes vertex_v1{0xA1, 0xAA, 0xAA};
  vertex_v1.resize(vertex_v1.size() + 24, 0);
  Bytes vertex_v0{0xA0};
  vertex_v0.resize(vertex_v0.size() + 16 + 32, 0);
  Bytes triangles{0xE1};
  triangles.resize(40, 0);
  Bytes sequence{0xD1};
  // 0x04 is a complete one-byte index, so at most 39 indices stand against the 2^30 claimed at
  // stride 2.
  sequence.resize(40, 0x04);
  using E = MeshoptError;
  const std::vector<Case> cases{
      {"vertex v1", MeshoptMode::Attributes, 4, vertex_v1, E{E::Truncated{StreamKind::Vertex}}},
      {"vertex v0", MeshoptMode::Attributes, 16, vertex_v0, E{E::Truncated{StreamKind::Vertex}}},
      {"index buffer", MeshoptMode::Triangles, 4, triangles, E{E::Truncated{StreamKind::IndexBuffer}}},
      {"index sequence", MeshoptMode::Indices, 2, sequence, E{E::Truncated{StreamKind::IndexSequence}}},
  };
  for (const Case& c : cases) {
    std::size_t count = kLargestView / c.stride;
    // 2^31 / 4 = 536870912 leaves 2 when divided by 3. Taking that off gives 536870910, which
    // passes the layout rule for whole triangles, so the decoder itself has to refuse the stream.
    if (c.mode == MeshoptMode::Triangles) count -= count % 3;
    std::size_t largest = 0;
    std::expected<std::vector<std::uint8_t>, MeshoptError> decoded;
    {
      // The counter lives only around the decode, since the assertions below may allocate too; its
      // reading is copied out before it ends.
      const vesk_testing::CountAllocations counting;
      decoded = decode_meshopt_stream(c.mode, MeshoptFilter::None, count, c.stride, c.stream);
      largest = counting.largest_request();
    }
    ASSERT_FALSE(decoded.has_value()) << c.name;
    EXPECT_EQ(decoded.error(), c.error) << c.name << ": " << to_string(decoded.error());
    // The bound is on the largest single request, not on the total.
    EXPECT_LE(largest, 64u * 1024u) << c.name;
  }
}

TEST(MeshoptClaimedSize, ValidStreamsAllocateTheirOutputOnce) {
  // 3000 elements span several of the codec's blocks of at most 256, so output grown block by
  // block would show up as more than one allocation.
  std::vector<std::uint8_t> elements(3000 * 12);
  for (std::size_t i = 0; i < elements.size(); ++i) elements[i] = static_cast<std::uint8_t>(i * 7 / 13);
  for (const unsigned version : {0u, 1u}) {
    const Bytes stream = test_streams::write_vertex_stream(elements, 12, {version, 3, {0, 1, 2}, {}});
    vesk_testing::AllocationCounts counts;
    std::size_t largest = 0;
    std::expected<std::vector<std::uint8_t>, MeshoptError> decoded;
    {
      const vesk_testing::CountAllocations counting;
      decoded = decode_meshopt_stream(MeshoptMode::Attributes, MeshoptFilter::None, 3000, 12, stream);
      counts = counting.counts();
      largest = counting.largest_request();
    }
    ASSERT_TRUE(decoded.has_value()) << to_string(decoded.error());
    EXPECT_EQ(*decoded, elements);
    // One allocation of exactly 36000 bytes: together the two checks rule out regrowing as well as
    // heap scratch space beside the output.
    EXPECT_EQ(counts.allocations, 1u) << "version " << version;
    EXPECT_EQ(largest, elements.size()) << "version " << version;
  }
}

// Nested counters: the inner one sees only its own requests, the outer one all of them.
TEST(MeshoptClaimedSize, LargestRequestIsPerCounter) {
  const vesk_testing::CountAllocations outer;
  auto big = std::make_unique<std::uint8_t[]>(5000);
  std::size_t inner_largest = 0;
  {
    // Opened after the 5000-byte request, so its largest is 300. The outer counter sees both
    // requests and its maximum stays 5000.
    const vesk_testing::CountAllocations inner;
    auto small = std::make_unique<std::uint8_t[]>(300);
    inner_largest = inner.largest_request();
  }
  EXPECT_EQ(inner_largest, 300u);
  EXPECT_EQ(outer.largest_request(), 5000u);
}

}  // namespace
}  // namespace vesk_assets::meshopt
