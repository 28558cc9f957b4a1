#include "framework/base/heap_tuning.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace {

// What a frame of a large tree allocates and frees: records the size of a laid-out node, a child
// list past glibc's default mmap threshold, and lists of a hundred kilobytes at the top of the heap.
TEST(HeapTuning, AFramesMemoryStaysWithTheHeapForTheNext) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's allocator takes none of glibc's settings";
#endif
  ASSERT_TRUE(vesk::keep_freed_memory());
  const std::size_t mapped_apart = mallinfo2().hblkhd;
  std::vector<std::unique_ptr<char[]>> records;
  for (int i = 0; i < 100'000; ++i) records.push_back(std::make_unique<char[]>(232));
  auto long_list = std::make_unique<char[]>(std::size_t{4} << 20);
  EXPECT_EQ(mallinfo2().hblkhd, mapped_apart) << "the long list was mapped apart, to be unmapped when freed";

  // Freed, the top of the heap is kept instead of being trimmed away.
  std::vector<std::unique_ptr<char[]>> lists(300);
  for (auto& list : lists) list = std::make_unique<char[]>(100 << 10);
  const std::size_t heap_bytes = mallinfo2().arena;
  long_list.reset();
  lists.clear();
  EXPECT_EQ(mallinfo2().arena, heap_bytes);
}

}  // namespace
