/*
 * Checks how a mesh arena hands out element ranges, grows and takes ranges back. allocate and
 * write return the first element of the range they took, and release returns the free range that
 * results after merging. The bookkeeping tests run on the null backend, while the test of buffer
 * contents needs Vulkan because it reads the data back.
 */
#include "framework/gpu_render/mesh_store/mesh_arena.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
namespace c = vesk_gpu::c;

MeshArena small_arena(const vesk_gpu::Device& device, std::uint64_t capacity) {
  auto arena = create_mesh_arena(device, "test-arena", c::buffer_usage::Vertex, 4, capacity);
  EXPECT_TRUE(arena) << arena.error();
  return std::move(*arena);
}

TEST(MeshArena, GrowingTakesTheOldCapacityOrTheTrailingRangeThatJoinsIt) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  {
    // Slots 0..3 taken, 4..7 free at the end: the new range joins them.
    MeshArena arena = small_arena(gpu.device, 8);
    EXPECT_EQ(arena.allocate(gpu.device, 4), 0u);
    // Ten elements do not fit in the four free ones, so the arena grows to 18. The range starts at
    // 4 and ends at 14, which leaves 14..17 free.
    EXPECT_EQ(arena.allocate(gpu.device, 10), 4u);
    EXPECT_EQ(arena.capacity(), 18u);  // max(16, 8 + 10)
    EXPECT_EQ(arena.free_ranges(), (std::vector<FreeRange>{{14, 4}}));
  }
  {
    // Four free elements at the front only: the range starts at the old capacity.
    MeshArena arena = small_arena(gpu.device, 8);
    arena.allocate(gpu.device, 8);
    arena.release(0, 4);
    EXPECT_EQ(arena.allocate(gpu.device, 10), 8u);
    EXPECT_EQ(arena.capacity(), 18u);
    EXPECT_EQ(arena.free_ranges(), (std::vector<FreeRange>{{0, 4}}));
  }
  {
    MeshArena arena = small_arena(gpu.device, 8);
    arena.allocate(gpu.device, 8);
    // max(2 x 8, 8 + 2) = 16, so six elements stay free behind this range.
    EXPECT_EQ(arena.allocate(gpu.device, 2), 8u);
    EXPECT_EQ(arena.capacity(), 16u);  // doubling wins over capacity + count
  }
}

TEST(MeshArena, ReleasesMergeWithBothNeighbours) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  MeshArena arena = small_arena(gpu.device, 12);
  for (int i = 0; i < 3; ++i) arena.allocate(gpu.device, 4);
  arena.release(0, 4);
  arena.release(8, 4);
  EXPECT_EQ(arena.free_ranges(), (std::vector<FreeRange>{{0, 4}, {8, 4}}));
  // The middle range touches a free range on each side, so three pieces must become one.
  EXPECT_EQ(arena.release(4, 4), (FreeRange{0, 12}));
  EXPECT_EQ(arena.free_ranges(), (std::vector<FreeRange>{{0, 12}}));
  // A zero count frees one element, as the allocation of an empty mesh took one.
  EXPECT_EQ(arena.allocate(gpu.device, 1), 0u);
  arena.release(0, 0);
  EXPECT_EQ(arena.free_ranges(), (std::vector<FreeRange>{{0, 12}}));
}

TEST(MeshArena, GrowthKeepsTheWrittenContents) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  auto made = create_mesh_arena(gpu.device, "grow-arena", c::buffer_usage::Vertex, 4, 2);
  ASSERT_TRUE(made) << made.error();
  MeshArena& arena = *made;
  const std::vector<std::uint32_t> first = {0x11111111, 0x22222222};
  const std::vector<std::uint32_t> second = {0x33333333, 0x44444444, 0x55555555};
  EXPECT_EQ(arena.write(gpu.device, std::as_bytes(std::span(first))), 0u);
  // The first write filled both elements, so this one grows the arena to max(4, 2 + 3) = 5. The
  // two old words survive only if growth copies them into the larger buffer.
  EXPECT_EQ(arena.write(gpu.device, std::as_bytes(std::span(second))), 2u);
  ASSERT_EQ(arena.capacity(), 5u);
  // Five elements of 4 bytes make 20 bytes.
  auto pending = gpu_readback_buffer(gpu, arena.buffer(), 20, 20);
  ASSERT_TRUE(pending);
  auto bytes = vesk_render_testing::wait_for_readback(*pending);
  ASSERT_TRUE(bytes);
  std::vector<std::uint32_t> words(5);
  std::memcpy(words.data(), bytes->data(), 20);
  EXPECT_EQ(words, (std::vector<std::uint32_t>{0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555}));
}

}  // namespace
