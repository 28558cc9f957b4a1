#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "framework/random/xoshiro.h"

namespace vesk_random {
namespace {

TEST(Xoshiro256, SeedsThroughSplitMix64) {
  // SplitMix64's published first four outputs from state 0.
  EXPECT_EQ(Xoshiro256::from_seed(0).s, (std::array<std::uint64_t, 4>{0xe220a8397b1dcdafull, 0x6e789e6aa1b965f4ull,
                                                                       0x06c45d188009454full, 0xf88bb8a8724c81ecull}));
  // Seed 1's stream, whose first three unit draws place a stylised sky's first cloud.
  Xoshiro256 g = Xoshiro256::from_seed(1);
  EXPECT_EQ(g.unit(), 11793071.0f / 16777216.0f);
  EXPECT_EQ(g.unit(), 8731477.0f / 16777216.0f);
  EXPECT_EQ(g.unit(), 9631895.0f / 16777216.0f);
}

}  // namespace
}  // namespace vesk_random
