/*
 * Checks how long a bind cache keeps an entry that is no longer looked up, with the live-object
 * count as second witness, and that ending a frame during a borrow aborts.
 */
#include "framework/gpu_render/bind_cache.h"

#include <gtest/gtest.h>

#include "framework/gpu_render/gpu_accounting.h"

namespace {

using namespace vesk_render;

TEST(BindCache, AnEntryGoesAtTheEndOfItsNinthUnusedFrame) {
  const std::int64_t live_before = gpu_accounting().live_objects;
  BindCache cache;
  cache.insert(1, {});  // used every frame
  cache.insert(2, {});  // used once, in frame 0
  EXPECT_EQ(gpu_accounting().live_objects, live_before + 2);
  for (int frame = 1; frame <= 8; ++frame) {
    // This lookup counts as a use and keeps entry 1; entry 2 goes without one.
    ASSERT_NE(cache.find(1), nullptr);
    cache.end_frame();
    EXPECT_EQ(cache.entry_count(), 2u) << "after end_frame " << frame;
  }
  ASSERT_NE(cache.find(1), nullptr);
  cache.end_frame();
  EXPECT_EQ(cache.entry_count(), 1u);
  EXPECT_EQ(cache.find(2), nullptr);
  EXPECT_NE(cache.find(1), nullptr);
  EXPECT_EQ(cache.frame(), 9u);
  EXPECT_EQ(gpu_accounting().live_objects, live_before + 1);
}

TEST(BindCacheDeathTest, EndingAFrameOnABorrowedCacheStops) {
  BindCache cache;
  EXPECT_DEATH(
      {
        BindCache::Borrow borrow(cache);
        cache.end_frame();
      },
      "BindCache: the bind cache is already borrowed");
}

}  // namespace
