#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "framework/testing/alloc/count_allocations.h"
#include "framework/ui/layout/spare_buffers.h"

namespace {

using vesk_testing::AllocationCounts;
using vesk_testing::CountAllocations;
using vesk_ui::SpareBuffers;

// A type of each test's own, so that no other user of the thread's spares shares its lists.
template <int Test>
struct Item {
  int value = 0;
};

// Lists lent while others are still out (as nested layouts borrow them) all come back without an
// allocation, empty, and are lent again with their room: filling them again allocates nothing.
TEST(SpareBuffers, NestedListsComeBackWithoutAllocatingAndAreLentAgainWithTheirRoom) {
  using Spares = SpareBuffers<Item<0>>;
  constexpr std::size_t kDepth = 4;
  std::vector<std::vector<Item<0>>> lent;
  for (std::size_t i = 0; i < kDepth; ++i) {
    lent.push_back(Spares::take());
    lent.back().resize(10 + i);
  }
  {
    const CountAllocations counting;
    for (std::size_t i = kDepth; i-- > 0;) {
      Spares::give(lent[i]);
      EXPECT_TRUE(lent[i].empty());
    }
    EXPECT_EQ(counting.counts(), (AllocationCounts{0, 0}));
  }
  const CountAllocations counting;
  for (std::size_t i = 0; i < kDepth; ++i) {
    lent[i] = Spares::take();
    lent[i].resize(10);
  }
  for (std::size_t i = kDepth; i-- > 0;) Spares::give(lent[i]);
  EXPECT_EQ(counting.counts(), (AllocationCounts{0, 0}));
}

// A list past the kept size, and one given back with no room kept for it (it was never lent),
// are freed; giving either back allocates nothing.
TEST(SpareBuffers, LargeListsAndListsNeverLentAreFreed) {
  using Spares = SpareBuffers<Item<1>>;
  std::vector<Item<1>> large = Spares::take();
  large.resize(Spares::kKeptCapacity + 1);
  std::vector<Item<1>> never_lent(3);
  {
    const CountAllocations counting;
    Spares::give(large);
    EXPECT_EQ(counting.counts(), (AllocationCounts{0, 1}));
  }
  // The large list's room was kept for it; a list never lent may take it, and one more finds none.
  std::vector<Item<1>> another(3);
  const CountAllocations counting;
  Spares::give(never_lent);
  Spares::give(another);
  EXPECT_EQ(counting.counts(), (AllocationCounts{0, 1}));
  EXPECT_TRUE(never_lent.empty());
  EXPECT_TRUE(another.empty());
}

}  // namespace
