/*
 * Exercises the bookkeeping of streamed textures: the level sizes worked out at registration, the
 * level that is resident first, and the byte totals kept as textures come and go. The tests call
 * the free functions on a TextureStreaming and then read its fields directly. Many expected values
 * depend on the order of calls, because a freed slot index is handed to the next registration.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "framework/render/texture_streaming/texture_streaming.h"

namespace vesk_render::texture_streaming {
namespace {

// Zero-filled pixels at 4 bytes a texel. The edge is widened before multiplying, so the product is
// computed as size_t.
RetainedSource source_of_edge(std::uint32_t edge) {
  return {std::make_shared<const std::vector<std::uint8_t>>(std::size_t{edge} * edge * 4), edge};
}

TEST(TextureStreaming, LevelsAndTheFirstResidentLevel) {
  struct Case {
    std::uint32_t edge;
    std::uint32_t max_resident_edge;
    std::vector<std::uint64_t> mip_bytes;
    std::uint32_t first;
    std::uint64_t resident;
  };
  // Each level holds a quarter of the bytes of the one before, from 1024 * 1024 * 4 down to 4.
  const std::vector<std::uint64_t> levels_1024 = {4194304, 1048576, 262144, 65536, 16384, 4096,
                                                  1024,    256,     64,     16,    4};
  // A limit of 256 skips the 1024 and 512 levels, so level 2 is first, and 262144 + 65536 + ... +
  // 4 gives 349524.
  const Case cases[] = {
      {1024, 256, levels_1024, 2, 349524},
      {1024, 4096, levels_1024, 0, 5592404},
      {1024, 0, levels_1024, 10, 4},  // nothing fits: the 1 x 1 level
      {0, 256, {4}, 0, 4},            // edge 0 is edge 1
      {1, 0, {4}, 0, 4},
  };
  for (const Case& c : cases) {
    TextureStreaming streaming;
    streaming.max_resident_edge = c.max_resident_edge;
    streaming.tick = 7;
    register_texture(streaming, 0, c.edge, source_of_edge(c.edge));
    ASSERT_EQ(streaming.slots.size(), 1u);
    const StreamSlot& slot = *streaming.slots[0];
    EXPECT_EQ(slot.mip_bytes, c.mip_bytes) << c.edge;
    EXPECT_EQ(slot.resident_mip, (std::array<std::uint32_t, 3>{c.first, c.first, c.first})) << c.edge;
    EXPECT_EQ(resident_bytes(slot), c.resident) << c.edge;
    EXPECT_EQ(streaming.resident_bytes, c.resident);
    EXPECT_EQ(slot.registered_at, 7u);
    EXPECT_EQ(slot.width, std::max(c.edge, 1u));
    EXPECT_EQ(slot.height, std::max(c.edge, 1u));
    EXPECT_TRUE(streaming.dirty);
  }
  // An edge that is no power of two halves downwards: 300, 150, 75, 37, 18, 9, 4, 2, 1.
  TextureStreaming uneven;
  uneven.max_resident_edge = 100;
  register_texture(uneven, 0, 300, source_of_edge(300));
  EXPECT_EQ(uneven.slots[0]->mip_bytes,
            (std::vector<std::uint64_t>{360000, 90000, 22500, 5476, 1296, 324, 64, 16, 4}));
  // 75 is the first edge within the limit of 100, hence level 2.
  EXPECT_EQ(uneven.slots[0]->resident_mip[1], 2u);
}

TEST(TextureStreaming, ReRegisteringEvictsFirstAndReusesTheFreedSlot) {
  TextureStreaming streaming;
  streaming.max_resident_edge = 256;
  // Starting with id 3 makes the tables four entries long while only slot 0 is in use: ids and
  // slot indices are independent.
  register_texture(streaming, 3, 1024, source_of_edge(1024));
  register_texture(streaming, 1, 16, source_of_edge(16));
  EXPECT_EQ(streaming.by_texture.size(), 4u);
  EXPECT_EQ(streaming.sources.size(), 4u);
  EXPECT_EQ(streaming.by_texture[3], 0u);
  EXPECT_EQ(streaming.by_texture[1], 1u);
  const std::uint64_t both = streaming.resident_bytes;
  // The 16 texture fits the limit whole: 1024 + 256 + 64 + 16 + 4 = 1364.
  EXPECT_EQ(both, 349524u + 1364u);

  register_texture(streaming, 3, 1024, source_of_edge(1024));
  EXPECT_EQ(streaming.resident_bytes, both);  // counted once
  EXPECT_EQ(streaming.by_texture[3], 0u);     // the freed index, reused
  EXPECT_EQ(streaming.slots.size(), 2u);
  EXPECT_TRUE(streaming.free.empty());
  EXPECT_EQ(streaming.sources[3]->edge, 1024u);
}

TEST(TextureStreaming, AnEvictedSlotReusedByAnotherTextureStaysItsOwn) {
  TextureStreaming streaming;
  streaming.max_resident_edge = 1024;
  register_texture(streaming, 0, 64, source_of_edge(64));
  evict(streaming, 0);
  EXPECT_FALSE(streaming.by_texture[0]);
  register_texture(streaming, 1, 32, source_of_edge(32));  // takes slot 0
  register_texture(streaming, 0, 64, source_of_edge(64));  // must not evict texture 1
  // Texture 1 keeps slot 0, and texture 0, which owned nothing after its eviction, gets a new slot
  // 1.
  ASSERT_EQ(streaming.by_texture[1], 0u);
  EXPECT_TRUE(streaming.slots[0]);
  EXPECT_EQ(streaming.by_texture[0], 1u);
  EXPECT_EQ(streaming.resident_bytes, 21844u + 5460u);
}

TEST(TextureStreaming, AHugeEdgeCountsAtLeastItsLargestLevelInsteadOfWrapping) {
  TextureStreaming streaming;
  streaming.max_resident_edge = 0xFFFFFFFFu;
  // The source is a single texel: sizes come from the edge argument, so no huge buffer is needed.
  register_texture(streaming, 0, 0x80000000u, source_of_edge(1));
  ASSERT_TRUE(streaming.slots[0]);
  // 2^31 squared texels of 4 bytes is 2^64: the count saturates, it does not wrap to 0.
  EXPECT_EQ(streaming.slots[0]->mip_bytes[0], std::numeric_limits<std::uint64_t>::max());
  // Level 0 alone is at the maximum, so adding the smaller levels must saturate as well.
  EXPECT_EQ(streaming.resident_bytes, std::numeric_limits<std::uint64_t>::max());
}

TEST(TextureStreaming, EvictionAndRemoval) {
  TextureStreaming streaming;
  streaming.max_resident_edge = 1024;
  register_texture(streaming, 0, 64, source_of_edge(64));
  register_texture(streaming, 1, 32, source_of_edge(32));
  register_texture(streaming, 2, 8, source_of_edge(8));
  const std::uint64_t peak = streaming.resident_bytes;
  EXPECT_EQ(streaming.peak_resident_bytes, peak);

  evict(streaming, 1);
  evict(streaming, 0);
  EXPECT_EQ(streaming.free, (std::vector<std::uint32_t>{1, 0}));
  const std::uint64_t left = streaming.resident_bytes;
  // Only the 8 texture is left: 256 + 64 + 16 + 4.
  EXPECT_EQ(left, 340u);
  // A free or out-of-range index changes nothing.
  evict(streaming, 1);
  evict(streaming, 9);
  EXPECT_EQ(streaming.resident_bytes, left);
  EXPECT_EQ(streaming.free, (std::vector<std::uint32_t>{1, 0}));
  EXPECT_EQ(streaming.peak_resident_bytes, peak);  // never falls

  // Last in, first out.
  register_texture(streaming, 5, 4, source_of_edge(4));
  // Index 0 was freed last, so it is reused before 1.
  EXPECT_EQ(streaming.by_texture[5], 0u);
  register_texture(streaming, 6, 4, source_of_edge(4));
  EXPECT_EQ(streaming.by_texture[6], 1u);

  remove_texture(streaming, 2);
  EXPECT_FALSE(streaming.by_texture[2]);
  EXPECT_FALSE(streaming.sources[2]);
  EXPECT_FALSE(streaming.slots[2]);
  // The two textures of edge 4 remain, at 64 + 16 + 4 bytes each.
  EXPECT_EQ(streaming.resident_bytes, 2u * 84u);
  remove_texture(streaming, 2);   // already gone
  remove_texture(streaming, 40);  // never known
  EXPECT_EQ(streaming.resident_bytes, 2u * 84u);
  // Listed once despite the second removal; a duplicate would give one slot to two textures.
  EXPECT_EQ(streaming.free, (std::vector<std::uint32_t>{2}));
}

}  // namespace
}  // namespace vesk_render::texture_streaming
