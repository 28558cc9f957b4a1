#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "framework/assets/asset_id.h"

namespace vesk_assets {
namespace {

template <std::size_t N>
std::string hex(const std::array<std::uint8_t, N>& bytes) {
  return fmt::format("{:02x}", fmt::join(bytes, ""));
}

// Expected values from b3sum over the bytes written out by hand.
TEST(AssetId, SchemaIdsHashTheLabelledLayout) {
  EXPECT_EQ(hex(derive_schema_id("vesk.asset", "synthetic", 1)), "a5f4b5d2f21fdff3b364493a9333204c");
  // An empty key still writes both zero separators.
  EXPECT_EQ(hex(derive_schema_id("d", "", 7)), "a2d77071c411a44ac874e04a9344eba2");
  EXPECT_NE(derive_schema_id("vesk.asset", "synthetic", 2), derive_schema_id("vesk.asset", "synthetic", 1));
}

TEST(AssetId, SyntheticIdsShareTheSchemaAndDifferInTheDigest) {
  const struct {
    std::uint32_t index;
    const char* digest;
    std::uint32_t slot;
  } cases[] = {
      {0, "84033326ab0f42fa5f328a215d103054cabe1e987adb526f4f554e4b7ec40782", 0x26330384},
      {1, "e2a4069e73ec18702d1ff1aedca8a6f1c93b9427cc684c99d8550d94c95abe88", 0x9e06a4e2},
      {2, "8eb5df85025c9759d7b640e20d794fb4d559f62c4e51bf3fe8abf8a4aa57ad44", 0x85dfb58e},
  };
  for (const auto& c : cases) {
    const AssetId id = synthetic_asset_id(c.index);
    EXPECT_EQ(id.kind, 1);
    EXPECT_EQ(hex(id.schema), "a5f4b5d2f21fdff3b364493a9333204c");
    EXPECT_EQ(hex(id.digest), c.digest);
    EXPECT_EQ(id.sample_slot(), c.slot);
  }
  EXPECT_FALSE(synthetic_asset_id(0) == synthetic_asset_id(1));
  AssetId unkinded = synthetic_asset_id(0);
  unkinded.kind = 0;
  EXPECT_TRUE(unkinded == synthetic_asset_id(0));
}

}  // namespace
}  // namespace vesk_assets
